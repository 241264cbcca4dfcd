#include "app/desktop/LaunchStages.h"

#include "app/desktop/DocumentWindows.h"
#include "app/desktop/windows/HintMan.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
// The build identifier the splash shows.
const QString BuildID = QStringLiteral("M147");
} // namespace

LaunchStages::LaunchStages(LaunchServices& services, DocumentWindows& documents,
                           LogWindowController& logWindow, VersionCheck& versionCheck,
                           QObject* parent)
    : QObject(parent), m_services(services), m_documents(documents), m_logWindow(logWindow),
      m_versionCheck(versionCheck), m_splashWindow(std::make_unique<QUILSplashController>(this))
{
    m_splashWindow->window()->setWindowTitle(
        StringTable::localizedString(QStringLiteral("Welcome!")));
    // A file named at launch or by a file manager before start-up ends replaces the untitled
    // document.
    connect(&documents, &DocumentWindows::documentNamedFromOutside, this, [this] {
        if (m_stillLoading)
            m_openingWithFileDoubleClick = true;
    });
    // The windows of start-up come up behind the splash until it closes.
    connect(&documents, &DocumentWindows::windowShown, this, [this] {
        if (m_stillLoading && splashWindowVisible())
            m_splashWindow->window()->raise();
    });
}

LaunchStages::~LaunchStages() = default;

void LaunchStages::queueSplashStatus(const QString& line)
{
    m_splashStatusLines.append(line);
    m_splashWindow->doSetSplashStatusField(line);
}

void LaunchStages::runTestSuiteGroups(const QList<StartupSelfTests::Group>& groups)
{
    StartupSelfTests::run(groups, splashStatus());
}

void LaunchStages::handleAwakeFromNib()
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

void LaunchStages::finishAwakeFromNib()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(WKLPrefKeyRunTestsAtStartup) == QStringLiteral("YES"))
        runTestSuites();
    else
        LogMessageSender::sendLogMessageWithPriority(
            StringTable::localizedString(QStringLiteral("LogInfoTestSuitesNotRun")),
            LogPriority::Info);
    if (m_services.connectedToNet()) {
        m_versionCheck.phoneHome();
        m_gotServerUpdate = m_versionCheck.gotServerUpdate();
        queueSplashStatus(m_gotServerUpdate ? QStringLiteral("Connected to net...")
                                            : QStringLiteral("Off-Line/Not Connected"));
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            StringTable::localizedString(QStringLiteral("LogQuietERRORNotConnectedToNet")),
            LogPriority::Quiet);
        queueSplashStatus(QStringLiteral("WARNING: Can't Connect to Net!"));
    }
    m_services.loadRunServices(true, splashStatus());
    queueSplashStatus(QStringLiteral("Ready!"));
    m_splashWindow->setClosePending(true);
}

void LaunchStages::finishAwakeFromNibStageTwo()
{
    m_stillLoading = false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const bool showLog =
        defaults.stringForKey(WKLPrefKeyShowLogWindowAtStartup) == QStringLiteral("YES");
    // With neither a document window nor the log window the running program could not be
    // reached at all, so the log window shows then.
    if (showLog || m_documents.documentWindows().isEmpty())
        m_logWindow.showWindow();
    if (defaults.stringForKey(WKLPrefKeyShowHintsAtStartup) == QStringLiteral("YES")) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("\n\n******** HINT ********\n\n"), LogPriority::Quiet);
        LogMessageSender::sendLogMessageWithPriority(HintMan::hint() + QStringLiteral("\n\n"),
                                                     LogPriority::Quiet);
    }
}

bool LaunchStages::applicationShouldOpenUntitledFile() const
{
    if (m_openingWithFileDoubleClick)
        return false;
    return UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyNewUntitledAtStartup);
}
