#pragma once

#include <QObject>

#include "app/launch/LaunchServices.h"
#include "app/desktop/windows/PreferenceController.h"
#include "document/MyDocument.h"
#include "toolkit/foundation/NotificationCenter.h"

#include "toolkit/plugins/AppControllerServices.h"

#include <QKeySequence>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DocumentWindow;
class DocumentWindows;
class LaunchStages;
class LogWindowController;
class MyDocument;
class QAction;
class QMenu;
class QMenuBar;
class QUILOverviewInspector;
class ApplicationDBusService;
class UnixCmdWindowController;
class VersionCheck;

// The application controller: launch counting and defaults, the relay answers, the start-up
// probes and lists, plug-ins, the self-tests, the command-line run, the launch stages, the
// document windows and the current document, and quitting.
class AppController : public QObject, public AppControllerServices
{
    Q_OBJECT
    Q_INTERFACES(AppControllerServices)
public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // Registers the defaults table with the shared store and writes the store.
    static void handleSetupApplicationDefaults()
    {
        LaunchServices::handleSetupApplicationDefaults();
    }
    // The folder "Quillmere" in the user's data folder; null when the system names none.
    static QString getAppSupportPath() { return LaunchServices::getAppSupportPath(); }

    void handleUpdateNoteMessage(const Notification& note);
    void handleResetFactoryDefaultsMessage(const Notification& note);

    // Launch counting, defaults and the support folder; once, before the first instance.
    static void initialize() { LaunchServices::initialize(); }
    // The start-up path up to the command-line run: the exit status when the arguments
    // asked for help or a run (or were malformed), nothing for an ordinary launch.
    std::optional<int> examineCommandLine(const QStringList& arguments);
    // The services a run needs: MySQL probe, plug-ins, user agents, tags, counters.
    void handleCheckForMySQL();
    void handleLoadPlugins();
    void handleUnloadPlugins() { m_services.handleUnloadPlugins(); }
    void handleLoadUserAgentStrings() { m_services.handleLoadUserAgentStrings(); }
    void handleLoadTagListStrings() { m_services.handleLoadTagListStrings(); }
    static void loadApplicationStatistics() { LaunchServices::loadApplicationStatistics(); }
    static QString testOSVersion() { return LaunchServices::testOSVersion(); }
    // Every Linux this runs on is newer than any of the thresholds.
    bool isJaguarOrNewer() const { return true; }
    bool isTigerOrNewer() const { return true; }
    static bool isLeopardOrNewer();
    bool connectedToNet() const { return m_services.connectedToNet(); }

    // The launch of a window run, on the event loop: the file the command line names (a file
    // manager passes it as the one argument) is opened, the first and second stages run, and
    // the untitled document follows when it is asked for. The third stage follows the splash.
    void startLaunch(const QStringList& arguments);
    // The splash, its lines and the start-up self-tests.
    LaunchStages& launchStages() const { return *m_launch; }
    LogWindowController* logWindow() const { return m_logWindow.get(); }
    // The preferences, the command finder and the version check, one each.
    PreferenceController* preferenceController() const { return m_preferenceController.get(); }
    UnixCmdWindowController* unixCmdWindowController() const
    {
        return m_unixCmdWindowController.get();
    }
    VersionCheck* versionCheck() const { return m_versionCheck.get(); }

    // The document windows and the current document.
    DocumentWindows& documents() const { return *m_documents; }

    // Quitting from the interface: every window may refuse (unsaved changes); then the
    // farewell, the wait on a timer, the plug-ins unloaded and the event loop left.
    void terminate();
    bool isTerminating() const { return m_terminating; }
    void applicationWillTerminate() { handleUnloadPlugins(); }
    // The wait between the farewell line and the end; tests shorten it.
    void setTerminateWait(int milliseconds) { m_terminateWait = milliseconds; }

    // Whether the network can be reached, asked once at start-up; tests set their own.
    using ReachabilityTest = LaunchServices::ReachabilityTest;
    static void setReachabilityTest(ReachabilityTest test)
    {
        LaunchServices::setReachabilityTest(std::move(test));
    }

    // Quitting: counts the orderly terminate and says goodbye.
    void applicationShouldTerminate() { LaunchServices::applicationShouldTerminate(); }
    bool mysqlServerAvailable() const { return m_services.mysqlServerAvailable(); }
    // Probed paths; tests point them elsewhere.
    static void setMySQLProbePaths(const QString& socket, const QStringList& clients)
    {
        LaunchServices::setMySQLProbePaths(socket, clients);
    }

    // Menus: one set of actions for every menu bar (each document window's, the log
    // window's); each action's data is its tag. Validated when a menu is about to show and
    // when the current document or its boxes change.
    QAction* actionWithTag(int tag) const;
    QList<QAction*> menuActions() const { return m_menuActions; }
    void installMenus(QMenuBar* bar);
    bool validateMenuItem(QAction* item);
    void validateMenus();
    void doHandleObjectMenu(QAction* sender);
    void doHandleObjectMenuDeleteInX(QAction* sender);
    void doHandleObjectMenuDeleteOutX(QAction* sender);
    void showLogWindow();
    void showOverviewWindow();
    void showOverviewInspector();
    void showToolPalette();
    void doHandleAboutApp();
    void doHandleCleanupWindow();
    void handleRunProcessMenu();
    // The windows of preferences, the command finder and the version check come later.
    void showPreferences();
    void showUnixCommandFinder();
    void checkForUpdates();
    QUILOverviewInspector* overviewInspector();
    // The scripting service on the session bus; without a bus one log line and no service.
    void registerDBusService();
    ApplicationDBusService* dbusService() const { return m_dbusService; }

    QObject* pluginWithName(const QString& className) const override
    {
        return m_services.pluginWithName(className);
    }
    QList<QObject*> plugins() const override { return m_services.plugins(); }
    QVariantMap userAgents() const override { return m_services.userAgents(); }
    QStringList listOfTagsToRemove() const override { return m_services.listOfTagsToRemove(); }
    bool mysqlClientAvailable() const override { return m_services.mysqlClientAvailable(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The application's menu bar on a shell window built with a box layout, once.
    void addMenuBar(QWidget* window);
    // The Window menu's list of the open document windows, made anew before it shows.
    void fillWindowList(QMenu* menu);
    void buildMenuActions();
    QAction* addMenuAction(const QString& title, int tag,
                           const std::function<void(QAction*)>& handler,
                           const QKeySequence& shortcut = {});
    void rebuildConnectionMenu(QMenu* menu, const BoxList& boxes, bool incoming);
    void observeCurrentDocument();
    // The canvas's slot for a clipboard action, when the canvas has one.
    void invokeCanvasSlot(const char* slot);
    bool canvasHasSlot(const char* slot) const;
    void deleteConnectionOfEntry(QAction* entry, bool incoming);

    std::unique_ptr<LogWindowController> m_logWindow;
    std::unique_ptr<PreferenceController> m_preferenceController;
    std::unique_ptr<UnixCmdWindowController> m_unixCmdWindowController;
    std::unique_ptr<VersionCheck> m_versionCheck;
    std::unique_ptr<DocumentWindows> m_documents;
    bool m_isModalPanelActive = false;
    bool m_terminating = false;
    int m_terminateWait = 2000;
    LaunchServices m_services;
    std::unique_ptr<LaunchStages> m_launch;
    ObserverHandle m_requestObserver;
    ObserverHandle m_updateNoteObserver;
    ObserverHandle m_resetObserver;
    QList<QAction*> m_menuActions;
    QList<QAction*> m_editActions;
    // New, Open and Quit, in every window's File menu.
    QList<QAction*> m_fileActions;
    std::unique_ptr<QMenu> m_deleteInMenu;
    std::unique_ptr<QMenu> m_deleteOutMenu;
    // The box each submenu entry stands for, by the entry's position.
    std::vector<std::weak_ptr<BoxBaseObj>> m_deleteInBoxes;
    std::vector<std::weak_ptr<BoxBaseObj>> m_deleteOutBoxes;
    std::unique_ptr<QUILOverviewInspector> m_overviewInspector;
    QList<QMetaObject::Connection> m_documentConnections;
    ApplicationDBusService* m_dbusService = nullptr;
};
