#pragma once

#include <QObject>

#include "app/PluginHost.h"
#include "toolkit/foundation/NotificationCenter.h"

#include "toolkit/logging/AppControllerServices.h"

#include <functional>
#include <optional>

inline const QString WCKPrefsResetFactoryDefaults = QStringLiteral("WCKPrefsResetFactoryDefaults");

// The application controller: launch counting and defaults, the relay answers, the start-up
// probes and lists, plug-ins, the self-tests, the command-line run and quitting.
class AppController : public QObject, public AppControllerServices
{
    Q_OBJECT
    Q_INTERFACES(AppControllerServices)
public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // Registers the defaults table with the shared store and writes the store.
    static void handleSetupApplicationDefaults();
    // The folder "Quillmere" in the user's data folder; null when the system names none.
    static QString getAppSupportPath();

    void handleUpdateNoteMessage(const Notification& note);
    void handleResetFactoryDefaultsMessage(const Notification& note);

    // Launch counting, defaults and the support folder; once, before the first instance.
    static void initialize();
    // The start-up path up to the command-line run: the exit status when the arguments
    // asked for help or a run (or were malformed), nothing for an ordinary launch.
    std::optional<int> examineCommandLine(const QStringList& arguments);
    // The services a run needs: MySQL probe, plug-ins, user agents, tags, counters.
    void loadRunServices();
    void handleCheckForMySQL();
    void handleLoadPlugins();
    void handleUnloadPlugins() { m_pluginHost.handleUnloadPlugins(); }
    void handleLoadUserAgentStrings();
    void handleLoadTagListStrings();
    static void loadApplicationStatistics();
    static QString testOSVersion();
    // Every Linux this runs on is newer than any of the thresholds.
    bool isJaguarOrNewer() const { return true; }
    bool isTigerOrNewer() const { return true; }
    static bool isLeopardOrNewer();
    bool connectedToNet() const { return m_connectedToNet; }

    // The start-up self-tests: groups of suites, each suite answering its splash line (empty
    // for none) or throwing SelfTestFailure. A failure ends only its own group.
    struct SelfTestGroup
    {
        QList<std::function<QString()>> suites;
        QString failureSplashLine;
        QString failureLogLine;
    };
    static QList<SelfTestGroup> startupTestGroups();
    void runTestSuites() { runTestSuiteGroups(startupTestGroups()); }
    void runTestSuiteGroups(const QList<SelfTestGroup>& groups);

    // The splash window's status lines, queued until that window shows them.
    void queueSplashStatus(const QString& line) { m_splashStatusLines.append(line); }
    QStringList splashStatusLines() const { return m_splashStatusLines; }

    // Without a display (a shell, a server) Qt's offscreen platform serves; call before the
    // application object exists.
    static void useOffscreenPlatformWithoutDisplay();
    // Quitting: counts the orderly terminate and says goodbye.
    void applicationShouldTerminate();
    bool mysqlServerAvailable() const { return m_mysqlServerAvailable; }
    // Probed paths; tests point them elsewhere.
    static void setMySQLProbePaths(const QString& socket, const QStringList& clients);

    QObject* pluginWithName(const QString& className) const override;
    QList<QObject*> plugins() const override;
    QVariantMap userAgents() const override;
    QStringList listOfTagsToRemove() const override;
    bool mysqlClientAvailable() const override;

private:
    PluginHost m_pluginHost;
    QVariantMap m_userAgents;
    QStringList m_tagsToRemove;
    bool m_mysqlServerAvailable = false;
    bool m_mysqlClientAvailable = false;
    bool m_connectedToNet = false;
    QStringList m_splashStatusLines;
    ObserverHandle m_requestObserver;
    ObserverHandle m_updateNoteObserver;
    ObserverHandle m_resetObserver;
};
