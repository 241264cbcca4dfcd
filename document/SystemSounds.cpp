/*
 * Translates sound names into sound-theme event ids by searching one constant table from its top,
 * so adding a sound means adding a row.
 */
#include "document/SystemSounds.h"

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Rows appear in a list as they stand here, by name.
const QList<SystemSound>& SystemSounds::all()
{
    // Each name gets the theme event nearest to what the sound says; "Glass" and the older
    // default "Temple" both mean that a piece of work is done.
    static const QList<SystemSound> sounds = {
        {QStringLiteral("Basso"), QStringLiteral("dialog-error")},
        {QStringLiteral("Blow"), QStringLiteral("window-attention")},
        {QStringLiteral("Bottle"), QStringLiteral("message-new-instant")},
        {QStringLiteral("Frog"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Funk"), QStringLiteral("suspend-error")},
        {QStringLiteral("Glass"), QStringLiteral("complete")},
        {QStringLiteral("Hero"), QStringLiteral("service-login")},
        {QStringLiteral("Morse"), QStringLiteral("message")},
        {QStringLiteral("Ping"), QStringLiteral("dialog-information")},
        {QStringLiteral("Pop"), QStringLiteral("device-added")},
        {QStringLiteral("Purr"), QStringLiteral("window-question")},
        {QStringLiteral("Sosumi"), QStringLiteral("alarm-clock-elapsed")},
        {QStringLiteral("Submarine"), QStringLiteral("service-logout")},
        {QStringLiteral("Temple"), QStringLiteral("complete")},
        {QStringLiteral("Tink"), QStringLiteral("audio-volume-change")},
    };
    return sounds;
}

QString SystemSounds::eventIdForName(const QString& name)
{
    // The match is exact, case included: "Glass" gives "complete", "glass" runs through the whole
    // table and gives the null string.
    for (const SystemSound& sound : all())
        if (sound.name == name)
            return sound.eventId;
    return QString();
}
