/*
 * Carries a launch from the first counters to the goodbye line. The static initialize must come
 * first: it steps the launch count that greetAndTestReachability then shows, and prepares the
 * defaults and box classes. loadRunServices next fills the members that the AppControllerServices
 * overrides hand to a run, so those answers are empty or false until it has been called. The probe
 * paths and the reachability test are shared by the whole process and have to be replaced before
 * the step that reads them. Most outcomes go out through LogMessageSender, so a LogRecorder should
 * already be listening.
 */
#include "app/launch/LaunchServices.h"

#include "app/launch/RunNeeds.h"
#include "document/DocumentFile.h"
#include "engine/BoxBaseObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/HeaderText.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/StringsFileReader.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/Reachability.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The reference lets setMySQLProbePaths replace the path in place; the default is built on first
// use.
QString& mysqlSocketPath()
{
    static QString path = QStringLiteral("/run/mysqld/mysqld.sock");
    return path;
}
QStringList& mysqlClientPaths()
{
    static QStringList paths = {QStringLiteral("/usr/bin/mysql"),
                                QStringLiteral("/usr/bin/mariadb")};
    return paths;
}
QString plural(qsizetype count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}
// Empty until setReachabilityTest fills it, and while it is empty the greeting asks
// ConnectivityApproved instead.
LaunchServices::ReachabilityTest& reachabilityTest()
{
    static LaunchServices::ReachabilityTest test;
    return test;
}
// Calling an empty std::function throws, and a command-line run passes no splash line, so the
// check is needed.
void say(const LaunchServices::StatusLine& splashLine, const QString& line)
{
    if (splashLine)
        splashLine(line);
}
} // namespace

LaunchServices::LaunchServices(QObject* parent) : QObject(parent) { }

void LaunchServices::initialize()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QDateTime now = QDateTime::currentDateTime();
    // The first launch counts from 1 by a step, not a stored 1: launches that start together
    // on a new store each add theirs.
    if (defaults.objectForKey(WKLLastLaunchDate).isValid()
        || !defaults.hasStoredValue(WKLNumberOfLaunches))
        defaults.incrementIntegerForKey(WKLNumberOfLaunches);
    else
        defaults.setIntegerForKey(1, WKLNumberOfLaunches);
    // Written only after the count is settled, because the test above reads the date of the
    // previous launch.
    defaults.setObjectForKey(now, WKLLastLaunchDate);
    handleSetupApplicationDefaults();
    const QString support = getAppSupportPath();
    if (support.isEmpty())
        Console::log("AppController", "checkApplicationSupportDirectory", Console::Error,
                     QStringLiteral("Unable to find user's Application Support directory."));
    else
        QDir().mkpath(support);
    // For a readable document HeadlessLaunch::answers has registered the classes already, so this
    // call can be the second in one process.
    DocumentFile::registerBoxClasses();
}

void LaunchServices::handleSetupApplicationDefaults()
{
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), getAppSupportPath());
}

// GenericDataLocation is the user's data folder without any application name, which is why the
// program's own folder is added here: /home/me/.local/share gives /home/me/.local/share/Quillmere.
QString LaunchServices::getAppSupportPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/Quillmere");
}

// Besides building the debug line this stores the preview browser's name, so each call overwrites
// whatever that preference held. The number is printed with six decimals, as 1000.000000.
QString LaunchServices::testOSVersion()
{
    // Every Linux desktop has a preview browser of the newest kind.
    UserDefaults::standardUserDefaults().setObjectForKey(
        QStringLiteral("Safari"), QStringLiteral("Pref Key Preview Browser Name"));
    return QStringLiteral(
               "AppController:testOSVersion:DEBUG:isJaguarOrNewer:NSAppKitVersionNumber:%1")
        .arg(1000.0, 0, 'f', 6);
}

// Passing an empty function brings back the built-in test.
void LaunchServices::setReachabilityTest(ReachabilityTest test)
{
    reachabilityTest() = std::move(test);
}

void LaunchServices::greetAndTestReachability()
{
    LogMessageSender::sendLogMessageWithPriority(testOSVersion(), LogPriority::Debug);
    // The number is the one initialize has just stored; without that call the line would show the
    // previous session's count. It is narrowed to int to match the %d in the format.
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Welcome back to Quillmere (Session #%d)"),
                    {int(UserDefaults::standardUserDefaults()
                             .objectForKey(WKLNumberOfLaunches)
                             .toLongLong())}),
        LogPriority::Verbose);
    // The first pair of parentheses fetches the stored function and the second runs it. The answer
    // is kept for connectedToNet, so later readers do not test again.
    m_connectedToNet = reachabilityTest() ? reachabilityTest()() : ConnectivityApproved();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(StringTable::localizedString(QStringLiteral("LogInfoConnectedToNet")),
                    {BoxBaseObj::yesNoFromBool(m_connectedToNet)}),
        LogPriority::Info);
}

// Only the MySQL check and the plug-in loading report to the splash line; the later steps write to
// the log or the store alone. Without plug-ins the host is left untouched, and pluginWithName asks
// it as it stands.
void LaunchServices::loadRunServices(bool withPlugins, const StatusLine& splashLine)
{
    handleCheckForMySQL(splashLine);
    if (withPlugins)
        handleLoadPlugins(splashLine);
    handleLoadUserAgentStrings();
    handleLoadTagListStrings();
    loadApplicationStatistics();
}

// Serves as the preparation step of CommandLineRun::execute, which calls it once the boxes are
// known and before they run.
void LaunchServices::loadRunServicesFor(const BoxList& boxes)
{
    loadRunServices(RunNeeds::of(boxes).plugins);
}

// Both values are replaced together and stay replaced for every instance in the process; a check
// that has already run keeps its old answers.
void LaunchServices::setMySQLProbePaths(const QString& socket, const QStringList& clients)
{
    mysqlSocketPath() = socket;
    mysqlClientPaths() = clients;
}

void LaunchServices::handleCheckForMySQL(const StatusLine& splashLine)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The server counts as available when its socket file exists; no connection is tried.
    m_mysqlServerAvailable = QFileInfo::exists(mysqlSocketPath());
    const QString serverLine = StringTable::localizedString(
        m_mysqlServerAvailable ? QStringLiteral("Setup-MySQLServerAvail")
                               : QStringLiteral("Setup-MySQLServerUnAvail"));
    LogMessageSender::sendLogMessageWithPriority(serverLine, LogPriority::Info);
    say(splashLine, serverLine);
    // Reset first, so that a repeated check does not keep an earlier yes when the client has gone.
    m_mysqlClientAvailable = false;
    // The order of the list is the preference: with both defaults installed, /usr/bin/mysql is
    // stored and /usr/bin/mariadb is never looked at. When none is executable the stored location
    // keeps its earlier value, and only the flag tells that there is no client. std::as_const
    // keeps the loop from detaching the shared list.
    for (const QString& client : std::as_const(mysqlClientPaths())) {
        if (QFileInfo(client).isExecutable()) {
            defaults.setObjectForKey(client, QUILPrefKeyMySQLClientLocation);
            m_mysqlClientAvailable = true;
            break;
        }
    }
    const QString clientLine = StringTable::localizedString(
        m_mysqlClientAvailable ? QStringLiteral("Setup-MySQLClientAvail")
                               : QStringLiteral("Setup-MySQLClientUnAvail"));
    LogMessageSender::sendLogMessageWithPriority(clientLine, LogPriority::Info);
    say(splashLine, clientLine);
    defaults.setObjectForKey(BoxBaseObj::yesNoFromBool(m_mysqlServerAvailable),
                             WKLPrefKeyMySQLServerAvailable);
    defaults.setObjectForKey(BoxBaseObj::yesNoFromBool(m_mysqlClientAvailable),
                             WKLPrefKeyMySQLClientAvailable);
}

void LaunchServices::handleLoadPlugins(const StatusLine& splashLine)
{
    m_pluginHost.handleLoadPlugins(splashLine);
}

namespace {

// An agent with a control character in it would put header lines of its own into every
// request that names it.
QVariantMap acceptableUserAgents(const QVariantMap& entries)
{
    QVariantMap kept;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (HeaderText::hasControlCharacters(it.value().toString())
            || HeaderText::hasControlCharacters(it.key())) {
            // The name is percent-encoded so that the warning cannot carry the control characters
            // it reports: a line feed between A and B shows as A%0AB. Spaces are left readable,
            // and the agent's value is not shown.
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("The user agent %@ holds control characters and was "
                                           "not loaded."),
                            {QString::fromLatin1(it.key().toUtf8().toPercentEncoding(" "))}),
                LogPriority::Quiet);
            continue;
        }
        kept.insert(it.key(), it.value());
    }
    return kept;
}

} // namespace

// The agents are gathered in a local map and assigned at the end, so loading again replaces the
// old set and drops names no longer in the file. A missing or unreadable file still leaves the
// program's own agent.
void LaunchServices::handleLoadUserAgentStrings()
{
    QVariantMap agents;
    const QString path = StringTable::resourcePath(QStringLiteral("UserAgents.strings"));
    if (QFileInfo::exists(path)) {
        const StringsFileReader::Result table = StringsFileReader::readFile(path);
        if (table.ok())
            agents.insert(acceptableUserAgents(table.entries));
        else
            Console::log("AppController", "handleLoadUserAgentStrings", Console::Error,
                         QStringLiteral("userAgents dictionary was NIL"));
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("No UserAgents.strings file was loaded."), LogPriority::Error);
    }
    // Inserted after the file's entries, so the program's own agent wins over one of the same name
    // in the file. The map therefore never ends up empty.
    agents.insert(QStringLiteral("Quillmere"),
                  StringTable::localizedString(QStringLiteral("QUILUserAgent")));
    m_userAgents = agents;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("%d User Agent%@ setting loaded."),
                    {int(agents.size()), plural(agents.size())}),
        LogPriority::Info);
}

void LaunchServices::handleLoadTagListStrings()
{
    const QString path = StringTable::resourcePath(QStringLiteral("TagsList.txt"));
    // The read is bounded by the same size limit as the strings files.
    const std::optional<QByteArray> tags = RegularFile::read(path, StringsFileReader::MaxFileBytes);
    if (!tags) {
        Console::log("AppController", "handleLoadTagListStrings", Console::Error,
                     cocoaFormat(QStringLiteral("No tags file at %@"), {path}));
        m_tagsToRemove = {QStringLiteral("Error loading tag list file!")};
        return;
    }
    // Empty parts are skipped, so blank lines and the final line feed add no empty tag: b, a blank
    // line and i give two tags.
    m_tagsToRemove = QString::fromUtf8(*tags).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void LaunchServices::loadApplicationStatistics()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Zero is written only where no value exists; without the test each launch would wipe the
    // lifetime counts.
    for (const QString& key :
         {WKLPrefKeyExportFileLifetimeCount, WKLPrefKeyGoogleQueriesLifetimeCount})
        if (!defaults.objectForKey(key).isValid())
            defaults.setIntegerForKey(0, key);
}

void LaunchServices::applicationShouldTerminate()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // This counts orderly ends, not launches, so it can fall behind the number in the greeting:
    // after ten launches of which one crashed, the tenth session says 9. HeadlessLaunch calls this
    // before releaseSaves, so the new count goes out with that save.
    const qint64 count = defaults.incrementIntegerForKey(WKLNumberOfTerminates);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Thanks for using Quillmere! This was session: %d\n\n\n\n"),
                    {int(count)}),
        LogPriority::Quiet);
}

QObject* LaunchServices::pluginWithName(const QString& className) const
{
    return m_pluginHost.pluginWithName(className);
}

QList<QObject*> LaunchServices::plugins() const
{
    return m_pluginHost.plugins();
}
