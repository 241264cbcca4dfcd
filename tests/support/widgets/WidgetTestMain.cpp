#include <QApplication>

#include "tests/support/TestRunner.h"

// Tests of widgets link this main instead of the one in the support library.
int main(int argc, char** argv)
{
    return runQuillTests<QApplication>(argc, argv);
}
