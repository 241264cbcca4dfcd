#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

// The canvas's geometry in model coordinates (y up): box and title rectangles, the grid,
// the drag margin, connection segments, arrow heads and the collision test of a dragged box
// with a connection. Pure functions, so the tables of cases can test them without a widget.
class CanvasGeometry
{
public:
    // Distance kept between a dragged box and every edge of the canvas.
    static constexpr double DragMargin = 16.0;

    // The half-size grid; never 0, so a box size below 2 gives a grid of 1.
    static int gridForBoxSize(double boxSize);
    // Each coordinate to the nearest multiple of the grid; an exact half rounds down and the
    // fractional part stays.
    static QRectF snapRectToGrid(const QRectF& rect, int grid);
    static double snapCoordinate(double value, int grid);
    // One coordinate to the nearest multiple of the whole box size (aligning); an exact half
    // moves down.
    static double arrangeCoordinate(double value, double boxSize);
    // The origin a dragged box asks for, kept the margin away from the frame's edges; the
    // upper limit wins in a frame too small for both.
    static QPointF clampDragOrigin(QPointF origin, double boxSize, const QRectF& frame);

    static QPointF centerPointOfRect(const QRectF& rect) { return rect.center(); }
    static QRectF centerThisRectInThisRect(const QRectF& a, const QRectF& b);
    // The band under a box where its title is centred.
    static QRectF titleBand(const QRectF& boxRect);
    // A title of the given size centred in the band.
    static QRectF titleRect(const QRectF& boxRect, QSizeF titleSize);
    // A title rect moved sideways as far as it takes to lie inside a canvas of that width
    // (at its left edge when it is wider).
    static QRectF keepInsideWidth(const QRectF& rect, double width);
    // The title's hit rect: centred on the box's square, its bottom on the band's bottom.
    static QRectF titleHitRect(const QRectF& boxRect, double boxSize, QSizeF titleSize);
    // A rectangle union in which an empty rectangle counts as nothing.
    static QRectF unite(const QRectF& a, const QRectF& b);

    // Never zero nor infinite: a horizontal or vertical line gets a tiny stand-in.
    static double slopeOfLineBetweenPointAndPoint(QPointF p, QPointF q);
    // Whether a box centred at c with half width half lies on the segment from a to z.
    static bool boxTouchesSegment(QPointF c, double half, QPointF a, QPointF z);

    // A connection's line between two box centres, cut 0.65 box sizes from each end.
    static QLineF connectionSegment(QPointF startCenter, QPointF endCenter, double boxSize);
    // The unit vector of a connection; upright or downward for equal x.
    static QPointF connectionDirection(QPointF from, QPointF to);

    // A regular polygon of circumradius 1 with a corner at (1, 0), running clockwise.
    static QPainterPath polygonWithSides(int sides);
    // A triangle of circumradius 6 pointing from f toward a, centred at origin + offset.
    static QPainterPath trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(QPointF a,
                                                                                QPointF f,
                                                                                QPointF offset,
                                                                                QPointF origin);
    // The corners of that triangle pointing from f toward a, centred at the given point: the
    // same shape without the cost of a path, for drawing many at once.
    static std::array<QPointF, 3> triangleCorners(QPointF a, QPointF f, QPointF centre);
    // A rounded rectangle; the radius is at most half the shorter side.
    static QPainterPath bezierRoundedRectWithRadius(const QRectF& rect, double radius);
};
