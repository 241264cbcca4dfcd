/*
 * Paints a small picture of a document's canvas with a red frame around the visible part, and
 * turns clicks on it into scrolling. An update notification names the document, which is handed to
 * the view before a repaint is requested. The view asks the document for its canvas at each use
 * and keeps no pointer to it, so a closed document simply leaves nothing to draw. The window and
 * its view are built together on first need.
 */
#include "app/desktop/windows/QUILOverviewInspector.h"

#include "document/canvas/WickleView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

QUILOverviewInspectorView::QUILOverviewInspectorView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customView"));
    setMinimumSize(80, 60);
}

WickleView* QUILOverviewInspectorView::canvas() const
{
    // The document pointer clears itself when the document is deleted, and the cast yields null
    // for another kind of canvas, so callers test a single null.
    return m_myDoc ? dynamic_cast<WickleView*>(m_myDoc->canvas()) : nullptr;
}

QImage QUILOverviewInspectorView::snapshot(QSize size) const
{
    WickleView* view = canvas();
    if (!view || size.isEmpty() || view->width() <= 0 || view->height() <= 0)
        return QImage();
    // Counts real renderings: requests turned away by the checks above are left out.
    ++m_snapshotCount;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->drawOverview(painter, QSizeF(size));
    return image;
}

// With a view of 240 by 180 and a canvas 1200 wide, s is 0.2. A visible rectangle at (100, 50) of
// 400 by 300 then becomes x 20, y 180 - 0.2 * 350 = 110, width 80, height 60.
QRectF QUILOverviewInspectorView::visibleOutline() const
{
    WickleView* view = canvas();
    if (!view || view->width() <= 0)
        return QRectF();
    const double s = double(width()) / view->width();
    const QRectF seen = view->visibleRect();
    return QRectF(s * seen.x(), height() - s * (seen.y() + seen.height()), s * seen.width(),
                  s * seen.height());
}

void QUILOverviewInspectorView::paintEvent(QPaintEvent*)
{
    WickleView* view = canvas();
    if (!isVisible() || !view || !view->isVisible())
        return;
    QPainter painter(this);
    const QImage image = snapshot(size());
    if (!image.isNull())
        painter.drawImage(rect(), image);
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(visibleOutline());
}

// Each axis uses its own ratio, matching the stretched picture: at a view width of 240 and a
// canvas width of 1200, x 60 becomes 300. No flip is needed, because both points are in widget
// coordinates, where y grows downward. The nearest enclosing scroll area does the scrolling.
void QUILOverviewInspectorView::handleMouseEvent(QPointF point)
{
    if (WickleView* view = canvas(); view && width() > 0 && height() > 0) {
        const int x = int(point.x() / width() * view->width());
        const int y = int(point.y() / height() * view->height());
        for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureVisible(x, y, 1, 1);
                break;
            }
        }
    }
    update();
}

void QUILOverviewInspectorView::mousePressEvent(QMouseEvent* event)
{
    handleMouseEvent(event->position());
}

void QUILOverviewInspectorView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no button of its own, so the held buttons are tested to tell a drag
    // from a hover.
    if (event->buttons() & Qt::LeftButton)
        handleMouseEvent(event->position());
}

QUILOverviewInspector::QUILOverviewInspector()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observer = ObserverHandle(
        center, center.addObserver(QUILDocumentViewDidUpdate, [this](const Notification& note) {
            handleDocumentViewDidUpdate(note);
        }));
}

QUILOverviewInspector::~QUILOverviewInspector()
{
    // The window has no parent to delete it; its view goes with it as a child.
    delete m_window.data();
}

QWidget* QUILOverviewInspector::window()
{
    if (m_window)
        return m_window;
    m_window = new QWidget(nullptr, Qt::Tool);
    m_window->setObjectName(QStringLiteral("QUILOverviewInspector"));
    m_window->setWindowTitle(QStringLiteral("Overview"));
    m_window->resize(240, 180);
    m_customView = new QUILOverviewInspectorView(m_window);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_customView);
    return m_window;
}

QUILOverviewInspectorView* QUILOverviewInspector::customView()
{
    // Building the window is what sets m_customView, so this call has to come first.
    window();
    return m_customView;
}

void QUILOverviewInspector::showWindow()
{
    window()->show();
    m_window->raise();
}

void QUILOverviewInspector::close()
{
    if (m_window)
        m_window->close();
}

bool QUILOverviewInspector::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QUILOverviewInspector::handleDocumentViewDidUpdate(const Notification& note)
{
    // This builds the window if need be but does not show it, so the document is already known
    // when the window is first opened. An object that is not a MyDocument casts to null and
    // empties the view.
    QUILOverviewInspectorView* view = customView();
    auto* document = qobject_cast<MyDocument*>(note.object.value<QObject*>());
    if (document != view->document())
        view->setDocument(document);
    view->update();
}
