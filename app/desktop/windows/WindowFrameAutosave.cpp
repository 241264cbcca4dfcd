/*
 * Stores a window's geometry as base64 text in the user defaults and restores it, with an event
 * filter as the trigger for saving.
 */
#include "app/desktop/windows/WindowFrameAutosave.h"

#include "toolkit/foundation/UserDefaults.h"

#include <QEvent>
#include <QWidget>

WindowFrameAutosave::WindowFrameAutosave(QWidget* window, const QString& autosaveName)
    : QObject(window), m_window(window), m_key(QStringLiteral("NSWindow Frame ") + autosaveName)
{
}

void WindowFrameAutosave::install(QWidget* window, const QString& autosaveName)
{
    auto* autosave = new WindowFrameAutosave(window, autosaveName);
    const QByteArray frame = QByteArray::fromBase64(
        UserDefaults::standardUserDefaults().stringForKey(autosave->m_key).toLatin1());
    // A missing entry decodes to nothing, which leaves the window's initial geometry in place.
    if (!frame.isEmpty())
        window->restoreGeometry(frame);
    window->installEventFilter(autosave);
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
        UserDefaults::standardUserDefaults().setObjectForKey(
            QString::fromLatin1(m_window->saveGeometry().toBase64()), m_key);
    // The event is passed on, so the window still handles its own hide or close.
    return QObject::eventFilter(watched, event);
}
