/*
 * Points the module loader at an empty folder and checks that a named sound is then only
 * requested, that a beep also calls the fallback, and that three requests log the failure once.
 */
#include "document/EndOfRunSound.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "toolkit/modules/ModuleLoader.h"

#include <gtest/gtest.h>

TEST(EndOfRunSound, WithoutItsModuleNamedSoundsStaySilentAndTheBeepFallsBack)
{
    TempDir noModules;
    ModuleLoader::setModuleDirectory(noModules.path());
    EndOfRunSound& sound = EndOfRunSound::shared();
    int fallbackBeeps = 0;
    sound.setBeepFallback([&fallbackBeeps] { ++fallbackBeeps; });
    QStringList asked;
    sound.setRequestListener([&asked](const QString& eventId) { asked << eventId; });
    LogCapture log;

    sound.playNamed(QStringLiteral("Glass"));
    sound.beep();
    sound.beep();

    // The sound object is shared and both callbacks capture locals, so they are cleared before the
    // test ends.
    sound.setRequestListener(nullptr);
    sound.setBeepFallback(nullptr);
    ModuleLoader::setModuleDirectory(QStringLiteral(QUILL_MODULE_DIR));
    EXPECT_EQ(asked, (QStringList{"complete", "bell", "bell"}));
    EXPECT_EQ(fallbackBeeps, 2);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().priority, 5);
    EXPECT_TRUE(log.lines().first().text.startsWith("The sound module cannot be used: "));
}
