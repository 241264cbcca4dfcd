/*
 * Runs the splash window: start-up lines are queued and a timer shows them one at a time, oldest
 * first. When a tick finds the queue empty the timer ends, and if a close is pending the window
 * closes and the application controller is told to go on. The window refuses to close while lines
 * are waiting. An event filter on the whole application hides the splash while a modal window is
 * up. The same window doubles as the About box, where a click closes it.
 */
#include "app/desktop/windows/QUILSplashController.h"

#include "app/desktop/windows/OutsideText.h"
#include "app/desktop/windows/SplashWindow.h"
#include "toolkit/foundation/Console.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

QUILSplashController::QUILSplashController(SplashAppController* appController, QObject* parent)
    : QObject(parent), m_splashAppController(appController)
{
}

QUILSplashController::~QUILSplashController()
{
    // Deleted here in the body, while the members that the destroyed handler clears still exist.
    delete m_window.data();
}

QWidget* QUILSplashController::window()
{
    if (!m_window)
        makeWindow();
    return m_window;
}

void QUILSplashController::makeWindow()
{
    m_window = new SplashWindow;
    // The labels are found by the object names SplashWindow gives them; a renamed label would
    // leave a null pointer here.
    m_splashStatus = m_window->findChild<QLabel*>(QStringLiteral("splashStatus"));
    m_splashBuildID = m_window->findChild<QLabel*>(QStringLiteral("splashBuildID"));
    m_splashVersionField = m_window->findChild<QLabel*>(QStringLiteral("splashVersionField"));
    m_window->setClickHandler([this] { mouseUp(); });
    m_window->setCloseQuestion([this] { return windowShouldClose(); });
    // The labels die with the window, so their plain pointers are cleared for the text getters and
    // the status update, which test them.
    connect(m_window, &QObject::destroyed, this,
            [this] { m_splashStatus = m_splashBuildID = m_splashVersionField = nullptr; });
    qApp->installEventFilter(this);
}

// Sees the events of the whole application and lets them through. Only a modal top-level window
// other than the splash makes it step aside.
bool QUILSplashController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* shown = static_cast<QWidget*>(watched);
        if (shown != m_window && shown->isWindow() && shown->isModal())
            stepAsideFor(shown);
    } else if (event->type() == QEvent::Hide && watched == m_alert) {
        comeBack();
    }
    return QObject::eventFilter(watched, event);
}

void QUILSplashController::stepAsideFor(QWidget* alert)
{
    // The first alert is the one followed; a second one opened over it changes nothing. A splash
    // that is not on screen does not step aside, so comeBack cannot show it unasked.
    if (m_steppedAside || !splashVisible())
        return;
    m_steppedAside = true;
    m_alert = alert;
    // Covers an alert that is deleted without its hide event bringing the splash back.
    connect(alert, &QObject::destroyed, this, &QUILSplashController::comeBack);
    m_window->hide();
}

void QUILSplashController::forgetAlert()
{
    // Without this, the late deletion of an old alert could bring the splash back while a newer
    // alert is still up.
    if (m_alert)
        disconnect(m_alert, &QObject::destroyed, this, &QUILSplashController::comeBack);
    m_alert = nullptr;
    m_steppedAside = false;
}

void QUILSplashController::comeBack()
{
    // Both the hiding and the deletion of an alert lead here; the flag lets the first one act.
    if (!m_steppedAside)
        return;
    forgetAlert();
    if (m_window) {
        m_window->show();
        m_window->raise();
    }
}

void QUILSplashController::closeWindow()
{
    // Closed while an alert is up, it stays closed once the alert goes.
    forgetAlert();
    if (m_window)
        m_window->close();
}

void QUILSplashController::showWindow()
{
    QWidget* shown = window();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = shown->frameGeometry();
        // On an available area of 1920 by 1040 at the origin, the window of 420 by 240 lands at
        // (750, 400).
        frame.moveCenter(screen->availableGeometry().center());
        shown->move(frame.topLeft());
    }
    shown->show();
    shown->raise();
}

void QUILSplashController::showAboutBox()
{
    showWindow();
    // A click in the first second belongs to the menu that opened the box, not to the box.
    QTimer::singleShot(1000, this, [this] { setAboutMenuMode(true); });
}

bool QUILSplashController::splashVisible() const
{
    return m_window && m_window->isVisible();
}

bool QUILSplashController::timerRunning() const
{
    return m_splashTimer && m_splashTimer->isActive();
}

void QUILSplashController::doSetSplashStatusField(const QString& text)
{
    // New lines go in front and the timer takes from the back: after A and then B the list is B,
    // A, and A is shown first.
    m_splashMessageQueue.prepend(text);
    if (!timerRunning()) {
        delete m_splashTimer;
        m_splashTimer = new QTimer(this);
        // The speed is in seconds, so 1.5 gives 1500 milliseconds. It is read when a timer is
        // made; a later setSplashSpeed does not alter a running one.
        m_splashTimer->setInterval(int(m_splashSpeed * 1000));
        connect(m_splashTimer, &QTimer::timeout, this, &QUILSplashController::handleSplashTimer);
        m_splashTimer->start();
    }
    if (m_splashStatus)
        m_splashStatus->update();
}

void QUILSplashController::doSetSplashVersionField(const QString& text)
{
    // Makes the window if needed, so that the label pointer below is set.
    window();
    m_splashVersionField->setText(OutsideText::forDisplay(text));
    // Painted at once, without waiting for start-up to return to the event loop.
    m_splashVersionField->repaint();
}

void QUILSplashController::doSetSplashBuildIDField(const QString& text)
{
    window();
    m_splashBuildID->setText(OutsideText::forDisplay(text));
    m_splashBuildID->repaint();
}

void QUILSplashController::handleSplashTimer()
{
    // The timer outlives the last line by one tick, which keeps that line readable. With two lines
    // at 1.5 seconds, they appear at 1.5 and 3 seconds and the end is reached at 4.5.
    if (m_splashMessageQueue.isEmpty()) {
        if (m_splashTimer) {
            m_splashTimer->stop();
            // Deleted later because this code is usually running inside the timer's own signal.
            m_splashTimer->deleteLater();
            m_splashTimer = nullptr;
        }
        if (m_closePending) {
            // The queue is empty here, so windowShouldClose agrees to the close.
            closeWindow();
            if (m_splashAppController)
                m_splashAppController->finishAwakeFromNibStageTwo();
        }
        return;
    }
    window();
    // A status line may carry the version a web server announced.
    m_splashStatus->setText(OutsideText::forDisplay(m_splashMessageQueue.takeLast()));
    m_splashStatus->repaint();
}

void QUILSplashController::mouseUp()
{
    if (m_aboutMenuMode)
        closeWindow();
}

void QUILSplashController::windowDidResignMain()
{
    Console::log("QUILSplashController", "windowDidResignMain", QString());
}

QString QUILSplashController::statusText() const
{
    return m_splashStatus ? m_splashStatus->text() : QString();
}

QString QUILSplashController::versionText() const
{
    return m_splashVersionField ? m_splashVersionField->text() : QString();
}

QString QUILSplashController::buildIDText() const
{
    return m_splashBuildID ? m_splashBuildID->text() : QString();
}
