/*
 * Turns a mouse press, drag and release on the canvas into selecting, moving, connecting or
 * inserting boxes. pressAt records the point, the mode and the graph before the change; dragTo
 * then moves the selected boxes, or tracks the end of a connecting line. releaseAt finishes the
 * gesture inside one document edit and pushes one named undo step. Between press and release a
 * timer scrolls the view and feeds the new mouse point back into dragTo. The highlighted
 * connections found while moving are the ones a release inserts the box into.
 */
#include "document/canvas/CanvasTool.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "document/MyDocument.h"
#include "document/canvas/CanvasContext.h"
#include "document/canvas/CanvasGeometry.h"
#include "document/canvas/CanvasRenderer.h"
#include "document/canvas/ConnectionRules.h"
#include "document/undo/DocumentEditCommand.h"
#include "document/undo/DocumentUndo.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// A null box gives false, so the current box can be passed without a check.
bool isInsertable(const BoxPtr& box)
{
    return box && (box->type() == WCKObjTypeKeyProcessor || box->type() == WCKObjTypeKeyReport);
}

bool holds(const BoxList& boxes, const BoxPtr& box)
{
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

LogMessageSender& logger()
{
    return *LogMessageSender::sharedLogMessageSender();
}

} // namespace

CanvasTool::CanvasTool(CanvasContext& canvas, QObject* parent) : QObject(parent), m_view(canvas) { }

// Null until the first dragTo, since the press alone does not set m_isDragging; the overlay area
// is therefore empty after a bare command press.
BoxPtr CanvasTool::connectingSource() const
{
    return m_isDragging && m_isAConnectingDrag ? m_view.currentlySelectedBoxObject() : nullptr;
}

void CanvasTool::pressAt(QPointF point, int clickCount, bool command)
{
    MyDocument* document = m_view.document();
    m_mouseDown = true;
    m_isAConnectingDrag = command;
    m_boxBeingMoved = false;
    m_clickPoint = m_currentPoint = point;
    // Taken before the drag moves anything: by the release the boxes already stand elsewhere, and
    // the undo step needs the graph from before.
    m_graphAtPress = document ? document->graphState() : BoxGraphState();
    if (const BoxPtr box = m_view.whichBoxWasClicked(point)) {
        m_view.deselectAll();
        m_view.setCurrentlySelectedBoxObject(box);
        const double b = MyDocument::boxSize();
        // Only a count of exactly two opens the sheet; a third quick click is handled like a
        // single press.
        if (clickCount != 2) {
            // The square without the title. dragTo measures the move from its corner, and
            // connectByMouse recognises the source box by it.
            m_startRect = QRectF(box->rect().topLeft(), QSizeF(b, b));
            if (document)
                document->setBoxSelected(box, !box->selected());
        } else if (document) {
            // The sheet opens on the selected boxes: the pressed box is the one.
            document->setBoxSelected(box, true);
            document->doStartEditSheet();
            m_view.deselectAll();
            // The sheet takes the rest of this press: it blocks the window, so the release
            // never comes here, and a press held on would go on autoscrolling.
            m_mouseDown = false;
            // Leaving here also skips starting the autoscroll timer.
            return;
        }
    } else {
        m_view.deselectAll();
    }
    // Made once and reused. A mouse held still outside the viewport sends no moves, so the ticks
    // keep the scrolling going.
    if (!m_viewTimer) {
        m_viewTimer = new QTimer(this);
        m_viewTimer->setInterval(100);
        connect(m_viewTimer, &QTimer::timeout, this, &CanvasTool::doHandleAutoscroll);
    }
    m_viewTimer->start();
}

void CanvasTool::dragTo(QPointF point)
{
    // Read before the point changes, so that the line's old place is repainted along with the new
    // one.
    const QRectF overlayBefore = connectingOverlayArea();
    m_currentPoint = point;
    if (!m_isDragging) {
        // The selection is gathered once, at the first move of a drag, and stays the moving set
        // until the release.
        m_selectedObjects.clear();
        for (const BoxPtr& box : m_view.boxes()) {
            if (box->selected())
                m_selectedObjects.append(box);
        }
        m_isDragging = true;
    }
    if (!m_isAConnectingDrag) {
        const double b = MyDocument::boxSize();
        // Worked out from the press, not from the previous move, so clamping at an edge does not
        // add up. A box at (100, 100) pressed at (110, 120) with the mouse now at (150, 90) goes
        // to (140, 70) before clamping.
        const QPointF origin = CanvasGeometry::clampDragOrigin(
            m_startRect.topLeft() + (m_currentPoint - m_clickPoint), b, m_view.bounds());
        // A copy, so that the loop stays valid if a call made from it reaches forget() and changes
        // the member.
        const BoxList moving = m_selectedObjects;
        for (const BoxPtr& box : moving) {
            m_view.setRectForBoxObj(QRectF(origin, QSizeF(b, b)), box);
            m_boxBeingMoved = true;
        }
        recomputeConnectedHotPairs();
    } else {
        m_view.damageModelRect(CanvasGeometry::unite(overlayBefore, connectingOverlayArea()));
    }
}

void CanvasTool::releaseAt(QPointF point)
{
    // Read while the drag still counts as one; once release has run, the area would be empty and
    // the last drawn line would stay on screen.
    const QRectF overlayBefore = connectingOverlayArea();
    m_mouseDown = false;
    MyDocument* document = m_view.document();
    // These three are read first because release clears what they are read from.
    const bool moved = m_boxBeingMoved;
    const bool connecting = m_isAConnectingDrag;
    const bool inserting = !m_connectedHotPairs.isEmpty();
    auto release = [&] {
        if (m_boxBeingMoved) {
            m_view.reportEdit();
            m_boxBeingMoved = false;
        }
        m_isDragging = false;
        // Let go over empty canvas, there is no current box any more, so neither a connection nor
        // an insertion follows.
        if (!m_view.whichBoxWasClicked(point)) {
            m_view.setCurrentlySelectedBoxObject(nullptr);
        } else if (m_isAConnectingDrag) {
            connectByMouse();
        }
        m_isAConnectingDrag = false;
        insertIntoTouchedConnections();
    };
    if (document) {
        // The drag has moved the boxes already; the step puts the graph after it back on redo.
        document->performEdit(release);
        // An insertion is also a move, so it is tested first. A plain click gets no name and
        // pushes no step.
        const char* name = inserting ? "Insert" : connecting ? "Connect" : moved ? "Move" : nullptr;
        if (name)
            documentUndoStack(document)->push(new DocumentEditCommand(
                document, QCoreApplication::translate("DocumentEdits", name),
                std::exchange(m_graphAtPress, {})));
    } else {
        release();
    }
    if (m_viewTimer)
        m_viewTimer->stop();
    m_view.damageModelRect(overlayBefore);
}

// Pairs go when the box is at either end, so a later release does not reconnect through it.
void CanvasTool::forget(const BoxPtr& box)
{
    m_selectedObjects.removeAll(box);
    m_connectedHotPairs.erase(std::remove_if(m_connectedHotPairs.begin(), m_connectedHotPairs.end(),
                                             [&box](const QPair<BoxPtr, BoxPtr>& pair) {
                                                 return pair.first == box || pair.second == box;
                                             }),
                              m_connectedHotPairs.end());
}

void CanvasTool::reset()
{
    m_selectedObjects.clear();
    m_connectedHotPairs.clear();
}

void CanvasTool::connectByMouse()
{
    const BoxPtr source = m_view.currentlySelectedBoxObject();
    MyDocument* document = m_view.document();
    // A connecting drag begun on empty canvas with no current box has no source.
    if (!source || !document)
        return;
    const double b = MyDocument::boxSize();
    const BoxList snapshot = m_view.boxes();
    for (const BoxPtr& target : snapshot) {
        // Only the square takes a connection, not the title below it. Overlapping squares under
        // the mouse are each tried.
        const QRectF square(target->rect().topLeft(), QSizeF(b, b));
        if (square == m_startRect || !square.contains(m_currentPoint))
            continue;
        logger().sendLogMessageWithPriority(QStringLiteral("Connecting object %1 to object %2")
                                                .arg(source->title(), target->title()),
                                            LogPriority::Verbose);
        const QString refusal = ConnectionRules::refusalForConnecting(*source, *target);
        // A null string means allowed; an empty but non-null one would still refuse.
        if (!refusal.isNull()) {
            logger().sendLogMessageWithPriority(refusal, LogPriority::Quiet);
            continue;
        }
        document->connectBoxes(source, target);
        m_view.reportEdit();
    }
}

// Finds the connections the moving box touches. Each is reached from its starting box, and those
// that begin or end at the moving box are left out. Outside a moving drag the list ends up empty.
void CanvasTool::recomputeConnectedHotPairs()
{
    const auto before = m_connectedHotPairs;
    m_connectedHotPairs.clear();
    const BoxPtr s = m_view.currentlySelectedBoxObject();
    if (m_isDragging && !m_isAConnectingDrag && isInsertable(s)) {
        for (const BoxPtr& a : m_view.boxes()) {
            if (a == s)
                continue;
            for (const BoxPtr& z : a->outConnections()) {
                if (z != s && m_view.detectCollisionBetweenConnectedObjects(a, z))
                    m_connectedHotPairs.append({a, z});
            }
        }
    }
    // Both sets are repainted, the old one to remove its highlight and the new one to show it; an
    // unchanged list costs no drawing.
    if (before != m_connectedHotPairs) {
        damageHotPairs(before);
        damageHotPairs(m_connectedHotPairs);
    }
}

void CanvasTool::damageHotPairs(const QList<QPair<BoxPtr, BoxPtr>>& pairs)
{
    // Along each highlighted line only: a long diagonal's bounding rect is most of the canvas.
    QPainterPathStroker stroker;
    // The stroke is centred on the line, so twice the reach covers the reach on each side: 20 wide
    // for 10.
    stroker.setWidth(2 * CanvasRenderer::ConnectionReach);
    QRegion region;
    for (const auto& [a, z] : pairs) {
        QPainterPath line(m_view.toView(a->rect().center()));
        line.lineTo(m_view.toView(z->rect().center()));
        region += QRegion(stroker.createStroke(line).toFillPolygon().toPolygon());
    }
    if (!region.isEmpty())
        m_view.damageViewRegion(region);
}

void CanvasTool::insertIntoTouchedConnections()
{
    if (m_connectedHotPairs.isEmpty())
        return;
    // The member is emptied before the repaint and the edits, so the highlight is gone when the
    // lines are next drawn.
    const auto pairs = m_connectedHotPairs;
    m_connectedHotPairs.clear();
    damageHotPairs(pairs);
    const BoxPtr s = m_view.currentlySelectedBoxObject();
    MyDocument* document = m_view.document();
    if (!s || !document)
        return;
    for (const auto& [a, z] : pairs) {
        // Tested before disconnecting, so a refused insertion leaves the connection from a to z in
        // place.
        if (ConnectionRules::insertionMakesLoop(*s, *a, *z)) {
            logger().sendLogMessageWithPriority(ConnectionRules::loopText(), LogPriority::Quiet);
            continue;
        }
        // Replaces a to z by a to s to z, skipping links that exist. With touched pairs (a, z1)
        // and (a, z2), the first round adds a to s and s to z1, the second only s to z2.
        document->disconnectBoxes(a, z);
        if (!holds(a->outConnections(), s))
            document->connectBoxes(a, s);
        if (!holds(s->outConnections(), z))
            document->connectBoxes(s, z);
    }
}

QRectF CanvasTool::connectingOverlayArea() const
{
    const BoxPtr source = connectingSource();
    if (!source)
        return {};
    const double reach = CanvasRenderer::ConnectionReach;
    QRectF area = CanvasRenderer::connectionArea(source->rect().center(), m_currentPoint);
    for (const BoxPtr& box : m_view.boxes()) {
        if (box->rect().contains(m_currentPoint))
            area = area.united(box->rect().adjusted(-reach, -reach, reach, reach));
    }
    return area;
}

void CanvasTool::doHandleAutoscroll()
{
    QScrollArea* area = m_view.scrollArea();
    if (!area || !m_mouseDown)
        return;
    const QPoint at = area->viewport()->mapFromGlobal(m_lastGlobalMouse.toPoint());
    const QRect port = area->viewport()->rect();
    // The signed distance past the edge is also the scroll step, so a mouse further out scrolls
    // faster. In a viewport 400 wide the right edge is 399: x = 412 gives 13 a tick, x = -5 gives
    // -5, and inside gives 0.
    const int dx = at.x() < port.left() ? at.x() - port.left()
        : at.x() > port.right()         ? at.x() - port.right()
                                        : 0;
    const int dy = at.y() < port.top() ? at.y() - port.top()
        : at.y() > port.bottom()       ? at.y() - port.bottom()
                                       : 0;
    if (dx == 0 && dy == 0)
        return;
    QScrollBar* horizontal = area->horizontalScrollBar();
    QScrollBar* vertical = area->verticalScrollBar();
    const int h = horizontal->value();
    const int v = vertical->value();
    horizontal->setValue(h + dx);
    vertical->setValue(v + dy);
    // The bars clamp to their range, so at the end nothing moves and no drag is needed. After a
    // real scroll the still mouse lies over another model point, which is worked out anew.
    if (h != horizontal->value() || v != vertical->value())
        dragTo(m_view.modelPointAtGlobal(m_lastGlobalMouse));
}
