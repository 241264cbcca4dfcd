/*
 * Runs the start-up work of the desktop program piece by piece and compares what each piece leaves
 * behind: getters, stored settings, splash lines and captured log and console text. Where settings
 * or files matter, a private store or temporary folder is put in place before the controller is
 * made, and the output capture before the call it is to record. The probe paths, the resource
 * folder and the environment variables belong to the whole process, so a test that changes them
 * resets them before it ends. The table-driven tests make a new controller or platform object for
 * each case.
 */
#include "app/desktop/AppController.h"
#include "app/desktop/LaunchStages.h"
#include "app/desktop/DisplayPlatform.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/gui/InstallDesktopHooks.h"
#include "toolkit/scripting/SelfTestFailure.h"

#include "tests/support/DiagnosticLines.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The MySQL test hands these paths back to the controller after each case. The probe paths are
// static, so without that later probes in the same process would still look into the temporary
// folder of a case.
const QString kSocket = QStringLiteral("/run/mysqld/mysqld.sock");
const QStringList kClients = {QStringLiteral("/usr/bin/mysql"), QStringLiteral("/usr/bin/mariadb")};

// Writes a small script and returns its full path. setPermissions replaces the whole permission
// set, so read and write are named again beside the execute bit.
QString executable(const TempDir& dir, const QString& name)
{
    const QString path = dir.writeFile(name, QByteArray("#!/bin/sh\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// One probe has to give the same answer in the getters, the stored settings, the log and the
// splash lines. For "second client only" there is no socket file and the first path is empty, so
// the server is "NO", the client is "YES" and the stored location is the path of "second".
TEST(AppControllerStartup, MySQLProbeFindsServerAndTheFirstClient)
{
    struct Case
    {
        const char* name;
        // True puts an empty ordinary file at the socket path. The probe is expected to accept it,
        // so no listening server is needed.
        bool socket;
        QStringList clients; // of "first", "second", present in the folder
        // With a client present this is a name inside the folder of the case; without one it is a
        // full path compared as it stands.
        QString expectedLocation;
    };
    const Case cases[] = {
        {"both clients", true, {"first", "second"}, "first"},
        {"second client only", false, {"second"}, "second"},
        {"no client", false, {}, "/kept/earlier/mysql"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults store;
        TempDir dir;
        // A location stored beforehand shows both outcomes: a client that is found overwrites it,
        // and a probe that finds none must leave it alone.
        store.defaults().setObjectForKey(QStringLiteral("/kept/earlier/mysql"),
                                         QUILPrefKeyMySQLClientLocation);
        if (c.socket)
            dir.writeFile("mysqld.sock", QByteArray());
        for (const QString& client : c.clients)
            executable(dir, client);
        AppController::setMySQLProbePaths(dir.filePath("mysqld.sock"),
                                          {dir.filePath("first"), dir.filePath("second")});
        DiagnosticLines lines;
        AppController controller;
        controller.handleCheckForMySQL();
        AppController::setMySQLProbePaths(kSocket, kClients);

        const bool client = !c.clients.isEmpty();
        EXPECT_EQ(controller.mysqlServerAvailable(), c.socket);
        EXPECT_EQ(controller.mysqlClientAvailable(), client);
        const QString location = store.defaults().stringForKey(QUILPrefKeyMySQLClientLocation);
        EXPECT_EQ(location, client ? dir.filePath(c.expectedLocation) : c.expectedLocation);
        EXPECT_EQ(store.defaults().stringForKey(WKLPrefKeyMySQLServerAvailable),
                  c.socket ? "YES" : "NO");
        EXPECT_EQ(store.defaults().stringForKey(WKLPrefKeyMySQLClientAvailable),
                  client ? "YES" : "NO");
        const QString server = StringTable::localizedString(c.socket ? "Setup-MySQLServerAvail"
                                                                     : "Setup-MySQLServerUnAvail");
        const QString clientLine = StringTable::localizedString(
            client ? "Setup-MySQLClientAvail" : "Setup-MySQLClientUnAvail");
        // The server is reported before the client. Log entries carry a number and a colon in
        // front, while the splash shows the bare text.
        EXPECT_EQ(lines.log, (QStringList{"2:" + server, "2:" + clientLine}));
        EXPECT_EQ(controller.launchStages().splashStatusLines(), (QStringList{server, clientLine}));
    }
}

// Gives each test a folder that starts with nothing but the localized strings, so the test itself
// decides whether a user agent or tag file exists. The members outlive TearDown, which means
// StringTable has let go of the folder before m_dir is destroyed.
class ResourceFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::copy(QStringLiteral(QUILL_RESOURCE_DIR "/Localizable.strings"),
                    m_dir.filePath("Localizable.strings"));
        StringTable::setResourceDirectory(m_dir.path());
    }
    void TearDown() override { StringTable::setResourceDirectory(QString()); }

    TempDir m_dir;
    PrivateDefaults m_store;
};

// Whatever the file holds, the list ends up with a "Quillmere" entry taken from the localized
// strings, and the logged total includes it.
TEST_F(ResourceFolder, UserAgentListAlwaysHoldsTheApplicationsOwn)
{
    struct Case
    {
        const char* name;
        const char* file; // nullptr: no file
        QStringList names;
        QStringList log;
        QStringList console;
    };
    // Three entries plus the own one are logged as 4, but a file that already has "Quillmere"
    // gives 1, because the entry is replaced and not added. A missing file and an unreadable one
    // both leave a single agent, yet they are told apart: the first is reported in the log, the
    // second on the console. Rejected agents are reported by name order, so Cut comes before Split
    // although the file lists Split first.
    const Case cases[] = {
        {"no file",
         nullptr,
         {"Quillmere"},
         {"5:No UserAgents.strings file was loaded.", "2:1 User Agent setting loaded."},
         {}},
        {"three entries",
         "\"A\" = \"a/1\";\n\"B\" = \"b/2\";\n\"C\" = \"c/3\";\n",
         {"A", "B", "C", "Quillmere"},
         {"2:4 User Agents setting loaded."},
         {}},
        {"own entry replaced",
         "\"Quillmere\" = \"old\";\n",
         {"Quillmere"},
         {"2:1 User Agent setting loaded."},
         {}},
        {"agents that would add header lines",
         "\"Good\" = \"g/1\";\n\"Split\" = \"a\\r\\nX-Injected: 1\";\n\"Cut\" = \"a\\U0000b\";\n",
         {"Good", "Quillmere"},
         {"4:The user agent Cut holds control characters and was not loaded.",
          "4:The user agent Split holds control characters and was not loaded.",
          "2:2 User Agents setting loaded."},
         {}},
        {"unreadable",
         "\"A\" = ",
         {"Quillmere"},
         {"2:1 User Agent setting loaded."},
         {"AppController:handleLoadUserAgentStrings:ERROR:userAgents dictionary was NIL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder, so the file of the case before has to go first, or a case
        // without a file would read it.
        QFile::remove(m_dir.filePath("UserAgents.strings"));
        if (c.file)
            m_dir.writeFile("UserAgents.strings", QByteArray(c.file));
        DiagnosticLines lines;
        AppController controller;
        controller.handleLoadUserAgentStrings();
        EXPECT_EQ(controller.userAgents().keys(), c.names);
        EXPECT_EQ(controller.userAgents().value("Quillmere").toString(),
                  StringTable::localizedString("QUILUserAgent"));
        EXPECT_EQ(lines.log, c.log);
        EXPECT_EQ(lines.console, c.console);
    }
}

// The same controller loads twice. Without a file the list holds one error text in place of tags,
// and the second load must replace that text, not add to it.
TEST_F(ResourceFolder, TagListDropsEmptyLinesAndReportsAMissingFile)
{
    DiagnosticLines lines;
    AppController controller;
    controller.handleLoadTagListStrings();
    EXPECT_EQ(controller.listOfTagsToRemove(), QStringList{"Error loading tag list file!"});
    EXPECT_EQ(lines.console,
              QStringList{"AppController:handleLoadTagListStrings:ERROR:No tags file at "
                          + m_dir.filePath("TagsList.txt")});

    // Split at the line breaks this gives b, font and table with empty pieces between and after
    // them; just the three names may remain.
    m_dir.writeFile("TagsList.txt", QByteArray("b\n\nfont\n\ntable\n"));
    controller.handleLoadTagListStrings();
    EXPECT_EQ(controller.listOfTagsToRemove(), (QStringList{"b", "font", "table"}));
}

// One counter is stored as 7 and must keep its value; the other is absent and must be created as
// 0.
TEST(AppControllerStartup, StatisticsCountersAreMadeOnlyWhenMissing)
{
    PrivateDefaults store;
    store.defaults().setIntegerForKey(7, WKLPrefKeyExportFileLifetimeCount);
    AppController::loadApplicationStatistics();
    EXPECT_EQ(store.defaults().objectForKey(WKLPrefKeyExportFileLifetimeCount).toLongLong(), 7);
    const QVariant queries = store.defaults().objectForKey(WKLPrefKeyGoogleQueriesLifetimeCount);
    // An invalid QVariant also converts to 0, so this check is what tells a counter that was made
    // from one that is still missing.
    ASSERT_TRUE(queries.isValid());
    EXPECT_EQ(queries.toLongLong(), 0);
}

// The argument replaces %1 with the reason of the failure. The text has to match to the last
// character, since contains() on a string list compares whole entries.
const QString kExceptionLine = QStringLiteral(
    "Run Software Tests At Startup:The following exception occurred (please report this "
    "information to the "
    "developer):\n\tname: NSInternalInconsistencyException\n\treason:%1\n\tuserInfo:(null)");

// The runner's own log lines (the suites themselves log at the verbose level).
QStringList failureLines(const DiagnosticLines& lines)
{
    // The anchor matters: an entry such as "2:took 4:10" has "4:" in its text but is not a failure
    // line.
    return lines.log.filter(QRegularExpression(QStringLiteral("^4:")));
}

TEST(AppControllerStartup, SelfTestsOfTheToolkitPass)
{
    // As the desktop program does at start: the tag check renders HTML.
    installDesktopHooks();
    DiagnosticLines lines;
    AppController controller;
    controller.launchStages().runTestSuites();
    // The lines are compared in running order. AppleScript counts as not run, which is no failure.
    EXPECT_EQ(
        controller.launchStages().splashStatusLines(),
        (QStringList{"All Text Processor Tests Passed...", "All Math Man Tests Passed...",
                     "All Tag Formatting Tests Passed...", "All Array Management Tests Passed...",
                     "Blowfish Encryption Tests Passed...", "AppleScript Tests NOT RUN",
                     "SOAP Tests Passed", "XML Tests Passed", "All Task Tests Passed..."}));
    EXPECT_TRUE(failureLines(lines).isEmpty()) << failureLines(lines).join('\n').toStdString();
    EXPECT_TRUE(lines.console.contains("ScriptMan:doTestAppleScript:NOT RUN"));
    EXPECT_TRUE(lines.console.contains("TagMan:tagManTestSuite:testDecodeHTMLEntities:PASS"));
    // The entries are joined because the search is for a fragment, which contains() on the list
    // itself would not find.
    EXPECT_FALSE(lines.console.join('\n').contains("exception occurred"));
}

TEST(AppControllerStartup, FailingSuiteStopsOnlyItsOwnGroup)
{
    // The tag suite fails: the array, Blowfish, MySQL, AppleScript, SOAP and XML suites do
    // not run, the task suite still does.
    QList<StartupSelfTests::Group> groups = StartupSelfTests::groups();
    // The lines below index both groups, so a different size has to end the test here.
    ASSERT_EQ(groups.size(), 2);
    // Index 2 is the third suite. The two before it have passed by then and keep their splash
    // lines. The lambda names its return type because a body that only throws would be deduced as
    // void.
    groups[0].suites[2] = []() -> QString {
        throw SelfTestFailure(QStringLiteral("tag check failed"));
    };
    DiagnosticLines lines;
    AppController controller;
    controller.launchStages().runTestSuiteGroups(groups);
    EXPECT_EQ(controller.launchStages().splashStatusLines(),
              (QStringList{"All Text Processor Tests Passed...", "All Math Man Tests Passed...",
                           "All Task Tests Passed..."}));
    EXPECT_TRUE(lines.console.contains(kExceptionLine.arg("tag check failed")));
    EXPECT_FALSE(lines.console.contains("ScriptMan:doTestAppleScript:NOT RUN"));
    EXPECT_EQ(
        failureLines(lines),
        QStringList{
            "4:Some Startup Tests Failed, please examine the error messages in the Console."});

    // A failing task suite has its own splash and log lines.
    groups = StartupSelfTests::groups();
    // An empty first group adds no splash line, which leaves the task group as the single source
    // of output.
    groups[0].suites.clear();
    groups[1].suites[0] = []() -> QString { throw SelfTestFailure(QStringLiteral("wc differs")); };
    // The capture is still the one from the first run, so its entries are dropped; the new
    // controller starts with no splash lines.
    lines.clear();
    AppController second;
    second.launchStages().runTestSuiteGroups(groups);
    EXPECT_EQ(second.launchStages().splashStatusLines(), QStringList{"Some Task Tests Failed..."});
    EXPECT_TRUE(lines.console.contains(kExceptionLine.arg("wc differs")));
    EXPECT_EQ(
        failureLines(lines),
        QStringList{"4:Some Task Tests Failed, please examine the error messages in the Console."});
}

TEST(AppControllerStartup, OperatingSystemChecksHoldOnLinux)
{
    PrivateDefaults store;
    DiagnosticLines lines;
    AppController controller;
    EXPECT_TRUE(controller.isJaguarOrNewer());
    EXPECT_TRUE(controller.isTigerOrNewer());
    EXPECT_TRUE(AppController::isLeopardOrNewer());
    // Three checks have run but one console line is expected, so the Jaguar and Tiger checks must
    // stay silent. The comparison comes before testOSVersion() is called, so output from that call
    // cannot disturb it.
    EXPECT_EQ(lines.console, QStringList{"AppController:isLeopardOrNewer:YES"});
    EXPECT_TRUE(AppController::testOSVersion().startsWith(
        "AppController:testOSVersion:DEBUG:isJaguarOrNewer:"));
    EXPECT_EQ(store.defaults().stringForKey("Pref Key Preview Browser Name"), "Safari");
}

// Each case sets the three variables, builds an argument vector and asks DisplayPlatform for its
// decision: refuse, or name a platform and the arguments to pass on.
TEST(AppControllerStartup, ThePlatformNeedsADisplayOnlyForAWindowLaunch)
{
    // An unset variable is read as a null array, which lets the end of the test unset it again
    // instead of leaving it empty.
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                qgetenv("WAYLAND_DISPLAY")};
    struct Case
    {
        const char* name;
        QStringList arguments;
        const char* platform; // nullptr: unset
        const char* display;
        const char* wayland;
        bool refused;
        QByteArray requested;
        QStringList passedOn; // what the application object is given
    };
    // These arguments must select offscreen whatever the environment says.
    const QStringList run = {"-f", "doc.quill", "-r"};
    // Qt tries a list with semicolons from left to right, so "wayland;xcb;offscreen" falls back
    // step by step. With "-platform xcb" the fallback is also written into the argument passed on.
    // In "a run takes no platform" both the variable and the option ask for xcb; offscreen wins
    // and the option pair is removed, leaving "-f doc.quill -r".
    const Case cases[] = {
        {"a window launch without a display", {}, nullptr, nullptr, nullptr, true, "", {}},
        {"an empty display is none", {}, nullptr, "", "", true, "", {}},
        {"X", {}, nullptr, ":0", nullptr, false, "xcb;offscreen", {}},
        {"Wayland", {}, nullptr, nullptr, "wayland-0", false, "wayland;xcb;offscreen", {}},
        {"offscreen asked for", {}, "offscreen", nullptr, nullptr, false, "offscreen", {}},
        {"Qt's option",
         {"-platform", "xcb"},
         nullptr,
         nullptr,
         nullptr,
         false,
         "xcb;offscreen",
         {"-platform", "xcb;offscreen"}},
        {"a run", run, nullptr, nullptr, nullptr, false, "offscreen", run},
        {"a run takes no platform", QStringList{"-platform", "xcb"} + run, "xcb", ":0", nullptr,
         false, "offscreen", run},
        {"malformed", {"a", "b"}, nullptr, nullptr, nullptr, false, "offscreen", {"a", "b"}},
    };
    // A null value unsets the variable and "" sets it to nothing; the cases need both states.
    auto set = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("QT_QPA_PLATFORM", c.platform);
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        std::vector<QByteArray> bytes = {"Quillmere"};
        for (const QString& argument : c.arguments)
            bytes.push_back(argument.toLocal8Bit());
        // These pointers lead into the arrays held by bytes, so bytes is filled completely first
        // and must live as long as argv is used.
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        DisplayPlatform platform(int(argv.size()), argv.data());
        EXPECT_EQ(platform.refusal().has_value(), c.refused);
        // A refusal carries the value 2. The platform and argument columns of such a case are not
        // compared.
        if (c.refused) {
            EXPECT_EQ(platform.refusal(), 2);
            continue;
        }
        EXPECT_EQ(platform.requestedPlatform(), c.requested);
        QStringList passedOn;
        // Entry 0 is the program name, so the comparison starts at 1.
        for (int i = 1; i < platform.argc(); ++i)
            passedOn << QString::fromLocal8Bit(platform.argv()[i]);
        EXPECT_EQ(passedOn, c.passedOn);
        // C code expects a null pointer after the last argument, also when arguments were removed.
        EXPECT_EQ(platform.argv()[platform.argc()], nullptr);
    }
    set("QT_QPA_PLATFORM", saved[0].isNull() ? nullptr : saved[0].constData());
    set("DISPLAY", saved[1].isNull() ? nullptr : saved[1].constData());
    set("WAYLAND_DISPLAY", saved[2].isNull() ? nullptr : saved[2].constData());
}

} // namespace
