#pragma once

#include "core/CoreExport.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <memory>

class QTimer;

// The persisted user defaults over QSettings, with an in-memory registration domain that
// answers for keys the user never set. Values keep their type: a number stays a number and
// the strings "YES"/"NO" stay strings; lists and dictionaries keep their items' types. The
// store is a typed binary file (an unreadable one reads as empty, with a console line).
// Changes are saved together a moment after the last one (a run updates its counters on every
// page; one save per change would write and flush the file hundreds of times), on
// synchronize() and when the defaults go away. Several processes may share one store: a save
// takes a lock beside it, reads it anew and applies only this process's changes to it, so
// another process's keys and counts survive; a counter moved with incrementIntegerForKey() adds
// its steps to the count on disk instead of overwriting it.
class QUILL_CORE_EXPORT UserDefaults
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
    // Adds to a stored count (a missing one counts from 0) and answers the new count. The step
    // is applied to the count on disk when saved, so runs sharing the store lose none.
    qint64 incrementIntegerForKey(const QString& key, qint64 step = 1);
    // Stores value unless the stored count is higher already, also on disk when saved.
    void raiseIntegerForKeyTo(qint64 value, const QString& key);

    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const { return m_registered; }
    bool hasStoredValue(const QString& key) const;
    QStringList storedKeys() const;
    void synchronize();
    // A command-line run writes the store once, at its end: until releaseSaves(), neither the
    // delayed save nor synchronize() writes (the defaults going away still does).
    void holdSaves();
    void releaseSaves();

    QString storeFilePath() const { return m_path; }

private:
    // A change not yet written. It either replaces the value (an invalid one: a removal) or
    // moves a count: max(count on disk, floor) + step, a form that stays closed when several
    // steps and floors follow each other.
    struct Change
    {
        bool replaces = false;
        QVariant value;
        qint64 floor = std::numeric_limits<qint64>::min();
        qint64 step = 0;
    };
    void change(const QString& key, const Change& change);
    void moveCount(const QString& key, qint64 floor, qint64 step);
    QVariant applied(const QString& key, const Change& change, const QVariant& stored) const;
    void savePendingChanges();

    QString m_path;
    // The store as this process last read or wrote it.
    QVariantMap m_stored;
    QVariantMap m_registered;
    QHash<QString, Change> m_pending;
    bool m_savesHeld = false;
    // Lives with the application object, whichever goes first.
    QPointer<QTimer> m_saveTimer;
};
