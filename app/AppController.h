#pragma once

#include <QObject>

#include "app/PluginHost.h"
#include "toolkit/foundation/NotificationCenter.h"

#include <optional>
#include "toolkit/logging/AppControllerServices.h"

inline const QString WCKPrefsResetFactoryDefaults = QStringLiteral("WCKPrefsResetFactoryDefaults");

// The application controller. So far it answers the log sender's relay with itself, offers
// (still empty) services to boxes and windows, registers the user defaults and handles the
// factory reset.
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
    void handleLoadPlugins() { m_pluginHost.handleLoadPlugins(); }
    void handleUnloadPlugins() { m_pluginHost.handleUnloadPlugins(); }
    void handleLoadUserAgentStrings();
    void handleLoadTagListStrings();
    static void loadApplicationStatistics();
    static QString testOSVersion();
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
    ObserverHandle m_requestObserver;
    ObserverHandle m_updateNoteObserver;
    ObserverHandle m_resetObserver;
};
