#include "document/canvas/WickleView.h"

#include "document/MyDocument.h"
#include "document/canvas/CanvasIcons.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WickleViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingBox::startTest();
        view = std::make_unique<WickleView>(&document);
        view->setFixedSize(800, 600);
    }

    BoxPtr add(const QString& title, const QString& type, double x, double y)
    {
        BoxPtr box = RecordingBox::make(title, type);
        box->setIsEnabled(true);
        box->setRect(QRectF(x, y, 64, 64));
        document.insertBox(box);
        return box;
    }

    // Widget pixels of a model point: the canvas flips y.
    QPoint at(QPointF model) const
    {
        return QPoint(qRound(model.x()), qRound(view->height() - model.y()));
    }
    static QPointF centre(const BoxPtr& box) { return box->rect().center(); }

    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view.get(), Qt::LeftButton, modifiers, at(from));
        QTest::mouseMove(view.get(), at((from + to) / 2));
        QTest::mouseMove(view.get(), at(to));
        QTest::mouseRelease(view.get(), Qt::LeftButton, modifiers, at(to));
    }

    PrivateDefaults defaults;
    MyDocument document;
    std::unique_ptr<WickleView> view;
};

TEST_F(WickleViewTest, DraggingMovesTheBoxSnappedAndKeptInsideTheMargin)
{
    struct Case
    {
        QPointF by;
        QPointF origin;
    };
    // Frame 800 × 600, box size 64, grid 32; the box starts at (96, 96).
    const Case cases[] = {
        {{37, 0}, {128, 96}}, // 133 snaps up
        {{4, 20}, {96, 128}}, // 100 snaps down, 116 up
        {{16, 0}, {96, 96}}, // 112: an exact half snaps down
        {{-1000, 0}, {0, 96}}, // 16 from the left edge, snapped down
        {{1000, 0}, {704, 96}}, // 720 = 800 − 16 − 64, snapped down
        {{0, 1000}, {96, 512}}, // 520 = 600 − 16 − 64
        {{0, -1000}, {96, 0}},
    };
    for (const Case& c : cases) {
        const BoxPtr box = add("Fetch", WCKObjTypeKeySource, 96, 96);
        document.setModified(false);
        drag(centre(box), centre(box) + c.by);
        EXPECT_EQ(box->rect(), QRectF(c.origin, QSizeF(64, 64)))
            << "by " << c.by.x() << "," << c.by.y();
        // A drag that leaves the box where it was is no edit.
        EXPECT_EQ(document.isModified(), c.origin != QPointF(96, 96));
        EXPECT_TRUE(box->selected());
        document.removeBox(box);
    }
}

TEST_F(WickleViewTest, PressesSelectTheTopmostBoxAndReleasesOffBoxesClearTheCurrentOne)
{
    const BoxPtr below = add("Below", WCKObjTypeKeySource, 96, 96);
    const BoxPtr above = add("Above", WCKObjTypeKeyProcessor, 128, 96);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at({140, 120}));
    EXPECT_EQ(view->currentlySelectedBoxObject(), above);
    EXPECT_TRUE(above->selected());
    EXPECT_FALSE(below->selected());

    // The title under the box hits as well, centred on the box, its bottom 18 below it.
    EXPECT_EQ(view->whichBoxWasClicked({96 + 32, 96 - 12}), below);
    EXPECT_EQ(view->whichBoxWasClicked({96 + 32, 96 - 19}), nullptr);
    EXPECT_EQ(view->whichBoxWasClicked({600, 400}), nullptr);

    // A press on empty canvas keeps the current box until the release there.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, at({600, 400}));
    EXPECT_FALSE(above->selected());
    EXPECT_EQ(view->currentlySelectedBoxObject(), above);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at({600, 400}));
    EXPECT_EQ(view->currentlySelectedBoxObject(), nullptr);
}

TEST_F(WickleViewTest, ADoubleClickAsksForTheSheetOnTheBoxAndLeavesNothingSelected)
{
    const BoxPtr box = add("Fetch", WCKObjTypeKeySource, 96, 96);
    QSignalSpy sheets(&document, &MyDocument::editSheetRequested);
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, at(centre(box)));
    ASSERT_GE(sheets.count(), 1);
    EXPECT_EQ(sheets.last().at(0).value<BoxPtr>(), box);
    EXPECT_FALSE(box->selected());
    EXPECT_EQ(view->currentlySelectedBoxObject(), box);
}

struct ConnectCase
{
    const char* name;
    QString sourceType;
    QString targetType;
    // Connections made before the drag: 0 none, 1 source → target, 2 target → source,
    // 3 target → middle → source.
    int before;
    QString refusal; // null: connected
};

TEST_F(WickleViewTest, ACommandDragConnectsUnderTheRulesAndLogsEachAttempt)
{
    const ConnectCase cases[] = {
        {"processor to processor", WCKObjTypeKeyProcessor, WCKObjTypeKeyProcessor, 0, {}},
        {"source to results", WCKObjTypeKeySource, WCKObjTypeKeyResults, 0, {}},
        {"into a source", WCKObjTypeKeyProcessor, WCKObjTypeKeySource, 0,
         "Sorry, can't in-connect to a Source"},
        {"out of results", WCKObjTypeKeyResults, WCKObjTypeKeyProcessor, 0,
         "Sorry, currently, you can't connect a Results Object's output to any other object"},
        {"out of an export", WCKObjTypeKeyExport, WCKObjTypeKeyProcessor, 0,
         "Sorry, you can't connect an Export Object's output to any other object"},
        {"report to report", WCKObjTypeKeyReport, WCKObjTypeKeyReport, 0,
         "Sorry, you can't connect the output of a report to the input of another report..."},
        {"twice", WCKObjTypeKeyProcessor, WCKObjTypeKeyProcessor, 1,
         "Already connected to this object Target"},
        {"back", WCKObjTypeKeyProcessor, WCKObjTypeKeyProcessor, 2,
         "Sorry, can't add an outgoing connection to an object already in the incoming "
         "connections (Target)."},
        {"around", WCKObjTypeKeyProcessor, WCKObjTypeKeyProcessor, 3,
         "Sorry, can't add an outgoing connection to something already in the object's "
         "upstream connections."},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        document.setBoxes({});
        const BoxPtr source = add("Source box", c.sourceType, 96, 96);
        const BoxPtr target = add("Target", c.targetType, 320, 96);
        if (c.before == 1)
            document.connectBoxes(source, target);
        if (c.before == 2)
            document.connectBoxes(target, source);
        if (c.before == 3) {
            const BoxPtr middle = add("Middle", WCKObjTypeKeyProcessor, 200, 300);
            document.connectBoxes(target, middle);
            document.connectBoxes(middle, source);
        }
        const int outBefore = int(source->outConnections().size());
        document.setModified(false);
        LogCapture log;
        drag(centre(source), centre(target), Qt::ControlModifier);

        QList<LogCapture::Line> expected{
            {1, QStringLiteral("Connecting object Source box to object Target")}};
        if (!c.refusal.isNull())
            expected.append({4, c.refusal});
        EXPECT_EQ(log.prioritisedLines(), expected);
        // Nothing moved.
        EXPECT_EQ(source->rect().topLeft(), QPointF(96, 96));
        if (c.refusal.isNull()) {
            EXPECT_EQ(source->outConnections(), BoxList{target});
            EXPECT_EQ(target->inConnections(), BoxList{source});
            EXPECT_TRUE(document.isModified());
        } else {
            EXPECT_EQ(int(source->outConnections().size()), outBefore);
            EXPECT_FALSE(document.isModified());
        }
    }
}

TEST_F(WickleViewTest, ACommandDragEndingOnItsOwnBoxOrATitleConnectsNothing)
{
    const BoxPtr source = add("Source box", WCKObjTypeKeyProcessor, 96, 96);
    const BoxPtr stacked = add("Stacked", WCKObjTypeKeyProcessor, 96, 96);
    const BoxPtr other = add("Other", WCKObjTypeKeyProcessor, 320, 96);
    LogCapture log;
    // On the box itself, and on a box lying exactly on it.
    drag(centre(stacked) + QPointF(-5, 0), centre(stacked) + QPointF(5, 0), Qt::ControlModifier);
    // On the title under another box, not its square.
    drag(centre(stacked), QPointF(320 + 32, 96 - 10), Qt::ControlModifier);
    EXPECT_TRUE(log.prioritisedLines().isEmpty());
    for (const BoxPtr& box : {source, stacked, other})
        EXPECT_TRUE(box->outConnections().isEmpty());
}

TEST_F(WickleViewTest, DroppingAProcessorOnAConnectionInsertsIt)
{
    struct Case
    {
        const char* name;
        bool alreadyFeedsZ;
        bool zAboveS;
    };
    const Case cases[] = {
        {"plain", false, false},
        {"already feeding the downstream box", true, false},
        {"would loop", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document.setBoxes({});
        const BoxPtr a = add("A", WCKObjTypeKeySource, 64, 256);
        const BoxPtr z = add("Z", WCKObjTypeKeyProcessor, 576, 256);
        const BoxPtr s = add("S", WCKObjTypeKeyProcessor, 320, 64);
        document.connectBoxes(a, z);
        if (c.alreadyFeedsZ)
            document.connectBoxes(s, z);
        if (c.zAboveS)
            document.connectBoxes(z, s);
        LogCapture log;
        // Onto the middle of the line A → Z.
        drag(centre(s), centre(s) + QPointF(0, 192));
        EXPECT_EQ(s->rect().topLeft(), QPointF(320, 256));
        if (c.zAboveS) {
            EXPECT_EQ(a->outConnections(), BoxList{z});
            EXPECT_TRUE(log.contains("The requested connection would create an infinite loop, "
                                     "so it was ignored."));
        } else {
            EXPECT_EQ(a->outConnections(), BoxList{s});
            EXPECT_EQ(s->outConnections(), BoxList{z});
            EXPECT_EQ(z->inConnections(), BoxList{s});
        }
        EXPECT_TRUE(view->connectedHotPairs().isEmpty());
    }
}

TEST_F(WickleViewTest, AReportDroppedOnAConnectionIntoAReportIsInserted)
{
    const BoxPtr p = add("P", WCKObjTypeKeyProcessor, 64, 256);
    const BoxPtr report = add("Report", WCKObjTypeKeyReport, 576, 256);
    const BoxPtr dropped = add("Dropped", WCKObjTypeKeyReport, 320, 64);
    document.connectBoxes(p, report);
    drag(centre(dropped), centre(dropped) + QPointF(0, 192));
    EXPECT_EQ(dropped->outConnections(), BoxList{report});
    EXPECT_EQ(p->outConnections(), BoxList{dropped});
}

TEST_F(WickleViewTest, RectanglesOutsideTheBoundsAreRefusedAndOddSizesAreMadeRight)
{
    const BoxPtr box = add("Fetch", WCKObjTypeKeySource, 96, 96);
    view->setRectForBoxObj(QRectF(900, 96, 64, 64), box);
    EXPECT_EQ(box->rect(), QRectF(96, 96, 64, 64));
    view->setRectForBoxObj(QRectF(101, 99, 64, 64), box);
    EXPECT_EQ(box->rect(), QRectF(96, 96, 64, 64));

    // A box from a time with another box size is resized and snapped when it arrives.
    BoxPtr old = RecordingBox::make("Old", WCKObjTypeKeyProcessor);
    old->setRect(QRectF(250, 130, 32, 32));
    document.insertBox(old);
    EXPECT_EQ(old->rect(), QRectF(256, 128, 64, 64));

    // A box whose title pokes out above the top moves down until it fits.
    const BoxPtr high = add("High", WCKObjTypeKeySource, 300, 590);
    view->setRectForBoxObj(high->rect(), high);
    EXPECT_LE(view->getCompleteObjectRect(*high).bottom(), 600);
}

TEST_F(WickleViewTest, AligningMovesEveryBoxToTheBoxSizeGridOnlyWithRoomForACell)
{
    const std::pair<double, double> cases[] = {{120, 128}, {100, 128}, {96, 64}, {130, 128}};
    BoxList boxes;
    for (const auto& [x, aligned] : cases) {
        boxes.append(add("Box", WCKObjTypeKeyProcessor, 0, 0));
        boxes.last()->setRect(QRectF(x, 200, 64, 64)); // unsnapped, as a file may hold it
    }
    const BoxPtr tiny = boxes.first();
    view->setFixedSize(150, 700); // narrower than one cell of 160
    view->doArrangeInGrid();
    EXPECT_EQ(tiny->rect().x(), 120);

    view->setFixedSize(800, 600);
    document.setModified(false);
    view->doArrangeInGrid();
    for (int i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->rect().x(), cases[i].second) << cases[i].first;
    // Cleaning up is an edit: closing after it must ask about the new layout.
    EXPECT_TRUE(document.isModified());
}

TEST_F(WickleViewTest, ATinyBoxSizeSnapsToWholePointsInsteadOfDividingByZero)
{
    defaults.defaults().setDoubleForKey(1.0, WKLPrefKeyObjectBoxSize);
    const BoxPtr box = add("Tiny", WCKObjTypeKeySource, 100, 100);
    drag(centre(box), centre(box) + QPointF(7, 3));
    EXPECT_EQ(box->rect().size(), QSizeF(1, 1));
    EXPECT_EQ(box->rect().topLeft(), QPointF(107, 103));
}

// The picture itself: probes at known places of a grabbed canvas.
TEST_F(WickleViewTest, DrawsIconsTitlesConnectionsAndTheSelectionWithYUp)
{
    const BoxPtr source = add("Fetch", WCKObjTypeKeySource, 64, 64);
    const BoxPtr results = add("Kept", WCKObjTypeKeyResults, 320, 64);
    const BoxPtr odd = add("Odd", QStringLiteral("Unheard of"), 64, 320);
    document.connectBoxes(source, results);
    document.setBoxSelected(results, true);
    LogCapture log;
    const QImage picture = view->grab().toImage();

    const auto pixel = [&](QPointF model) { return QColor(picture.pixel(at(model))); };
    // The source's sphere is green at its centre, drawn near the bottom of the widget.
    const QColor sphere = pixel(centre(source));
    EXPECT_GT(sphere.green(), sphere.red() + 40);
    EXPECT_GT(sphere.green(), sphere.blue() + 40);
    // The results cube is blue.
    const QColor cube = pixel(centre(results) + QPointF(0, -10));
    EXPECT_GT(cube.blue(), cube.red() + 40);
    // The line between them is gray, half-way.
    const QColor line = pixel({(96 + 352) / 2.0, 96});
    EXPECT_LT(line.red(), 200);
    EXPECT_EQ(line.red(), line.green());
    // White far from everything.
    EXPECT_EQ(pixel({700, 500}), QColor(Qt::white));
    // The dashed selection ring, 3 outside the selected box's left edge, away from the arrow
    // head that the line from the source ends in at y = 96.
    int ringInk = 0;
    int probed = 0;
    for (int y = 70; y < 120; ++y) {
        if (std::abs(y - 96) <= 8)
            continue;
        ++probed;
        ringInk += pixel({320 - 4.5, double(y)}) != QColor(Qt::white);
    }
    EXPECT_GT(ringInk, probed / 5);
    EXPECT_LT(ringInk, probed * 4 / 5);
    // Some ink of the title under the source.
    bool titleInk = false;
    for (int x = 80; x < 112 && !titleInk; ++x) {
        for (int y = 64 - 17; y < 64 - 4 && !titleInk; ++y)
            titleInk = pixel({double(x), double(y)}) != QColor(Qt::white);
    }
    EXPECT_TRUE(titleInk);
    // A type without an icon gets a red outline and a log line.
    const QColor outline = pixel({64, 320 + 32});
    EXPECT_GT(outline.red(), 200);
    EXPECT_LT(outline.green(), 60);
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{5, "Quillmere Object View:drawRect:ERROR:unable to load image named:"}));
    Q_UNUSED(odd);
}

// The canvas keeps its icons cut to their inked pixels and draws the part at its offset: the
// square of a box must still show the whole icon over white, not a pixel moved.
TEST_F(WickleViewTest, EachIconIsDrawnOverItsBoxPixelForPixel)
{
    CanvasIcons icons;
    for (const QString& type : {WCKObjTypeKeySource, WCKObjTypeKeyProcessor, WCKObjTypeKeyResults,
                                WCKObjTypeKeyExport, WCKObjTypeKeyReport}) {
        SCOPED_TRACE(type.toStdString());
        const BoxPtr box = add("Icon", type, 96, 96);
        QImage expected(64, 64, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, icons.pixmap(CanvasIcons::imageNameForType(type), {64, 64}));
        painter.end();
        const QImage shown = view->grab()
                                 .toImage()
                                 .copy(QRect(at({96, 96 + 64}), QSize(64, 64)))
                                 .convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                differing += shown.pixel(x, y) != expected.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
        document.removeBox(box);
    }
}

TEST_F(WickleViewTest, ALongTitleNextToAnEdgeIsDrawnInsideTheCanvas)
{
    const QString title = QStringLiteral("A title far wider than the box above it");
    // Frame 800 wide: a box at the left edge and one at the right edge.
    for (double x : {0.0, 736.0}) {
        SCOPED_TRACE(x);
        const BoxPtr box = add(title, WCKObjTypeKeySource, x, 96);
        const QRectF shown = view->getObjectsTitleRect(*box);
        ASSERT_GT(shown.width(), 200);
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), view->width());
        EXPECT_TRUE(view->getCompleteObjectRect(*box).contains(shown));
        // Ink of its first and of its last letters.
        const QImage picture = view->grab().toImage();
        const auto inked = [&](double from, double to) {
            for (double px = from; px < to; ++px)
                for (double py = shown.top(); py < shown.bottom(); ++py)
                    if (QColor(picture.pixel(at({px, py}))) != QColor(Qt::white))
                        return true;
            return false;
        };
        EXPECT_TRUE(inked(std::max(0.0, shown.left()), shown.left() + 8));
        EXPECT_TRUE(inked(shown.right() - 8, std::min(800.0, shown.right())));
        document.removeBox(box);
    }
}

TEST_F(WickleViewTest, EachDrawingPassTellsTheOverviewButNotThePassThatDrawsForIt)
{
    add("Fetch", WCKObjTypeKeySource, 64, 64);
    QList<QVariant> objects;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const ObserverHandle observer(
        center, center.addObserver(QUILDocumentViewDidUpdate, [&objects](const Notification& note) {
            objects.append(note.object);
        }));
    QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&target);
    QCoreApplication::processEvents();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.first().value<QObject*>(), static_cast<QObject*>(&document));

    QPainter overview(&target);
    view->drawOverview(overview, QSizeF(240, 180));
    overview.end();
    QCoreApplication::processEvents();
    EXPECT_EQ(objects.size(), 1);
}

TEST_F(WickleViewTest, MovingOneBoxRepaintsOnlyWhatItTouches)
{
    for (int i = 0; i < 6; ++i)
        add("Far", WCKObjTypeKeyProcessor, 64 + 96 * i, 480);
    const BoxPtr a = add("A", WCKObjTypeKeySource, 64, 64);
    const BoxPtr moved = add("Moved", WCKObjTypeKeyProcessor, 256, 64);
    document.connectBoxes(a, moved);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    view->takeRepaintedRegion();

    QTest::mousePress(view.get(), Qt::LeftButton, {}, at(centre(moved)));
    QCoreApplication::processEvents();
    view->takeRepaintedRegion();
    QTest::mouseMove(view.get(), at(centre(moved) + QPointF(64, 32)));
    QCoreApplication::processEvents();
    const QRect repainted = view->takeRepaintedRegion().boundingRect();
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(centre(moved) + QPointF(64, 32)));

    // The old and new place and the line to A, not the row of boxes far above.
    EXPECT_TRUE(repainted.contains(at({256 + 32, 64 + 32})));
    EXPECT_TRUE(repainted.contains(at({320 + 32, 96 + 32})));
    EXPECT_TRUE(repainted.contains(at({100, 96})));
    EXPECT_FALSE(repainted.contains(at({96, 512})));
    EXPECT_LT(repainted.width() * repainted.height(), view->width() * view->height() / 3);
}

} // namespace

namespace {

TEST(WickleViewInScrollArea, OpensScrolledToTheBoxesAndAutoscrollsWhileDragging)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    MyDocument document;
    BoxPtr box = RecordingBox::make("Low", WCKObjTypeKeySource);
    box->setRect(QRectF(64, 32, 64, 64));
    document.insertBox(box);
    QScrollArea area;
    area.resize(400, 300);
    auto* view = new WickleView(&document);
    area.setWidget(view);
    area.setWidgetResizable(true);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QCoreApplication::processEvents();
    // The canvas keeps its size, and the box near its bottom is in sight.
    EXPECT_EQ(view->size(), WickleView::DefaultCanvasSize);
    EXPECT_TRUE(view->visibleRect().contains(box->rect())) << view->visibleRect().y();

    // Holding the mouse above the viewport scrolls up on the autoscroll timer.
    const int before = area.verticalScrollBar()->value();
    const QPoint inView =
        view->mapFromGlobal(area.viewport()->mapToGlobal(QPoint(96, 0))); // the viewport's top edge
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(96, view->height() - 64));
    QTest::mouseMove(view, inView - QPoint(0, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.verticalScrollBar()->value() < before; }));
    QTest::mouseRelease(view, Qt::LeftButton, {}, inView - QPoint(0, 40));
    EXPECT_LT(area.verticalScrollBar()->value(), before);
}

// A row of boxes at one height on a canvas in a resizable 800 x 600 scroll area.
struct CanvasInScrollArea
{
    CanvasInScrollArea(std::initializer_list<double> xs, double y)
    {
        RecordingBox::startTest();
        for (double x : xs) {
            BoxPtr box = RecordingBox::make("Box", WCKObjTypeKeyProcessor);
            box->setRect(QRectF(x, y, 64, 64));
            document.insertBox(box);
        }
        area.resize(800, 600);
        view = new WickleView(&document);
        area.setWidget(view);
        area.setWidgetResizable(true);
        area.show();
    }
    bool barsShown() const
    {
        return area.horizontalScrollBar()->isVisible() || area.verticalScrollBar()->isVisible();
    }
    bool barsSettleTo(bool shown) const
    {
        QDeadlineTimer deadline(5000);
        while (barsShown() != shown && !deadline.hasExpired())
            QTest::qWait(20);
        return barsShown() == shown;
    }

    PrivateDefaults defaults;
    MyDocument document;
    QScrollArea area;
    WickleView* view = nullptr;
};

// The scroll bars follow the window's size, not only the boxes: shrunk, the window shows
// them for the boxes it now hides.
TEST(WickleViewInScrollArea, ShrinkingTheWindowShowsTheScrollBars)
{
    CanvasInScrollArea canvas({64.0, 640.0}, 352);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas.area));
    ASSERT_TRUE(canvas.barsSettleTo(false)) << "every box is in sight at first";

    canvas.area.resize(500, 400);
    EXPECT_TRUE(canvas.barsSettleTo(true))
        << "the box on the right is out of sight without a scroll bar";
    EXPECT_TRUE(canvas.area.horizontalScrollBar()->isVisible());
}

// A scroll that hides boxes brings the scroll bars back at once, whoever scrolled (the overview
// scrolls the area directly); and above the highest box there is nothing to scroll to.
TEST(WickleViewInScrollArea, ScrollingFollowsTheContent)
{
    CanvasInScrollArea canvas({64.0, 320.0}, 560);
    QScrollArea& area = canvas.area;
    WickleView* view = canvas.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(canvas.barsSettleTo(false)) << "every box is in sight at first";
    const double contentTop = view->objectsBoundingRect().bottom(); // y grows upward
    const double limit = contentTop + MyDocument::boxSize();

    // The wheel, turned up far, stops a box size above the highest box.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent up(QPointF(200, 200), area.viewport()->mapToGlobal(QPointF(200, 200)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area.viewport(), &up);
        QCoreApplication::processEvents();
    }
    const QRectF seen = view->visibleRect();
    EXPECT_LE(seen.y() + seen.height(), limit + 1) << "the wheel scrolled above the content";
    EXPECT_TRUE(seen.contains(view->objectsBoundingRect())) << seen.y();

    // As the overview does: the area scrolled far to the right hides every box.
    area.ensureVisible(view->width() - 1, view->height() / 2, 1, 1);
    EXPECT_TRUE(canvas.barsSettleTo(true)) << "boxes are out of sight without a scroll bar";
    area.horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(canvas.barsSettleTo(false)) << "back in sight, the bars go again";
}

TEST(WickleViewInScrollArea, AMoveKeepsTheScrollPosition)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    MyDocument document;
    BoxList boxes;
    // Wider than the viewport: the right-hand box is out of sight at first.
    for (double x : {64.0, 960.0}) {
        boxes.append(RecordingBox::make("Box", WCKObjTypeKeyProcessor));
        boxes.last()->setRect(QRectF(x, 352, 64, 64));
        document.insertBox(boxes.last());
    }
    QScrollArea area;
    area.resize(400, 300);
    auto* view = new WickleView(&document);
    area.setWidget(view);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QScrollBar* bar = area.horizontalScrollBar();
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);

    const BoxPtr moved = boxes.last();
    const QPoint grab(int(moved->rect().center().x()),
                      int(view->height() - moved->rect().center().y()));
    QTest::mousePress(view, Qt::LeftButton, {}, grab);
    QTest::mouseMove(view, grab - QPoint(0, 32));
    QTest::mouseMove(view, grab - QPoint(0, 64));
    QTest::mouseRelease(view, Qt::LeftButton, {}, grab - QPoint(0, 64));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(moved->rect().topLeft(), QPointF(960, 416));
    EXPECT_EQ(bar->value(), scrolled) << "the release scrolled the view";
    EXPECT_TRUE(view->visibleRect().contains(moved->rect()));
}

} // namespace
