// Drawing the canvas: one full repaint of a 1920 × 1080 view of 2,000 boxes and 4,000
// connections, the same with ten times as many, the first repaint of a new view of 2,000
// (icons not yet rendered), and the area (and time) repainted when one box is dragged by the
// mouse; copying 500 boxes one after the other through the clipboard and pasting each into
// a second document.
#include "bench/support/CanvasResources.h"
#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "engine/BoxTypeKeys.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize Screen(1920, 1080);

// Private defaults, so the user's own box size and fonts play no part.
void usePrivateDefaults()
{
    static QTemporaryDir folder;
    static bool done = false;
    if (done)
        return;
    done = true;
    UserDefaults::setPrivateStorePath(folder.filePath(QStringLiteral("defaults")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), folder.path());
}

// Boxes in rows across the screen, connected to their neighbours.
std::unique_ptr<MyDocument> documentOf(int count)
{
    usePrivateDefaults();
    const QString types[] = {WCKObjTypeKeySource, WCKObjTypeKeyProcessor, WCKObjTypeKeyResults,
                             WCKObjTypeKeyExport, WCKObjTypeKeyReport};
    auto document = std::make_unique<MyDocument>();
    const int columns = 50;
    const int rows = (count + columns - 1) / columns;
    const double dx = (Screen.width() - 96.0) / columns;
    const double dy = (Screen.height() - 96.0) / rows;
    BoxList boxes;
    for (int i = 0; i < count; ++i) {
        auto box = std::make_shared<BoxBaseObj>();
        box->setType(types[i % 5]);
        box->setTitle(QStringLiteral("Box %1").arg(i));
        box->setIsEnabled(i % 7 != 0);
        box->setRect(QRectF(16 + (i % columns) * dx, 32 + (i / columns) * dy, 64, 64));
        boxes.append(box);
    }
    document->setBoxes(boxes);
    // Along each row and down each column, then skipping one along the first rows: two
    // connections per box.
    int connections = 0;
    for (int i = 0; i < count; ++i) {
        if ((i + 1) % columns != 0 && i + 1 < count && ++connections)
            document->connectBoxes(boxes[i], boxes[i + 1]);
        if (i + columns < count && ++connections)
            document->connectBoxes(boxes[i], boxes[i + columns]);
    }
    for (int i = 0; connections < 2 * count && i + 2 < count; ++i, ++connections)
        document->connectBoxes(boxes[i], boxes[i + 2]);
    return document;
}

void fullRepaint(benchmark::State& state)
{
    if (!bench::useCanvasResources(state))
        return;
    const auto document = documentOf(int(state.range(0)));
    WickleView view(document.get());
    view.setFixedSize(Screen);
    QImage target(Screen, QImage::Format_ARGB32_Premultiplied);
    view.render(&target); // the icons' first rendering is not part of a repaint
    for (auto _ : state) {
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    int connections = 0;
    for (const BoxPtr& box : document->mySetOfBoxObjects())
        connections += int(box->outConnections().size());
    state.counters["boxes"] = double(document->numberOfBoxObjects());
    state.counters["connections"] = double(connections);
}
BENCHMARK(fullRepaint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The first repaint of a new view, its icons rendered by that repaint: what a window opened
// on the document pays once.
void firstRepaint(benchmark::State& state)
{
    if (!bench::useCanvasResources(state))
        return;
    const auto document = documentOf(int(state.range(0)));
    QImage target(Screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<WickleView>(document.get());
        view->setFixedSize(Screen);
        state.ResumeTiming();
        view->render(&target);
        benchmark::DoNotOptimize(target.constBits());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstRepaint)->Arg(2000)->Unit(benchmark::kMillisecond);

// One drag step of one box in the middle of the crowd: the area the move marks for
// repainting, and the time to paint it.
void dragOneBox(benchmark::State& state)
{
    if (!bench::useCanvasResources(state))
        return;
    const auto document = documentOf(2000);
    WickleView view(document.get());
    view.setFixedSize(Screen);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the canvas was never shown");
        return;
    }
    QApplication::processEvents();
    const BoxPtr box = document->mySetOfBoxObjects().at(1025);
    const QPointF centre = box->rect().center();
    const QPoint start(int(centre.x()), int(view.height() - centre.y()));
    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    QApplication::processEvents();
    view.takeRepaintedRegion();
    double area = 0;
    int step = 0;
    for (auto _ : state) {
        // Back and forth by one grid step, so every step moves the box.
        const QPoint to = start + QPoint(step++ % 2 == 0 ? 40 : 0, 0);
        QTest::mouseMove(&view, to);
        QApplication::processEvents();
        const QRegion repainted = view.takeRepaintedRegion();
        area = 0;
        for (const QRect& r : repainted)
            area += double(r.width()) * r.height();
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, start);
    state.counters["repainted_px"] = area;
    state.counters["repainted_share"] = area / (double(Screen.width()) * Screen.height());
}
BENCHMARK(dragOneBox)->Unit(benchmark::kMillisecond);

// Each box selected, copied and pasted in turn: the settings archived onto the clipboard, read
// back through the archive reader and made into a box of the other document.
void copyAndPasteBoxes(benchmark::State& state)
{
    usePrivateDefaults();
    const int count = int(state.range(0));
    MyDocument from;
    WickleView fromView(&from);
    fromView.setFixedSize(Screen);
    for (int i = 0; i < count; ++i) {
        from.doAddBoxFromSettings({
            {QStringLiteral("type"), WCKObjTypeKeySource},
            {QStringLiteral("subtype"), WCKSourceObjTypeKeyURLList},
            {QStringLiteral("title"), QStringLiteral("Feed %1").arg(i)},
            {QStringLiteral("urlArray"),
             QVariantList{QStringLiteral("http://example.org/%1.xml").arg(i)}},
        });
    }
    MyDocument to;
    WickleView toView(&to);
    toView.setFixedSize(Screen);
    for (auto _ : state) {
        state.PauseTiming();
        to.setBoxes({});
        state.ResumeTiming();
        for (const BoxPtr& box : from.mySetOfBoxObjects()) {
            fromView.setCurrentlySelectedBoxObject(box);
            fromView.copy();
            toView.paste();
        }
        if (to.numberOfBoxObjects() != count)
            state.SkipWithError("a paste made no box");
    }
    state.counters["boxes"] = count;
}
BENCHMARK(copyAndPasteBoxes)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
