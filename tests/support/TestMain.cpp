#include <QGuiApplication>
#include <gtest/gtest.h>

#include <csignal>

// Every test process gets an offscreen application object, so event pumps, fonts and
// images behave as in the headless program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUILL_RESOURCE_DIR"))
        qputenv("QUILL_RESOURCE_DIR", QUILL_RESOURCE_DIR);
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
