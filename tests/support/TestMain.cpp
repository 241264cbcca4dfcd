/*
 * Hands the test run to runQuillTests, with QGuiApplication as application type.
 */
#include <QGuiApplication>

#include "tests/support/TestRunner.h"

int main(int argc, char** argv)
{
    return runQuillTests<QGuiApplication>(argc, argv);
}
