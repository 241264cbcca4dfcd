#include "app/desktop/windows/QUILSplashController.h"

#include "app/desktop/windows/OutsideText.h"
#include "app/desktop/windows/SplashWindow.h"
#include "toolkit/foundation/Console.h"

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
    m_splashStatus = m_window->findChild<QLabel*>(QStringLiteral("splashStatus"));
    m_splashBuildID = m_window->findChild<QLabel*>(QStringLiteral("splashBuildID"));
    m_splashVersionField = m_window->findChild<QLabel*>(QStringLiteral("splashVersionField"));
    m_window->setClickHandler([this] { mouseUp(); });
    m_window->setCloseQuestion([this] { return windowShouldClose(); });
    connect(m_window, &QObject::destroyed, this,
            [this] { m_splashStatus = m_splashBuildID = m_splashVersionField = nullptr; });
}

void QUILSplashController::showWindow()
{
    QWidget* shown = window();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = shown->frameGeometry();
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
    m_splashMessageQueue.prepend(text);
    if (!timerRunning()) {
        delete m_splashTimer;
        m_splashTimer = new QTimer(this);
        m_splashTimer->setInterval(int(m_splashSpeed * 1000));
        connect(m_splashTimer, &QTimer::timeout, this, &QUILSplashController::handleSplashTimer);
        m_splashTimer->start();
    }
    if (m_splashStatus)
        m_splashStatus->update();
}

void QUILSplashController::doSetSplashVersionField(const QString& text)
{
    window();
    m_splashVersionField->setText(OutsideText::forDisplay(text));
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
    if (m_splashMessageQueue.isEmpty()) {
        if (m_splashTimer) {
            m_splashTimer->stop();
            m_splashTimer->deleteLater();
            m_splashTimer = nullptr;
        }
        if (m_closePending) {
            if (m_window)
                m_window->close();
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
    if (m_aboutMenuMode && m_window)
        m_window->close();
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
