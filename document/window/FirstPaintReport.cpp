#include "document/window/FirstPaintReport.h"

#include "toolkit/foundation/Console.h"

#include <algorithm>

#include <QApplication>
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
    const bool painted = watched == m_canvas && event->type() == QEvent::Paint;
    if (painted)
        m_painted += static_cast<QPaintEvent*>(event)->region();
    const bool exposed =
        m_window && watched == m_window->windowHandle() && event->type() == QEvent::Expose;
    if (exposed)
        m_awaitingExpose = false;
    // The paint reaches the screen when the repaint pass that sent it ends, an expose once
    // it has been handled; a zero timer runs after either and its flush.
    if ((painted || exposed) && !m_checkScheduled) {
        m_checkScheduled = true;
        QTimer::singleShot(0, this, &FirstPaintReport::checkAfterFlush);
    }
    return QObject::eventFilter(watched, event);
}

bool FirstPaintReport::coveredByAnotherWindow() const
{
    const QRect canvas(m_canvas->mapToGlobal(QPoint(0, 0)), m_canvas->size());
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [&](const QWidget* other) {
        return other != m_window && other->isVisible() && !other->isMinimized()
            && other->frameGeometry().intersects(canvas);
    });
}

void FirstPaintReport::checkAfterFlush()
{
    m_checkScheduled = false;
    if (!m_window || !m_canvas)
        return;
    QWindow* handle = m_window->windowHandle();
    if (!handle || !handle->isExposed())
        return;
    if (coveredByAnotherWindow()) {
        // Its going is told by the expose of what it uncovers.
        if (!m_awaitingExpose)
            handle->installEventFilter(this);
        m_awaitingExpose = true;
        return;
    }
    const QRegion visible = m_canvas->visibleRegion();
    // A scroll since the paint uncovers parts not drawn yet: the next paint brings them.
    if (m_awaitingExpose || visible.isEmpty() || !(visible - m_painted).isEmpty())
        return;
    Console::log(QStringLiteral("DocumentWindow"), QStringLiteral("firstFullPaint"), Console::Info,
                 QStringLiteral("first full paint done"));
    m_canvas->removeEventFilter(this);
    handle->removeEventFilter(this);
    deleteLater();
}
