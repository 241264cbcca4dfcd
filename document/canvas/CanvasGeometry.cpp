/*
 * Computes the canvas's rectangles, snapped coordinates, line ends and outlines from its arguments
 * alone, with no state kept between calls. With y growing upward, a rect's y() is its lower edge,
 * and subtracting from it moves below the box. The title functions build on titleBand(), the
 * connection functions on connectionDirection(), and both triangle functions give the same three
 * corners, one as a path and one as points. Callers flip the results to widget coordinates
 * themselves.
 */
#include "document/canvas/CanvasGeometry.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

int CanvasGeometry::gridForBoxSize(double boxSize)
{
    // A box size of 33 gives 16. Testing the half before the cast keeps NaN, infinity and negative
    // sizes out of the int conversion; they all give 1.
    const double half = std::trunc(boxSize * 0.5);
    return half >= 1.0 && std::isfinite(half) ? int(half) : 1;
}

// Works on the whole part and shifts the value by the remainder, which is why the fraction
// survives. With a grid of 16, 37.25 has remainder 5 and becomes 32.25; 41.5 has remainder 9 and
// becomes 48.5; 40 has exactly 8 and goes down to 32.
double CanvasGeometry::snapCoordinate(double value, int grid)
{
    if (grid < 1 || !std::isfinite(value))
        return value;
    const long long whole = static_cast<long long>(std::trunc(value));
    const long long remainder = whole % grid;
    if (remainder == 0)
        return value;
    if (remainder > grid / 2)
        return value + double(grid - remainder);
    return value - double(remainder);
}

QRectF CanvasGeometry::snapRectToGrid(const QRectF& rect, int grid)
{
    return QRectF(snapCoordinate(rect.x(), grid), snapCoordinate(rect.y(), grid), rect.width(),
                  rect.height());
}

double CanvasGeometry::arrangeCoordinate(double value, double boxSize)
{
    if (!std::isfinite(value))
        return value;
    const long long whole = static_cast<long long>(std::trunc(value));
    // At least 1, so a box size below 1 cannot make the remainder divide by zero.
    const long long cell = std::max<long long>(1, static_cast<long long>(std::trunc(boxSize)));
    const long long remainder = whole % cell;
    if (remainder == 0)
        return value;
    // Compared with half of the untruncated box size. For a size of 32, 50 has remainder 18 and
    // moves to 64, while 48 has exactly 16 and moves to 32.
    if (double(remainder) > boxSize * 0.5)
        return value + double(cell - remainder);
    return value - double(remainder);
}

QPointF CanvasGeometry::clampDragOrigin(QPointF origin, double boxSize, const QRectF& frame)
{
    // The lower limits are applied first and the upper ones after them, so the later step decides
    // when both cannot hold. In a frame 200 wide at x 0, a box of 32 ends at x 152 at most.
    double x = std::max(DragMargin, origin.x());
    double y = std::max(DragMargin, origin.y());
    if (x + boxSize > frame.x() + frame.width() - DragMargin)
        x = frame.x() + frame.width() - DragMargin - boxSize;
    if (y + boxSize > frame.y() + frame.height() - DragMargin)
        y = frame.y() + frame.height() - DragMargin - boxSize;
    return {x, y};
}

QRectF CanvasGeometry::centerThisRectInThisRect(const QRectF& a, const QRectF& b)
{
    return QRectF(b.x() + b.width() / 2 - a.width() / 2, b.y() + b.height() / 2 - a.height() / 2,
                  a.width(), a.height());
}

QRectF CanvasGeometry::titleBand(const QRectF& boxRect)
{
    // 100 wide and 14 high. It starts 18 below the box's lower edge, which leaves a gap of 4
    // between the band and the box.
    return QRectF(boxRect.x() + boxRect.width() / 2 - 50, boxRect.y() - 18, 100, 14);
}

QRectF CanvasGeometry::titleRect(const QRectF& boxRect, QSizeF titleSize)
{
    const QRectF band = titleBand(boxRect);
    // A title wider than the band sticks out equally on both sides: at a width of 140 it starts 20
    // left of the band.
    return QRectF(band.x() + (band.width() - titleSize.width()) / 2,
                  band.y() + (band.height() - titleSize.height()) / 2, titleSize.width(),
                  titleSize.height());
}

QRectF CanvasGeometry::keepInsideWidth(const QRectF& rect, double width)
{
    // The outer max decides last, which puts a too wide rect at 0. In a width of 500, a rect 60
    // wide at x 470 moves to 440.
    const double x = std::max(0.0, std::min(rect.x(), width - rect.width()));
    return QRectF(x, rect.y(), rect.width(), rect.height());
}

QRectF CanvasGeometry::titleHitRect(const QRectF& boxRect, double boxSize, QSizeF titleSize)
{
    return QRectF(boxRect.x() + boxSize / 2 - titleSize.width() / 2, boxRect.y() - 18,
                  titleSize.width(), titleSize.height());
}

QRectF CanvasGeometry::unite(const QRectF& a, const QRectF& b)
{
    // QRectF::united() skips only rects whose width and height are both zero. An empty title of no
    // width but some height would otherwise stretch the result to its position.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.united(b);
}

double CanvasGeometry::slopeOfLineBetweenPointAndPoint(QPointF p, QPointF q)
{
    double dy = p.y() - q.y();
    if (dy == 0)
        dy = double(1e-7f);
    const double dx = p.x() - q.x();
    return dx == 0 ? dy / 1e-6 : dy / dx;
}

// Drops a perpendicular from c to the line and tests its length against half, then tests that its
// foot lies between the ends. For a (0, 0), z (10, 10) and c (6, 4) the slopes are 1 and -1, the
// foot is (5, 5) and the distance about 1.41.
bool CanvasGeometry::boxTouchesSegment(QPointF c, double half, QPointF a, QPointF z)
{
    const double m = slopeOfLineBetweenPointAndPoint(a, z);
    const double perpendicular = -1.0 / m;
    const QPointF mid = (a + z) / 2;
    const double b1 = mid.y() - m * mid.x();
    const double b2 = c.y() - perpendicular * c.x();
    const double fx = (b2 - b1) / (m - perpendicular);
    const double fy = perpendicular * fx + b2;
    if (std::hypot(c.x() - fx, c.y() - fy) > half)
        return false;
    // The stand-in slopes of level and upright lines leave the foot a rounding error off
    // the line's own coordinate; the ends count as inside.
    constexpr double slack = 1e-6;
    return std::min(a.x(), z.x()) - slack <= fx && fx <= std::max(a.x(), z.x()) + slack
        && std::min(a.y(), z.y()) - slack <= fy && fy <= std::max(a.y(), z.y()) + slack;
}

QPointF CanvasGeometry::connectionDirection(QPointF from, QPointF to)
{
    // Equal x is settled first, which also covers two equal points: they give (0, -1) instead of a
    // division by zero.
    if (from.x() == to.x())
        return QPointF(0, to.y() > from.y() ? 1 : -1);
    const QPointF d = to - from;
    return d / std::hypot(d.x(), d.y());
}

QLineF CanvasGeometry::connectionSegment(QPointF startCenter, QPointF endCenter, double boxSize)
{
    // With a box size of 32 each end is cut by 20.8, so centres 100 apart leave a line of 58.4.
    const double cut = 0.65 * boxSize;
    const QPointF u = connectionDirection(startCenter, endCenter);
    return QLineF(startCenter + cut * u, endCenter - cut * u);
}

QPainterPath CanvasGeometry::polygonWithSides(int sides)
{
    QPainterPath path;
    if (sides <= 0)
        return path;
    path.moveTo(1, 0);
    for (int k = 1; k < sides; ++k) {
        // The angle falls from a full turn, which makes the order clockwise with y up. Three sides
        // give corners at 0, 240 and 120 degrees.
        const double theta = 2 * std::numbers::pi - k * 2 * std::numbers::pi / sides;
        path.lineTo(std::cos(theta), std::sin(theta));
    }
    path.closeSubpath();
    return path;
}

QPainterPath CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(QPointF a,
                                                                                     QPointF f,
                                                                                     QPointF offset,
                                                                                     QPointF origin)
{
    const double angle = std::atan2(a.y() - f.y(), a.x() - f.x());
    QTransform transform;
    // QTransform applies the last call first: the unit triangle is scaled, then turned, then
    // moved. Another order would scale or turn the offset too.
    transform.translate(origin.x() + offset.x(), origin.y() + offset.y());
    transform.rotateRadians(angle);
    transform.scale(6, 6);
    return transform.map(polygonWithSides(3));
}

std::array<QPointF, 3> CanvasGeometry::triangleCorners(QPointF a, QPointF f, QPointF centre)
{
    // The corners of polygonWithSides(3), clockwise from the tip, turned and scaled by 6.
    const double angle = std::atan2(a.y() - f.y(), a.x() - f.x());
    std::array<QPointF, 3> corners;
    for (int k = 0; k < 3; ++k) {
        const double theta = angle - k * 2 * std::numbers::pi / 3;
        corners[size_t(k)] = centre + 6 * QPointF(std::cos(theta), std::sin(theta));
    }
    return corners;
}

QPainterPath CanvasGeometry::bezierRoundedRectWithRadius(const QRectF& rect, double radius)
{
    // Without the limit the inset rect would turn inside out: a rect 20 wide asked for a radius of
    // 12 gets 10.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    const QRectF inner = rect.adjusted(r, r, -r, -r);
    QPainterPath path;
    // Arcs counter-clockwise in y-up coordinates, each around a corner of the inset rect.
    const auto arc = [&](QPointF centre, double from) {
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // QPainterPath's angles grow counter-clockwise with y down; in y up they grow
        // clockwise, so the sweep is negated.
        if (path.elementCount() == 0)
            path.arcMoveTo(box, -from);
        // arcTo() first draws a straight line from the current point to the arc's start, which
        // gives the sides between the corners.
        path.arcTo(box, -from, -90);
    };
    arc(QPointF(inner.left(), inner.top()), 180);
    arc(QPointF(inner.right(), inner.top()), 270);
    arc(QPointF(inner.right(), inner.bottom()), 0);
    arc(QPointF(inner.left(), inner.bottom()), 90);
    path.closeSubpath();
    return path;
}
