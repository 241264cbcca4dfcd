#include "toolkit/foundation/UserDefaults.h"

#include <QSettings>

namespace {
std::unique_ptr<UserDefaults>& sharedInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}
QString& privateStorePath()
{
    static QString path;
    return path;
}
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    if (!sharedInstance())
        sharedInstance() = std::make_unique<UserDefaults>(privateStorePath());
    return *sharedInstance();
}

void UserDefaults::resetStandardUserDefaults()
{
    if (sharedInstance())
        sharedInstance()->synchronize();
    sharedInstance().reset();
}

void UserDefaults::setPrivateStorePath(const QString& path)
{
    resetStandardUserDefaults();
    privateStorePath() = path;
}

UserDefaults::UserDefaults(const QString& storePath)
    : m_settings(storePath.isEmpty()
                     ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                   QStringLiteral("Quillmere"),
                                                   QStringLiteral("Quillmere"))
                     : std::make_unique<QSettings>(storePath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

QVariant UserDefaults::objectForKey(const QString& key) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        return stored;
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (!v.isValid() || v.typeId() == QMetaType::QVariantList
        || v.typeId() == QMetaType::QVariantMap)
        return QString();
    return v.toString();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(u"YES", Qt::CaseInsensitive) == 0
            || s.compare(u"true", Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
    }
    return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return objectForKey(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return objectForKey(key).toDouble();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void UserDefaults::setObjectForKey(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    m_settings->setValue(key, value);
}

void UserDefaults::setBoolForKey(bool value, const QString& key)
{
    setObjectForKey(QVariant(value), key);
}

void UserDefaults::setIntegerForKey(qint64 value, const QString& key)
{
    setObjectForKey(QVariant(value), key);
}

void UserDefaults::setDoubleForKey(double value, const QString& key)
{
    setObjectForKey(QVariant(value), key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    m_settings->remove(key);
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    return m_settings->contains(key);
}

QStringList UserDefaults::storedKeys() const
{
    return m_settings->allKeys();
}

void UserDefaults::synchronize()
{
    m_settings->sync();
}
