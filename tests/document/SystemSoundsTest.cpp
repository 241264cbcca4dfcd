#include "document/SystemSounds.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

TEST(SystemSounds, EveryNamePlaysAnEventOfTheInstalledSoundTheme)
{
    // The freedesktop theme that scripts/packages.txt installs; an event without its file
    // plays nothing.
    const QString theme = QStringLiteral("/usr/share/sounds/freedesktop/stereo/");
    QSet<QString> names;
    for (const SystemSound& sound : SystemSounds::all()) {
        SCOPED_TRACE(sound.name.toStdString());
        EXPECT_FALSE(names.contains(sound.name));
        names.insert(sound.name);
        EXPECT_TRUE(QFileInfo::exists(theme + sound.eventId + QStringLiteral(".oga")))
            << sound.eventId.toStdString();
        EXPECT_EQ(SystemSounds::eventIdForName(sound.name), sound.eventId);
    }
    // Both registered defaults are sounds of the table.
    for (double version : {662.9, 663.0})
        EXPECT_TRUE(names.contains(defaultSoundForToolkitVersion(version))) << version;
    EXPECT_TRUE(SystemSounds::eventIdForName(QStringLiteral("Nonesuch")).isNull());
    EXPECT_TRUE(SystemSounds::eventIdForName(QStringLiteral("glass")).isNull());
}
