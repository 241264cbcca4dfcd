#include "document/canvas/CanvasScroller.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "document/MyDocument.h"
#include "document/canvas/CanvasContext.h"

CanvasScroller::CanvasScroller(CanvasContext& canvas, QObject* parent)
    : QObject(parent), m_view(canvas)
{
}

QScrollArea* CanvasScroller::scrollArea() const
{
    for (QWidget* up = m_view.canvasWidget()->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    }
    return nullptr;
}

void CanvasScroller::scheduleAfterChange()
{
    if (m_afterChangeScheduled)
        return;
    m_afterChangeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_afterChangeScheduled = false;
        updateScrollers();
    });
}

void CanvasScroller::updateScrollers()
{
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    const int step = std::max(1, int(MyDocument::boxSize()));
    area->horizontalScrollBar()->setSingleStep(step);
    area->verticalScrollBar()->setSingleStep(step);
    const QRectF content = m_view.objectsBoundingRect();
    const bool needed = !content.isEmpty() && !m_view.visibleRect().contains(content);
    const Qt::ScrollBarPolicy policy = needed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setHorizontalScrollBarPolicy(policy);
    area->setVerticalScrollBarPolicy(policy);
    if (needed && !m_scrolledToContent) {
        m_scrolledToContent = true;
        scrollToContent();
    }
    limitScrollingAboveContent();
}

void CanvasScroller::limitScrollingAboveContent()
{
    const QRectF content = m_view.objectsBoundingRect();
    // Above the highest box the canvas is empty: neither the wheel nor the scroll bar goes
    // further up than a box size above it.
    QScrollBar* vertical = scrollArea()->verticalScrollBar();
    int top = 0;
    if (!content.isEmpty())
        top = int(m_view.toView(content).top() - MyDocument::boxSize());
    top = std::clamp(top, 0, vertical->maximum());
    if (vertical->minimum() != top)
        vertical->setMinimum(top);
}

bool CanvasScroller::scrollToContent()
{
    QScrollArea* area = scrollArea();
    if (!area)
        return false;
    const int h = area->horizontalScrollBar()->value();
    const int v = area->verticalScrollBar()->value();
    const QRectF content = m_view.objectsBoundingRect();
    if (content.isEmpty()) {
        area->ensureVisible(0, 0, 1, 1);
    } else {
        // All of it when it fits, else its upper-left corner.
        const QRect shown = m_view.toView(content).toAlignedRect();
        area->ensureVisible(shown.right(), shown.bottom(), 16, 16);
        area->ensureVisible(shown.left(), shown.top(), 16, 16);
    }
    return h != area->horizontalScrollBar()->value() || v != area->verticalScrollBar()->value();
}

bool CanvasScroller::bringContentIntoView()
{
    const QRectF content = m_view.objectsBoundingRect();
    if (!content.isEmpty() && m_view.visibleRect().intersects(content))
        return false;
    return scrollToContent();
}

void CanvasScroller::watchViewport()
{
    QScrollArea* area = scrollArea();
    QWidget* port = area ? area->viewport() : nullptr;
    if (port == m_watchedViewport)
        return;
    if (m_watchedViewport)
        m_watchedViewport->removeEventFilter(this);
    m_watchedViewport = port;
    if (!port)
        return;
    port->installEventFilter(this);
    // Scrolled by the overview, the wheel or a bar: the scroll bars follow what is now hidden.
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &CanvasScroller::scheduleAfterChange,
                Qt::UniqueConnection);
    // A resize resets the range: the limit above the content comes back before the next
    // wheel turn can use it.
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CanvasScroller::limitScrollingAboveContent, Qt::UniqueConnection);
}

bool CanvasScroller::eventFilter(QObject* watched, QEvent* event)
{
    // A window made smaller may hide content, a larger one show all of it.
    if (watched == m_watchedViewport && event->type() == QEvent::Resize)
        scheduleAfterChange();
    return QObject::eventFilter(watched, event);
}

void CanvasScroller::shown()
{
    watchViewport();
    if (m_scrolledToContent)
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_scrolledToContent)
            return;
        m_scrolledToContent = true;
        scrollToContent();
        updateScrollers();
    });
}
