// Opening a document of 10,000 boxes and showing its window: the file is read, the window
// made and shown, and its first paint done. Peak memory is the process's high-water mark.
#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "document/window/DocumentWindow.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Rows of boxes a source, processors and a results box each, every box connected to the next.
QByteArray documentOfBoxes(int count)
{
    constexpr int perRow = 100;
    BoxList boxes;
    boxes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int column = i % perRow;
        BoxPtr box;
        if (column == 0)
            box = std::make_shared<BoxSourceObject>();
        else if (column == perRow - 1 || i == count - 1)
            box = std::make_shared<BoxResultObject>();
        else
            box = std::make_shared<BoxProcessorObject>();
        box->setType(column == 0
                         ? QStringLiteral("Source")
                         : (column == perRow - 1 || i == count - 1 ? QStringLiteral("Results")
                                                                   : QStringLiteral("Processor")));
        box->setTitle(QStringLiteral("Box %1").arg(i));
        box->setIsEnabled(true);
        box->setRect(QRectF(32 + column * 96, 32 + (i / perRow) * 96, 64, 64));
        if (column > 0) {
            boxes.last()->addOutConnection(box);
            box->addInConnection(boxes.last());
        }
        boxes.append(box);
    }
    return DocumentFile::dataOfBoxes(boxes);
}

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// A private store and the document file of `count` boxes in the folder; empty on failure.
QString prepareDocument(const QTemporaryDir& dir, int count)
{
    UserDefaults::setPrivateStorePath(dir.filePath(QStringLiteral("defaults")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), dir.path());
    DocumentFile::registerBoxClasses();
    const QString path = dir.filePath(QStringLiteral("large.quill"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(documentOfBoxes(count)) <= 0)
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

void BM_OpenAndShowDocumentWindow(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = prepareDocument(dir, count);
    if (path.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    const long before = peakKilobytes();
    for (auto _ : state) {
        auto* document = new MyDocument;
        if (!document->readFromFile(path)) {
            state.SkipWithError("the document could not be read");
            delete document;
            return;
        }
        auto* window = new DocumentWindow(document);
        window->resize(1280, 800);
        window->show();
        // Lays out, exposes and paints the window as the event loop would.
        window->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(document->numberOfBoxObjects());
        state.PauseTiming();
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["boxes"] = count;
    state.counters["peak_MiB"] = double(peakKilobytes()) / 1024.0;
    state.counters["peak_growth_MiB"] = double(peakKilobytes() - before) / 1024.0;
    UserDefaults::setPrivateStorePath(QString());
}

} // namespace

BENCHMARK(BM_ReadDocument)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndShowDocumentWindow)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
