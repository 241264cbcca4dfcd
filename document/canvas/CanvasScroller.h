#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class CanvasContext;

// Keeps the scroll area around a canvas in step with the content: the scroll bars shown only
// while some content lies outside the visible area, a line of scrolling one box size, and the
// content brought into view when the canvas first shows.
class CanvasScroller : public QObject
{
    Q_OBJECT
public:
    CanvasScroller(CanvasContext& canvas, QObject* parent);

    QScrollArea* scrollArea() const;
    // Once after a burst of changes, out of the drawing pass.
    void scheduleAfterChange();
    // Brings the content into view; whether that scrolled. With no content, the upper-left
    // corner.
    bool scrollToContent();
    // Scrolls to the content only when none of it is in view: a view the user scrolled
    // stays where it is after a move or a new connection. Whether that scrolled.
    bool bringContentIntoView();
    // The canvas shows in its window; the first time, once the scroll area has laid it out,
    // its content comes into view. From then on a resized window updates the scroll bars.
    void shown();
    // The document's boxes were replaced: the next content comes into view again.
    void reset() { m_scrolledToContent = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateScrollers();
    void limitScrollingAboveContent();
    void watchViewport();

    CanvasContext& m_view;
    bool m_scrolledToContent = false;
    bool m_afterChangeScheduled = false;
    QPointer<QWidget> m_watchedViewport;
};
