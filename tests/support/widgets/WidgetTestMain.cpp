#include "tests/support/TestProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of tests that make widgets: a widget application object in place of the Gui one.
int main(int argc, char** argv)
{
    prepareTestProcess(argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
