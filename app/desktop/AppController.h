#pragma once

#include <QObject>

#include "app/launch/LaunchServices.h"
#include "toolkit/foundation/NotificationCenter.h"

#include "toolkit/plugins/AppControllerServices.h"

#include <memory>
#include <optional>

class ApplicationDBusService;
class ApplicationMenus;
class DocumentWindows;
class LaunchStages;
class ShellWindows;

// The application controller: it owns the parts (the shell windows, the document windows,
// the launch stages, the menus, the scripting service and the services a run needs), answers
// the relay for them, starts the launch and quits.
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

    ShellWindows& shellWindows() const { return *m_shell; }
    DocumentWindows& documents() const { return *m_documents; }
    LaunchStages& launchStages() const { return *m_launch; }
    ApplicationMenus& menus() const { return *m_menus; }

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

private:
    // Made first, so every line of the start-up reaches the log, also in a command-line run.
    std::unique_ptr<ShellWindows> m_shell;
    LaunchServices m_services;
    std::unique_ptr<DocumentWindows> m_documents;
    std::unique_ptr<LaunchStages> m_launch;
    std::unique_ptr<ApplicationMenus> m_menus;
    ApplicationDBusService* m_dbusService = nullptr;
    bool m_terminating = false;
    int m_terminateWait = 2000;
    ObserverHandle m_requestObserver;
    ObserverHandle m_updateNoteObserver;
    ObserverHandle m_resetObserver;
};
