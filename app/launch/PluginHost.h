#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "toolkit/plugins/QUILPluginProtocol.h"

#include <functional>

// Loads the bundles "Name.plugin" of the plug-in folder (Contents/Info.plist names the
// principal class and the library under Contents/Linux or Contents/MacOS), keeps one
// instance of each accepted plug-in and hands instances out by class name.
class QUILL_CORE_EXPORT PluginHost
{
public:
    using StatusLine = std::function<void(const QString&)>;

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
    QList<QObject*> plugins() const { return m_plugins; }
    QStringList pluginNames() const { return m_pluginNames; }

private:
    void loadBundle(const QString& bundle, const StatusLine& splashLine);
    void* openBundleLibrary(const QString& bundle, const QString& executable);

    QStringList m_pluginNames;
    QList<QObject*> m_plugins;
    QList<QUILPluginClass*> m_pluginClasses;
    QList<void*> m_libraries;
    bool m_unloaded = false;
};
