#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>

#include "document/BoxGraphState.h"
#include "engine/BoxBaseObj.h"

class QTimer;
class CanvasContext;

// The canvas's mouse tool: what one press does from the button going down to its release.
// A press selects the box under it, a drag moves the selected boxes (or, with Ctrl, draws a
// connection from the current box), and the release connects, or inserts a dragged processor
// or report into the connections it touches. Points are in the model's coordinates.
class CanvasTool : public QObject
{
    Q_OBJECT
public:
    CanvasTool(CanvasContext& canvas, QObject* parent);

    void pressAt(QPointF point, int clickCount, bool command);
    void dragTo(QPointF point);
    void releaseAt(QPointF point);
    // Where the mouse is on the screen, for autoscrolling while it is outside the canvas.
    void setLastGlobalMouse(QPointF global) { m_lastGlobalMouse = global; }

    bool mouseDown() const { return m_mouseDown; }
    // The connections the dragged box would be inserted into.
    const QList<QPair<BoxPtr, BoxPtr>>& connectedHotPairs() const { return m_connectedHotPairs; }
    // The source of a connecting drag in progress, or none.
    BoxPtr connectingSource() const;
    QPointF currentPoint() const { return m_currentPoint; }

    // The box left the document: the tool lets go of it.
    void forget(const BoxPtr& box);
    // The document's boxes were replaced.
    void reset();

private:
    void connectByMouse();
    void insertIntoTouchedConnections();
    void recomputeConnectedHotPairs();
    QRectF connectingOverlayArea() const;
    void damageHotPairs(const QList<QPair<BoxPtr, BoxPtr>>& pairs);
    void doHandleAutoscroll();

    CanvasContext& m_view;
    QTimer* m_viewTimer = nullptr;
    QPointF m_clickPoint;
    QPointF m_currentPoint;
    QRectF m_startRect;
    QPointF m_lastGlobalMouse;
    bool m_isAConnectingDrag = false;
    bool m_isDragging = false;
    bool m_boxBeingMoved = false;
    // The graph when the button went down: the whole gesture is one undo step.
    BoxGraphState m_graphAtPress;
    bool m_mouseDown = false;
    BoxList m_selectedObjects;
    QList<QPair<BoxPtr, BoxPtr>> m_connectedHotPairs;
};
