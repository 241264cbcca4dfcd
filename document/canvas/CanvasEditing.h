#pragma once

#include <QString>

class QEvent;
class QKeyEvent;
class CanvasContext;

// The Edit actions on the canvas's current box (the clipboard and deleting) and the canvas
// keys: Tab and back-tab move the focus, Delete asks to delete the current box, Escape
// cancels the document's run. The canvas keys act when they are let go.
class CanvasEditing
{
public:
    explicit CanvasEditing(CanvasContext& canvas) : m_view(canvas) { }

    void copy();
    void cut();
    void paste();
    void delete_();
    void doHandleDeleteBoxRequest();
    // Deleting while the document runs is refused: the run is working through the boxes.
    bool refusedDuringRun(const QString& what) const;

    // The canvas's share of its widget's event(), keyPressEvent() and keyReleaseEvent():
    // true when the event was taken.
    bool event(QEvent* event);
    bool keyPressed(QKeyEvent* event);
    bool keyReleased(QKeyEvent* event);

private:
    CanvasContext& m_view;
    // The canvas key (Qt::Key) of a plain key event, or 0.
    static int canvasKey(const QKeyEvent* event);

    // The canvas key whose press reached the canvas: a neighbour moves the focus on the press
    // of Shift-Tab, a sheet or menu closes on the press of Escape, and the release then
    // arrives here and must do nothing.
    int m_keyPressed = 0;
};
