#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>

#include "document/DocumentCanvas.h"
#include "engine/BoxBaseObj.h"

class MyDocument;
class QScrollArea;
class QWidget;

// What the canvas's parts (its mouse tool, editing, context menu and scroller) may ask of the
// canvas they serve. The canvas widget implements it; the parts know nothing else of it.
// Rectangles and points are in the model's coordinates (y up) unless they say the view's.
class CanvasContext : public DocumentCanvas
{
public:
    // The widget that shows the canvas: the parent of menus and questions.
    virtual QWidget* canvasWidget() = 0;
    // The document shown, whose operations edit the boxes; none once it is gone.
    virtual MyDocument* document() const = 0;
    virtual const BoxList& boxes() const = 0;

    // The topmost box whose square or title contains the point, or none.
    virtual BoxPtr whichBoxWasClicked(QPointF point) const = 0;
    virtual void setCurrentlySelectedBoxObject(const BoxPtr& box) = 0;
    virtual void deselectAll() = 0;

    // Geometry.
    // The canvas's own area, in the view's coordinates.
    virtual QRect bounds() const = 0;
    virtual QRectF objectsBoundingRect() const = 0;
    // Whether the current box lies on the connection from the pair's first box to its second.
    virtual bool detectCollisionBetweenConnectedObjects(const BoxPtr& upstream,
                                                        const BoxPtr& downstream) const = 0;
    virtual QPointF toView(QPointF point) const = 0;
    virtual QRectF toView(const QRectF& rect) const = 0;
    virtual QPointF toModel(QPointF point) const = 0;
    // The point under a position on the screen.
    virtual QPointF modelPointAtGlobal(QPointF global) const = 0;
    // The scroll area around the canvas, or none.
    virtual QScrollArea* scrollArea() const = 0;

    // Redraw requests.
    virtual void damageModelRect(const QRectF& rect) = 0;
    virtual void damageViewRegion(const QRegion& region) = 0;
    virtual void redraw() = 0;

    // Edits.
    // Marks the document changed for a move or a new connection.
    virtual void reportEdit() = 0;
    // Deleting while the document runs is refused: the run is working through the boxes.
    virtual bool refusedDuringRun(const QString& what) const = 0;
    // Asks, then deletes the current box.
    virtual void doHandleDeleteBoxRequest() = 0;
    // The window saves its document.
    virtual void requestSave() = 0;
    // Moves the keyboard focus to the next or the previous control.
    virtual void moveFocus(bool next) = 0;
};
