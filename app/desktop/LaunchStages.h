#pragma once

#include "app/desktop/StartupSelfTests.h"
#include "app/desktop/windows/QUILSplashController.h"
#include "app/launch/LaunchServices.h"

#include <QObject>
#include <QStringList>

#include <memory>

class DocumentWindows;
class LogWindowController;
class VersionCheck;

// The stages of a window launch: the first shows the splash, the second runs the self-tests,
// asks the network and loads the run services while the splash shows its lines, and the
// third follows the splash (the log window, a hint). The splash window is this part's.
class LaunchStages : public QObject, public SplashAppController
{
    Q_OBJECT
public:
    LaunchStages(LaunchServices& services, DocumentWindows& documents,
                 LogWindowController& logWindow, VersionCheck& versionCheck,
                 QObject* parent = nullptr);
    ~LaunchStages() override;

    // The splash window's status lines, queued until that window shows them.
    void queueSplashStatus(const QString& line);
    QStringList splashStatusLines() const { return m_splashStatusLines; }
    LaunchServices::StatusLine splashStatus()
    {
        return [this](const QString& line) { queueSplashStatus(line); };
    }

    void runTestSuites() { runTestSuiteGroups(StartupSelfTests::groups()); }
    void runTestSuiteGroups(const QList<StartupSelfTests::Group>& groups);

    void applicationDidFinishLaunching() { handleAwakeFromNib(); }
    void handleAwakeFromNib();
    void finishAwakeFromNib();
    void finishAwakeFromNibStageTwo() override;
    bool applicationShouldOpenUntitledFile() const;
    bool stillLoading() const { return m_stillLoading; }
    bool openingWithFileDoubleClick() const { return m_openingWithFileDoubleClick; }
    bool splashWindowVisible() const { return m_splashWindow->splashVisible(); }
    QUILSplashController* splashWindow() const { return m_splashWindow.get(); }

private:
    LaunchServices& m_services;
    DocumentWindows& m_documents;
    LogWindowController& m_logWindow;
    VersionCheck& m_versionCheck;
    std::unique_ptr<QUILSplashController> m_splashWindow;
    QStringList m_splashStatusLines;
    bool m_stillLoading = true;
    bool m_openingWithFileDoubleClick = false;
    bool m_gotServerUpdate = false;
};
