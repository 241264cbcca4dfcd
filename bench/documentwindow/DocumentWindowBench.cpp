// Opening a document of 10,000 boxes and showing its window: the file is read, the window
// made and shown, and its first paint done. The first (cold) open is reported apart from the
// warm ones that follow, and so is the growth of the peak memory that the first open causes.
// run-launch.sh times the whole program's launch to its first paint.
#include "bench/support/LargeDocument.h"
#include "bench/support/CanvasResources.h"
#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "document/window/DocumentWindow.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include <benchmark/benchmark.h>

namespace {

// A memory figure of this process from /proc/self/status ("VmHWM", "VmRSS"), in KiB.
long statusKilobytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    return 0;
}

// Resets the high-water mark to the memory in use now, so that the next peak is the open's.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A private store and the document file of `count` boxes in the folder; empty on failure.
QString prepareDocument(const QTemporaryDir& dir, int count)
{
    UserDefaults::setPrivateStorePath(dir.filePath(QStringLiteral("defaults")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), dir.path());
    DocumentFile::registerBoxClasses();
    const QString path = dir.filePath(QStringLiteral("large.quill"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(LargeDocument::data(count)) <= 0)
        return QString();
    return path;
}

// The file alone, for the share of reading in the whole.
void BM_ReadDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = prepareDocument(dir, int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    for (auto _ : state) {
        MyDocument document;
        benchmark::DoNotOptimize(document.readFromFile(path));
    }
    UserDefaults::setPrivateStorePath(QString());
}

// Reads, shows and paints the document once; false when it cannot be read.
bool openAndShow(const QString& path, int* boxes)
{
    auto* document = new MyDocument;
    if (!document->readFromFile(path)) {
        delete document;
        return false;
    }
    auto* window = new DocumentWindow(document);
    window->resize(1280, 800);
    window->show();
    // Lays out, exposes and paints the window as the event loop would.
    window->repaint();
    QApplication::processEvents();
    *boxes = document->numberOfBoxObjects();
    delete window;
    QApplication::processEvents();
    return true;
}

void BM_OpenAndShowDocumentWindow(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = prepareDocument(dir, count);
    if (path.isEmpty() || !bench::useCanvasResources(state)) {
        if (path.isEmpty())
            state.SkipWithError("the document could not be written");
        return;
    }
    // The first open, outside the timed loop: its fonts, icons and allocations are new.
    const long resident = statusKilobytes("VmRSS");
    resetPeak();
    int boxes = 0;
    const auto start = std::chrono::steady_clock::now();
    if (!openAndShow(path, &boxes)) {
        state.SkipWithError("the document could not be read");
        return;
    }
    const std::chrono::duration<double, std::milli> cold = std::chrono::steady_clock::now() - start;
    state.counters["cold_ms"] = cold.count();
    state.counters["open_peak_growth_MiB"] = double(statusKilobytes("VmHWM") - resident) / 1024.0;
    for (auto _ : state) {
        if (!openAndShow(path, &boxes)) {
            state.SkipWithError("the document could not be read");
            return;
        }
        benchmark::DoNotOptimize(boxes);
    }
    state.counters["boxes"] = boxes;
    UserDefaults::setPrivateStorePath(QString());
}

} // namespace

BENCHMARK(BM_ReadDocument)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndShowDocumentWindow)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
