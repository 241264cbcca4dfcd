#include "app/desktop/dbus/ApplicationDBusService.h"

#include "app/desktop/AppController.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

ApplicationDBusService::ApplicationDBusService(AppController* controller)
    : QObject(controller), m_controller(controller), m_bus(QString())
{
    new ApplicationDBusAdaptor(this);
}

ApplicationDBusService::~ApplicationDBusService()
{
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
    const AppController::LaunchDocument launch = AppController::launchDocumentOf(arguments);
    if (launch.path.isEmpty() || !bus.isConnected())
        return std::nullopt;
    QDBusConnectionInterface* names = bus.interface();
    if (!names || !names->isServiceRegistered(QUILDBusServiceName))
        return std::nullopt;
    // Only an instance of this user's is handed a document.
    const QDBusReply<uint> owner = names->serviceUid(QUILDBusServiceName);
    if (!owner.isValid() || owner.value() != uint(::getuid()))
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QUILDBusServiceName, QUILDBusObjectPath, QUILDBusServiceName,
                                       QStringLiteral("OpenFromLaunch"));
    // The running instance has a working folder of its own.
    call << QFileInfo(launch.path).absoluteFilePath() << launch.term;
    const QDBusReply<bool> taken = bus.call(call, QDBus::Block, 20000);
    if (!taken.isValid() || !taken.value())
        return std::nullopt;
    return 0;
}

ApplicationDBusAdaptor::ApplicationDBusAdaptor(ApplicationDBusService* service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

void ApplicationDBusAdaptor::ToggleSound()
{
    AppController::toggleSound();
}

bool ApplicationDBusAdaptor::RunDocument(const QString& path)
{
    QPointer<MyDocument> document = m_service->controller()->openDocumentWithPath(path);
    if (!document)
        return false;
    QTimer::singleShot(0, document, [document] {
        if (document)
            document->handleQUILRunCommand();
    });
    return true;
}

bool ApplicationDBusAdaptor::EmptyResults(const QString& path)
{
    MyDocument* document = m_service->controller()->openDocumentWithPath(path);
    if (!document)
        return false;
    document->handleQUILEmptyCommand();
    return true;
}

bool ApplicationDBusAdaptor::OpenFromLaunch(const QString& path, const QString& term)
{
    if (path.isEmpty())
        return false;
    // An alert about an unreadable file keeps no launch waiting for its answer.
    AppController* controller = m_service->controller();
    QTimer::singleShot(0, controller,
                       [controller, launch = AppController::LaunchDocument{path, term}] {
                           controller->openLaunchDocument(launch);
                       });
    return true;
}

bool ApplicationDBusAdaptor::OpenWithSearch(const QString& path, const QString& term)
{
    if (term.isEmpty())
        return false;
    return m_service->controller()->openDocumentWithSearch(path, term) != nullptr;
}
