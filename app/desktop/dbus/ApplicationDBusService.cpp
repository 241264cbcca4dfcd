/*
 * Puts the application's scripting commands on the session bus and lets a second launch pass its
 * document to the instance already running. Registration takes the service name, then exports the
 * object, and the adaptor's slots forward incoming calls to the ScriptingCommands given at
 * construction. That object is not owned here and must outlive the service. The launch side finds
 * the same name on the bus and calls OpenFromLaunch; no result from it means the new process
 * should carry on by itself.
 */
#include "app/desktop/dbus/ApplicationDBusService.h"

#include "app/desktop/LaunchDocument.h"
#include "app/desktop/dbus/ScriptingCommands.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

#include <unistd.h>

ApplicationDBusService::ApplicationDBusService(ScriptingCommands* commands, QObject* parent)
    : QObject(parent), m_commands(commands), m_bus(QString())
{
    // The service, as parent, owns the adaptor. It has to be attached before registerObject, which
    // exports the adaptors it finds on the object.
    new ApplicationDBusAdaptor(this);
}

ApplicationDBusService::~ApplicationDBusService()
{
    // Only a completed registration is undone, so an instance that failed to get the name leaves
    // the bus alone.
    if (m_registered) {
        m_bus.unregisterObject(QUILDBusObjectPath);
        m_bus.unregisterService(QUILDBusServiceName);
    }
}

bool ApplicationDBusService::registerOn(const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("No D-Bus session bus: the scripting commands are not available."),
            LogPriority::Info);
        return false;
    }
    m_bus = bus;
    if (!m_bus.registerService(QUILDBusServiceName)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "The D-Bus name %@ is taken: the scripting commands are not available."),
                {QUILDBusServiceName}),
            LogPriority::Info);
        return false;
    }
    if (!m_bus.registerObject(QUILDBusObjectPath, this, QDBusConnection::ExportAdaptors)) {
        // Gives the name back, since later launches would otherwise find an instance that has no
        // object to answer them.
        m_bus.unregisterService(QUILDBusServiceName);
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("The scripting object could not be put on the D-Bus session bus."),
            LogPriority::Info);
        return false;
    }
    m_registered = true;
    return true;
}

std::optional<int> ApplicationDBusService::handLaunchToRunningInstance(const QDBusConnection& bus,
                                                                       const QStringList& arguments)
{
    const LaunchDocument launch = launchDocumentOf(arguments);
    if (launch.path.isEmpty() || !bus.isConnected())
        return std::nullopt;
    QDBusConnectionInterface* names = bus.interface();
    if (!names || !names->isServiceRegistered(QUILDBusServiceName))
        return std::nullopt;
    // Only an instance of this user's is handed a document.
    const QDBusReply<uint> owner = names->serviceUid(QUILDBusServiceName);
    // An invalid reply also ends here, for example when the owner left the bus after the check
    // above.
    if (!owner.isValid() || owner.value() != uint(::getuid()))
        return std::nullopt;
    // The service name is passed twice because the interface is called the same. The method name
    // and the two string arguments must match the adaptor's slot.
    QDBusMessage call =
        QDBusMessage::createMethodCall(QUILDBusServiceName, QUILDBusObjectPath, QUILDBusServiceName,
                                       QStringLiteral("OpenFromLaunch"));
    // The running instance has a working folder of its own.
    call << QFileInfo(launch.path).absoluteFilePath() << launch.term;
    // Waits up to 20 seconds for the answer. An error, a time-out or a false reply all let this
    // launch continue as its own instance.
    const QDBusReply<bool> taken = bus.call(call, QDBus::Block, 20000);
    if (!taken.isValid() || !taken.value())
        return std::nullopt;
    return 0;
}

ApplicationDBusAdaptor::ApplicationDBusAdaptor(ApplicationDBusService* service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

void ApplicationDBusAdaptor::toggleSound()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Only the exact text "YES" counts as on, so a stored "yes" is treated as off and becomes
    // "YES".
    const bool on = defaults.stringForKey(QUILPrefKeyShouldUseSound) == QStringLiteral("YES");
    defaults.setObjectForKey(on ? QStringLiteral("NO") : QStringLiteral("YES"),
                             QUILPrefKeyShouldUseSound);
    defaults.synchronize();
}

void ApplicationDBusAdaptor::ToggleSound()
{
    toggleSound();
}

// The slot names are the method names callers see on the bus, so renaming one breaks them. The
// commands pointer is used unchecked and must not be null.
bool ApplicationDBusAdaptor::RunDocument(const QString& path)
{
    return m_service->commands()->runDocument(path);
}

bool ApplicationDBusAdaptor::EmptyResults(const QString& path)
{
    return m_service->commands()->emptyResults(path);
}

bool ApplicationDBusAdaptor::OpenFromLaunch(const QString& path, const QString& term)
{
    return m_service->commands()->openFromLaunch(path, term);
}

bool ApplicationDBusAdaptor::OpenWithSearch(const QString& path, const QString& term)
{
    return m_service->commands()->openWithSearch(path, term);
}
