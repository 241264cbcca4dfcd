#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "document/MyDocument.h"
#include "toolkit/foundation/NotificationCenter.h"

class WickleView;

// The overview: the whole canvas of its document scaled (and stretched) to the view, with
// the outline of the part the document window shows; a click or drag scrolls the document
// window there. It renders the canvas only while it is itself on screen and the canvas is.
class QUILOverviewInspectorView : public QWidget
{
    Q_OBJECT
public:
    explicit QUILOverviewInspectorView(QWidget* parent = nullptr);

    MyDocument* document() const { return m_myDoc; }
    void setDocument(MyDocument* document) { m_myDoc = document; }
    // The canvas scaled to the size, each axis by its own ratio; null without a canvas.
    // Drawn with the overview's lighter detail, announcing no redraw of the canvas.
    QImage snapshot(QSize size) const;
    // The outline of the visible area in the view's coordinates: the model's rectangle scaled
    // by the width ratio alone, then flipped (the model's y grows upward).
    QRectF visibleOutline() const;
    // Scrolls the document window so the canvas point under the view's point comes into view.
    void handleMouseEvent(QPointF point);
    int snapshotCount() const { return m_snapshotCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    WickleView* canvas() const;

    QPointer<MyDocument> m_myDoc;
    mutable int m_snapshotCount = 0;
};

// The overview window, owned by the application controller. It follows the document that
// QUILDocumentViewDidUpdate names and redraws at every such notification.
class QUILOverviewInspector : public QObject
{
    Q_OBJECT
public:
    QUILOverviewInspector();
    ~QUILOverviewInspector() override;

    QWidget* window();
    QUILOverviewInspectorView* customView();
    void showWindow();
    void close();
    bool isVisible() const;
    void handleDocumentViewDidUpdate(const Notification& note);

private:
    QPointer<QWidget> m_window;
    QUILOverviewInspectorView* m_customView = nullptr;
    ObserverHandle m_observer;
};
