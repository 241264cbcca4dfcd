#include "app/desktop/AppController.h"

#include "app/desktop/ApplicationMenus.h"
#include "app/desktop/DocumentWindows.h"
#include "app/desktop/LaunchDocument.h"
#include "app/desktop/LaunchStages.h"
#include "app/desktop/ShellWindows.h"
#include "app/desktop/dbus/ApplicationDBusService.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/PreferenceController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "app/launch/CommandLineRun.h"
#include "document/MyDocument.h"
#include "document/window/DocumentWindow.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include <cstdlib>
#include <ctime>

AppController::AppController(QObject* parent)
    : QObject(parent), m_shell(std::make_unique<ShellWindows>()),
      m_documents(std::make_unique<DocumentWindows>()),
      m_launch(std::make_unique<LaunchStages>(m_services, *m_documents, *m_shell->logWindow(),
                                              *m_shell->versionCheck())),
      m_menus(std::make_unique<ApplicationMenus>(*m_documents, *m_shell, *m_launch->splashWindow(),
                                                 *this, [this] { terminate(); }))
{
    VersionCheck* versionCheck = m_shell->versionCheck();
    versionCheck->setSplashStatus(m_launch->splashStatus());
    versionCheck->setTerminate([this] { terminate(); });
    std::srand(unsigned(std::time(nullptr)));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_requestObserver = ObserverHandle(
        center, center.addObserver(WCKAppControllerHandleRequest, [this](const Notification&) {
            NotificationCenter::defaultCenter().post(WCKAppControllerHandle,
                                                     QVariant::fromValue<QObject*>(this));
        }));
    m_updateNoteObserver = ObserverHandle(
        center, center.addObserver(WCKDocUpdateNoteSent, [this](const Notification& note) {
            handleUpdateNoteMessage(note);
        }));
    m_resetObserver = ObserverHandle(
        center, center.addObserver(WCKPrefsResetFactoryDefaults, [this](const Notification& note) {
            handleResetFactoryDefaultsMessage(note);
        }));
    auto installMenus = [this](QMenuBar* bar) { m_menus->installMenus(bar); };
    m_documents->setMenuInstaller(installMenus);
    m_shell->setMenuInstaller(installMenus);
}

AppController::~AppController()
{
    // Windows left open when the event loop ends go with their documents, before the menus
    // they show.
    m_documents->deleteWindows();
    m_menus.reset();
}

std::optional<int> AppController::examineCommandLine(const QStringList& arguments)
{
    m_services.greetAndTestReachability();
    const CommandLineRun::Request request = CommandLineRun::parse(arguments);
    // A headless run has the services its document needs, and, having no window, says on
    // standard error why it fails.
    if (request.action == CommandLineRun::Action::Run)
        m_shell->logWindow()->setConsoleEcho(request.debug
                                                 ? LogWindowController::ConsoleEcho::Everything
                                                 : LogWindowController::ConsoleEcho::Errors);
    return CommandLineRun::execute(
        arguments, [](const QString& line) { Console::logRaw(line); },
        [this](const BoxList& boxes) { m_services.loadRunServicesFor(boxes); });
}

bool AppController::isLeopardOrNewer()
{
    Console::log("AppController", "isLeopardOrNewer", QStringLiteral("YES"));
    return true;
}

void AppController::handleCheckForMySQL()
{
    m_services.handleCheckForMySQL(m_launch->splashStatus());
}

void AppController::handleLoadPlugins()
{
    m_services.handleLoadPlugins(m_launch->splashStatus());
}

void AppController::startLaunch(const QStringList& arguments)
{
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppController::terminate);
    const LaunchDocument launch = launchDocumentOf(arguments);
    QTimer::singleShot(0, this, [this, launch] {
        m_documents->openLaunchDocument(launch);
        m_launch->applicationDidFinishLaunching();
        if (m_launch->applicationShouldOpenUntitledFile())
            m_documents->newDocument();
    });
}

void AppController::registerDBusService()
{
    if (!m_dbusService)
        m_dbusService = new ApplicationDBusService(m_documents.get(), this);
    if (!m_dbusService->isRegistered())
        m_dbusService->registerOn(QDBusConnection::sessionBus());
}

void AppController::terminate()
{
    if (m_terminating)
        return;
    // One transaction: each changed window asked once, and a cancel anywhere ends the quit
    // before anything is counted or unloaded.
    const QList<DocumentWindow*> windows = m_documents->documentWindows();
    for (DocumentWindow* window : windows) {
        if (!window->agreeToQuit()) {
            for (DocumentWindow* other : windows)
                other->withdrawQuitAgreement();
            return;
        }
    }
    m_terminating = true;
    applicationShouldTerminate();
    // The farewell stays on screen for the wait; windows keep painting meanwhile.
    QTimer::singleShot(m_terminateWait, this, [this] {
        // The windows that agreed close without asking again (their frames are remembered).
        for (DocumentWindow* window : m_documents->documentWindows())
            if (window->quitAgreed())
                window->close();
        applicationWillTerminate();
        // Not quit(): that asks every window to close once more.
        QCoreApplication::exit(0);
    });
}

void AppController::handleUpdateNoteMessage(const Notification&)
{
    NotificationCenter::defaultCenter().post(WCKDocUpdateNoteReceived,
                                             QVariant::fromValue<QObject*>(this));
}

void AppController::handleResetFactoryDefaultsMessage(const Notification&)
{
    // The stored values of the registered keys go, so the registered ones apply from now on
    // and after a restart; counters, statistics and window frames are no preferences and stay.
    // The toolbar presets are the user's own work, and their buttons stay in the toolbars.
    // The load-error switch of the Preferences window has no registered value but is reset too.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QStringList keys = defaults.registeredDefaults().keys();
    keys.removeAll(WKLPrefKeyToolbarPresets);
    keys.append(WKLPrefKeyInlineErrorMessages);
    for (const QString& key : std::as_const(keys))
        defaults.removeObjectForKey(key);
    defaults.synchronize();
    LogMessageSender::sendLogMessageWithPriority(
        StringTable::localizedString(QStringLiteral("LogQuietResetDefaults")), LogPriority::Quiet);
}
