// Opening result windows: a table of 100,000 rows by 10 columns made, shown and painted, then
// scrolled a page at a time; a text of 50 MB shown and painted. Peak memory is the process's
// high-water mark.
#include "document/resultwindows/ResultsWindowController.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include "document/resultwindows/ResultTextView.h"
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB. The mark never falls while the process
// lives, so a benchmark's counter also carries the peak of those run before it.
double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void usePrivateDefaults()
{
    // Static, so the folder stays until the process exits; the initialiser of done runs once, so
    // later benchmarks keep the same store.
    static QTemporaryDir folder;
    static const bool done = [] {
        UserDefaults::setPrivateStorePath(folder.filePath(QStringLiteral("defaults")));
        registerApplicationDefaults(UserDefaults::standardUserDefaults(), folder.path());
        return true;
    }();
    (void)done;
}

QVariantList tableOf(int rows, int columns)
{
    QVariantList table;
    table.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVariantList cells;
        cells.reserve(columns);
        for (int column = 0; column < columns; ++column)
            cells << QStringLiteral("row %1 cell %2").arg(row).arg(column);
        // The QVariant wrapper keeps a row as one element. Appending the bare list would join its
        // cells to the table: 2 rows of 3 would become 6 loose cells.
        table << QVariant(cells);
    }
    return table;
}

void BM_OpenTableWindow(benchmark::State& state)
{
    usePrivateDefaults();
    // Built ahead of the loop, so formatting the cell strings is not timed.
    const QVariantList table = tableOf(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        auto controller = std::make_unique<ResultsWindowController>();
        controller->setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
        controller->setResultArray(table);
        controller->showWindow();
        controller->window()->repaint();
        QApplication::processEvents();
        // grab() renders the viewport into a pixmap, so painting falls within the timed part even
        // with no screen.
        benchmark::DoNotOptimize(controller->tableResultView()->viewport()->grab());
        // Without the explicit reset below, the controller would be destroyed at the end of the
        // scope, with the clock running again.
        state.PauseTiming();
        controller.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB();
}

// One page down and a repaint, as a scroll wheel or Page Down would.
void BM_ScrollTableWindow(benchmark::State& state)
{
    usePrivateDefaults();
    ResultsWindowController controller;
    controller.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
    controller.setResultArray(tableOf(100000, 10));
    controller.showWindow();
    QScrollBar* bar = controller.tableResultView()->verticalScrollBar();
    for (auto _ : state) {
        // Goes back to the top when a full page would pass the end: with maximum 95 and page step
        // 30 the values run 30, 60, 90, then 0.
        bar->setValue(
            bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        benchmark::DoNotOptimize(controller.tableResultView()->viewport()->grab());
    }
    state.counters["peak_MiB"] = peakMiB();
}

void BM_OpenTextWindow(benchmark::State& state)
{
    usePrivateDefaults();
    const qsizetype megabytes = state.range(0);
    QString text;
    text.reserve(megabytes * 1024 * 1024);
    const QString line =
        QStringLiteral("A line of result text, as a page or a file would give it. 0123456789\n");
    // size() counts UTF-16 units, so an argument of 50 asks for 52,428,800 units, about 100 MiB in
    // memory. Whole lines are added, so the text may end slightly past that.
    while (text.size() < megabytes * 1024 * 1024)
        text += line;
    for (auto _ : state) {
        auto controller = std::make_unique<ResultsWindowController>();
        controller->setResultString(text);
        controller->showWindow();
        controller->window()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(controller->textResultView()->viewport()->grab());
        benchmark::DoNotOptimize(controller->textResultView()->lineCount());
        state.PauseTiming();
        controller.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB();
}

} // namespace

BENCHMARK(BM_OpenTableWindow)
    ->Args({100000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// No Iterations() here, unlike the opening benchmarks: the library picks how many pages to scroll.
BENCHMARK(BM_ScrollTableWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTextWindow)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
