/*
 * Checks a small view that shows a document's whole canvas shrunk to fit, with an outline around
 * the part that is scrolled into view. The tests put a real canvas in a shown scroll area and
 * compare the view's image, outline and click result with values worked out from the canvas's own
 * size and visible rectangle. The last test works through the inspector window instead: it posts
 * the view-update notification and counts snapshots. Painting runs from the event loop, so that
 * test lets pending events run before it reads a count.
 */
#include "app/desktop/windows/QUILOverviewInspector.h"

#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "engine/BoxTypeKeys.h"

#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A document shown in a scroll area the way its window shows it.
struct ShownDocument
{
    ShownDocument()
    {
        // The canvas keeps its own size instead of being fitted to the viewport, so there is
        // something to scroll when it is larger than the area.
        area.setWidgetResizable(false);
        area.resize(400, 300);
        canvas = new WickleView(&document);
        // The scroll area takes ownership of the canvas, which is why nothing here deletes it.
        area.setWidget(canvas);
        area.show();
        QCoreApplication::processEvents();
    }
    // Handling one event can queue another, so a single pass may stop short of the final repaint.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Declared before the area: members are destroyed in reverse order, so the canvas goes before
    // the document it was built on.
    MyDocument document;
    QScrollArea area;
    WickleView* canvas = nullptr;
};

class OverviewTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingBox::startTest(); }
    static void post(QObject* document)
    {
        NotificationCenter::defaultCenter().post(QUILDocumentViewDidUpdate,
                                                 QVariant::fromValue(document));
    }
    PrivateDefaults store;
};

TEST_F(OverviewTest, TheSnapshotIsTheWholeCanvasStretchedToTheView)
{
    ShownDocument shown;
    QUILOverviewInspectorView view;
    view.setDocument(&shown.document);
    // An empty canvas gives an empty overview: one colour all over.
    const QImage empty = view.snapshot(QSize(240, 180));
    ASSERT_EQ(empty.size(), QSize(240, 180));
    EXPECT_EQ(empty.pixel(10, 10), empty.pixel(120, 90));
    EXPECT_EQ(empty.pixel(10, 10), empty.pixel(230, 170));

    // A box near the canvas's lower left corner (the model's y grows upward).
    BoxPtr box =
        shown.document.doAddBoxFromSettings({{"type", WCKObjTypeKeySource}, {"title", "low"}});
    ASSERT_TRUE(box);
    shown.canvas->setRectForBoxObj(QRectF(100, 100, 64, 64), box);
    ShownDocument::settle();
    // bottom() is y plus height, which is the box's upper edge in the model. On a canvas 1000
    // high, a box at y 100 and 64 high gets the widget top 1000 - 164 = 836.
    const QRectF inCanvas(box->rect().x(), shown.canvas->height() - box->rect().bottom(),
                          box->rect().width(), box->rect().height());
    // The proportions 4:3 and 3:1 cannot both match the canvas, so a snapshot that kept the
    // canvas's proportions would fail for one of them.
    for (QSize size : {QSize(240, 180), QSize(300, 100)}) {
        SCOPED_TRACE(size.width());
        const QImage image = view.snapshot(size);
        const double sx = double(size.width()) / shown.canvas->width();
        const double sy = double(size.height()) / shown.canvas->height();
        // Rounds outward, so pixels the box covers only in part are searched too.
        const QRect scaled = QRectF(inCanvas.x() * sx, inCanvas.y() * sy, inCanvas.width() * sx,
                                    inCanvas.height() * sy)
                                 .toAlignedRect();
        bool drawn = false;
        for (int x = scaled.left(); x <= scaled.right(); ++x)
            for (int y = scaled.top(); y <= scaled.bottom(); ++y)
                drawn = drawn || image.pixel(x, y) != empty.pixel(10, 10);
        EXPECT_TRUE(drawn);
        // Nothing at the top right, far from the box.
        EXPECT_EQ(image.pixel(size.width() - 5, 5), empty.pixel(10, 10));
    }
}

TEST_F(OverviewTest, TheOutlineIsTheVisibleAreaFlippedAndScaledByTheWidthRatio)
{
    ShownDocument shown;
    QUILOverviewInspectorView view;
    view.setDocument(&shown.document);
    const QSizeF canvas = shown.canvas->size();
    const QRectF seen = shown.canvas->visibleRect();
    // An empty visible area would let the width comparison below pass as 0 equals 0.
    ASSERT_GT(seen.width(), 0);
    for (QSize size : {QSize(240, 180), QSize(300, 100)}) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        // Unlike the snapshot, the outline uses the width ratio for heights too. With a canvas
        // 1000 wide and a 300 by 100 view, s is 0.3 and a visible height of 300 becomes 90.
        const double s = size.width() / canvas.width();
        const QRectF outline = view.visibleOutline();
        EXPECT_DOUBLE_EQ(outline.width(), s * seen.width());
        EXPECT_DOUBLE_EQ(outline.height(), s * seen.height());
        EXPECT_DOUBLE_EQ(outline.left(), s * seen.x());
        // The visible area's y counts up from the canvas's bottom: with s 0.3, y 200 and a view
        // 100 high, the outline ends at 100 - 60 = 40.
        EXPECT_DOUBLE_EQ(outline.bottom(), size.height() - s * seen.y());
    }
    // With the canvas's own proportions the outline of the scrolled-to-top area is at the top.
    view.resize(int(canvas.width() / 5), int(canvas.height() / 5));
    shown.area.ensureVisible(0, 0, 0, 0);
    EXPECT_NEAR(view.visibleOutline().top(), 0.0, 0.5);
}

TEST_F(OverviewTest, AClickScrollsThatCanvasPointIntoView)
{
    ShownDocument shown;
    QUILOverviewInspectorView view;
    view.setDocument(&shown.document);
    view.show();
    const QSize sizes[] = {{240, 180}, {300, 100}};
    for (QSize size : sizes) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        // Back to the top left, so that the second size cannot pass on the scroll position left by
        // the first.
        shown.area.ensureVisible(0, 0, 0, 0);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
        const QPointF centre(shown.canvas->width() / 2.0, shown.canvas->height() / 2.0);
        EXPECT_TRUE(shown.canvas->visibleRect().adjusted(-1, -1, 1, 1).contains(centre))
            << shown.canvas->visibleRect().x() << "," << shown.canvas->visibleRect().y();
        // Near the lower right corner of the overview: near the canvas's, where model y is small.
        view.handleMouseEvent(QPointF(size.width() - 1, size.height() - 1));
        // One pixel above the view's lower edge is one view pixel of model height: for a canvas
        // 1000 high and a view 180 high, y is about 5.6.
        const QPointF corner(shown.canvas->width() * (size.width() - 1.0) / size.width(),
                             shown.canvas->height() / double(size.height()));
        EXPECT_TRUE(shown.canvas->visibleRect().adjusted(-1, -1, 1, 1).contains(corner));
    }
}

TEST_F(OverviewTest, TheInspectorFollowsTheNotificationAndDrawsOnlyWhenShown)
{
    ShownDocument shown;
    shown.document.doAddBox(0);
    QUILOverviewInspector inspector;
    post(&shown.document);
    ShownDocument::settle();
    EXPECT_EQ(inspector.customView()->document(), &shown.document);
    EXPECT_EQ(inspector.customView()->snapshotCount(), 0);

    inspector.showWindow();
    ShownDocument::settle();
    // The number of snapshots that showing takes is not fixed, so later checks compare with this
    // count.
    const int afterShow = inspector.customView()->snapshotCount();
    EXPECT_GT(afterShow, 0);
    // The canvas's redraw announces itself, but the overview's own snapshot does not: once
    // drawn, nothing draws again without a change.
    ShownDocument::settle();
    EXPECT_EQ(inspector.customView()->snapshotCount(), afterShow);
    shown.document.doAddBox(1);
    ShownDocument::settle();
    EXPECT_GT(inspector.customView()->snapshotCount(), afterShow);

    // No event pass follows, so the inspector has to drop the document within the post itself.
    post(nullptr);
    EXPECT_EQ(inspector.customView()->document(), nullptr);
    inspector.close();
    EXPECT_FALSE(inspector.isVisible());
}

} // namespace
