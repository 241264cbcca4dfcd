/*
 * Shows a document's boxes and connections on a fixed-size widget and passes mouse, key, menu and
 * drop events to helper objects. The model has y pointing up and the widget has y pointing down,
 * so points and rects are flipped on the way in and out. Edits go to the document, whose signals
 * come back here to refresh the remembered box areas, mark what must be repainted and tell the
 * scroller. Painting gathers the current state into a scene and hands it to the renderer. While
 * the document is processing, repaint requests are pooled and released by a frame timer.
 */
#include "document/canvas/WickleView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "document/MyDocument.h"
#include "document/canvas/CanvasConsole.h"
#include "document/canvas/CanvasDrops.h"
#include "document/canvas/CanvasGeometry.h"
#include "document/canvas/CanvasScroller.h"
#include "document/canvas/CanvasTool.h"
#include "document/undo/DocumentUndo.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/logging/LogMessageSender.h"

WickleView::WickleView(MyDocument* document, QWidget* parent)
    : QWidget(parent), m_myDocument(document), m_logger(LogMessageSender::sharedLogMessageSender()),
      m_renderer(font()), m_tool(new CanvasTool(*this, this)),
      m_scroller(new CanvasScroller(*this, this)), m_contextMenu(*this), m_editing(*this)
{
    // Qt no longer clears the background with this set, so paintEvent must fill the whole exposed
    // rect itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive only while a button is held, which is all the tool needs.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // A fixed size, which a resizable scroll area keeps: with y up, a canvas that followed the
    // window's height would move every box on the screen.
    setFixedSize(DefaultCanvasSize);
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(FramePeriodMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &WickleView::flushScheduledUpdate);
    // Comes last because it lays out the boxes, which needs the canvas size and the helpers in
    // place.
    attachToDocument();
}

WickleView::~WickleView()
{
    // The document may have been given another canvas since; that one must stay registered.
    if (m_myDocument && m_myDocument->canvas() == this)
        m_myDocument->setCanvas(nullptr);
}

const BoxList& WickleView::boxes() const
{
    // The function returns a reference, so the empty list has to outlive the call.
    static const BoxList none;
    return m_myDocument ? m_myDocument->mySetOfBoxObjects() : none;
}

void WickleView::attachToDocument()
{
    if (!m_myDocument)
        return;
    MyDocument* doc = m_myDocument;
    doc->setCanvas(this);
    // From now on each edit of the document is an undo step.
    documentUndoStack(doc);
    connect(doc, &MyDocument::boxInserted, this, [this](const BoxPtr& box) {
        // The size is corrected before the box is remembered, so that m_known holds its final
        // rect.
        if (box->rect().width() != boxSize())
            setRectForBoxObj(box->rect(), box);
        // The key is the bare address, which does not keep the box alive; handleBoxRemoved must
        // take the entry out again.
        m_known.insert(box.get(), {box->rect(), paintedArea(*box, box->rect())});
        damageBox(box);
        m_scroller->scheduleAfterChange();
    });
    connect(doc, &MyDocument::boxRemoved, this, &WickleView::handleBoxRemoved);
    connect(doc, &MyDocument::boxChanged, this, &WickleView::handleBoxChanged);
    connect(doc, &MyDocument::connectionsChanged, this, [this] { update(); });
    connect(doc, &MyDocument::boxesReplaced, this, [this] {
        // The selection, the tool and the scroller drop their state from the old boxes before
        // setBoxes works on the new ones, since setBoxes already calls the scroller.
        m_currentlySelectedBoxObject.reset();
        m_tool->reset();
        m_scroller->reset();
        setBoxes();
        update();
    });
    connect(doc, &MyDocument::boxesRefreshed, this, &WickleView::setBoxes);
    connect(doc, &MyDocument::processingChanged, this, [this](bool processing) {
        if (processing)
            startProcessing();
        else
            finishProcessing();
    });
    connect(doc, &MyDocument::needsDisplay, this, [this] {
        // The canvas's own edits have repainted what they touched already.
        if (!m_reportingEdit)
            scheduleUpdate();
    });
    connect(doc, &MyDocument::displayRequested, this, [this] {
        // The preferences may have changed the box size.
        setBoxes();
        // Paints at once, where update() would wait for the event loop.
        repaint();
    });
    // The signals cover later changes only; this takes in the boxes the document already has.
    setBoxes();
}

// --- Coordinates ---------------------------------------------------------------------------

QPointF WickleView::toView(QPointF point) const
{
    // On a canvas 1000 high, model y 200 becomes widget y 800.
    return {point.x(), height() - point.y()};
}

QRectF WickleView::toView(const QRectF& rect) const
{
    // A model rect's y is its lower edge on the screen, while the widget needs the upper one. With
    // height 1000, a rect at y 200 and 50 high starts at 1000 - 200 - 50 = 750.
    return QRectF(rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF WickleView::toModel(QPointF point) const
{
    return {point.x(), height() - point.y()};
}

QPointF WickleView::modelPointAtGlobal(QPointF global) const
{
    return toModel(mapFromGlobal(global));
}

QScrollArea* WickleView::scrollArea() const
{
    return m_scroller->scrollArea();
}

QRectF WickleView::visibleRect() const
{
    QRect seen = rect();
    if (QScrollArea* area = scrollArea()) {
        const QWidget* port = area->viewport();
        // The viewport is expressed in canvas coordinates, then clipped, because it can be larger
        // than the canvas or reach past its edge.
        seen = QRect(mapFrom(port, QPoint(0, 0)), port->size()).intersected(rect());
    }
    return toView(QRectF(seen)); // the flip is its own inverse
}

QSize WickleView::sizeHint() const
{
    return size();
}

// --- Geometry ------------------------------------------------------------------------------

double WickleView::boxSize()
{
    return MyDocument::boxSize();
}

int WickleView::grid()
{
    return CanvasGeometry::gridForBoxSize(boxSize());
}

QSizeF WickleView::titleSize(const BoxBaseObj& box) const
{
    return m_renderer.titleSize(box.title());
}

QRectF WickleView::getObjectsTitleRect(const BoxBaseObj& box) const
{
    return m_renderer.titleRect(box.rect(), box.title(), width());
}

QRectF WickleView::getCompleteObjectRect(const BoxBaseObj& box) const
{
    return m_renderer.completeRect(box.rect(), box.title(), boxSize(), width());
}

QRectF WickleView::objectsBoundingRect() const
{
    // Without boxes the result stays a null rect, and fitFrameToContent then asks for no more than
    // its margin.
    QRectF all;
    for (const BoxPtr& box : boxes())
        all = CanvasGeometry::unite(all, getCompleteObjectRect(*box));
    return all;
}

BoxPtr WickleView::whichBoxWasClicked(QPointF point) const
{
    const double b = boxSize();
    const BoxList& list = boxes();
    // Searches from the end of the list, so where boxes overlap the later one wins. The title
    // counts as part of the box.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        const QRectF r = (*it)->rect();
        if (QRectF(r.x(), r.y(), b, b).contains(point)
            || CanvasGeometry::titleHitRect(r, b, titleSize(**it)).contains(point))
            return *it;
    }
    return nullptr;
}

bool WickleView::detectCollisionBetweenConnectedObjects(const BoxPtr& upstream,
                                                        const BoxPtr& downstream) const
{
    if (!m_currentlySelectedBoxObject)
        return false;
    // The selected box is tested as its centre and half its width against the straight line
    // between the two other centres. Without a selection nothing can collide.
    const QRectF s = m_currentlySelectedBoxObject->rect();
    return CanvasGeometry::boxTouchesSegment(s.center(), s.width() / 2, upstream->rect().center(),
                                             downstream->rect().center());
}

QList<QPair<BoxPtr, BoxPtr>> WickleView::connectedHotPairs() const
{
    return m_tool->connectedHotPairs();
}

// --- Changing the model --------------------------------------------------------------------

void WickleView::setRectForBoxObj(const QRectF& requested, const BoxPtr& box)
{
    if (!box || !m_myDocument)
        return;
    const QRectF complete = getCompleteObjectRect(*box);
    // The widget's rect can bound model rects directly, because the flip maps the whole canvas
    // onto itself.
    const QRectF bounds = rect();
    QRectF next = box->rect();
    // A request is taken only if it is not empty and lies wholly on the canvas; otherwise the box
    // keeps its old place, subject to the next test.
    if (!requested.isEmpty() && bounds.contains(requested)) {
        next = requested;
    } else if (complete.y() + complete.height() > bounds.height()) {
        // Moves a box whose complete rect passes the top of the screen back down. moveTop sets y,
        // which is the lower edge here: with height 1000 and a complete rect 80 high, y becomes
        // 920.
        next.moveTop(bounds.y() + bounds.height() - complete.height());
    }
    next = CanvasGeometry::snapRectToGrid(next, grid());
    // Set after snapping, so the box ends with the standard size whatever the snapping did to its
    // sides.
    next.setSize(QSizeF(boxSize(), boxSize()));
    m_myDocument->setBoxRect(box, next);
}

void WickleView::setCurrentlySelectedBoxObject(const BoxPtr& box)
{
    m_currentlySelectedBoxObject = box;
}

void WickleView::deselectAll()
{
    if (m_myDocument)
        m_myDocument->deselectAll();
}

void WickleView::setBoxes()
{
    // The canvas grows first, because setRectForBoxObj turns down rects that do not fit on it.
    fitFrameToContent();
    const BoxList& list = boxes();
    // Runs before the empty check, so the scroller is asked even when there are no boxes.
    const bool scrolled = m_scroller->bringContentIntoView();
    if (list.isEmpty())
        return;
    const double b = boxSize();
    const double firstWidth = list.first()->rect().width();
    const bool sized = std::all_of(list.begin(), list.end(),
                                   [b](const BoxPtr& box) { return box->rect().width() == b; });
    // Rects are set again if the scroller reports a change or a width differs from the current box
    // size. Otherwise the boxes are left alone, which avoids needless edits and signals.
    if (!scrolled && b == firstWidth && sized)
        return;
    const BoxList snapshot = list; // setting a rect emits signals that may reach the list
    for (const BoxPtr& box : snapshot)
        setRectForBoxObj(box->rect(), box);
}

void WickleView::doArrangeInGrid()
{
    const QRectF vis = visibleRect();
    const double b = boxSize();
    const double cell = 2.5 * b;
    // Does nothing unless at least one cell fits both ways. With boxes of 40 a cell is 100, so a
    // visible area of 350 by 90 gives 3 * 0 = 0 and returns.
    if (std::trunc(vis.width() / cell) * std::trunc(vis.height() / cell) < 1)
        return;
    auto arrange = [this, b] {
        const BoxList snapshot = boxes();
        for (const BoxPtr& box : snapshot) {
            const QRectF r = box->rect();
            setRectForBoxObj(QRectF(CanvasGeometry::arrangeCoordinate(r.x(), b),
                                    CanvasGeometry::arrangeCoordinate(r.y(), b), b, b),
                             box);
        }
    };
    // The whole loop runs inside one recorded edit, so cleaning up is undone in one step. Without
    // a document boxes() is empty and the loop has nothing to move.
    if (m_myDocument)
        m_myDocument->recordEdit(QCoreApplication::translate("DocumentEdits", "Clean Up"), arrange);
    else
        arrange();
}

void WickleView::setViewAnimCurFrame(int frame)
{
    m_viewAnimCurFrame = frame;
    // A tick repaints just the boxes being processed, with their connections, and not the whole
    // canvas.
    for (const BoxPtr& box : boxes()) {
        if (box->processing())
            damageBox(box);
    }
    if (m_processing && m_myDocument)
        m_myDocument->updateElapsedTimeInStatusField();
}

void WickleView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    // visibleRect() is in model coordinates and has to be flipped back for update(). The highlight
    // is drawn for the visible part, so no more needs repainting.
    update(toView(visibleRect()).toAlignedRect());
}

void WickleView::doLogMessage(const QString& text) const
{
    m_logger->sendLogMessageWithPriority(text, LogPriority::Info);
}

// --- Mouse ---------------------------------------------------------------------------------

void WickleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_tool->setLastGlobalMouse(event->globalPosition());
    // Qt reports the Command key as ControlModifier on macOS.
    m_tool->pressAt(toModel(event->position()), 1, event->modifiers() & Qt::ControlModifier);
}

void WickleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    m_tool->setLastGlobalMouse(event->globalPosition());
    // Qt sends a double click as press, release, double click, release, so the tool has already
    // handled a full single click when this second press arrives.
    m_tool->pressAt(toModel(event->position()), 2, event->modifiers() & Qt::ControlModifier);
}

void WickleView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves with only another button held also get here; the tool sees them only during its own
    // press.
    if (!m_tool->mouseDown())
        return QWidget::mouseMoveEvent(event);
    m_tool->setLastGlobalMouse(event->globalPosition());
    m_tool->dragTo(toModel(event->position()));
}

void WickleView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button in mid-drag must not end the gesture begun with the left one.
    if (!m_tool->mouseDown() || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_tool->releaseAt(toModel(event->position()));
}

void WickleView::reportEdit()
{
    if (!m_myDocument)
        return;
    // The needsDisplay slot runs within boxesChanged() and checks this flag, so it must be set
    // before the call and cleared only after it.
    m_reportingEdit = true;
    m_myDocument->boxesChanged();
    m_reportingEdit = false;
}

// --- Repainting ----------------------------------------------------------------------------

QRectF WickleView::paintedArea(const BoxBaseObj& box, const QRectF& at) const
{
    return m_renderer.paintedArea(at, box.title(), boxSize(), width());
}

void WickleView::damageModelRect(const QRectF& area)
{
    // An empty area must stop here, since scheduleUpdate takes a null rect to mean the whole
    // canvas.
    if (area.isEmpty())
        return;
    // Rounds outward and adds a pixel on each side: a span from 10.4 to 20.2 becomes 10 to 21,
    // then 9 to 22.
    scheduleUpdate(toView(area).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void WickleView::scheduleUpdate(const QRect& area)
{
    // Outside a run the request goes straight to Qt. During a run it joins the pending area until
    // the frame timer fires.
    if (!m_processing) {
        if (area.isNull())
            update();
        else
            update(area);
        return;
    }
    if (area.isNull())
        m_pendingWhole = true;
    else
        m_pendingArea |= area;
    // A running timer is not restarted, so a steady stream of requests cannot keep putting the
    // repaint off.
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
}

void WickleView::flushScheduledUpdate()
{
    // finishProcessing calls this directly, perhaps with the timer still running; stopping it
    // prevents an extra flush.
    m_frameTimer.stop();
    if (m_pendingWhole)
        update();
    else if (!m_pendingArea.isNull())
        update(m_pendingArea);
    m_pendingWhole = false;
    m_pendingArea = QRect();
}

void WickleView::damageBox(const BoxPtr& box)
{
    QRectF area = paintedArea(*box, box->rect());
    const QPointF centre = box->rect().center();
    // The connections are drawn to the neighbours' centres, so moving this box changes lines far
    // outside its own area. Both directions count.
    for (const BoxList& neighbours : {box->inConnections(), box->outConnections()}) {
        for (const BoxPtr& other : neighbours)
            area = area.united(CanvasRenderer::connectionArea(centre, other->rect().center()));
    }
    damageModelRect(area);
}

void WickleView::handleBoxChanged(const BoxPtr& box, BoxAspect aspect)
{
    // The box already has its new rect when this runs, so the old one can come only from m_known.
    // The old area is marked first, then the new one.
    const auto known = m_known.constFind(box.get());
    if (known != m_known.constEnd()) {
        // Where it was: its old place and the old ends of its connections.
        QRectF area = known->area;
        const QPointF centre = known->rect.center();
        for (const BoxList& neighbours : {box->inConnections(), box->outConnections()}) {
            for (const BoxPtr& other : neighbours)
                area = area.united(CanvasRenderer::connectionArea(centre, other->rect().center()));
        }
        damageModelRect(area);
    }
    // Replaces the entry only after the old area has been used; known must not be read past this
    // point.
    m_known.insert(box.get(), {box->rect(), paintedArea(*box, box->rect())});
    damageBox(box);
    // These aspects are passed on to the scroller; the others only cause a repaint.
    if (aspect == BoxAspect::Geometry || aspect == BoxAspect::Title
        || aspect == BoxAspect::Settings)
        m_scroller->scheduleAfterChange();
}

void WickleView::handleBoxRemoved(const BoxPtr& box)
{
    const auto known = m_known.constFind(box.get());
    // The whole canvas: the removed box's connections have already gone from the lists.
    if (known != m_known.constEnd())
        update();
    // Without this, a new box allocated at the same address would be taken for the old one.
    m_known.remove(box.get());
    if (m_currentlySelectedBoxObject == box)
        m_currentlySelectedBoxObject.reset();
    m_tool->forget(box);
    m_scroller->scheduleAfterChange();
}

void WickleView::rememberAllBoxes()
{
    // Starting empty drops the entries of boxes that are no longer in the document.
    m_known.clear();
    for (const BoxPtr& box : boxes())
        m_known.insert(box.get(), {box->rect(), paintedArea(*box, box->rect())});
}

void WickleView::fitFrameToContent()
{
    const QRectF content = objectsBoundingRect();
    const double margin = boxSize();
    // One box size is left free beyond the content. If it ends at x 980 and boxes are 50, the
    // width needed is 1030.
    const QSize needed(int(std::ceil(content.x() + content.width() + margin)),
                       int(std::ceil(content.y() + content.height() + margin)));
    if (needed.width() > width() || needed.height() > height()) {
        // Each side takes the larger of old and needed, so this grows the canvas and never shrinks
        // it.
        const QSize grown = size().expandedTo(needed);
        setFixedSize(grown);
    }
    // Comes after the resize because the painted areas depend on the canvas width.
    rememberAllBoxes();
}

void WickleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_scroller->shown();
}

void WickleView::postViewDidUpdate()
{
    if (m_viewDidUpdateScheduled)
        return;
    // Several paints before the next turn of the event loop lead to a single notification.
    m_viewDidUpdateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before posting, so a repaint caused by an observer can schedule the next
        // notification.
        m_viewDidUpdateScheduled = false;
        NotificationCenter::defaultCenter().post(
            QUILDocumentViewDidUpdate, QVariant::fromValue<QObject*>(m_myDocument.data()));
    });
}

QRegion WickleView::takeRepaintedRegion()
{
    // Hands over what paintEvent has gathered since the last call and starts afresh, so each
    // caller gets a region once.
    QRegion taken = m_repainted;
    m_repainted = QRegion();
    return taken;
}

// --- Drawing -------------------------------------------------------------------------------

CanvasScene WickleView::sceneFor(const QRectF& dirty) const
{
    CanvasScene scene;
    // Points to the document's own list, not a copy, so a scene must be used before the list can
    // change.
    scene.boxes = &boxes();
    scene.boxSize = boxSize();
    scene.width = width();
    scene.height = height();
    scene.dirty = dirty;
    if (m_highlighted)
        scene.highlighted = visibleRect();
    scene.selectionColour = palette().color(QPalette::Highlight);
    scene.hotPairs = m_tool->connectedHotPairs();
    scene.processing = m_processing;
    scene.frame = m_viewAnimCurFrame;
    scene.connectingFrom = m_tool->connectingSource();
    scene.connectingTo = m_tool->currentPoint();
    return scene;
}

void WickleView::paintEvent(QPaintEvent* event)
{
    m_repainted += event->region();
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    m_renderer.draw(painter, sceneFor(toView(QRectF(event->rect()))));
    postViewDidUpdate();
}

void WickleView::drawOverview(QPainter& painter, QSizeF size)
{
    // Guards the divisions below.
    if (width() <= 0 || height() <= 0)
        return;
    painter.save();
    // Fits the whole canvas into size, each axis on its own: 1000 by 800 drawn into 200 by 160
    // scales both by 0.2.
    painter.scale(size.width() / width(), size.height() / height());
    CanvasScene scene = sceneFor(QRectF(rect()));
    scene.detail = CanvasScene::Detail::Overview;
    // The drop highlight and an unfinished connecting drag belong to the live canvas and are left
    // out of the overview.
    scene.highlighted = QRectF();
    scene.connectingFrom.reset();
    m_renderer.draw(painter, scene);
    painter.restore();
}

// --- Context menu --------------------------------------------------------------------------

std::unique_ptr<QMenu> WickleView::menuForEvent(QPoint widgetPoint)
{
    return m_contextMenu.menuForEvent(widgetPoint);
}

void WickleView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = menuForEvent(event->pos());
    // exec() returns once the menu has closed, so the pointer keeps the menu alive for as long as
    // it is open.
    menu->exec(event->globalPos());
}

// --- Run animation -------------------------------------------------------------------------

void WickleView::startProcessing()
{
    m_viewAnimCurFrame = 0;
    // Set before the repaint below, which is therefore already paced by the frame timer.
    m_processing = true;
    // A second start keeps the one timer and counts from 0 again.
    if (!m_processAnimationTimer) {
        m_processAnimationTimer = new QTimer(this);
        m_processAnimationTimer->setInterval(AnimationPeriodMs);
        connect(m_processAnimationTimer, &QTimer::timeout, this, &WickleView::doUpdateAnimation);
    }
    m_processAnimationTimer->start();
    scheduleUpdate();
}

void WickleView::doUpdateAnimation()
{
    setViewAnimCurFrame(m_viewAnimCurFrame + 1);
}

void WickleView::finishProcessing()
{
    // Cleared first, so later requests go straight to Qt; the flush then releases what was still
    // pending.
    m_processing = false;
    flushScheduledUpdate();
    if (m_processAnimationTimer) {
        m_processAnimationTimer->stop();
        // Not at once: the run may end from within a tick.
        m_processAnimationTimer->deleteLater();
        // The old timer lives until the event loop deletes it, so the pointer is cleared to make
        // the next run create a new one.
        m_processAnimationTimer = nullptr;
    }
}

// --- Edit actions and keys ----------------------------------------------------------------

bool WickleView::event(QEvent* event)
{
    // The editing helper is asked first, and QWidget sees only what it did not handle. The key
    // handlers below work the same way.
    return m_editing.event(event) || QWidget::event(event);
}

void WickleView::keyPressEvent(QKeyEvent* event)
{
    if (!m_editing.keyPressed(event))
        QWidget::keyPressEvent(event);
}

void WickleView::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_editing.keyReleased(event))
        QWidget::keyReleaseEvent(event);
}

void WickleView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    if (!m_myDocument)
        canvasConsole("becomeFirstResponder", Console::Warning,
                      QStringLiteral("becoming first responder but document is nil!"));
}

void WickleView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// --- Drops ---------------------------------------------------------------------------------

bool WickleView::draggingEntered(const QMimeData* data, const QObject* source)
{
    // Refuses drags that began on this canvas. The source is null for a drag from another
    // application, which passes this test.
    if (source == this || !CanvasDrops::offersHandledType(data))
        return false;
    setHighlighted(true);
    return true;
}

void WickleView::draggingExited()
{
    setHighlighted(false);
}

void WickleView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!draggingEntered(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    // Claims a copy whatever action was proposed, so the drag's source is not told to remove its
    // data.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void WickleView::dragLeaveEvent(QDragLeaveEvent* event)
{
    draggingExited();
    event->accept();
}

void WickleView::dropEvent(QDropEvent* event)
{
    const bool handled = performDragOperation(event->mimeData(), toModel(event->position()));
    // The highlight goes whether or not the drop succeeded, since Qt sends no leave event after a
    // drop.
    draggingExited();
    if (handled) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool WickleView::performDragOperation(const QMimeData* data, QPointF modelPoint)
{
    bool handled = false;
    // Stores its result through the captured reference, which is read below as soon as the edit
    // has run.
    auto drop = [&] {
        handled = CanvasDrops::performDragOperation(data, modelPoint, m_myDocument, boxSize());
    };
    // The boxes of one drop are one step.
    if (m_myDocument)
        m_myDocument->recordEdit(QCoreApplication::translate("DocumentEdits", "Drop"), drop);
    else
        drop();
    if (handled)
        return true;
    // A drop that was not handled gives no result to show, so the canvas is simply repainted.
    update();
    return false;
}
