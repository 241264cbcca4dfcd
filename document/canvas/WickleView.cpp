#include "document/canvas/WickleView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/MyDocument.h"
#include "document/canvas/CanvasGeometry.h"
#include "document/canvas/CanvasPasteboard.h"
#include "document/dialogs/Alerts.h"
#include "document/canvas/ConnectionRules.h"
#include "engine/BoxTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/RtfReader.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/scripting/RectStrings.h"

namespace {

// How far the decorations of a box (selection ring, run ring, circling text) reach past its
// complete rect, and a connection's arrow heads and highlight past the line.
constexpr double DecorationReach = 30.0;
constexpr double ConnectionReach = 10.0;

bool isInsertable(const BoxPtr& box)
{
    return box && (box->type() == WCKObjTypeKeyProcessor || box->type() == WCKObjTypeKeyReport);
}

bool holds(const BoxList& boxes, const BoxPtr& box)
{
    return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

QString localized(const char* key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

QString senderDescription(const QObject* sender)
{
    if (!sender)
        return QStringLiteral("(null)");
    return QStringLiteral("<%1: %2>")
        .arg(QString::fromLatin1(sender->metaObject()->className()), sender->objectName());
}

void logDiagnostic(const char* method, const char* level, const QString& text)
{
    Console::log(QStringLiteral("WickleView"), QString::fromLatin1(method),
                 QString::fromLatin1(level), text);
}

// The RTF flavours: the standard MIME name and the older one some programs still offer.
const QStringList kRtfTypes{QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};

} // namespace

WickleView::WickleView(MyDocument* document, QWidget* parent)
    : QWidget(parent), m_myDocument(document), m_logger(LogMessageSender::sharedLogMessageSender())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // A fixed size, which a resizable scroll area keeps: with y up, a canvas that followed the
    // window's height would move every box on the screen.
    setFixedSize(DefaultCanvasSize);
    prepAttributes();
    attachToDocument();
}

WickleView::~WickleView()
{
    if (m_myDocument && m_myDocument->canvas() == this)
        m_myDocument->setCanvas(nullptr);
}

const BoxList& WickleView::boxes() const
{
    static const BoxList none;
    return m_myDocument ? m_myDocument->mySetOfBoxObjects() : none;
}

void WickleView::attachToDocument()
{
    if (!m_myDocument)
        return;
    MyDocument* doc = m_myDocument;
    doc->setCanvas(this);
    connect(doc, &MyDocument::boxInserted, this, [this](const BoxPtr& box) {
        if (box->rect().width() != boxSize())
            setRectForBoxObj(box->rect(), box);
        m_known.insert(box.get(), {box->rect(), paintedArea(*box, box->rect())});
        damageBox(box);
        scheduleAfterChange();
    });
    connect(doc, &MyDocument::boxRemoved, this, &WickleView::handleBoxRemoved);
    connect(doc, &MyDocument::boxChanged, this, &WickleView::handleBoxChanged);
    connect(doc, &MyDocument::connectionsChanged, this, [this] { update(); });
    connect(doc, &MyDocument::boxesReplaced, this, [this] {
        m_currentlySelectedBoxObject.reset();
        m_selectedObjects.clear();
        m_connectedHotPairs.clear();
        m_scrolledToContent = false;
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
            update();
    });
    connect(doc, &MyDocument::displayRequested, this, [this] {
        // The preferences may have changed the box size.
        setBoxes();
        repaint();
    });
    setBoxes();
}

// --- Coordinates ---------------------------------------------------------------------------

QPointF WickleView::toView(QPointF point) const
{
    return {point.x(), height() - point.y()};
}

QRectF WickleView::toView(const QRectF& rect) const
{
    return QRectF(rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF WickleView::toModel(QPointF point) const
{
    return {point.x(), height() - point.y()};
}

QScrollArea* WickleView::scrollArea() const
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    }
    return nullptr;
}

QRectF WickleView::visibleRect() const
{
    QRect seen = rect();
    if (QScrollArea* area = scrollArea()) {
        const QWidget* port = area->viewport();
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

void WickleView::prepAttributes()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QString name = defaults.stringForKey(WKLPrefKeyObjectTitleFontName);
    if (name.isEmpty())
        name = QStringLiteral("Helvetica");
    const double size = double(defaults.integerForKey(WKLPrefKeyObjectTitleFontSize));
    const QVariant color = defaults.objectForKey(QStringLiteral("Font Color"));
    m_titleColor = color.canConvert<QColor>() && color.value<QColor>().isValid()
        ? color.value<QColor>()
        : QColor(85, 85, 85);
    if (size <= 0 || !std::isfinite(size)) {
        Console::log(QStringLiteral("WickleView"), QStringLiteral("prepAttributes"),
                     QStringLiteral("DEBUG"), QStringLiteral("WARNING:tFont NIL"));
        m_hasTitleAttributes = false;
        m_titleFont = font();
        m_titleColor = Qt::black;
        return;
    }
    m_titleFont = QFont(name);
    m_titleFont.setPointSizeF(size);
    m_hasTitleAttributes = true;
}

QSizeF WickleView::titleSize(const BoxBaseObj& box) const
{
    const QString title = box.title();
    auto found = m_titleSizes.constFind(title);
    if (found != m_titleSizes.constEnd())
        return *found;
    const QSizeF measured = QFontMetricsF(m_titleFont).size(Qt::TextSingleLine, title);
    m_titleSizes.insert(title, measured);
    return measured;
}

const QStaticText& WickleView::staticTitle(const QString& title) const
{
    auto found = m_staticTitles.find(title);
    if (found == m_staticTitles.end()) {
        // Laid out once: shaping every title on every pass would cost more than the icons.
        QStaticText text(title);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), m_titleFont);
        found = m_staticTitles.insert(title, text);
    }
    return *found;
}

QRectF WickleView::getObjectsTitleRect(const BoxBaseObj& box) const
{
    return CanvasGeometry::titleRect(box.rect(), titleSize(box));
}

QRectF WickleView::getCompleteObjectRect(const BoxBaseObj& box) const
{
    const QRectF r = box.rect();
    const QRectF square(r.x(), r.y(), boxSize(), boxSize());
    return CanvasGeometry::unite(square, getObjectsTitleRect(box));
}

QRectF WickleView::objectsBoundingRect() const
{
    QRectF all;
    for (const BoxPtr& box : boxes())
        all = CanvasGeometry::unite(all, getCompleteObjectRect(*box));
    return all;
}

BoxPtr WickleView::whichBoxWasClicked(QPointF point) const
{
    const double b = boxSize();
    const BoxList& list = boxes();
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
    const QRectF s = m_currentlySelectedBoxObject->rect();
    return CanvasGeometry::boxTouchesSegment(s.center(), s.width() / 2, upstream->rect().center(),
                                             downstream->rect().center());
}

// --- Changing the model --------------------------------------------------------------------

void WickleView::setRectForBoxObj(const QRectF& requested, const BoxPtr& box)
{
    if (!box || !m_myDocument)
        return;
    const QRectF complete = getCompleteObjectRect(*box);
    const QRectF bounds = rect();
    QRectF next = box->rect();
    if (!requested.isEmpty() && bounds.contains(requested)) {
        next = requested;
    } else if (complete.y() + complete.height() > bounds.height()) {
        next.moveTop(bounds.y() + bounds.height() - complete.height());
    }
    next = CanvasGeometry::snapRectToGrid(next, grid());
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
    fitFrameToContent();
    const BoxList& list = boxes();
    QScrollArea* area = scrollArea();
    if (list.isEmpty()) {
        if (area)
            area->ensureVisible(0, 0, 1, 1);
        return;
    }
    const double b = boxSize();
    const double firstWidth = list.first()->rect().width();
    bool scrolled = false;
    if (area) {
        const int h = area->horizontalScrollBar()->value();
        const int v = area->verticalScrollBar()->value();
        scrollToContent();
        scrolled =
            h != area->horizontalScrollBar()->value() || v != area->verticalScrollBar()->value();
    }
    const bool sized = std::all_of(list.begin(), list.end(),
                                   [b](const BoxPtr& box) { return box->rect().width() == b; });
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
    if (std::trunc(vis.width() / cell) * std::trunc(vis.height() / cell) < 1)
        return;
    const BoxList snapshot = boxes();
    for (const BoxPtr& box : snapshot) {
        const QRectF r = box->rect();
        setRectForBoxObj(QRectF(CanvasGeometry::arrangeCoordinate(r.x(), b),
                                CanvasGeometry::arrangeCoordinate(r.y(), b), b, b),
                         box);
    }
}

void WickleView::setViewAnimCurFrame(int frame)
{
    m_viewAnimCurFrame = frame;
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
    update(toView(visibleRect()).toAlignedRect());
}

void WickleView::doLogMessage(const QString& text) const
{
    m_logger->sendLogMessageWithPriority(text, 2);
}

// --- Mouse ---------------------------------------------------------------------------------

void WickleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_lastGlobalMouse = event->globalPosition();
    pressAt(toModel(event->position()), 1, event->modifiers() & Qt::ControlModifier);
}

void WickleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    m_lastGlobalMouse = event->globalPosition();
    pressAt(toModel(event->position()), 2, event->modifiers() & Qt::ControlModifier);
}

void WickleView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mouseDown)
        return QWidget::mouseMoveEvent(event);
    m_lastGlobalMouse = event->globalPosition();
    dragTo(toModel(event->position()));
}

void WickleView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseDown || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    releaseAt(toModel(event->position()));
}

void WickleView::pressAt(QPointF point, int clickCount, bool command)
{
    m_mouseDown = true;
    m_isAConnectingDrag = command;
    m_boxBeingMoved = false;
    m_clickPoint = m_currentPoint = point;
    if (const BoxPtr box = whichBoxWasClicked(point)) {
        deselectAll();
        setCurrentlySelectedBoxObject(box);
        if (clickCount != 2) {
            m_startRect = QRectF(box->rect().topLeft(), QSizeF(boxSize(), boxSize()));
            if (m_myDocument)
                m_myDocument->setBoxSelected(box, !box->selected());
        } else if (m_myDocument) {
            // The sheet opens on the selected boxes: the pressed box is the one.
            m_myDocument->setBoxSelected(box, true);
            m_myDocument->doStartEditSheet();
            deselectAll();
        }
    } else {
        deselectAll();
    }
    if (!m_viewTimer) {
        m_viewTimer = new QTimer(this);
        m_viewTimer->setInterval(100);
        connect(m_viewTimer, &QTimer::timeout, this, &WickleView::doHandleAutoscroll);
    }
    m_viewTimer->start();
}

void WickleView::dragTo(QPointF point)
{
    const QRectF overlayBefore = connectingOverlayArea();
    m_currentPoint = point;
    if (!m_isDragging) {
        m_selectedObjects.clear();
        for (const BoxPtr& box : boxes()) {
            if (box->selected())
                m_selectedObjects.append(box);
        }
        m_isDragging = true;
    }
    if (!m_isAConnectingDrag) {
        const double b = boxSize();
        const QPointF origin = CanvasGeometry::clampDragOrigin(
            m_startRect.topLeft() + (m_currentPoint - m_clickPoint), b, rect());
        const BoxList moving = m_selectedObjects;
        for (const BoxPtr& box : moving) {
            setRectForBoxObj(QRectF(origin, QSizeF(b, b)), box);
            m_boxBeingMoved = true;
        }
        recomputeConnectedHotPairs();
    } else {
        damageModelRect(CanvasGeometry::unite(overlayBefore, connectingOverlayArea()));
    }
}

void WickleView::releaseAt(QPointF point)
{
    const QRectF overlayBefore = connectingOverlayArea();
    m_mouseDown = false;
    if (m_boxBeingMoved) {
        reportEdit();
        m_boxBeingMoved = false;
    }
    m_isDragging = false;
    if (!whichBoxWasClicked(point)) {
        setCurrentlySelectedBoxObject(nullptr);
        m_isAConnectingDrag = false;
    } else if (m_isAConnectingDrag) {
        connectByMouse();
        m_isAConnectingDrag = false;
    }
    m_isAConnectingDrag = false;
    insertIntoTouchedConnections();
    if (m_viewTimer)
        m_viewTimer->stop();
    damageModelRect(overlayBefore);
}

void WickleView::connectByMouse()
{
    const BoxPtr source = m_currentlySelectedBoxObject;
    // A connecting drag begun on empty canvas with no current box has no source.
    if (!source || !m_myDocument)
        return;
    const double b = boxSize();
    const BoxList snapshot = boxes();
    for (const BoxPtr& target : snapshot) {
        const QRectF square(target->rect().topLeft(), QSizeF(b, b));
        if (square == m_startRect || !square.contains(m_currentPoint))
            continue;
        m_logger->sendLogMessageWithPriority(QStringLiteral("Connecting object %1 to object %2")
                                                 .arg(source->title(), target->title()),
                                             1);
        const QString refusal = ConnectionRules::refusalForConnecting(*source, *target);
        if (!refusal.isNull()) {
            m_logger->sendLogMessageWithPriority(refusal, 4);
            continue;
        }
        m_myDocument->connectBoxes(source, target);
        reportEdit();
    }
}

void WickleView::reportEdit()
{
    if (!m_myDocument)
        return;
    m_reportingEdit = true;
    m_myDocument->boxesChanged();
    m_reportingEdit = false;
}

void WickleView::recomputeConnectedHotPairs()
{
    const auto before = m_connectedHotPairs;
    m_connectedHotPairs.clear();
    const BoxPtr s = m_currentlySelectedBoxObject;
    if (m_isDragging && !m_isAConnectingDrag && isInsertable(s)) {
        for (const BoxPtr& a : boxes()) {
            if (a == s)
                continue;
            for (const BoxPtr& z : a->outConnections()) {
                if (z != s && detectCollisionBetweenConnectedObjects(a, z))
                    m_connectedHotPairs.append({a, z});
            }
        }
    }
    if (before != m_connectedHotPairs) {
        damageHotPairs(before);
        damageHotPairs(m_connectedHotPairs);
    }
}

void WickleView::damageHotPairs(const QList<QPair<BoxPtr, BoxPtr>>& pairs)
{
    // Along each highlighted line only: a long diagonal's bounding rect is most of the canvas.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * ConnectionReach);
    QRegion region;
    for (const auto& [a, z] : pairs) {
        QPainterPath line(toView(a->rect().center()));
        line.lineTo(toView(z->rect().center()));
        region += QRegion(stroker.createStroke(line).toFillPolygon().toPolygon());
    }
    if (!region.isEmpty())
        update(region);
}

void WickleView::insertIntoTouchedConnections()
{
    if (m_connectedHotPairs.isEmpty())
        return;
    const auto pairs = m_connectedHotPairs;
    m_connectedHotPairs.clear();
    damageHotPairs(pairs);
    const BoxPtr s = m_currentlySelectedBoxObject;
    if (!s || !m_myDocument)
        return;
    for (const auto& [a, z] : pairs) {
        if (ConnectionRules::insertionMakesLoop(*s, *a, *z)) {
            m_logger->sendLogMessageWithPriority(ConnectionRules::loopText(), 4);
            continue;
        }
        m_myDocument->disconnectBoxes(a, z);
        if (!holds(a->outConnections(), s))
            m_myDocument->connectBoxes(a, s);
        if (!holds(s->outConnections(), z))
            m_myDocument->connectBoxes(s, z);
    }
}

void WickleView::doHandleAutoscroll()
{
    QScrollArea* area = scrollArea();
    if (!area || !m_mouseDown)
        return;
    const QPoint at = area->viewport()->mapFromGlobal(m_lastGlobalMouse.toPoint());
    const QRect port = area->viewport()->rect();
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
    if (h != horizontal->value() || v != vertical->value())
        dragTo(toModel(mapFromGlobal(m_lastGlobalMouse)));
}

// --- Repainting ----------------------------------------------------------------------------

QRectF WickleView::paintedArea(const BoxBaseObj& box, const QRectF& at) const
{
    const double b = boxSize();
    const QRectF square(at.topLeft(), QSizeF(b, b));
    const QRectF title = CanvasGeometry::titleRect(at, titleSize(box));
    return CanvasGeometry::unite(square, title)
        .adjusted(-DecorationReach, -DecorationReach, DecorationReach, DecorationReach);
}

QRectF WickleView::connectionArea(QPointF from, QPointF to) const
{
    return QRectF(from, to).normalized().adjusted(-ConnectionReach, -ConnectionReach,
                                                  ConnectionReach, ConnectionReach);
}

void WickleView::damageModelRect(const QRectF& area)
{
    if (area.isEmpty())
        return;
    update(toView(area).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void WickleView::damageBox(const BoxPtr& box)
{
    QRectF area = paintedArea(*box, box->rect());
    const QPointF centre = box->rect().center();
    for (const BoxList& neighbours : {box->inConnections(), box->outConnections()}) {
        for (const BoxPtr& other : neighbours)
            area = area.united(connectionArea(centre, other->rect().center()));
    }
    damageModelRect(area);
}

void WickleView::handleBoxChanged(const BoxPtr& box, BoxAspect aspect)
{
    const auto known = m_known.constFind(box.get());
    if (known != m_known.constEnd()) {
        // Where it was: its old place and the old ends of its connections.
        QRectF area = known->area;
        const QPointF centre = known->rect.center();
        for (const BoxList& neighbours : {box->inConnections(), box->outConnections()}) {
            for (const BoxPtr& other : neighbours)
                area = area.united(connectionArea(centre, other->rect().center()));
        }
        damageModelRect(area);
    }
    m_known.insert(box.get(), {box->rect(), paintedArea(*box, box->rect())});
    damageBox(box);
    if (aspect == BoxAspect::Geometry || aspect == BoxAspect::Title
        || aspect == BoxAspect::Settings)
        scheduleAfterChange();
}

void WickleView::handleBoxRemoved(const BoxPtr& box)
{
    const auto known = m_known.constFind(box.get());
    // The whole canvas: the removed box's connections have already gone from the lists.
    if (known != m_known.constEnd())
        update();
    m_known.remove(box.get());
    if (m_currentlySelectedBoxObject == box)
        m_currentlySelectedBoxObject.reset();
    m_selectedObjects.removeAll(box);
    m_connectedHotPairs.erase(std::remove_if(m_connectedHotPairs.begin(), m_connectedHotPairs.end(),
                                             [&box](const QPair<BoxPtr, BoxPtr>& pair) {
                                                 return pair.first == box || pair.second == box;
                                             }),
                              m_connectedHotPairs.end());
    scheduleAfterChange();
}

void WickleView::rememberAllBoxes()
{
    m_known.clear();
    for (const BoxPtr& box : boxes())
        m_known.insert(box.get(), {box->rect(), paintedArea(*box, box->rect())});
}

QRectF WickleView::connectingOverlayArea() const
{
    if (!m_isDragging || !m_isAConnectingDrag || !m_currentlySelectedBoxObject)
        return {};
    QRectF area = connectionArea(m_currentlySelectedBoxObject->rect().center(), m_currentPoint);
    for (const BoxPtr& box : boxes()) {
        if (box->rect().contains(m_currentPoint))
            area = area.united(box->rect().adjusted(-ConnectionReach, -ConnectionReach,
                                                    ConnectionReach, ConnectionReach));
    }
    return area;
}

void WickleView::fitFrameToContent()
{
    const QRectF content = objectsBoundingRect();
    const double margin = boxSize();
    const QSize needed(int(std::ceil(content.x() + content.width() + margin)),
                       int(std::ceil(content.y() + content.height() + margin)));
    if (needed.width() > width() || needed.height() > height()) {
        const QSize grown = size().expandedTo(needed);
        setFixedSize(grown);
    }
    rememberAllBoxes();
}

// Scroll bars and the overview follow the content; done once after a burst of changes, out
// of the drawing pass.
void WickleView::scheduleAfterChange()
{
    if (m_afterChangeScheduled)
        return;
    m_afterChangeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_afterChangeScheduled = false;
        updateScrollers();
    });
}

void WickleView::updateScrollers()
{
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    const int step = std::max(1, int(boxSize()));
    area->horizontalScrollBar()->setSingleStep(step);
    area->verticalScrollBar()->setSingleStep(step);
    const QRectF content = objectsBoundingRect();
    const QRectF vis = visibleRect();
    const bool needed = !content.isEmpty() && !vis.contains(content);
    if (needed || m_isDrawingOverview) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (needed && !m_scrolledToContent) {
        m_scrolledToContent = true;
        scrollToContent();
    }
}

void WickleView::scrollToContent()
{
    QScrollArea* area = scrollArea();
    const QRectF content = objectsBoundingRect();
    if (!area || content.isEmpty())
        return;
    // All of it when it fits, else its upper-left corner.
    const QRect shown = toView(content).toAlignedRect();
    area->ensureVisible(shown.right(), shown.bottom(), 16, 16);
    area->ensureVisible(shown.left(), shown.top(), 16, 16);
}

void WickleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first time in its window: once the scroll area has laid it out.
    if (!m_scrolledToContent) {
        QTimer::singleShot(0, this, [this] {
            if (m_scrolledToContent)
                return;
            m_scrolledToContent = true;
            scrollToContent();
            updateScrollers();
        });
    }
}

void WickleView::postViewDidUpdate()
{
    if (m_viewDidUpdateScheduled || m_isDrawingOverview)
        return;
    m_viewDidUpdateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_viewDidUpdateScheduled = false;
        NotificationCenter::defaultCenter().post(
            QUILDocumentViewDidUpdate, QVariant::fromValue<QObject*>(m_myDocument.data()));
    });
}

QRegion WickleView::takeRepaintedRegion()
{
    QRegion taken = m_repainted;
    m_repainted = QRegion();
    return taken;
}

// --- Drawing -------------------------------------------------------------------------------

void WickleView::paintEvent(QPaintEvent* event)
{
    m_repainted += event->region();
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const QRectF dirty = toView(QRectF(event->rect()));

    if (m_highlighted) {
        QPen pen(palette().color(QPalette::Highlight), 4);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toView(visibleRect()));
    }

    for (const auto& [a, z] : m_connectedHotPairs) {
        painter.setPen(QPen(Qt::yellow, 8));
        painter.drawLine(toView(a->rect().center()), toView(z->rect().center()));
    }
    drawConnections(painter, dirty);

    const double b = boxSize();
    for (const BoxPtr& box : boxes()) {
        const QRectF r = box->rect();
        if (paintedArea(*box, QRectF(r.topLeft(), QSizeF(b, b))).intersects(dirty))
            drawBox(painter, *box);
    }

    if (m_isDragging && m_isAConnectingDrag && m_currentlySelectedBoxObject)
        drawConnectingOverlay(painter);

    postViewDidUpdate();
}

void WickleView::drawConnections(QPainter& painter, const QRectF& dirty) const
{
    const double b = boxSize();
    QList<QLineF> lines;
    QPainterPath heads;
    for (const BoxPtr& from : boxes()) {
        const QPointF start = from->rect().center();
        for (const BoxPtr& to : from->outConnections()) {
            const QPointF end = to->rect().topLeft() + QPointF(b / 2, b / 2);
            if (!connectionArea(start, end).intersects(dirty))
                continue;
            const QLineF segment = CanvasGeometry::connectionSegment(start, end, b);
            lines.append(QLineF(toView(segment.p1()), toView(segment.p2())));
            const QPointF u = CanvasGeometry::connectionDirection(start, end);
            heads.addPath(CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(
                segment.p2(), start, 3 * u, segment.p2()));
        }
    }
    if (lines.isEmpty())
        return;
    const QTransform flip(1, 0, 0, -1, 0, height());
    QPen gray(Qt::gray, 1);
    gray.setCosmetic(true);
    painter.setPen(gray);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines);
    painter.drawPath(flip.map(heads));
}

void WickleView::drawBox(QPainter& painter, const BoxBaseObj& box)
{
    const QRectF r = box.rect();
    const QRectF onScreen = toView(r);
    const double opacity = box.isEnabled() ? 1.0 : 0.4;
    const QString imageName = CanvasIcons::imageNameForType(box.type());
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (onScreen.size() * ratio).toSize();
    QPixmap icon = m_icons.pixmap(imageName, pixels);

    if (!icon.isNull()) {
        const auto* results = dynamic_cast<const BoxResultObject*>(&box);
        if (results && box.type() == WCKObjTypeKeyResults && results->hasNewResults()) {
            const QString plusName = CanvasIcons::imageNameForKey(QStringLiteral("PlusIcon"));
            const QSize plusSize = m_icons.naturalSize(plusName);
            if (plusSize.isValid()) {
                // The badge only where the icon is opaque.
                QPixmap badged = icon.copy();
                QPainter over(&badged);
                over.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                const QSize badgePixels = (QSizeF(plusSize) * ratio).toSize();
                over.drawPixmap(
                    QPointF(pixels.width() / 2.0, pixels.height() - badgePixels.height()),
                    m_icons.pixmap(plusName, badgePixels));
                over.end();
                icon = badged;
            } else {
                Console::log(QStringLiteral("WickleView"), QStringLiteral("drawRect"),
                             QStringLiteral("ERROR"),
                             QStringLiteral("couldn't get PlusIcon image"));
            }
        }
        icon.setDevicePixelRatio(ratio);
        painter.setOpacity(opacity);
        painter.drawPixmap(onScreen.topLeft(), icon);
        painter.setOpacity(1.0);
    } else {
        m_logger->sendLogMessageWithPriority(
            QStringLiteral("Quillmere Object View:drawRect:ERROR:unable to load image named:%1")
                .arg(imageName),
            5);
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(onScreen);
    }

    painter.setFont(m_titleFont);
    painter.setPen(m_titleColor);
    painter.drawStaticText(toView(getObjectsTitleRect(box)).topLeft(), staticTitle(box.title()));

    if (box.hasError()) {
        const QString warning = QStringLiteral("WarningBadge");
        const QSize natural = m_icons.naturalSize(warning);
        if (natural.isValid()) {
            QPixmap badge = m_icons.pixmap(warning, (QSizeF(natural) * ratio).toSize());
            badge.setDevicePixelRatio(ratio);
            painter.drawPixmap(
                toView(QRectF(QPointF(r.x() + r.width() / 2, r.y()), natural)).topLeft(), badge);
        } else {
            m_logger->sendLogMessageWithPriority(
                QStringLiteral("WickleView:drawRect:ERROR:unable to load Warning Badge image!"), 5);
        }
    }

    if (box.selected()) {
        QPen pen(palette().color(QPalette::Highlight), 4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setDashPattern({1.0, 2.0}); // 4 on, 8 off at a width of 4
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QTransform flip(1, 0, 0, -1, 0, height());
        painter.drawPath(
            flip.map(CanvasGeometry::bezierRoundedRectWithRadius(r.adjusted(-3, -3, 3, 3), 12)));
    }

    if (m_processing && box.processing()) {
        painter.setPen(QPen(m_viewAnimCurFrame % 2 == 0 ? Qt::gray : Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(toView(r.adjusted(-8, -8, 8, 8)));
        drawCircleText(painter, QStringLiteral("processing"),
                       QPointF(r.x() + r.width() / 2, r.y() + r.width() / 2), r.width() / 2,
                       double(m_viewAnimCurFrame));
    }
}

void WickleView::drawCircleText(QPainter& painter, const QString& text, QPointF center,
                                double radius, double startingAngle) const
{
    const QFont plain = font();
    const QFontMetricsF metrics(plain);
    const double lineHeight = metrics.height();
    const double baseline = metrics.ascent();
    painter.setFont(plain);
    painter.setPen(Qt::red);
    double x = 0;
    for (const QChar glyph : text) {
        const double rho = radius + lineHeight - baseline;
        const double theta = startingAngle + x / rho;
        const QPointF at(center.x() + rho * std::sin(theta), center.y() + rho * std::cos(theta));
        painter.save();
        painter.translate(toView(at));
        // Clockwise in the model is a positive turn on the flipped widget.
        painter.rotate(theta * 180.0 / std::numbers::pi);
        painter.drawText(QPointF(0, 0), QString(glyph));
        painter.restore();
        x += metrics.horizontalAdvance(glyph);
    }
}

void WickleView::drawConnectingOverlay(QPainter& painter) const
{
    const BoxPtr source = m_currentlySelectedBoxObject;
    BoxPtr pressed;
    for (const BoxPtr& box : boxes()) {
        if (box->selected()) {
            pressed = box;
            break;
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::darkGray, 4));
    for (const BoxPtr& box : boxes()) {
        if (!box->rect().contains(m_currentPoint) || box == pressed
            || (pressed && box->rect() == pressed->rect()))
            continue;
        painter.drawEllipse(toView(box->rect().adjusted(-6, -6, 6, 6)));
    }
    const QPointF centre = source->rect().center();
    painter.setPen(QPen(Qt::green, 2));
    painter.drawLine(toView(centre), toView(m_currentPoint));
    const QTransform flip(1, 0, 0, -1, 0, height());
    painter.drawPath(
        flip.map(CanvasGeometry::trianglePointingAtPointFromPointOffsetPixelsUsingOrigin(
            m_currentPoint, centre, QPointF(), m_currentPoint)));
}

// --- Context menu --------------------------------------------------------------------------

std::unique_ptr<QMenu> WickleView::menuForEvent(QPoint widgetPoint)
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("ContextMenu"), this);
    menu->setObjectName(QStringLiteral("ContextMenu"));
    auto addItem = [this](QMenu* to, const QString& title, int tag) {
        QAction* item = to->addAction(title);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, item] { doHandleContextMenuAction(item); });
    };
    const BoxPtr box = whichBoxWasClicked(toModel(QPointF(widgetPoint)));
    if (!box) {
        addItem(menu.get(), localized("ContextMenu-Run"), 6);
        addItem(menu.get(), localized("ContextMenu-Save"), 7);
        return menu;
    }
    addItem(menu.get(), cocoaFormat(localized("ContextMenu-Edit"), {box->title()}), 1);
    addItem(menu.get(), localized("ContextMenu-AddToPresets"), 2);
    addItem(menu.get(), localized("ContextMenu-Duplicate"), 3);
    addItem(menu.get(), localized("ContextMenu-Delete"), 4);
    addItem(menu.get(), localized(box->isEnabled() ? "ContextMenu-Disable" : "ContextMenu-Enable"),
            5);
    if (!box->inConnections().isEmpty() || !box->outConnections().isEmpty())
        menu->addSeparator();
    auto addConnections = [this, &menu](const BoxList& others, const char* key, bool incoming) {
        if (others.isEmpty())
            return;
        QMenu* sub = menu->addMenu(localized(key));
        for (const BoxPtr& other : others) {
            QAction* item = sub->addAction(other->title());
            item->setData(QVariant::fromValue(other));
            connect(item, &QAction::triggered, this, [this, item, incoming] {
                if (incoming)
                    doHandleContextMenuDeleteInAction(item);
                else
                    doHandleContextMenuDeleteOutAction(item);
            });
        }
    };
    addConnections(box->inConnections(), "ContextMenu-DeleteInX", true);
    addConnections(box->outConnections(), "ContextMenu-DeleteOutX", false);
    if (box != m_currentlySelectedBoxObject) {
        deselectAll();
        setCurrentlySelectedBoxObject(box);
    }
    return menu;
}

void WickleView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = menuForEvent(event->pos());
    menu->exec(event->globalPos());
}

void WickleView::doHandleContextMenuAction(QObject* sender)
{
    const auto* item = qobject_cast<const QAction*>(sender);
    if (!item) {
        Console::logLine(QStringLiteral("WickleView:doHandleContextMenuAction:UNKNOWN sender:")
                         + senderDescription(sender));
        return;
    }
    const int tag = item->data().toInt();
    const QPointer<WickleView> self(this);
    const BoxPtr current = m_currentlySelectedBoxObject;
    switch (m_myDocument ? tag : 0) {
    case 1:
        // The sheet opens on the selected boxes; a box made current by a context click is not
        // selected, and it is the one the user asked for.
        if (current && !current->selected())
            m_myDocument->NEWraiseEditWindow(current);
        else
            m_myDocument->doStartEditSheet();
        break;
    case 2: m_myDocument->doHandleAddToPresetsRequest(); break;
    case 3: m_myDocument->doHandleDuplicateRequest(); break;
    case 4: doHandleDeleteBoxRequest(); break;
    case 5:
        if (current) {
            current->toggleIsEnabled();
            m_myDocument->noteBoxChanged(current, BoxAspect::State);
        }
        break;
    case 6: m_myDocument->doProcess(); break;
    case 7: Q_EMIT saveDocumentRequested(); break;
    case 8: m_myDocument->doHandleDescribeObject(current); break;
    default:
        if (m_myDocument || tag < 1 || tag > 8)
            Console::logLine(cocoaFormat(
                QStringLiteral("WickleView:doHandleContextMenuAction:UNKNOWN MENU ITEM TAG:%d"),
                {tag}));
        break;
    }
    // A run started from the menu may have closed the window and the canvas with it.
    if (self)
        update();
}

BoxPtr WickleView::connectionItemBox(QObject* sender, const char* method) const
{
    const auto* item = qobject_cast<const QAction*>(sender);
    if (!item) {
        Console::logLine(QStringLiteral("WickleView:%1:UNKNOWN sender:%2")
                             .arg(QString::fromLatin1(method), senderDescription(sender)));
        return nullptr;
    }
    const BoxPtr other = item->data().value<BoxPtr>();
    // The menu may outlive a box deleted meanwhile.
    if (!other || !m_currentlySelectedBoxObject || !holds(boxes(), other)
        || !holds(boxes(), m_currentlySelectedBoxObject))
        return nullptr;
    return other;
}

void WickleView::doHandleContextMenuDeleteOutAction(QObject* sender)
{
    const BoxPtr other = connectionItemBox(sender, "doHandleContextMenuDeleteOUTAction");
    if (!other || refusedDuringRun(QStringLiteral("connection")))
        return;
    m_myDocument->disconnectBoxes(m_currentlySelectedBoxObject, other);
    update();
}

void WickleView::doHandleContextMenuDeleteInAction(QObject* sender)
{
    const BoxPtr other = connectionItemBox(sender, "doHandleContextMenuDeleteINAction");
    if (!other || refusedDuringRun(QStringLiteral("connection")))
        return;
    m_myDocument->disconnectBoxes(other, m_currentlySelectedBoxObject);
    update();
}

bool WickleView::validateKeyEquivalent(const QString& keyEquivalent) const
{
    if (keyEquivalent == QLatin1String("x") || keyEquivalent == QLatin1String("c"))
        return m_currentlySelectedBoxObject != nullptr;
    if (keyEquivalent == QLatin1String("v"))
        return CanvasPasteboard::offersBox(QGuiApplication::clipboard()->mimeData());
    return true;
}

bool WickleView::validateMenuItem(const QAction* item) const
{
    if (!item)
        return true;
    const QKeySequence shortcut = item->shortcut();
    if (shortcut.count() != 1 || shortcut[0].keyboardModifiers() != Qt::ControlModifier)
        return true;
    const Qt::Key key = shortcut[0].key();
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return true;
    return validateKeyEquivalent(QString(QChar(u'a' + (key - Qt::Key_A))));
}

// --- Run animation -------------------------------------------------------------------------

void WickleView::startProcessing()
{
    m_viewAnimCurFrame = 0;
    m_processing = true;
    // A second start keeps the one timer and counts from 0 again.
    if (!m_processAnimationTimer) {
        m_processAnimationTimer = new QTimer(this);
        m_processAnimationTimer->setInterval(AnimationPeriodMs);
        connect(m_processAnimationTimer, &QTimer::timeout, this, &WickleView::doUpdateAnimation);
    }
    m_processAnimationTimer->start();
    update();
}

void WickleView::doUpdateAnimation()
{
    setViewAnimCurFrame(m_viewAnimCurFrame + 1);
}

void WickleView::finishProcessing()
{
    m_processing = false;
    if (m_processAnimationTimer) {
        m_processAnimationTimer->stop();
        // Not at once: the run may end from within a tick.
        m_processAnimationTimer->deleteLater();
        m_processAnimationTimer = nullptr;
    }
}

// --- Clipboard and deleting ----------------------------------------------------------------

bool WickleView::refusedDuringRun(const QString& what) const
{
    if (!m_myDocument || !m_myDocument->isRunning())
        return false;
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("The document is running: the %@ was not deleted."), {what}), 4);
    return true;
}

void WickleView::copy()
{
    if (!m_currentlySelectedBoxObject)
        return;
    QMimeData* data = CanvasPasteboard::mimeDataForBox(*m_currentlySelectedBoxObject);
    if (!data) {
        logDiagnostic("copy", "WARNING", QStringLiteral("the box gave no settings to copy"));
        return;
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

void WickleView::cut()
{
    copy();
    delete_();
}

void WickleView::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!CanvasPasteboard::offersBox(data) || !m_myDocument)
        return;
    QString error;
    const std::optional<QVariantMap> settings =
        CanvasPasteboard::settingsFromMimeData(data, &error);
    if (!settings) {
        m_logger->sendLogMessageWithPriority(QStringLiteral("Nothing was pasted: ") + error, 4);
        return;
    }
    m_myDocument->doAddBoxFromSettings(*settings);
}

void WickleView::delete_()
{
    if (!m_currentlySelectedBoxObject) {
        logDiagnostic("DELETE", "DEBUG", QStringLiteral("currentlySelectedBoxObject is nil!"));
        return;
    }
    if (!m_myDocument || refusedDuringRun(QStringLiteral("box")))
        return;
    const BoxPtr box = m_currentlySelectedBoxObject;
    m_myDocument->deleteBox(box);
    m_currentlySelectedBoxObject.reset();
}

void WickleView::doHandleDeleteBoxRequest()
{
    const BoxPtr box = m_currentlySelectedBoxObject;
    if (!box || !m_myDocument || refusedDuringRun(QStringLiteral("box")))
        return;
    const QPointer<WickleView> self(this);
    const QMessageBox::StandardButton answer =
        Alerts::shared().ask(window(), QMessageBox::Warning, localized("Delete"),
                             cocoaFormat(localized("SureDelete"), {box->title()}),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // The question waits in an event loop: the window, the box or the run may have changed.
    if (answer != QMessageBox::Ok || !self || !m_myDocument || !holds(boxes(), box)
        || refusedDuringRun(QStringLiteral("box")))
        return;
    m_myDocument->deleteBox(box);
    if (m_currentlySelectedBoxObject == box)
        m_currentlySelectedBoxObject.reset();
}

// --- Keys and focus ------------------------------------------------------------------------

bool WickleView::event(QEvent* event)
{
    // Tab and back-tab move the focus on release: the press must not move it already.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            return true;
        }
    }
    // The standard Edit keys and the canvas keys reach the canvas first while it has the
    // focus, as the platform sends them to the first responder: a menu shortcut on Delete
    // would otherwise delete on the press without asking.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        const bool canvasKey = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace
            || key->key() == Qt::Key_Escape;
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Paste) || (plain && canvasKey)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void WickleView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else
        return QWidget::keyPressEvent(event);
}

void WickleView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key acts once, when it is let go.
    if (event->isAutoRepeat())
        return QWidget::keyReleaseEvent(event);
    const Qt::KeyboardModifiers held =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (held == Qt::NoModifier ? event->key() : 0) {
    case Qt::Key_Tab:
        if (event->modifiers() & Qt::ShiftModifier)
            focusNextPrevChild(false);
        else
            focusNextPrevChild(true);
        break;
    case Qt::Key_Backtab: focusNextPrevChild(false); break;
    // A PC keyboard has both: either deletes.
    case Qt::Key_Delete:
    case Qt::Key_Backspace: doHandleDeleteBoxRequest(); break;
    case Qt::Key_Escape:
        if (m_myDocument)
            m_myDocument->doCancelProcess();
        else
            logDiagnostic("keyUp", "ERROR",
                          QStringLiteral("myDocument is nil, can't cancel processing..."));
        break;
    default: return QWidget::keyReleaseEvent(event);
    }
}

void WickleView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    if (!m_myDocument)
        logDiagnostic("becomeFirstResponder", "WARNING",
                      QStringLiteral("becoming first responder but document is nil!"));
}

void WickleView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// --- Drops ---------------------------------------------------------------------------------

QStringList WickleView::handledTypes()
{
    return QStringList{QStringLiteral("text/plain")} + kRtfTypes
        + QStringList{QStringLiteral("text/uri-list")};
}

bool WickleView::draggingEntered(const QMimeData* data, const QObject* source)
{
    if (source == this || !data)
        return false;
    const QStringList types = handledTypes();
    if (std::none_of(types.begin(), types.end(),
                     [data](const QString& type) { return data->hasFormat(type); }))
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
    draggingExited();
    if (handled) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void WickleView::addDroppedBox(const QVariantMap& settings)
{
    if (m_myDocument)
        m_myDocument->doAddBoxFromSettings(settings);
}

bool WickleView::performDragOperation(const QMimeData* data, QPointF modelPoint)
{
    if (!data)
        return false;
    bool handled = false;
    // The flavours, read once: on Linux a URI list carries both the file names (its local
    // files) and the URL (its first entry).
    const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    QStringList fileNames;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            fileNames.append(url.toLocalFile());
    }
    // Only a real plain-text flavour: QMimeData would offer the URI list as text as well.
    const QString plainType = QStringLiteral("text/plain");
    const bool hasString = data->hasFormat(plainType);
    const QString string = hasString ? QString::fromUtf8(data->data(plainType)) : QString();

    QVariantMap settings;
    const double size = boxSize();
    settings.insert(QStringLiteral("rect"),
                    RectStrings::NSStringFromRect(QRectF(modelPoint, QSizeF(size, size))));
    auto setSource = [&settings](const QString& title, const QString& subtype, const QString& key,
                                 const QVariant& content) {
        settings.insert(QStringLiteral("title"), title);
        settings.insert(QStringLiteral("type"), WCKObjTypeKeySource);
        settings.insert(QStringLiteral("subtype"), subtype);
        settings.insert(key, content);
    };

    for (const QString& path : std::as_const(fileNames)) {
        const QFileInfo item(path);
        if (item.isSymLink())
            continue;
        if (item.isDir()) {
            if (!m_myDocument) {
                logDiagnostic(
                    "performDragOperation", "ERROR",
                    QStringLiteral(
                        "myDocument handle is nil, couldn't create new directory source object"));
                continue;
            }
            setSource(item.fileName(), WCKSourceObjTypeKeyDirectory,
                      QStringLiteral("dirlistPathStr"), path);
            addDroppedBox(settings);
            handled = true;
        } else if (item.isFile()) {
            if (item.suffix() == QLatin1String("webloc"))
                continue;
            if (!m_myDocument) {
                logDiagnostic("performDragOperation", "DEBUG",
                              QStringLiteral("WARNING:myDocument handle is nil!"));
                continue;
            }
            // The path is the URI list's entry decoded (blanks, "#", "?" and "%" as they are),
            // and the URL list reads "file://" followed by the path as it stands.
            setSource(item.fileName(), WCKSourceObjTypeKeyURLList, QStringLiteral("urlArray"),
                      QVariantList{QStringLiteral("file://") + path});
            addDroppedBox(settings);
            handled = true;
        } else {
            Console::log(QStringLiteral("WickleView"), QStringLiteral("performDragOp"),
                         QStringLiteral("ERROR"),
                         QStringLiteral("UNKNOWN fileWrapperType:") + path);
        }
    }

    if (!handled && !urls.isEmpty()) {
        const QUrl url = urls.first();
        const QString absolute = url.toString(QUrl::FullyEncoded);
        if (QFileInfo(url.path()).suffix() != QLatin1String("webloc") && !url.host().isEmpty()
            && m_myDocument) {
            setSource(url.host(), WCKSourceObjTypeKeyURLList, QStringLiteral("urlArray"),
                      QVariantList{absolute});
            addDroppedBox(settings);
            handled = true;
        }
    }

    if (!handled) {
        if (!hasString) {
            m_logger->sendLogMessageWithPriority(
                QStringLiteral("There was no dropped string to work with."), 2);
        } else if (URLMan::validURL(string)) {
            const QUrl url(string, QUrl::StrictMode);
            if (url.isValid() && !url.host().isEmpty()) {
                if (m_myDocument) {
                    setSource(url.host(), WCKSourceObjTypeKeyURLList, QStringLiteral("urlArray"),
                              QVariantList{string});
                    addDroppedBox(settings);
                    handled = true;
                }
            } else if (url.isValid()) {
                logDiagnostic("performDragOperation", "ERROR",
                              QStringLiteral("NSURL returned NIL for host from ") + string);
            } else if (!string.isEmpty()) {
                if (m_myDocument) {
                    setSource(localized("DroppedText"), QUILSourceObjTypeKeyStaticText,
                              QStringLiteral("sourceStaticText"), string);
                    addDroppedBox(settings);
                    handled = true;
                }
            } else {
                logDiagnostic(
                    "performDragOperation", "ERROR",
                    QStringLiteral("URLFromString returned NIL for ZERO LENGTH incomingString"));
            }
        } else {
            const auto rtf =
                std::find_if(kRtfTypes.begin(), kRtfTypes.end(),
                             [data](const QString& type) { return data->hasFormat(type); });
            if (rtf != kRtfTypes.end()) {
                // Latin 1 for "\'hh" escapes when the text names no code page.
                const QString plain = RtfReader::plainTextFromRtf(data->data(*rtf), 5);
                if (!plain.isEmpty() && m_myDocument) {
                    setSource(localized("DroppedText"), QUILSourceObjTypeKeyStaticText,
                              QStringLiteral("sourceStaticText"), plain);
                    addDroppedBox(settings);
                    handled = true;
                }
            }
        }
    }

    if (handled)
        return true;
    logDiagnostic("performDragOperation", "WARNING",
                  QStringLiteral("Pasteboard Data was NOT handled! (returning NO)"));
    update();
    return false;
}
