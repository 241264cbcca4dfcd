#include "tests/support/TestProcess.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Every test process gets an offscreen application object, so event pumps, fonts and
// images behave as in the headless program.
int main(int argc, char** argv)
{
    prepareTestProcess(argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
