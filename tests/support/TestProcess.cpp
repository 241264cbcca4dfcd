/*
 * Readies the process for Qt and GoogleTest before an application object exists.
 */
#include "tests/support/TestProcess.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <csignal>

void prepareTestProcess(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A folder already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QUILL_RESOURCE_DIR"))
        qputenv("QUILL_RESOURCE_DIR", QUILL_RESOURCE_DIR);
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
}
