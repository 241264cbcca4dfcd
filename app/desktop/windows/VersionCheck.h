#pragma once

#include <QAction>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "app/desktop/windows/LogWindowController.h"

#include <functional>

class QTimer;

// The launch's version check and the menu actions that lead to the maker's pages. The maker's
// web server is the user default "QUIL Pref Key Maker Web Server URL"; without one the check
// is skipped and the pages cannot be opened.
class VersionCheck : public QObject
{
    Q_OBJECT
public:
    // What the timed alert answers when its time ran out (the platform's aborted modal loop).
    static constexpr int ModalResponseAbort = -1001;
    static constexpr int FetchTimeoutMs = 10'000;
    static constexpr qint64 MaximumVersionFileBytes = 64 * 1024;
    static constexpr int AlertSeconds = 15;

    explicit VersionCheck(QObject* parent = nullptr);
    ~VersionCheck() override;

    // What the check touches in the shell.
    void setUpgradeMenuItem(QAction* item) { m_upgradeMenuItem = item; }
    QAction* upgradeMenuItem() const { return m_upgradeMenuItem; }
    void setLogWindow(LogWindowController* log) { m_logWindow = log; }
    void setSplashStatus(std::function<void(const QString&)> queue)
    {
        m_splashStatus = std::move(queue);
    }
    // Asked after the terminating time-out; quits the event loop unless set.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }
    // The version the application calls its own (the application object's version unless set).
    void setOwnVersion(const QString& version) { m_ownVersion = version; }
    QString ownVersion() const;
    // How long the new-version alert waits for an answer; tests shorten it.
    void setAlertSeconds(double seconds) { m_alertSeconds = seconds; }
    // How long the fetch waits for the server; tests shorten it.
    void setFetchTimeoutMs(int milliseconds) { m_fetchTimeoutMs = milliseconds; }

    // A page of the maker's web server; invalid when no server is set.
    static QUrl makerURL(const QString& path);

    void phoneHome();
    // The last check got an answer from the server (any answer, even one it could not read).
    bool gotServerUpdate() const { return m_gotServerUpdate; }
    int openModalPanelWithInfoOkButtonCancelButtonAltButtonUntilShouldTerminate(
        const QString& titleKey, const QString& messageKey, const QString& okButtonKey,
        const QString& cancelButtonKey, const QString& altButtonKey, double seconds,
        bool shouldTerminate);
    void closeModalAlertPanel();
    void closeModalAlertPanelAndTerminate();
    bool isModalPanelActive() const { return m_isModalPanelActive; }
    // The open timed alert, while there is one.
    QMessageBox* modalPanel() const { return m_panel; }

    void doHandleCheckForUpgrade(QAction* sender);
    void openDownloadPage();
    void doHandleFeedbackMenu();

private:
    // The announced version, or a null string when there is no property list.
    QString fetchAnnouncedVersion();
    void endModalPanel();

    QPointer<QAction> m_upgradeMenuItem;
    QPointer<LogWindowController> m_logWindow;
    std::function<void(const QString&)> m_splashStatus;
    std::function<void()> m_terminate;
    QString m_ownVersion;
    double m_alertSeconds = AlertSeconds;
    int m_fetchTimeoutMs = FetchTimeoutMs;
    bool m_isModalPanelActive = false;
    bool m_gotServerUpdate = false;
    QPointer<QMessageBox> m_panel;
    QTimer* m_timer = nullptr;
};
