#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

#include "tests/support/QtWarningCheck.h"
#include "toolkit/modules/ModuleLoader.h"

#include <csignal>

// The body of every test main: an offscreen application object of the given class, so event
// pumps, fonts, images (and widgets, with QApplication) behave as in the program. A Qt
// warning fails the test it happens in.
template <class Application>
int runQuillTests(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUILL_RESOURCE_DIR"))
        qputenv("QUILL_RESOURCE_DIR", QUILL_RESOURCE_DIR);
    std::signal(SIGPIPE, SIG_IGN);
    // Test executables do not live beside the program, whose module folder they would use.
    ModuleLoader::setModuleDirectory(QStringLiteral(QUILL_MODULE_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    Application app(argc, argv);
    QtWarningCheck::install();
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (QtWarningCheck::strayMessagesSeen() ? 1 : 0);
}
