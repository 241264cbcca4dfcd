#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

class QWidget;

// Writes one console line once a document window is first fully on the screen: the canvas
// has painted all of its visible part, after any scroll that moved it, no other window of
// the program lies over it (the splash does during start-up), and the window has been
// flushed since the last one went. Launch benchmarks wait for this line; it is only written when the
// environment variable QUILL_REPORT_FIRST_PAINT is set, so normal output is unchanged.
class FirstPaintReport : public QObject
{
public:
    // Watches the canvas when the variable is set; does nothing otherwise.
    static void watch(QWidget* window, QWidget* canvas);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstPaintReport(QWidget* window, QWidget* canvas);
    void checkAfterFlush();
    bool coveredByAnotherWindow() const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_canvas;
    // In the canvas's coordinates, where a move keeps what it has already drawn.
    QRegion m_painted;
    bool m_checkScheduled = false;
    // Set while another window lies over the canvas: what it uncovers reaches the screen
    // with the window's next expose.
    bool m_awaitingExpose = false;
};
