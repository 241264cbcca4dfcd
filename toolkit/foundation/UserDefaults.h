#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QSettings;
class QTimer;

// The persisted user defaults over QSettings, with an in-memory registration domain that
// answers for keys the user never set. Values keep their type: a number stays a number and
// the strings "YES"/"NO" stay strings; lists and dictionaries keep their items' types. The
// store is a typed binary file (an unreadable one reads as empty, with a console line).
// Changes are saved together a moment after the last one (a run updates its counters on every
// page; one save per change would write and flush the file hundreds of times), on
// synchronize() and when the defaults go away.
class UserDefaults
{
public:
    static UserDefaults& standardUserDefaults();
    // Drops the shared instance; the next standardUserDefaults() reads the store anew.
    static void resetStandardUserDefaults();
    // Tests: make the shared instance use a private store file (an empty path restores the
    // user's own store).
    static void setPrivateStorePath(const QString& path);
    static QString privateStorePath();

    explicit UserDefaults(const QString& storePath = {});
    ~UserDefaults();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    bool boolForKey(const QString& key) const; // "YES"/"NO" or a real boolean
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    void setObjectForKey(const QVariant& value, const QString& key);
    void setBoolForKey(bool value, const QString& key);
    void setIntegerForKey(qint64 value, const QString& key);
    void setDoubleForKey(double value, const QString& key);
    void removeObjectForKey(const QString& key);

    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const { return m_registered; }
    bool hasStoredValue(const QString& key) const;
    QStringList storedKeys() const;
    void synchronize();

private:
    void changeStoredValue(const QString& key, const QVariant& value);
    void savePendingChanges();

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    // Changes not yet handed to the store; an invalid value is a removal.
    QHash<QString, QVariant> m_pending;
    // Lives with the application object, whichever goes first.
    QPointer<QTimer> m_saveTimer;
};
