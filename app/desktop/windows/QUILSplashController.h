#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QLabel;
class QTimer;
class QWidget;
class SplashWindow;

// What the splash calls when it closes at the end of start-up.
class SplashAppController
{
public:
    virtual ~SplashAppController() = default;
    virtual void finishAwakeFromNibStageTwo() = 0;
};

// The splash window: version, build and a status line that shows queued start-up lines one
// per timer tick. Closing it at the end of start-up hands over to the launch's third stage.
// The same window serves as the About box, which a click closes.
class QUILSplashController : public QObject
{
    Q_OBJECT
public:
    explicit QUILSplashController(SplashAppController* appController = nullptr,
                                  QObject* parent = nullptr);
    ~QUILSplashController() override;

    void doSetSplashStatusField(const QString& text);
    void doSetSplashVersionField(const QString& text);
    void doSetSplashBuildIDField(const QString& text);
    double splashSpeed() const { return m_splashSpeed; }
    void setSplashSpeed(double seconds) { m_splashSpeed = seconds; }
    bool closePending() const { return m_closePending; }
    void setClosePending(bool pending) { m_closePending = pending; }
    bool aboutMenuMode() const { return m_aboutMenuMode; }
    void setAboutMenuMode(bool mode) { m_aboutMenuMode = mode; }
    bool splashVisible() const;
    void handleSplashTimer();
    void mouseUp();
    bool windowShouldClose() const { return m_splashMessageQueue.isEmpty(); }
    void windowDidResignMain();

    // The window, made on first use: centred, in front, shown.
    QWidget* window();
    void showWindow();
    // The About box: shown at once, a click closes it after a second.
    void showAboutBox();

    QString statusText() const;
    QString versionText() const;
    QString buildIDText() const;
    const QStringList& splashMessageQueue() const { return m_splashMessageQueue; }
    bool timerRunning() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWindow();
    // The splash stays above every other window, so a window that needs an answer would open
    // beneath it: while one is up the splash steps aside, and comes back when it goes.
    void stepAsideFor(QWidget* alert);
    void comeBack();
    void forgetAlert();
    void closeWindow();

    QPointer<SplashWindow> m_window;
    QPointer<QWidget> m_alert;
    bool m_steppedAside = false;
    QLabel* m_splashStatus = nullptr;
    QLabel* m_splashBuildID = nullptr;
    QLabel* m_splashVersionField = nullptr;
    QTimer* m_splashTimer = nullptr;
    QStringList m_splashMessageQueue; // newest first
    bool m_closePending = false;
    bool m_aboutMenuMode = false;
    SplashAppController* m_splashAppController;
    double m_splashSpeed = 1.5;
};
