#include <QApplication>

#include "bench/support/BenchRunner.h"

// Benchmarks of widgets link this main instead of the plain one.
int main(int argc, char** argv)
{
    return runQuillBenchmarks<QApplication>(argc, argv);
}
