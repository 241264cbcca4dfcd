#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "document/BoxAspect.h"
#include "document/MyDocument.h"
#include "document/canvas/CanvasContext.h"
#include "document/canvas/CanvasContextMenu.h"
#include "document/canvas/CanvasEditing.h"
#include "document/canvas/CanvasRenderer.h"
#include "engine/BoxBaseObj.h"

class CanvasScroller;
class CanvasTool;
class LogMessageSender;
class QAction;
class QMenu;
class QMimeData;
class QPainter;
class QScrollArea;
class QTimer;

// The canvas of one document window: shows the document's box graph and edits it with the
// mouse. It wires its parts: CanvasRenderer draws, CanvasTool follows a press of the mouse,
// CanvasContextMenu builds and answers the context menu, CanvasDrops turns drops into boxes. The model keeps its rectangles with y growing upward; only this widget flips them
// (model y = height − widget y), and every public rectangle and point here is in the model's
// coordinates. It holds no model state: it reads the document's boxes and changes them through
// the document's mutators, and repaints only the area a change touches. The parts see it only
// as their CanvasContext.
//
// It also offers the context menu, the Edit actions through the clipboard, the canvas keys
// (acting on release) and drops of files, folders, URLs and text, which become source boxes.
//
// Put it in a QScrollArea: its size is fixed, DefaultCanvasSize at first, grown to cover every
// box of the document.
class WickleView : public QWidget, public CanvasContext
{
    Q_OBJECT
public:
    static constexpr QSize DefaultCanvasSize{1200, 900};

    explicit WickleView(MyDocument* document, QWidget* parent = nullptr);
    ~WickleView() override;

    MyDocument* document() const override { return m_myDocument; }
    const BoxList& boxes() const override;

    // DocumentCanvas and CanvasContext.
    QRectF visibleRect() const override;
    // Keeps the request when it lies inside the bounds, else the box stays (moved down until
    // its title fits under the top); snaps to the grid and sizes the box to the box size.
    void setRectForBoxObj(const QRectF& rect, const BoxPtr& box) override;
    BoxPtr currentlySelectedBoxObject() const override { return m_currentlySelectedBoxObject; }
    void setCurrentlySelectedBoxObject(const BoxPtr& box) override;

    // The side of a box and its half-size grid (never 0).
    static double boxSize();
    static int grid();

    // Geometry.
    QSizeF titleSize(const BoxBaseObj& box) const;
    QRectF getObjectsTitleRect(const BoxBaseObj& box) const;
    QRectF getCompleteObjectRect(const BoxBaseObj& box) const;
    QRectF objectsBoundingRect() const override;
    BoxPtr whichBoxWasClicked(QPointF point) const override;
    bool detectCollisionBetweenConnectedObjects(const BoxPtr& upstream,
                                                const BoxPtr& downstream) const override;
    QList<QPair<BoxPtr, BoxPtr>> connectedHotPairs() const;

    // Editing.
    // Takes the document's box list anew: scrolls its content into view when none of it is
    // in sight and, when that scrolled or the box size changed, resizes and snaps every box.
    void setBoxes();
    void deselectAll() override;
    // Every box to the nearest multiple of the box size, when the visible area holds at
    // least one cell of 2.5 box sizes.
    void doArrangeInGrid();

    // Context menu and validation (CanvasContextMenu).
    std::unique_ptr<QMenu> menuForEvent(QPoint widgetPoint);
    bool validateKeyEquivalent(const QString& keyEquivalent) const
    {
        return m_contextMenu.validateKeyEquivalent(keyEquivalent);
    }
    bool validateMenuItem(const QAction* item) const
    {
        return m_contextMenu.validateMenuItem(item);
    }

    // The run animation: on from startProcessing to finishProcessing, a frame every 0.125 s.
    static constexpr int AnimationPeriodMs = 125;
    // A frame of a 60 Hz screen.
    static constexpr int FramePeriodMs = 16;
    const QTimer* processAnimationTimer() const { return m_processAnimationTimer; }
    bool processing() const { return m_processing; }
    int viewAnimCurFrame() const { return m_viewAnimCurFrame; }
    void setViewAnimCurFrame(int frame);
    // An acceptable drag hovers over the canvas.
    void setHighlighted(bool highlighted);

    // The whole canvas scaled into the painter's device of the given size, with the lighter
    // detail of the overview; this announces no redraw.
    void drawOverview(QPainter& painter, QSizeF size);

    void doLogMessage(const QString& text) const;
    void doDebugMessage(const QString&) const { }

    QSize sizeHint() const override;

    // Drops (CanvasDrops). Whether a drag with these data from that source is taken (never
    // one from the canvas).
    bool draggingEntered(const QMimeData* data, const QObject* source);
    void draggingExited();
    // Makes the source boxes of a drop at a model point; false when nothing was handled.
    bool performDragOperation(const QMimeData* data, QPointF modelPoint);

public Q_SLOTS:
    // Edit actions on the current box through the system clipboard. While the canvas has the
    // focus, the standard Copy, Cut and Paste keys come here first.
    void copy() { m_editing.copy(); }
    void cut() { m_editing.cut(); }
    void paste() { m_editing.paste(); }
    // Deletes the current box at once; doHandleDeleteBoxRequest asks first.
    void delete_() { m_editing.delete_(); }
    void doHandleDeleteBoxRequest() override { m_editing.doHandleDeleteBoxRequest(); }
    // The context menu's items: the sender is a QAction whose data is its tag (1 to 8), or
    // for the connection items the other box of the connection to the current box
    // (QVariant::fromValue(BoxPtr)), as the application's object menu sends them too.
    void doHandleContextMenuAction(QObject* sender)
    {
        m_contextMenu.doHandleContextMenuAction(sender);
    }
    void doHandleContextMenuDeleteInAction(QObject* sender)
    {
        m_contextMenu.doHandleContextMenuDeleteInAction(sender);
    }
    void doHandleContextMenuDeleteOutAction(QObject* sender)
    {
        m_contextMenu.doHandleContextMenuDeleteOutAction(sender);
    }
    void startProcessing();
    void doUpdateAnimation();
    void finishProcessing();
    void doHandleShowAllConnectionsCheckboxDidChange() { update(); }

Q_SIGNALS:
    // The context menu's Save: the window saves its document.
    void saveDocumentRequested();

public:
    // The area repainted since the last call (for measuring what a change touches).
    QRegion takeRepaintedRegion();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct KnownBox
    {
        QRectF rect;
        QRectF area;
    };

    // CanvasContext, for the parts. Conversions between the model (y up) and the widget
    // (y down).
    QWidget* canvasWidget() override { return this; }
    QRect bounds() const override { return rect(); }
    QPointF toView(QPointF point) const override;
    QRectF toView(const QRectF& rect) const override;
    QPointF toModel(QPointF point) const override;
    QPointF modelPointAtGlobal(QPointF global) const override;
    QScrollArea* scrollArea() const override;
    void damageViewRegion(const QRegion& region) override { update(region); }
    void redraw() override { update(); }
    bool refusedDuringRun(const QString& what) const override
    {
        return m_editing.refusedDuringRun(what);
    }
    void reportEdit() override;
    void requestSave() override { Q_EMIT saveDocumentRequested(); }
    void moveFocus(bool next) override { focusNextPrevChild(next); }

    void attachToDocument();

    // Repainting.
    QRectF paintedArea(const BoxBaseObj& box, const QRectF& rect) const;
    void damageBox(const BoxPtr& box);
    void damageModelRect(const QRectF& rect) override;
    void handleBoxChanged(const BoxPtr& box, BoxAspect aspect);
    void handleBoxRemoved(const BoxPtr& box);
    void rememberAllBoxes();
    void fitFrameToContent();
    void postViewDidUpdate();
    CanvasScene sceneFor(const QRectF& dirty) const;
    // Asks for drawing of an area of the widget (a null one: all of it), once a frame in a run.
    void scheduleUpdate(const QRect& area = QRect());
    void flushScheduledUpdate();

    QPointer<MyDocument> m_myDocument;
    LogMessageSender* m_logger = nullptr;
    CanvasRenderer m_renderer;
    CanvasTool* m_tool = nullptr;
    CanvasScroller* m_scroller = nullptr;
    CanvasContextMenu m_contextMenu;
    CanvasEditing m_editing;
    QTimer* m_processAnimationTimer = nullptr;
    bool m_processing = false;
    // During a run what needs drawing is gathered and drawn once a screen frame: every step
    // of the run asks for drawing, and each pass walks every box.
    QTimer m_frameTimer;
    QRect m_pendingArea;
    bool m_pendingWhole = false;
    int m_viewAnimCurFrame = 0;
    bool m_highlighted = false;
    bool m_reportingEdit = false;
    BoxPtr m_currentlySelectedBoxObject;
    bool m_viewDidUpdateScheduled = false;
    QHash<const BoxBaseObj*, KnownBox> m_known;
    QRegion m_repainted;
};
