// The overview's snapshot of a 2,000-box document: the whole canvas rendered into the
// overview's 240 × 180 view, as each redraw of the overview does.
#include "app/desktop/windows/QUILOverviewInspector.h"
#include "bench/support/CanvasResources.h"
#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QScrollArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void overviewSnapshot(benchmark::State& state)
{
    if (!bench::useCanvasResources(state))
        return;
    QTemporaryDir folder;
    UserDefaults::setPrivateStorePath(folder.filePath(QStringLiteral("defaults")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), folder.path());
    const int count = int(state.range(0));
    const QString kinds[] = {WCKObjTypeKeySource, WCKObjTypeKeyProcessor, WCKObjTypeKeyResults,
                             WCKObjTypeKeyExport, WCKObjTypeKeyReport};
    MyDocument document;
    BoxList boxes;
    // A grid of 50 columns on a canvas that grows to hold it; each box feeds the next.
    for (int i = 0; i < count; ++i) {
        auto box = std::make_shared<BoxBaseObj>();
        box->setType(kinds[i % 5]);
        box->setTitle(QStringLiteral("Box %1").arg(i));
        box->setRect(QRectF(32 + (i % 50) * 96.0, 32 + (i / 50) * 96.0, 64, 64));
        boxes.append(box);
    }
    document.setBoxes(boxes);
    for (int i = 0; i + 1 < count; ++i)
        document.connectBoxes(boxes[i], boxes[i + 1]);
    QScrollArea area;
    area.resize(1280, 800);
    auto* canvas = new WickleView(&document);
    area.setWidget(canvas);
    canvas->setBoxes();
    QUILOverviewInspectorView view;
    view.resize(240, 180);
    view.setDocument(&document);
    view.snapshot(view.size()); // the icons' first rendering is not part of a snapshot
    for (auto _ : state) {
        const QImage image = view.snapshot(view.size());
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["boxes"] = double(document.numberOfBoxObjects());
    state.counters["canvas_w"] = canvas->width();
    state.counters["canvas_h"] = canvas->height();
}
BENCHMARK(overviewSnapshot)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
