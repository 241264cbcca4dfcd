// The edit sheet on a URL List source of 100,000 URLs: opening it (the copy, the panel's fill
// and the first paint of the shown sheet) and pressing OK (the write-back, the settings
// comparison and the apply with its undo step). Each step is timed on its own.
#include "document/MyDocument.h"
#include "document/editsheet/WKLEditWindowController.h"
#include "document/undo/DocumentUndo.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

struct SheetFixture
{
    explicit SheetFixture(int urlCount)
    {
        UserDefaults::setPrivateStorePath(dir.filePath(QStringLiteral("defaults")));
        registerApplicationDefaults(UserDefaults::standardUserDefaults(), dir.path());
        host.resize(1024, 768);
        host.show();
        document.doAddBox(0);
        box = document.mySetOfBoxObjects().last();
        QVariantList urls;
        urls.reserve(urlCount);
        for (int i = 0; i < urlCount; ++i)
            urls << QStringLiteral("http://www.example.com/pages/%1.html").arg(i);
        std::static_pointer_cast<BoxSourceObject>(box)->setUrlArray(urls);
        sheet = std::make_unique<WKLEditWindowController>(&document, &host);
        sheet->window();
    }
    ~SheetFixture()
    {
        sheet.reset();
        UserDefaults::setPrivateStorePath(QString());
    }
    void open()
    {
        sheet->doHandleEditWindowViewChange(box);
        sheet->doAttachSheet();
        sheet->window()->repaint();
        QApplication::processEvents();
    }
    // A change, so that OK compares, applies and records a step.
    void touchTitle(int round)
    {
        sheet->window()
            ->findChild<QWidget*>(QStringLiteral("WKLEditNameField"))
            ->setProperty("text", QStringLiteral("Edited %1").arg(round));
    }

    QTemporaryDir dir;
    QWidget host;
    MyDocument document;
    BoxPtr box;
    std::unique_ptr<WKLEditWindowController> sheet;
};

void BM_OpenSheetOnURLList(benchmark::State& state)
{
    SheetFixture fixture(int(state.range(0)));
    for (auto _ : state) {
        fixture.open();
        state.PauseTiming();
        fixture.sheet->doHandleCancelButtonClick();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["urls"] = double(state.range(0));
}

void BM_OKOnURLList(benchmark::State& state)
{
    SheetFixture fixture(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.open();
        fixture.touchTitle(++round);
        state.ResumeTiming();
        fixture.sheet->doHandleOKButtonClick();
        QApplication::processEvents();
    }
    state.counters["urls"] = double(state.range(0));
    state.counters["undo_steps"] = documentUndoStack(&fixture.document)->count();
}

} // namespace

BENCHMARK(BM_OpenSheetOnURLList)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OKOnURLList)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
