// Runs the benchmarks linked beside it in a process set up as the program's own: the same
// allocator settings and an application object, so event pumping costs what it costs there.
#include "toolkit/foundation/ProcessMemory.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
