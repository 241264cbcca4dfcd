#include "app/desktop/AppController.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include "app/desktop/DocumentWindows.h"
#include "app/launch/CommandLineRun.h"
#include "app/desktop/windows/HintMan.h"
#include "app/desktop/windows/LogWindowController.h"
#include "document/window/DocumentSearch.h"
#include "app/desktop/windows/QUILOverviewInspector.h"
#include "app/desktop/windows/UnixCmdWindowController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "document/window/DocumentWindow.h"
#include "document/dialogs/Alerts.h"
#include "document/dialogs/FileChooser.h"
#include "document/MyDocument.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/DirectionalText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/ciphers/BlowfishWrapper.h"
#include "toolkit/ciphers/MathMan.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/network/SOAPMan.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/sql/MySQLMan.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/xml/XMLMan.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace {
// The build identifier the splash shows.
const QString BuildID = QStringLiteral("M147");
} // namespace

AppController::AppController(QObject* parent)
    : QObject(parent)
      // Made first, so every line of the start-up reaches the log, also in a command-line run.
      ,
      m_logWindow(std::make_unique<LogWindowController>()),
      m_splashWindow(std::make_unique<QUILSplashController>(this)),
      m_preferenceController(std::make_unique<PreferenceController>()),
      m_unixCmdWindowController(std::make_unique<UnixCmdWindowController>()),
      m_versionCheck(std::make_unique<VersionCheck>()),
      m_documents(std::make_unique<DocumentWindows>())
{
    connect(m_documents.get(), &DocumentWindows::documentNamedFromOutside, this, [this] {
        if (m_stillLoading)
            m_openingWithFileDoubleClick = true;
    });
    // The windows of start-up come up behind the splash until it closes.
    connect(m_documents.get(), &DocumentWindows::windowShown, this, [this] {
        if (m_stillLoading && splashWindowVisible())
            m_splashWindow->window()->raise();
    });
    m_documents->setMenuInstaller([this](QMenuBar* bar) { installMenus(bar); });
    connect(m_documents.get(), &DocumentWindows::currentDocumentChanged, this,
            &AppController::observeCurrentDocument);
    m_versionCheck->setLogWindow(m_logWindow.get());
    m_versionCheck->setSplashStatus([this](const QString& line) { queueSplashStatus(line); });
    m_versionCheck->setTerminate([this] { terminate(); });
    m_splashWindow->window()->setWindowTitle(
        StringTable::localizedString(QStringLiteral("Welcome!")));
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
    buildMenuActions();
    m_logWindow->setMenuInstaller([this](QMenuBar* bar) { installMenus(bar); });
}

AppController::~AppController()
{
    // Windows left open when the event loop ends go with their documents.
    m_documents->deleteWindows();
    // The log window's menus go before the actions and submenus they show.
    qDeleteAll(m_menuActions);
    qDeleteAll(m_editActions);
}

std::optional<int> AppController::examineCommandLine(const QStringList& arguments)
{
    m_services.greetAndTestReachability();
    const CommandLineRun::Request request = CommandLineRun::parse(arguments);
    // A headless run has the services its document needs, and, having no window, says on
    // standard error why it fails.
    if (request.action == CommandLineRun::Action::Run)
        m_logWindow->setConsoleEcho(request.debug ? LogWindowController::ConsoleEcho::Everything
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

QList<AppController::SelfTestGroup> AppController::startupTestGroups()
{
    SelfTestGroup first;
    first.suites = {
        [] {
            TextProcessor().textProcessorTestSuite();
            return QStringLiteral("All Text Processor Tests Passed...");
        },
        [] {
            return MathMan::MathManTestSuite()
                ? QStringLiteral("All Math Man Tests Passed...")
                : QStringLiteral("At least one Math Man Test FAILED");
        },
        [] {
            TagMan().tagManTestSuite();
            return QStringLiteral("All Tag Formatting Tests Passed...");
        },
        [] {
            ArrayMan::arrayManTestSuite();
            return QStringLiteral("All Array Management Tests Passed...");
        },
        [] {
            BlowfishWrapper().blowfishWrapperTestSuite();
            return QStringLiteral("Blowfish Encryption Tests Passed...");
        },
        [] {
            MySQLMan().testMySQLMan();
            return QString();
        },
        [] {
            // There is no AppleScript here to test; saying so must not stop the suites after it.
            Console::log("ScriptMan", "doTestAppleScript", QStringLiteral("NOT RUN"));
            return QStringLiteral("AppleScript Tests NOT RUN");
        },
        [] {
            SOAPMan::testSOAPMan();
            return QStringLiteral("SOAP Tests Passed");
        },
        [] {
            XMLMan::testXMLMan();
            return QStringLiteral("XML Tests Passed");
        },
    };
    first.failureLogLine = QStringLiteral(
        "Some Startup Tests Failed, please examine the error messages in the Console.");
    SelfTestGroup tasks;
    tasks.suites = {[] {
        TaskMan().taskManTestSuite();
        return QStringLiteral("All Task Tests Passed...");
    }};
    tasks.failureSplashLine = QStringLiteral("Some Task Tests Failed...");
    tasks.failureLogLine =
        QStringLiteral("Some Task Tests Failed, please examine the error messages in the Console.");
    return {first, tasks};
}

void AppController::runTestSuiteGroups(const QList<SelfTestGroup>& groups)
{
    auto report = [](const QString& name, const QString& reason) {
        Console::logRaw(cocoaFormat(
            QStringLiteral(
                "Run Software Tests At Startup:The following exception occurred (please report "
                "this "
                "information to the developer):\n\tname: %@\n\treason:%@\n\tuserInfo:%@"),
            {name, reason, QStringLiteral("(null)")}));
    };
    for (const SelfTestGroup& group : groups) {
        bool failed = true;
        try {
            for (const auto& suite : group.suites) {
                const QString line = suite();
                if (!line.isEmpty())
                    queueSplashStatus(line);
            }
            failed = false;
        } catch (const SelfTestFailure& failure) {
            report(failure.name(), failure.reason());
        } catch (const std::exception& failure) {
            report(QStringLiteral("std::exception"), QString::fromLocal8Bit(failure.what()));
        }
        if (!failed)
            continue;
        if (!group.failureSplashLine.isEmpty())
            queueSplashStatus(group.failureSplashLine);
        LogMessageSender::sendLogMessageWithPriority(group.failureLogLine, LogPriority::Quiet);
    }
}

void AppController::queueSplashStatus(const QString& line)
{
    m_splashStatusLines.append(line);
    m_splashWindow->doSetSplashStatusField(line);
}

void AppController::startLaunch(const QStringList& arguments)
{
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &AppController::terminate);
    const LaunchDocument launch = launchDocumentOf(arguments);
    QTimer::singleShot(0, this, [this, launch] {
        m_documents->openLaunchDocument(launch);
        applicationDidFinishLaunching();
        if (applicationShouldOpenUntitledFile())
            m_documents->newDocument();
    });
}

void AppController::handleAwakeFromNib()
{
    m_splashWindow->showWindow();
    m_splashWindow->doSetSplashVersionField(
        cocoaFormat(QStringLiteral("v%@"), {QCoreApplication::applicationVersion()}));
    m_splashWindow->doSetSplashBuildIDField(cocoaFormat(QStringLiteral("Build ID:%@"), {BuildID}));
    // The interval applies when the timer starts, which the first line does: set first, so
    // start-up shows its lines at 0.5 seconds each rather than at the splash's own 1.5.
    m_splashWindow->setSplashSpeed(0.5);
    queueSplashStatus(QStringLiteral("Starting Up..."));
    finishAwakeFromNib();
}

void AppController::finishAwakeFromNib()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(WKLPrefKeyRunTestsAtStartup) == QStringLiteral("YES"))
        runTestSuites();
    else
        LogMessageSender::sendLogMessageWithPriority(
            StringTable::localizedString(QStringLiteral("LogInfoTestSuitesNotRun")),
            LogPriority::Info);
    if (connectedToNet()) {
        m_versionCheck->phoneHome();
        m_gotServerUpdate = m_versionCheck->gotServerUpdate();
        queueSplashStatus(m_gotServerUpdate ? QStringLiteral("Connected to net...")
                                            : QStringLiteral("Off-Line/Not Connected"));
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            StringTable::localizedString(QStringLiteral("LogQuietERRORNotConnectedToNet")),
            LogPriority::Quiet);
        queueSplashStatus(QStringLiteral("WARNING: Can't Connect to Net!"));
    }
    loadRunServices();
    queueSplashStatus(QStringLiteral("Ready!"));
    m_splashWindow->setClosePending(true);
}

void AppController::finishAwakeFromNibStageTwo()
{
    m_stillLoading = false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const bool showLog =
        defaults.stringForKey(WKLPrefKeyShowLogWindowAtStartup) == QStringLiteral("YES");
    // With neither a document window nor the log window the running program could not be
    // reached at all, so the log window shows then.
    if (showLog || m_documents->documentWindows().isEmpty())
        m_logWindow->showWindow();
    if (defaults.stringForKey(WKLPrefKeyShowHintsAtStartup) == QStringLiteral("YES")) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("\n\n******** HINT ********\n\n"), LogPriority::Quiet);
        LogMessageSender::sendLogMessageWithPriority(HintMan::hint() + QStringLiteral("\n\n"),
                                                     LogPriority::Quiet);
    }
}

bool AppController::applicationShouldOpenUntitledFile() const
{
    if (m_openingWithFileDoubleClick)
        return false;
    return UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyNewUntitledAtStartup);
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
