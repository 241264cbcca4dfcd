#include "document/window/FirstPaintReport.h"

#include "toolkit/foundation/Console.h"

#include <QEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

void FirstPaintReport::watch(QWidget* window, QWidget* canvas)
{
    if (qEnvironmentVariableIsSet("QUILL_REPORT_FIRST_PAINT"))
        new FirstPaintReport(window, canvas);
}

FirstPaintReport::FirstPaintReport(QWidget* window, QWidget* canvas)
    : QObject(canvas), m_window(window), m_canvas(canvas)
{
    canvas->installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && event->type() == QEvent::Paint) {
        m_painted += static_cast<QPaintEvent*>(event)->region();
        // The paint reaches the screen when the repaint pass that sent it ends; a zero
        // timer runs after that pass and its flush.
        if (!m_checkScheduled) {
            m_checkScheduled = true;
            QTimer::singleShot(0, this, &FirstPaintReport::checkAfterFlush);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintReport::checkAfterFlush()
{
    m_checkScheduled = false;
    if (!m_window || !m_canvas)
        return;
    const QWindow* handle = m_window->windowHandle();
    const QRegion visible = m_canvas->visibleRegion();
    // A scroll since the paint uncovers parts not drawn yet: the next paint brings them.
    if (!handle || !handle->isExposed() || visible.isEmpty() || !(visible - m_painted).isEmpty())
        return;
    Console::log(QStringLiteral("DocumentWindow"), QStringLiteral("firstFullPaint"), Console::Info,
                 QStringLiteral("first full paint done"));
    m_canvas->removeEventFilter(this);
    deleteLater();
}
