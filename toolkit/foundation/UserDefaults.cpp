#include "toolkit/foundation/UserDefaults.h"

#include "toolkit/foundation/Console.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QCborValue>
#include <QDateTime>
#include <QIODevice>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace {
constexpr int SaveDelayMs = 1000;

std::unique_ptr<UserDefaults>& sharedInstance()
{
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

QString& privateStore()
{
    static QString path;
    return path;
}

// QSettings' own formats turn every number into a string; CBOR keeps integers, reals,
// booleans, strings, dates, data, lists and dictionaries apart, also when nested.
bool readTypedStore(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.isEmpty())
        return true;
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !root.isMap()) {
        Console::log(QStringLiteral("UserDefaults"), QStringLiteral("readTypedStore"),
                     QStringLiteral("ERROR"),
                     QStringLiteral("The defaults store cannot be read; it reads as empty."));
        return false;
    }
    const QCborMap cbor = root.toMap();
    for (auto it = cbor.constBegin(); it != cbor.constEnd(); ++it)
        map.insert(it.key().toString(), it.value().toVariant());
    return true;
}

bool writeTypedStore(QIODevice& device, const QSettings::SettingsMap& map)
{
    QCborMap cbor;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        cbor.insert(it.key(), QCborValue::fromVariant(it.value()));
    const QByteArray bytes = cbor.toCborValue().toCbor();
    return device.write(bytes) == bytes.size();
}

QSettings::Format typedFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("defaults"), readTypedStore, writeTypedStore);
    return format;
}

// A list of strings is kept as a list of values: the store hands lists back that way, so a
// value reads the same before and after a launch.
QVariant normalised(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list << QVariant(s);
        return list;
    }
    return value;
}

// A number object: booleans and numbers of any width.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    default: return false;
    }
}
} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    if (!sharedInstance())
        sharedInstance() = std::make_unique<UserDefaults>(privateStore());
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
    privateStore() = path;
}

QString UserDefaults::privateStorePath()
{
    return privateStore();
}

UserDefaults::UserDefaults(const QString& storePath)
    : m_settings(storePath.isEmpty() ? std::make_unique<QSettings>(
                     typedFormat(), QSettings::UserScope, QStringLiteral("Quillmere"),
                     QStringLiteral("Quillmere"))
                                     : std::make_unique<QSettings>(storePath, typedFormat()))
{
    // Keys are the system's own strings ("Pref Key Box Size"); no group prefix applies.
    m_settings->setFallbacksEnabled(false);
}

UserDefaults::~UserDefaults()
{
    if (m_saveTimer) {
        QObject::disconnect(m_saveTimer, nullptr, nullptr, nullptr);
        delete m_saveTimer.data();
    }
    savePendingChanges();
    m_settings->sync();
}

void UserDefaults::changeStoredValue(const QString& key, const QVariant& value)
{
    m_pending.insert(key, value);
    if (m_saveTimer) {
        if (!m_saveTimer->isActive())
            m_saveTimer->start();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        // No event loop to save later from: the store takes the change now and writes it
        // when synchronised or destroyed.
        savePendingChanges();
        return;
    }
    // A child of the application, so it never outlives the event loop that drives it; if the
    // application goes first, what is pending is handed to the store then.
    m_saveTimer = new QTimer(app);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(SaveDelayMs);
    QObject::connect(m_saveTimer, &QTimer::timeout, m_saveTimer, [this] {
        savePendingChanges();
        m_settings->sync();
    });
    QObject::connect(m_saveTimer, &QObject::destroyed, [this] { savePendingChanges(); });
    m_saveTimer->start();
}

void UserDefaults::savePendingChanges()
{
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (it.value().isValid())
            m_settings->setValue(it.key(), it.value());
        else
            m_settings->remove(it.key());
    }
    m_pending.clear();
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    const auto pending = m_pending.constFind(key);
    if (pending != m_pending.constEnd())
        return pending.value().isValid() ? pending.value() : m_registered.value(key);
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        return stored;
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // Lists, dictionaries, data and nothing have no string form.
    return v.typeId() == QMetaType::QString || isNumber(v) ? v.toString() : QString();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(u"YES", Qt::CaseInsensitive) == 0
            || s.compare(u"true", Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
    }
    return isNumber(v) && v.toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble()); // truncates, as an integer getter of a real does
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // A text such as "12.7" still reads as its leading number.
    return v.typeId() == QMetaType::QString ? qint64(v.toString().toDouble()) : 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QStringList)
        return normalised(v).toList();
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
    changeStoredValue(key, normalised(value));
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
    changeStoredValue(key, QVariant());
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), normalised(it.value()));
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    const auto pending = m_pending.constFind(key);
    if (pending != m_pending.constEnd())
        return pending.value().isValid();
    return m_settings->contains(key);
}

QStringList UserDefaults::storedKeys() const
{
    QStringList keys = m_settings->allKeys();
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (!it.value().isValid())
            keys.removeAll(it.key());
        else if (!keys.contains(it.key()))
            keys.append(it.key());
    }
    if (!m_pending.isEmpty())
        keys.sort(); // in the store's own order
    return keys;
}

void UserDefaults::synchronize()
{
    if (m_saveTimer)
        m_saveTimer->stop();
    savePendingChanges();
    m_settings->sync();
}
