#include "app/launch/DesktopModule.h"

#include <gtest/gtest.h>

namespace {

// The module is looked for beside the executable's own folder only, never by a bare name
// that the loader would search for.
TEST(DesktopModule, LiesBesideTheExecutablesFolderOrNowhere)
{
    const struct
    {
        const char* executable;
        QString module;
    } cases[] = {
        {"/opt/quillmere/bin/Quillmere", "/opt/quillmere/lib/quillmere/libquillmere-desktop.so"},
        {"/opt/quillmere/bin/../bin/Quillmere",
         "/opt/quillmere/lib/quillmere/libquillmere-desktop.so"},
        {"bin/Quillmere", QString()},
        {"Quillmere", QString()},
        {"", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(DesktopModule::pathBesideExecutable(QString::fromUtf8(c.executable)), c.module);
    }
    char name[] = "Quillmere";
    char* argv[] = {name, nullptr};
    for (const QString& module : {QString(), QStringLiteral("libquillmere-desktop.so")})
        EXPECT_EQ(DesktopModule::run(1, argv, module), 1) << module.toStdString();
}

} // namespace
