// Runs the benchmarks linked beside it in a process set up as the program's own: the same
// allocator settings and an application object, so event pumping costs what it costs there.
// Built with QUILL_BENCH_WIDGETS it makes a widget application, on the offscreen platform
// unless another is asked for, for benchmarks that show windows.
#include "toolkit/foundation/ProcessMemory.h"

#ifdef QUILL_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
#ifdef QUILL_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ProcessMemory::reuseFreedMemory();
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
