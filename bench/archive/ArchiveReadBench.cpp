// The typed-stream reader on a document of 10,000 boxes, in memory: what a launch spends on
// the file before any box runs.
#include "bench/support/LargeDocument.h"
#include "document/DocumentFile.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ReadLargeDocument(benchmark::State& state)
{
    DocumentFile::registerBoxClasses();
    const QByteArray data = LargeDocument::data(int(state.range(0)), false);
    if (data.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    for (auto _ : state) {
        std::optional<BoxList> boxes = DocumentFile::boxesFromData(data);
        if (!boxes || boxes->size() != state.range(0)) {
            state.SkipWithError("the document was not read back");
            return;
        }
        benchmark::DoNotOptimize(boxes);
    }
    state.counters["bytes"] = double(data.size());
}

} // namespace

BENCHMARK(BM_ReadLargeDocument)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
