#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "toolkit/plugins/QUILPluginProtocol.h"

#include <functional>
#include <vector>

// Loads the bundles "Name.plugin" of the plug-in folder (Contents/Info.plist names the
// principal class and the library under Contents/Linux or Contents/MacOS), keeps one
// instance of each accepted plug-in and hands instances out by class name.
class QUILL_CORE_EXPORT PluginHost
{
public:
    using StatusLine = std::function<void(const QString&)>;

    // One bundle whose library the host opened, accepted or not.
    struct Plugin
    {
        enum class State {
            Refused, // its code stays loaded until the host unloads
            Running,
            Stopped, // the host unloaded it
        };
        QString path;
        // The principal class; empty when Info.plist names none.
        QString name;
        void* library = nullptr;
        QUILPluginClass* pluginClass = nullptr;
        QObject* instance = nullptr;
        State state = State::Refused;
        // Why it was refused: the text of its console line.
        QString error;
    };

    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The plug-in folder beside the program ("PlugIns" next to the executable), unless set.
    static QString builtInPlugInsPath();
    static void setBuiltInPlugInsPath(const QString& path);

    // Loads every bundle once; `splashLine` receives the splash status lines.
    void handleLoadPlugins(const StatusLine& splashLine = {});
    // Lets go of the instances, tells every registered class to terminate, then closes
    // every library the host opened.
    void handleUnloadPlugins();
    QObject* pluginWithName(const QString& name) const;
    // The running instances, in the order of their bundles.
    QList<QObject*> plugins() const;
    // The names of the plug-ins accepted, also after unloading.
    QStringList pluginNames() const;
    const std::vector<Plugin>& bundles() const { return m_bundles; }

private:
    void loadBundle(const QString& bundle, const StatusLine& splashLine);
    void* openBundleLibrary(const QString& bundle, const QString& executable);

    std::vector<Plugin> m_bundles;
    bool m_unloaded = false;
};
