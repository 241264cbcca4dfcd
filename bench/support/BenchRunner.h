#pragma once

#include "toolkit/foundation/ProcessMemory.h"

#include <benchmark/benchmark.h>

// Runs the benchmarks linked beside it in a process set up as the program's own: the same
// allocator settings and an application object of the given class, so event pumping (and,
// with QApplication, painting widgets) costs what it costs there.
template <class Application>
int runQuillBenchmarks(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory();
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
