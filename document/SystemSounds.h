#pragma once

#include <QList>
#include <QString>

// The system sounds a user can pick for the end of a run, by the names the defaults and
// documents use, each with the freedesktop sound-theme event that plays it here. The player
// and the preferences' sound list both read this one table.
struct SystemSound
{
    QString name; // as stored under "Pref Key Default Sound", e.g. "Glass"
    QString eventId; // the sound-theme event id, e.g. "complete"
};

class SystemSounds
{
public:
    // Every system sound, in the order a list of them shows.
    static const QList<SystemSound>& all();
    // The event id of the system sound with that name, or a null string when none has it.
    static QString eventIdForName(const QString& name);
};
