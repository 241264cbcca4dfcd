#include "toolkit/foundation/UserDefaults.h"

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/RegularFile.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int SaveDelayMs = 1000;
// Far above any real store; a larger file is not ours to read whole.
constexpr qint64 MaxStoreBytes = qint64(64) << 20;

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

QString userStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quillmere/Quillmere.defaults");
}

void logUnreadableStore()
{
    Console::log(QStringLiteral("UserDefaults"), QStringLiteral("readTypedStore"), Console::Error,
                 QStringLiteral("The defaults store cannot be read; it reads as empty."));
}

// CBOR keeps integers, reals, booleans, strings, dates, data, lists and dictionaries apart,
// also when nested. A missing store is an empty one.
QVariantMap readTypedStore(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read into a buffer of the file's size: one of the cap's would be 64 MiB of heap.
    const std::optional<QByteArray> bytes = RegularFile::readRest(file, MaxStoreBytes);
    if (!bytes) {
        // Too large reads as unreadable; a failed read as a missing store.
        if (file.error() == QFileDevice::NoError)
            logUnreadableStore();
        return {};
    }
    if (bytes->isEmpty())
        return {};
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(*bytes, &error);
    if (error.error != QCborError::NoError || !root.isMap()) {
        logUnreadableStore();
        return {};
    }
    QVariantMap map;
    const QCborMap cbor = root.toMap();
    for (auto it = cbor.constBegin(); it != cbor.constEnd(); ++it)
        map.insert(it.key().toString(), it.value().toVariant());
    return map;
}

// Replaces the store in one step, so a reader never sees half a file.
bool writeTypedStore(const QString& path, const QVariantMap& map)
{
    QCborMap cbor;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        cbor.insert(it.key(), QCborValue::fromVariant(it.value()));
    const QByteArray bytes = cbor.toCborValue().toCbor();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Held while a process reads the store anew, merges its changes and replaces it.
class StoreLock
{
public:
    explicit StoreLock(const QString& storePath)
    {
        QDir().mkpath(QFileInfo(storePath).path());
        m_fd = ::open(QFile::encodeName(storePath + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int m_fd = -1;
};

// The same values of the same types: a number read back as another type is a change.
bool sameStore(const QVariantMap& a, const QVariantMap& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.constBegin(), j = b.constBegin(); i != a.constEnd(); ++i, ++j) {
        if (i.key() != j.key() || i.value().typeId() != j.value().typeId()
            || i.value() != j.value())
            return false;
    }
    return true;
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

// A value read as an integer: a real truncates, a text counts by its leading number.
qint64 integerOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    return v.typeId() == QMetaType::QString ? qint64(v.toString().toDouble()) : 0;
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
    : m_path(storePath.isEmpty() ? userStorePath() : storePath), m_stored(readTypedStore(m_path))
{
}

UserDefaults::~UserDefaults()
{
    if (m_saveTimer) {
        QObject::disconnect(m_saveTimer, nullptr, nullptr, nullptr);
        delete m_saveTimer.data();
    }
    savePendingChanges();
}

void UserDefaults::change(const QString& key, const Change& change)
{
    m_pending.insert(key, change);
    if (m_savesHeld)
        return;
    if (m_saveTimer) {
        if (!m_saveTimer->isActive())
            m_saveTimer->start();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        // No event loop to save later from: the change is written when synchronised or
        // destroyed.
        return;
    }
    // A child of the application, so it never outlives the event loop that drives it; if the
    // application goes first, what is pending is written then.
    m_saveTimer = new QTimer(app);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(SaveDelayMs);
    QObject::connect(m_saveTimer, &QTimer::timeout, m_saveTimer, [this] {
        if (!m_savesHeld)
            savePendingChanges();
    });
    QObject::connect(m_saveTimer, &QObject::destroyed, [this] { savePendingChanges(); });
    m_saveTimer->start();
}

void UserDefaults::moveCount(const QString& key, qint64 floor, qint64 step)
{
    const auto pending = m_pending.constFind(key);
    Change moved;
    if (pending != m_pending.constEnd() && pending->replaces) {
        moved.replaces = true;
        moved.value = applied(key, Change{false, {}, floor, step}, pending->value);
    } else if (pending != m_pending.constEnd()) {
        // max(max(x, F) + A, floor) + step == max(x, F, floor - A) + A + step
        moved = *pending;
        moved.floor = qMax(
            moved.floor, floor == std::numeric_limits<qint64>::min() ? floor : floor - moved.step);
        moved.step += step;
    } else {
        moved.floor = floor;
        moved.step = step;
    }
    change(key, moved);
}

QVariant UserDefaults::applied(const QString& key, const Change& change,
                               const QVariant& stored) const
{
    if (change.replaces)
        return change.value;
    // A count nobody stored starts from the registered one, as integerForKey() reads it.
    const qint64 count = integerOf(stored.isValid() ? stored : m_registered.value(key));
    return QVariant(qint64(qMax(count, change.floor) + change.step));
}

void UserDefaults::savePendingChanges()
{
    if (m_pending.isEmpty())
        return;
    const StoreLock lock(m_path);
    const QVariantMap disk = readTypedStore(m_path);
    QVariantMap merged = disk;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        const QVariant value = applied(it.key(), it.value(), disk.value(it.key()));
        if (value.isValid())
            merged.insert(it.key(), value);
        else
            merged.remove(it.key());
    }
    m_pending.clear();
    if (!sameStore(merged, disk) && !writeTypedStore(m_path, merged))
        Console::log(QStringLiteral("UserDefaults"), QStringLiteral("savePendingChanges"),
                     Console::Error,
                     QStringLiteral("The defaults store cannot be written: ") + m_path);
    m_stored = merged;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    const auto pending = m_pending.constFind(key);
    const QVariant stored = pending != m_pending.constEnd()
        ? applied(key, pending.value(), m_stored.value(key))
        : m_stored.value(key);
    return stored.isValid() ? stored : m_registered.value(key);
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
    return integerOf(objectForKey(key));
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
    change(key, Change{true, normalised(value)});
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
    change(key, Change{true, QVariant()});
}

qint64 UserDefaults::incrementIntegerForKey(const QString& key, qint64 step)
{
    moveCount(key, std::numeric_limits<qint64>::min(), step);
    return integerForKey(key);
}

void UserDefaults::raiseIntegerForKeyTo(qint64 value, const QString& key)
{
    moveCount(key, value, 0);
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
        return !pending->replaces || pending->value.isValid();
    return m_stored.contains(key);
}

QStringList UserDefaults::storedKeys() const
{
    QStringList keys;
    for (auto it = m_stored.constBegin(); it != m_stored.constEnd(); ++it)
        if (hasStoredValue(it.key()))
            keys.append(it.key());
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        if (!m_stored.contains(it.key()) && hasStoredValue(it.key()))
            keys.append(it.key());
    keys.sort(); // in the store's own order
    return keys;
}

void UserDefaults::synchronize()
{
    if (m_savesHeld)
        return;
    if (m_saveTimer)
        m_saveTimer->stop();
    savePendingChanges();
}

void UserDefaults::holdSaves()
{
    m_savesHeld = true;
    if (m_saveTimer)
        m_saveTimer->stop();
}

void UserDefaults::releaseSaves()
{
    m_savesHeld = false;
    synchronize();
}
