#include <QGuiApplication>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/QtWarningCheck.h"

// Every test process gets an offscreen application object, so event pumps, fonts and
// images behave as in the headless program. A Qt warning fails the test it happens in.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUILL_RESOURCE_DIR"))
        qputenv("QUILL_RESOURCE_DIR", QUILL_RESOURCE_DIR);
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QtWarningCheck::install();
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (QtWarningCheck::strayMessagesSeen() ? 1 : 0);
}
