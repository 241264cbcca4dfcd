/*
 * Finds the bundles in the plug-in folder, opens their libraries and keeps a record for each one
 * that offers the entry point. handleLoadPlugins walks the folder and hands each path to
 * loadBundle, which moves a record from its default state, refused, to running once every check
 * has passed. The queries at the end work from those records and their states alone. Unloading
 * runs once, at the latest from the destructor, and goes through the records in three passes,
 * because the classes and instances live in the code that is closed last.
 */
#include "app/launch/PluginHost.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/PropertyListNodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <limits>

namespace {

// One path for the whole process, shared by all hosts; it is built on first use, so it can be set
// before any host exists.
QString& pluginFolderOverride()
{
    static QString path;
    return path;
}

// Only 1 is singular: 0 gives "s", as in "Loaded 0 plugins".
QString pluralSuffix(qsizetype count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

PluginHost::~PluginHost()
{
    handleUnloadPlugins();
}

// An override wins over the folder beside the executable. Without an application directory the
// result is empty, not "/PlugIns", and handleLoadPlugins takes that as having no folder.
QString PluginHost::builtInPlugInsPath()
{
    if (!pluginFolderOverride().isEmpty())
        return pluginFolderOverride();
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/PlugIns");
}

// An empty path takes the override away again.
void PluginHost::setBuiltInPlugInsPath(const QString& path)
{
    pluginFolderOverride() = path;
}

void PluginHost::handleLoadPlugins(const StatusLine& splashLine)
{
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    auto splash = [&](const QString& line) {
        if (splashLine)
            splashLine(line);
    };
    const QString folder = builtInPlugInsPath();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        Console::log("AppController", "handleLoadPlugins", QStringLiteral("NO folderPath"));
    } else {
        // Sorting by name fixes the load order, and with it the order of plugins() and which of
        // two equal names pluginWithName finds.
        const QStringList items = QDir(folder).entryList(
            {QStringLiteral("*.plugin")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (items.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(QStringLiteral("No plugins to load."),
                                                         LogPriority::Info);
        } else {
            // A bundle that fails only returns from loadBundle, so the rest still get their turn.
            for (const QString& item : items)
                loadBundle(folder + QLatin1Char('/') + item, splashLine);
            // Counts running plug-ins, not bundles found: three bundles with one refused give
            // "Loaded 2 plugins".
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Loaded %d plugin%@"),
                            {int(plugins().size()), pluralSuffix(plugins().size())}),
                LogPriority::Info);
        }
    }
    if (plugins().isEmpty())
        splash(QStringLiteral("No Plugins Loaded"));
    else
        splash(cocoaFormat(QStringLiteral("Loaded %d Plugin%@"),
                           {int(plugins().size()), pluralSuffix(plugins().size())}));
    // Written on every load, even without a folder, so a YES from an earlier launch does not
    // outlive the plug-in.
    UserDefaults::standardUserDefaults().setObjectForKey(
        pluginNames().contains(QStringLiteral("QUILPostgresPlugin")) ? QStringLiteral("YES")
                                                                     : QStringLiteral("NO"),
        QUILPrefKeyPostgresPluginAvailable);
}

void* PluginHost::openBundleLibrary(const QString& bundle, const QString& executable)
{
    // The executable is a name inside the bundle, never a path elsewhere.
    if (executable.isEmpty() || executable.contains(QLatin1Char('/')))
        return nullptr;
    // The first of the two files that exists decides: if dlopen fails on the Linux one, the result
    // is null and the other is not tried.
    for (const char* sub : {"/Contents/Linux/", "/Contents/MacOS/"}) {
        const QString path = bundle + QLatin1String(sub) + executable;
        // RTLD_NOW makes a library with unresolved functions fail here instead of in the middle of
        // a later call; RTLD_LOCAL keeps its symbols from resolving those of libraries loaded
        // after it.
        if (QFileInfo(path).isFile())
            return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    return nullptr;
}

void PluginHost::loadBundle(const QString& bundle, const StatusLine& splashLine)
{
    const QVariantMap info =
        PropertyListNodes::dictionaryFromFile(bundle + QStringLiteral("/Contents/Info.plist"),
                                              std::numeric_limits<int32_t>::max())
            .toMap();
    // A property list whose root is no dictionary also ends up as an empty map. Such a bundle
    // leaves no record, only the console line.
    if (info.isEmpty()) {
        Console::log("AppController", "handleLoadPlugins",
                     cocoaFormat(QStringLiteral("ERROR loading plugin:%@"), {bundle}));
        return;
    }
    void* library =
        openBundleLibrary(bundle, info.value(QStringLiteral("CFBundleExecutable")).toString());
    // dlsym must not see a null handle: on Linux that is RTLD_DEFAULT, which would search the
    // libraries already loaded.
    auto lookup = library
        ? reinterpret_cast<QUILPluginClassLookup>(dlsym(library, QUILPluginEntryPointName))
        : nullptr;
    // Closing here, before a record is made, keeps the rule that every record holds an open
    // library, which handleUnloadPlugins relies on when it closes them.
    if (!lookup) {
        if (library)
            dlclose(library);
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Plugin did not load:%@"),
                        {info.value(QStringLiteral("CFBundleIdentifier"))}),
            LogPriority::Error);
        return;
    }
    // A refused bundle's code stays loaded until the host unloads.
    Plugin& plugin = m_bundles.emplace_back();
    // The reference, which refuse captures too, holds only until the vector grows again, so
    // nothing in this method may add another record.
    plugin.path = bundle;
    plugin.library = library;
    const QString name = info.value(QStringLiteral("NSPrincipalClass")).toString();
    plugin.name = name;
    auto refuse = [&plugin](const QString& why) {
        plugin.error = why;
        Console::logRaw(why);
    };
    if (name.isEmpty()) {
        refuse(QStringLiteral("pluginName was nil..."));
        return;
    }
    const QUILPluginClassEntry* entry = lookup(name.toUtf8().constData());
    if (!entry) {
        refuse(cocoaFormat(QStringLiteral("Class from string %@ was nil."), {name}));
        return;
    }
    // The version has to match exactly; with another one the class is not even called, since its
    // layout may differ.
    const bool conforms = entry->protocolVersion == QUILPluginProtocolVersion;
    QUILPluginClass* cls = entry->pluginClass;
    QObject* instance = nullptr;
    if (conforms && cls && cls->initializePluginClass(bundle))
        instance = cls->instantiatePlugin();
    // An instance that does not implement the protocol's interface does not conform either.
    const bool adopts = instance && qobject_cast<QUILPlugin_Protocol*>(instance);
    // Class, instance and state are set together, so a running record has both pointers and a
    // refused one has neither.
    if (adopts) {
        plugin.pluginClass = cls;
        plugin.instance = instance;
        plugin.state = Plugin::State::Running;
        const QString loaded = cocoaFormat(QStringLiteral("Loaded Plugin: %@"), {name});
        if (splashLine)
            splashLine(loaded);
        LogMessageSender::sendLogMessageWithPriority(loaded, LogPriority::Quiet);
        return;
    }
    QString why;
    if (!conforms || instance)
        why = QStringLiteral(
            "AppController:handleLoadPlugins:ERROR:Plugin %@ didn't conform to protocol");
    else if (!cls)
        why = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %@ isn't NSObject");
    else if (!cls->initializePluginClass(bundle))
        why = QStringLiteral(
            "AppController:handleLoadPlugins:ERROR:Plugin %@ couldn't initialize plugin class");
    else
        why = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %@ is nil");
    refuse(cocoaFormat(why, {name}));
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Error loading plug-in: %@ (incompatible version?)"), {name}),
        LogPriority::Error);
}

void PluginHost::handleUnloadPlugins()
{
    if (m_unloaded)
        return;
    // Set before the work starts, so a call that comes back in from a class being terminated does
    // nothing. It is never set back.
    m_unloaded = true;
    // The host lets go of the instances first; the classes then release them. Only then is
    // it safe to close the code they live in.
    for (Plugin& plugin : m_bundles)
        plugin.instance = nullptr;
    // Only running plug-ins are told to terminate. Stopped then differs from refused, which is how
    // pluginNames still lists them while plugins() no longer does.
    for (Plugin& plugin : m_bundles) {
        if (plugin.state == Plugin::State::Running) {
            plugin.pluginClass->terminatePluginClass();
            plugin.state = Plugin::State::Stopped;
        }
        plugin.pluginClass = nullptr;
    }
    // A pass of its own, so that no library is closed while another class still has to terminate.
    for (Plugin& plugin : m_bundles) {
        dlclose(plugin.library);
        plugin.library = nullptr;
    }
}

// Built afresh on each call. The pointers are not owned by the caller and must not be used after
// handleUnloadPlugins.
QList<QObject*> PluginHost::plugins() const
{
    QList<QObject*> running;
    for (const Plugin& plugin : m_bundles)
        if (plugin.state == Plugin::State::Running)
            running.append(plugin.instance);
    return running;
}

QStringList PluginHost::pluginNames() const
{
    QStringList names;
    for (const Plugin& plugin : m_bundles)
        if (plugin.state != Plugin::State::Refused)
            names.append(plugin.name);
    return names;
}

// The first accepted record with the name wins. After unloading the name still matches, but the
// instance in the record is null, so callers get null as for an unknown name.
QObject* PluginHost::pluginWithName(const QString& name) const
{
    for (const Plugin& plugin : m_bundles)
        if (plugin.state != Plugin::State::Refused && plugin.name == name)
            return plugin.instance;
    return nullptr;
}
