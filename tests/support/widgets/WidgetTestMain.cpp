#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>

// The main of tests that make widgets: the same offscreen set-up as the plain test main, with
// a widget application object instead of the Gui one.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUILL_RESOURCE_DIR"))
        qputenv("QUILL_RESOURCE_DIR", QUILL_RESOURCE_DIR);
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
