#pragma once

#include "core/CoreExport.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "app/launch/PluginHost.h"
#include "engine/BoxBaseObj.h"
#include "toolkit/plugins/AppControllerServices.h"

#include <functional>

// What start-up does before any window, and the services a run asks of the application
// through the log sender's relay. The window launch and the command-line run both start
// through it.
class QUILL_CORE_EXPORT LaunchServices : public QObject, public AppControllerServices
{
    Q_OBJECT
    Q_INTERFACES(AppControllerServices)
public:
    using StatusLine = std::function<void(const QString&)>;

    explicit LaunchServices(QObject* parent = nullptr);

    // Class initialisation: launch counting, the registered defaults and the support folder.
    static void initialize();
    // Registers the defaults table with the shared store and writes the store.
    static void handleSetupApplicationDefaults();
    // The folder "Quillmere" in the user's data folder; null when the system names none.
    static QString getAppSupportPath();
    static QString testOSVersion();

    // The lines of the instance's start-up before the command line: the operating system,
    // the greeting and the reachability test, whose answer it keeps.
    void greetAndTestReachability();
    bool connectedToNet() const { return m_connectedToNet; }
    using ReachabilityTest = std::function<bool()>;
    static void setReachabilityTest(ReachabilityTest test);

    // The services a run reads. Plug-ins are loaded only when `withPlugins`.
    void loadRunServices(bool withPlugins, const StatusLine& splashLine = {});
    // The same for a command-line run of these boxes: plug-ins only when a box asks for one.
    void loadRunServicesFor(const BoxList& boxes);
    void handleCheckForMySQL(const StatusLine& splashLine = {});
    void handleLoadPlugins(const StatusLine& splashLine = {});
    void handleUnloadPlugins() { m_pluginHost.handleUnloadPlugins(); }
    void handleLoadUserAgentStrings();
    void handleLoadTagListStrings();
    static void loadApplicationStatistics();
    static void setMySQLProbePaths(const QString& socket, const QStringList& clients);
    bool mysqlServerAvailable() const { return m_mysqlServerAvailable; }

    // Counts the orderly terminate and says goodbye.
    static void applicationShouldTerminate();

    QObject* pluginWithName(const QString& className) const override;
    QList<QObject*> plugins() const override;
    QVariantMap userAgents() const override { return m_userAgents; }
    QStringList listOfTagsToRemove() const override { return m_tagsToRemove; }
    bool mysqlClientAvailable() const override { return m_mysqlClientAvailable; }

private:
    PluginHost m_pluginHost;
    QVariantMap m_userAgents;
    QStringList m_tagsToRemove;
    bool m_mysqlServerAvailable = false;
    bool m_mysqlClientAvailable = false;
    bool m_connectedToNet = false;
};
