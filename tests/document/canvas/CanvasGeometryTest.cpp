/*
 * Checks the canvas arithmetic with literal numbers worked out by hand, with no widget or document
 * involved. Most tests walk a table of inputs and expected results, and stream the input into the
 * failure message so that a failing row can be told apart. Snapping takes two steps, from box size
 * to grid and from grid to coordinate, and the first test runs both in that order. Model y grows
 * upward here, so a title under a box has smaller y values than the box.
 */
#include "document/canvas/CanvasGeometry.h"

#include <QLineF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct SnapCase
{
    double boxSize;
    double value;
    double snapped;
};

// The grid is half the box size, so 64 gives 32 and 48 gives 24. 100 is 3 × 32 + 4 and drops to
// 96, while 109 on a grid of 24 is 4 × 24 + 13 and rises to 120. Negative values end at 0, even
// -20, whose nearest multiple of 32 would be -32.
TEST(CanvasGeometry, SnapsEachCoordinateToTheHalfSizeGrid)
{
    const SnapCase cases[] = {
        {64, 100, 96},     {64, 120, 128},    {64, 112, 96}, // an exact half rounds down
        {64, 100.5, 96.5}, // the fraction stays
        {64, 96, 96},      {64, 0, 0},        {64, 16, 0},   {64, 720, 704},
        {64, -5, 0},       {64, -20, 0},      {48, 100, 96}, {48, 109, 120},
        {3, 7.25, 7.25},   {1.5, 7.25, 7.25}, // a grid of 1 leaves whole numbers as they are
    };
    for (const SnapCase& c : cases) {
        const int grid = CanvasGeometry::gridForBoxSize(c.boxSize);
        EXPECT_DOUBLE_EQ(CanvasGeometry::snapCoordinate(c.value, grid), c.snapped)
            << "box size " << c.boxSize << ", value " << c.value;
    }
    const QRectF snapped = CanvasGeometry::snapRectToGrid(QRectF(100, 120, 10, 20), 32);
    EXPECT_EQ(snapped, QRectF(96, 128, 10, 20)); // the size is left alone
}

TEST(CanvasGeometry, TheGridIsNeverZero)
{
    // Halves are cut to whole numbers, so 65 gives 32 and 3 gives 1, and anything lower is raised
    // to 1. NaN needs its own row because converting it to an int is undefined in C++.
    const std::pair<double, int> cases[] = {{64, 32}, {65, 32}, {4, 2}, {3, 1},  {2, 1},
                                            {1.9, 1}, {1, 1},   {0, 1}, {-8, 1}, {NAN, 1}};
    for (const auto& [size, grid] : cases)
        EXPECT_EQ(CanvasGeometry::gridForBoxSize(size), grid) << "box size " << size;
}

TEST(CanvasGeometry, AligningMovesToTheNearestMultipleOfTheBoxSize)
{
    // The step is the whole box size, not half of it: 100 / 64 is about 1.56 and goes to 128. 96
    // is exactly one and a half steps and goes down to 64, as halves do when snapping.
    const std::pair<double, double> cases[] = {{120, 128}, {100, 128}, {96, 64}, {130, 128},
                                               {128, 128}, {0, 0},     {31, 0},  {33, 64}};
    for (const auto& [value, aligned] : cases)
        EXPECT_DOUBLE_EQ(CanvasGeometry::arrangeCoordinate(value, 64), aligned) << value;
    // A box size below 1 aligns to whole numbers instead of dividing by zero.
    EXPECT_DOUBLE_EQ(CanvasGeometry::arrangeCoordinate(7, 0.5), 7);
}

TEST(CanvasGeometry, ADraggedBoxKeepsItsMarginFromTheFrame)
{
    struct Case
    {
        QPointF requested;
        QRectF frame;
        QPointF kept;
    };
    // The margin is 16, so the largest origin is 800 − 16 − 64 = 720 across and 600 − 16 − 64 =
    // 520 up. In the 60 × 60 frame the upper limit becomes 60 − 16 − 64 = -20, which is below the
    // lower limit of 16.
    const Case cases[] = {
        {{-300, 100}, {0, 0, 800, 600}, {16, 100}},
        {{5000, 100}, {0, 0, 800, 600}, {720, 100}},
        {{300, -40}, {0, 0, 800, 600}, {300, 16}},
        {{300, 900}, {0, 0, 800, 600}, {300, 520}},
        {{300, 200}, {0, 0, 800, 600}, {300, 200}},
        // Too small for both limits: the upper one wins.
        {{0, 0}, {0, 0, 60, 60}, {-20, -20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasGeometry::clampDragOrigin(c.requested, 64, c.frame), c.kept)
            << c.requested.x() << "," << c.requested.y();
    }
}

TEST(CanvasGeometry, TitleRectsSitUnderTheBox)
{
    // The band reaches 18 past the box on both sides, 64 + 2 × 18 = 100 wide, and spans 18 to 4
    // below it. The 40 × 10 title is centred in it: x is 132 − 20 = 112 and y is 189 − 5 = 184.
    const QRectF box(100, 200, 64, 64);
    EXPECT_EQ(CanvasGeometry::titleBand(box), QRectF(82, 182, 100, 14));
    EXPECT_EQ(CanvasGeometry::titleRect(box, QSizeF(40, 10)), QRectF(112, 184, 40, 10));
    // The hit rect shares the band's bottom edge, not the centred rect's.
    EXPECT_EQ(CanvasGeometry::titleHitRect(box, 64, QSizeF(40, 10)), QRectF(112, 182, 40, 10));
    EXPECT_EQ(
        CanvasGeometry::centerThisRectInThisRect(QRectF(0, 0, 64, 64), QRectF(0, 0, 800, 600)),
        QRectF(368, 268, 64, 64));
    // A null rect adds nothing. Taking plain minima and maxima would pull in the point (0, 0) and
    // give (0, 0, 4, 6).
    EXPECT_EQ(CanvasGeometry::unite(QRectF(), QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));
}

TEST(CanvasGeometry, SlopesAreNeverZeroNorInfinite)
{
    const std::pair<QPointF, QPointF> cases[] = {
        {{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}, {{5, 5}, {5, 5}}, {{0, 0}, {10, 10}}};
    for (const auto& [p, q] : cases) {
        const double m = CanvasGeometry::slopeOfLineBetweenPointAndPoint(p, q);
        EXPECT_NE(m, 0.0);
        EXPECT_TRUE(std::isfinite(m));
        // The perpendicular's slope must be finite too, which rules out a slope so small that its
        // reciprocal overflows.
        EXPECT_TRUE(std::isfinite(-1.0 / m));
    }
    EXPECT_DOUBLE_EQ(CanvasGeometry::slopeOfLineBetweenPointAndPoint({0, 0}, {10, 10}), 1.0);
}

TEST(CanvasGeometry, ABoxTouchesASegmentWithinHalfItsWidthBetweenTheEnds)
{
    struct Case
    {
        QPointF centre;
        QPointF a;
        QPointF z;
        bool touches;
    };
    // Both the distance to the line and the position along it count. (150, 0) lies on the endless
    // line itself, so a distance check alone would accept it. (60, 40) is 20 / √2, about 14.1,
    // from the diagonal, and (100, 0) is about 70.7 from it.
    const Case cases[] = {
        {{50, 10}, {0, 0}, {100, 0}, true}, // horizontal, close above
        {{50, 40}, {0, 0}, {100, 0}, false}, // too far
        {{150, 0}, {0, 0}, {100, 0}, false}, // beyond the end
        {{10, 50}, {0, 0}, {0, 100}, true}, // vertical
        {{-40, 50}, {0, 0}, {0, 100}, false},  {{60, 40}, {0, 0}, {100, 100}, true}, // diagonal
        {{100, 0}, {0, 0}, {100, 100}, false}, {{0, 0}, {0, 0}, {100, 100}, true}, // on an end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasGeometry::boxTouchesSegment(c.centre, 32, c.a, c.z), c.touches)
            << c.centre.x() << "," << c.centre.y();
    }
}

TEST(CanvasGeometry, ConnectionsStopShortOfBothBoxesAndEndInAnArrowHead)
{
    // Box size 64: the line ends 0.65 × 64 = 41.6 from each centre.
    const QLineF line = CanvasGeometry::connectionSegment({0, 0}, {200, 0}, 64);
    EXPECT_NEAR(line.p1().x(), 41.6, 1e-9);
    EXPECT_NEAR(line.p2().x(), 158.4, 1e-9);
    // A vertical connection has no finite slope, yet it must be shortened by the same 41.6 at each
    // end.
    const QLineF up = CanvasGeometry::connectionSegment({50, 0}, {50, 200}, 64);
    EXPECT_NEAR(up.p2().y(), 158.4, 1e-9);
    // The direction runs from the first point to the second and has length 1, whatever the
    // distance between them.
    EXPECT_EQ(CanvasGeometry::connectionDirection({50, 200}, {50, 0}), QPointF(0, -1));

    // The head sits 3 beyond the line's end: its back side through the end, its tip 9 past.
    const QPointF end = line.p2();
    const QPainterPath head =
        CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(end, {0, 0}, {3, 0},
                                                                                end);
    // A regular triangle of radius 6 centred 3 past the end fits these bounds: the tip is at 3 + 6
    // = 9 and the back side at 3 − 6 / 2 = 0.
    const QRectF bounds = head.boundingRect();
    EXPECT_NEAR(bounds.right(), end.x() + 9, 1e-9);
    EXPECT_NEAR(bounds.left(), end.x(), 1e-9);
    EXPECT_NEAR(bounds.center().y(), 0, 1e-9);

    const QPainterPath triangle = CanvasGeometry::polygonWithSides(3);
    EXPECT_EQ(triangle.elementCount(), 4); // three corners and the closing line
    // The first corner lies on the positive x axis at distance 1.
    EXPECT_EQ(QPointF(triangle.elementAt(0)), QPointF(1, 0));
    EXPECT_TRUE(CanvasGeometry::polygonWithSides(0).isEmpty());
}

TEST(CanvasGeometry, RoundedRectsKeepTheirRadiusWithinHalfTheShorterSide)
{
    const QRectF r(0, 0, 100, 20);
    const QPainterPath path = CanvasGeometry::bezierRoundedRectWithRadius(r, 12);
    // The tolerance absorbs floating-point error in the curve's bounds.
    EXPECT_TRUE(path.boundingRect().adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(r));
    // The requested 12 is limited to 20 / 2 = 10. The arc's centre is then (10, 10), and (0.5,
    // 0.5) is about 13.4 from it, so outside.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5))); // the corner is cut by a radius of 10
    EXPECT_TRUE(path.contains(QPointF(50, 10)));
}

} // namespace
