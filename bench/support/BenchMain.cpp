#include <QCoreApplication>

#include "bench/support/BenchRunner.h"

int main(int argc, char** argv)
{
    return runQuillBenchmarks<QCoreApplication>(argc, argv);
}
