/*
 * Finds plug-in bundles in one folder, opens their shared libraries and keeps an instance of each
 * class that passes the checks. For a bundle, the property list names the library and the
 * principal class; the library's entry point looks that class up, and the class is initialized
 * before it makes the instance. Names, instances and classes go into three lists in step, so one
 * index means the same plug-in in each. Unloading happens once, by request or at the latest in the
 * destructor.
 */
#include "app/PluginHost.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <dlfcn.h>

namespace {

// Returned by reference, so the setter assigns straight through it. The string is created at the
// first call, and an empty one means that no override is set.
QString& pluginFolderOverride()
{
    static QString path;
    return path;
}

// The string values of a property-list dictionary's top level.
QVariantMap infoDictionary(const QString& path)
{
    QFile file(path);
    QVariantMap info;
    if (!file.open(QIODevice::ReadOnly))
        return info;
    QXmlStreamReader xml(&file);
    // Depth 1 is the plist element, depth 2 its dictionary and depth 3 the keys and values. For
    // <key>A</key><string>b</string> inside the dictionary, A is remembered at the first element
    // and stored with b at the second.
    int depth = 0;
    QString key;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 3 && name == QLatin1String("key")) {
                key = xml.readElementText();
                // readElementText has already consumed the end tag, so the EndElement branch below
                // will not see it and the depth has to be lowered here.
                --depth;
            } else if (depth == 3 && name == QLatin1String("string") && !key.isNull()) {
                info.insert(key, xml.readElementText());
                // A key serves one value; the null string marks that none is waiting.
                key = QString();
                --depth;
            } else if (depth == 3) {
                // A value of another kind, such as an array, uses up its key, or the next string
                // would be filed under the wrong name. The depth stays raised until the element
                // ends, which keeps strings nested inside it out of the map.
                key = QString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A malformed file gives an empty map even when some values were read before the error, and
    // the loader counts an empty map as a failed bundle.
    return xml.hasError() ? QVariantMap() : info;
}

QString pluralSuffix(qsizetype count)
{
    // Zero takes the plural as well: "Loaded 0 plugins", "Loaded 1 plugin", "Loaded 2 plugins".
    return count == 1 ? QString() : QStringLiteral("s");
}

}

PluginHost::~PluginHost()
{
    // Does nothing when the owner has already unloaded the plug-ins.
    handleUnloadPlugins();
    // Libraries stay loaded: a refused or terminated class may still own static state.
}

QString PluginHost::builtInPlugInsPath()
{
    if (!pluginFolderOverride().isEmpty())
        return pluginFolderOverride();
    const QString dir = QCoreApplication::applicationDirPath();
    // An unknown program folder gives a null path instead of "/PlugIns" at the root of the file
    // system.
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/PlugIns");
}

void PluginHost::setBuiltInPlugInsPath(const QString& path)
{
    // Passing an empty path brings back the folder beside the program.
    pluginFolderOverride() = path;
}

void PluginHost::handleLoadPlugins(const std::function<void(const QString&)>& splashLine)
{
    // The callback is optional, and calling an empty std::function would throw, so each line goes
    // through this check.
    auto splash = [&](const QString& line) {
        if (splashLine)
            splashLine(line);
    };
    const QString folder = builtInPlugInsPath();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        Console::logLine(QStringLiteral("AppController:handleLoadPlugins:NO folderPath"));
    } else {
        // Only folders count as bundles, and sorting by name fixes the order in which they load.
        const QStringList items = QDir(folder).entryList({QStringLiteral("*.plugin")},
                                                         QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (items.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(QStringLiteral("No plugins to load."), 2);
        } else {
            for (const QString& item : items) {
                const QString bundle = folder + QLatin1Char('/') + item;
                const QVariantMap info = infoDictionary(bundle + QStringLiteral("/Contents/Info.plist"));
                // A missing or unreadable property list ends here too, as does one without string
                // values. A bad bundle is skipped and the loop goes on with the next.
                if (info.isEmpty()) {
                    Console::logLine(cocoaFormat(QStringLiteral("AppController:handleLoadPlugins:ERROR loading plugin:%@"),
                                                 {bundle}));
                    continue;
                }
                const QString identifier = info.value(QStringLiteral("CFBundleIdentifier")).toString();
                const QString executable = info.value(QStringLiteral("CFBundleExecutable")).toString();
                void* library = nullptr;
                // The executable is a name inside the bundle, never a path elsewhere.
                if (!executable.isEmpty() && !executable.contains(QLatin1Char('/'))) {
                    // The Linux folder is tried first. The first file that exists settles the
                    // choice: if it then fails to open, the other folder is not tried.
                    for (const char* sub : {"/Contents/Linux/", "/Contents/MacOS/"}) {
                        const QString path = bundle + QLatin1String(sub) + executable;
                        if (QFile::exists(path)) {
                            // RTLD_NOW resolves the library's symbols at once, so a missing one
                            // makes the load fail here and not at some later call. RTLD_LOCAL
                            // keeps its symbols from satisfying references in libraries loaded
                            // later.
                            library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
                            break;
                        }
                    }
                }
                auto lookup = library ? reinterpret_cast<QUILPluginClassLookup>(dlsym(library, QUILPluginEntryPointName))
                                      : nullptr;
                if (!lookup) {
                    // The file opened but lacks the entry point, so its handle is given back
                    // before the bundle is skipped.
                    if (library)
                        dlclose(library);
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral("Plugin did not load:%@"), {identifier}), 5);
                    continue;
                }
                // From here on the handle is kept, also when the class is refused below.
                m_libraries.append(library);
                const QString name = info.value(QStringLiteral("NSPrincipalClass")).toString();
                if (name.isEmpty()) {
                    Console::logLine(QStringLiteral("pluginName was nil..."));
                    continue;
                }
                // The UTF-8 bytes are a temporary that lasts until the end of this statement, so
                // the pointer is valid only during the lookup.
                const QUILPluginClassEntry* entry = lookup(name.toUtf8().constData());
                if (!entry) {
                    Console::logLine(cocoaFormat(QStringLiteral("Class from string %@ was nil."), {name}));
                    continue;
                }
                const bool conforms = entry->protocolVersion == QUILPluginProtocolVersion;
                QUILPluginClass* cls = entry->pluginClass;
                QObject* instance = nullptr;
                // The order of the tests matters: a class built for another protocol version is
                // not called at all, and no instance is made unless the initialization succeeds.
                if (conforms && cls && cls->initializePluginClass(bundle))
                    instance = cls->instantiatePlugin();
                if (instance && qobject_cast<QUILPluginProtocol*>(instance)) {
                    // The three lists must grow together, because pluginWithName uses an index
                    // from the names to reach into the instances.
                    m_pluginNames.append(name);
                    m_plugins.append(instance);
                    m_pluginClasses.append(cls);
                    splash(cocoaFormat(QStringLiteral("Loaded Plugin: %@"), {name}));
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral("Loaded Plugin: %@"), {name}), 4);
                    continue;
                }
                QString why;
                if (!conforms)
                    why = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %@ didn't conform to protocol");
                else if (!cls)
                    why = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %@ isn't NSObject");
                else if (!cls->initializePluginClass(bundle))
                    why = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %@ couldn't initialize plugin class");
                else
                    why = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %@ is nil");
                Console::logLine(cocoaFormat(why, {name}));
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Error loading plug-in: %@ (incompatible version?)"), {name}), 5);
            }
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Loaded %d plugin%@"), {int(m_plugins.size()), pluralSuffix(m_plugins.size())}), 2);
        }
    }
    // Reached on every path, also without a plug-in folder, so the splash window always gets a
    // closing line.
    if (m_plugins.isEmpty())
        splash(QStringLiteral("No Plugins Loaded"));
    else
        splash(cocoaFormat(QStringLiteral("Loaded %d Plugin%@"), {int(m_plugins.size()), pluralSuffix(m_plugins.size())}));
    // Written at each load, so a YES stored by an earlier launch turns to NO once the plug-in is
    // gone. The test goes by the name of the principal class.
    UserDefaults::standardUserDefaults().setObjectForKey(
        m_pluginNames.contains(QStringLiteral("QUILPostgresPlugin")) ? QStringLiteral("YES") : QStringLiteral("NO"),
        QUILPrefKeyPostgresPluginAvailable);
}

void PluginHost::handleUnloadPlugins()
{
    if (m_unloaded)
        return;
    // Set before the classes are called, so a repeated call cannot terminate a class twice.
    m_unloaded = true;
    // The host lets go of the instances first; the classes then release them.
    m_plugins.clear();
    for (QUILPluginClass* cls : std::as_const(m_pluginClasses))
        cls->terminatePluginClass();
}

QObject* PluginHost::pluginWithName(const QString& name) const
{
    const qsizetype index = m_pluginNames.indexOf(name);
    // The check against the size matters after unloading: the names are still there but the
    // instances are gone, so a known name then gives null. An unknown name has index -1 and gives
    // null too.
    return index >= 0 && index < m_plugins.size() ? m_plugins.at(index) : nullptr;
}
