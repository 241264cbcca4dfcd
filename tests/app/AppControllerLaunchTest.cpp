/*
 * Drives launching, opening documents and quitting through a real AppController while its
 * surroundings are replaced: test folders, an empty plug-in folder, a fixed network answer and
 * alerts answered in code. The Launch fixture puts the replacements in place and takes them out
 * again, and its launch() helper ticks the splash by hand up to the third stage. The tests then
 * read log lines, settings, windows and the number of questions asked. Those that need the program
 * to really end run its event loop through runsUntilTheEnd.
 */
#include "app/desktop/AppController.h"
#include "app/desktop/ShellWindows.h"
#include "app/desktop/ApplicationMenus.h"
#include "app/desktop/LaunchStages.h"
#include "app/desktop/DocumentWindows.h"

#include "app/launch/PluginHost.h"
#include "app/desktop/windows/HintMan.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/QUILSplashController.h"
#include "document/MyDocument.h"
#include "document/dialogs/Alerts.h"
#include "document/canvas/WickleView.h"
#include "document/window/DocumentWindow.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/DiagnosticLines.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Lies in the source tree and is shared by several tests, so no test may save over it.
const QString kSampleDocument = QStringLiteral(QUILL_SOURCE_DIR "/examples/sample.quill");

// Answers every question with one button and counts the questions.
struct FixedAlerts : Alerts
{
    QMessageBox::StandardButton ask(QWidget*, QMessageBox::Icon, const QString& text,
                                    const QString& informativeText, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override
    {
        ++questions;
        // Text and reason are joined by a bar, so a test can check that something follows it.
        texts << text + QStringLiteral(" | ") + informativeText;
        return queued.isEmpty() ? answer : queued.takeFirst();
    }
    // Answers for the next questions, in turn, before `answer` takes over.
    QList<QMessageBox::StandardButton> queued;
    // Cancel unless a test says otherwise, so a question nobody planned for is not answered by
    // throwing changes away.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    int questions = 0;
    QStringList texts;
};

// A launch in a private home: no plug-ins, no MySQL, a reachability answer of the test's
// choosing, no real dialog.
class Launch : public ::testing::Test
{
protected:
    // The replacements are static and outlast the test, so whatever is set here has to be undone
    // in TearDown.
    void SetUp() override
    {
        // Sends QStandardPaths to Qt's separate test locations, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        PluginHost::setBuiltInPlugInsPath(m_dir.makeFolder(QStringLiteral("PlugIns")));
        // A socket path that does not exist and an empty program list leave the probe nothing to
        // find.
        AppController::setMySQLProbePaths(m_dir.filePath(QStringLiteral("no.sock")), {});
        setReachable(false);
        Alerts::setShared(&m_alerts);
    }
    void TearDown() override
    {
        // m_alerts dies with the fixture, so the shared pointer to it has to be cleared first.
        Alerts::setShared(nullptr);
        AppController::setReachabilityTest({});
        // Written out in full, because these paths stay in force for whatever runs later in the
        // same process.
        AppController::setMySQLProbePaths(
            QStringLiteral("/run/mysqld/mysqld.sock"),
            {QStringLiteral("/usr/bin/mysql"), QStringLiteral("/usr/bin/mariadb")});
        PluginHost::setBuiltInPlugInsPath(QString());
        QStandardPaths::setTestModeEnabled(false);
    }
    static void setReachable(bool reachable)
    {
        // Captured by value, since the function is kept and called after this one has returned.
        AppController::setReachabilityTest([reachable] { return reachable; });
    }
    // Ticks the splash until it has handed over to the third stage.
    static void drainSplash(AppController& controller)
    {
        // Ticking by hand saves waiting for the splash's own timer, and the limit of 100 ticks
        // turns a splash that does not finish into a failure instead of a hang.
        for (int tick = 0; tick < 100 && controller.launchStages().stillLoading(); ++tick)
            controller.launchStages().splashWindow()->handleSplashTimer();
        ASSERT_FALSE(controller.launchStages().stillLoading());
    }
    // The window launch as main makes it, up to the end of the third stage.
    static void launch(AppController& controller, const QStringList& arguments)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on and has to notice
        // through its own checks.
        ASSERT_FALSE(controller.examineCommandLine(arguments).has_value());
        controller.startLaunch(arguments);
        // Gives whatever startLaunch has posted its turn before the splash is ticked.
        QCoreApplication::processEvents();
        drainSplash(controller);
    }

    // Members exist before SetUp and outlive TearDown, so the hooks can rely on the folder and the
    // alerts throughout.
    PrivateDefaults m_store;
    TempDir m_dir;
    FixedAlerts m_alerts;
};

// The session number is the stored count plus one, but only where a last launch date is stored
// too: 9 with a date greets with #10, 9 without one with #1.
TEST_F(Launch, CountsLaunchesAndGreetsWithTheCount)
{
    struct Case
    {
        const char* name;
        bool launchedBefore;
        qint64 storedCount;
        QString greeting;
    };
    const Case cases[] = {
        {"first launch", false, 0, "Welcome back to Quillmere (Session #1)"},
        {"a counter without a date starts again", false, 9,
         "Welcome back to Quillmere (Session #1)"},
        {"after nine launches", true, 9, "Welcome back to Quillmere (Session #10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults& defaults = m_store.defaults();
        // The cases share one store and the previous one left a date behind, so both keys are set
        // up anew each time.
        defaults.removeObjectForKey(WKLLastLaunchDate);
        defaults.setIntegerForKey(c.storedCount, WKLNumberOfLaunches);
        if (c.launchedBefore)
            defaults.setObjectForKey(QDateTime::currentDateTime().addDays(-1), WKLLastLaunchDate);
        AppController::initialize();
        // Listens only from here, so the three lines counted below come from the controller and
        // the command line, not from initialize().
        DiagnosticLines lines;
        AppController controller;
        ASSERT_FALSE(controller.examineCommandLine({QStringLiteral("Quillmere")}).has_value());
        // An ASSERT, because the at() calls below need all three lines to exist.
        ASSERT_EQ(lines.log.size(), 3);
        EXPECT_TRUE(lines.log.at(0).startsWith("0:AppController:testOSVersion:DEBUG:"));
        EXPECT_EQ(lines.log.at(1), "1:" + c.greeting);
        // The placeholder is filled with NO because SetUp made the network unreachable.
        EXPECT_EQ(lines.log.at(2),
                  "2:"
                      + StringTable::localizedString(QStringLiteral("LogInfoConnectedToNet"))
                            .replace("%@", "NO"));
        // The log holds every start-up line but the debug one.
        EXPECT_EQ(controller.shellWindows().logWindow()->theLog().count(QChar(13)), 2);
        EXPECT_TRUE(
            controller.shellWindows().logWindow()->theLog().startsWith("VERBOSE: " + c.greeting));
        EXPECT_TRUE(defaults.objectForKey(WKLLastLaunchDate)
                        .toDateTime()
                        .secsTo(QDateTime::currentDateTime())
                    < 60);
    }
}

// Runs the same launch with and without a network; the second splash line and the not-connected
// log entry are what differ.
TEST_F(Launch, StagesRunInOrderAndTheThirdFollowsTheSplash)
{
    struct Case
    {
        bool reachable;
        QString netLine;
    };
    const Case cases[] = {
        {false, "WARNING: Can't Connect to Net!"},
        // No version check has answered, so a reachable network still shows off-line.
        {true, "Off-Line/Not Connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netLine.toStdString());
        setReachable(c.reachable);
        // No untitled document is wanted here, while hints are switched on so that one can be
        // looked for in the log at the end.
        m_store.defaults().setObjectForKey(QStringLiteral("NO"), WKLPrefKeyNewUntitledAtStartup);
        m_store.defaults().setObjectForKey(QStringLiteral("YES"), WKLPrefKeyShowHintsAtStartup);
        AppController controller;
        ASSERT_FALSE(controller.examineCommandLine({QStringLiteral("Quillmere")}).has_value());
        DiagnosticLines lines;
        // Called directly instead of through launch(), which would drain the splash and hide the
        // state between the second and the third stage.
        controller.launchStages().applicationDidFinishLaunching();

        // The first two stages ran to their end without waiting for the splash.
        QUILSplashController* splash = controller.launchStages().splashWindow();
        EXPECT_TRUE(controller.launchStages().stillLoading());
        EXPECT_TRUE(controller.launchStages().splashWindowVisible());
        // Closing has been asked for while lines are still waiting to be shown; the ticks further
        // down work them off.
        EXPECT_TRUE(splash->closePending());
        EXPECT_DOUBLE_EQ(splash->splashSpeed(), 0.5);
        EXPECT_EQ(splash->versionText(), "v" + QCoreApplication::applicationVersion());
        EXPECT_EQ(splash->buildIDText(), QStringLiteral("Build ID:M147"));
        // Copied before the first tick, to compare with what the splash then shows.
        const QStringList queued = controller.launchStages().splashStatusLines();
        ASSERT_GE(queued.size(), 4);
        EXPECT_EQ(queued.first(), QStringLiteral("Starting Up..."));
        EXPECT_EQ(queued.at(1), c.netLine);
        EXPECT_EQ(queued.last(), QStringLiteral("Ready!"));
        // value(0) gives an empty string for an empty log, so a missing line fails the check
        // instead of stopping the program.
        EXPECT_EQ(lines.log.value(0),
                  "2:" + StringTable::localizedString(QStringLiteral("LogInfoTestSuitesNotRun")));
        // Compared with the opposite of reachable, so the line must be there without a network and
        // must be absent with one.
        EXPECT_EQ(lines.log.contains("4:"
                                     + StringTable::localizedString(
                                         QStringLiteral("LogQuietERRORNotConnectedToNet"))),
                  !c.reachable);
        // Asked in this order so that window() is called only once a window has been loaded.
        EXPECT_FALSE(controller.shellWindows().logWindow()->isWindowLoaded()
                     && controller.shellWindows().logWindow()->window()->isVisible());

        // Every queued line is shown, oldest first, before the splash hands over.
        QStringList shown;
        // The size limit stops the loop one line past the queue, so surplus lines end in a failed
        // comparison below.
        while (controller.launchStages().stillLoading() && shown.size() <= queued.size()) {
            splash->handleSplashTimer();
            // A line can stay up for several ticks, so only a change is noted. While shown is
            // empty, value(-1) gives an empty string, which differs from any text that passed the
            // first check.
            if (!splash->statusText().isEmpty()
                && splash->statusText() != shown.value(shown.size() - 1))
                shown << splash->statusText();
        }
        EXPECT_EQ(shown, queued);
        EXPECT_FALSE(controller.launchStages().stillLoading());
        EXPECT_FALSE(controller.launchStages().splashWindowVisible());
        EXPECT_TRUE(controller.shellWindows().logWindow()->window()->isVisible());
        const int hint = lines.log.indexOf("4:\n\n******** HINT ********\n\n");
        ASSERT_GE(hint, 0);
        // Which hint comes up is not fixed, so the line after the heading is looked up among all
        // of them.
        QSet<QString> hints;
        for (const QString& key : HintMan::hintKeys())
            hints.insert("4:" + StringTable::localizedString(key) + "\n\n");
        // If nothing follows the heading, value() gives an empty string, which is not in the set,
        // and the check fails cleanly.
        EXPECT_TRUE(hints.contains(lines.log.value(hint + 1)));
    }
}

// Combines the two start-up settings with a file on the command line. A file that opens wins over
// the untitled document, and the log window appears when asked for or when no document window
// would be there.
TEST_F(Launch, UntitledDocumentAndLogWindowAtStartup)
{
    struct Case
    {
        const char* name;
        const char* untitled;
        const char* showLog;
        bool openFile;
        int windows;
        bool logShown;
        bool noDocument = false; // the file opened at launch cannot be read
    };
    const QString bad = m_dir.writeFile(QStringLiteral("bad.quill"), QByteArray("no archive"));
    const Case cases[] = {
        {"untitled asked for", "YES", "NO", false, 1, false},
        {"both asked for", "YES", "YES", false, 1, true},
        {"log window only", "NO", "YES", false, 0, true},
        // With nothing asked for, the log window keeps the program reachable.
        {"neither", "NO", "NO", false, 0, true},
        {"a file opened at launch replaces the untitled document", "YES", "NO", true, 1, false},
        // The alert says why; start-up then goes on as without a file.
        {"a file at launch that is no document", "YES", "NO", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_store.defaults().setObjectForKey(QString::fromLatin1(c.untitled),
                                           WKLPrefKeyNewUntitledAtStartup);
        m_store.defaults().setObjectForKey(QString::fromLatin1(c.showLog),
                                           WKLPrefKeyShowLogWindowAtStartup);
        m_store.defaults().setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowHintsAtStartup);
        AppController controller;
        const QString file = c.noDocument ? bad : kSampleDocument;
        const QStringList arguments =
            c.openFile ? QStringList{"Quillmere", file} : QStringList{"Quillmere"};
        // The alerts object is shared by the cases, so old texts have to go before this case's are
        // counted.
        m_alerts.texts.clear();
        launch(controller, arguments);
        // An unreadable file counts as no file: this is then false, and the untitled setting
        // decides again.
        const bool opened = c.openFile && !c.noDocument;
        EXPECT_EQ(controller.launchStages().openingWithFileDoubleClick(), opened);
        EXPECT_EQ(controller.launchStages().applicationShouldOpenUntitledFile(),
                  !opened && QString(c.untitled) == "YES");
        EXPECT_EQ(m_alerts.texts.size(), c.noDocument ? 1 : 0);
        const QList<DocumentWindow*> windows = controller.documents().documentWindows();
        // An ASSERT, since first() below needs a window; the cases in which a file opens expect
        // exactly one.
        ASSERT_EQ(windows.size(), c.windows);
        if (opened) {
            EXPECT_EQ(windows.first()->document()->filePath(), kSampleDocument);
            EXPECT_GT(windows.first()->document()->numberOfBoxObjects(), 0);
        }
        for (DocumentWindow* window : windows)
            EXPECT_TRUE(window->isVisible());
        // A log window that was never loaded counts as not shown, and window() is then not called.
        EXPECT_EQ(controller.shellWindows().logWindow()->isWindowLoaded()
                      && controller.shellWindows().logWindow()->window()->isVisible(),
                  c.logShown);
    }
}

TEST_F(Launch, OpeningAFileOnceAndRefusingWhatIsNoDocument)
{
    AppController controller;
    DocumentWindow* first = controller.documents().openDocumentWithContentsOfFile(kSampleDocument);
    ASSERT_NE(first, nullptr);
    // Comparing pointers shows that the second request got the existing window, not another one on
    // the same file.
    EXPECT_EQ(controller.documents().openDocumentWithContentsOfFile(kSampleDocument), first);
    EXPECT_EQ(controller.documents().documentWindows().size(), 1);

    // Starts after the successful opens, so the one line expected below belongs to the failed one.
    DiagnosticLines lines;
    const QString bad = m_dir.writeFile(QStringLiteral("bad.quill"), QByteArray("not an archive"));
    EXPECT_EQ(controller.documents().openDocumentWithContentsOfFile(bad), nullptr);
    EXPECT_EQ(controller.documents().documentWindows().size(), 1);
    ASSERT_EQ(lines.log.size(), 1);
    EXPECT_TRUE(lines.log.first().startsWith("5:The document " + bad + " could not be opened: "));

    // Even a good document is refused on this path; a console line is its only trace and no window
    // is added.
    EXPECT_FALSE(controller.documents().applicationOpenFileWithoutUI(kSampleDocument));
    EXPECT_EQ(lines.console,
              QStringList{"AppController:application:openFileWithoutUI:" + kSampleDocument});
    EXPECT_EQ(controller.documents().documentWindows().size(), 1);
}

// File > Open, and a file given at launch or by a file manager, tell the user why a file is
// no document; the log line alone goes unseen.
TEST_F(Launch, OpeningWhatIsNoDocumentAlertsWithTheReason)
{
    QFile sample(kSampleDocument);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // Half of these bytes make a file that begins like a real document and then breaks off, unlike
    // the random bytes, which are wrong from the start.
    const QByteArray whole = sample.readAll();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"random bytes", QByteArray("\x13\x99\xfe\x01 no document at all")},
        {"a truncated document", whole.left(whole.size() / 2)},
    };
    AppController controller;
    FakeFileChooser chooser;
    // Both ways in must give the same alert. File > Open is judged by the alert and the windows
    // alone, the launch path by its return value as well.
    for (const bool atLaunch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (atLaunch ? ", given at launch" : ", File > Open"));
            m_alerts.texts.clear();
            // Each round overwrites the same file name, so the expected alert text stays the same.
            chooser.openPath = m_dir.writeFile(QStringLiteral("opened.quill"), c.bytes);
            if (atLaunch)
                EXPECT_FALSE(controller.documents().applicationOpenFile(chooser.openPath));
            else
                controller.documents().openDocument();
            EXPECT_TRUE(controller.documents().documentWindows().isEmpty());
            ASSERT_EQ(m_alerts.texts.size(), 1);
            const QString alert = m_alerts.texts.first();
            EXPECT_TRUE(
                alert.startsWith("The document \u201copened.quill\u201d could not be opened."))
                << alert.toStdString();
            // The bar with its two spaces is 3 characters long, so the text has to go on behind
            // it: "abc | x" passes with 7 > 6, while "abc | " fails with 6 > 6.
            EXPECT_GT(alert.size(), alert.indexOf(" | ") + 3) << "no reason given";
        }
    }
}

// A name holding a right-to-left override would show the rest of the alert reversed: the
// alert shows the control escaped, as the log does.
TEST_F(Launch, TheOpenAlertShowsADirectionControlInTheNameEscaped)
{
    AppController controller;
    FakeFileChooser chooser;
    chooser.openPath =
        m_dir.writeFile(QStringLiteral("evil\u202Etxt.quill"), QByteArray("no document"));
    controller.documents().openDocument();
    ASSERT_EQ(m_alerts.texts.size(), 1);
    const QString alert = m_alerts.texts.first();
    // The doubled backslash makes this six visible characters, where the file name above holds the
    // single control character.
    EXPECT_TRUE(
        alert.startsWith("The document \u201cevil\\u202Etxt.quill\u201d could not be opened."))
        << alert.toStdString();
    // The raw control must be gone altogether, not merely joined by its escaped form.
    EXPECT_FALSE(alert.contains(QChar(0x202E))) << alert.toStdString();
}

TEST_F(Launch, OpeningForASearchShowsTheMatchingBoxOnceTheWindowIsUp)
{
    AppController controller;
    // The term is in capitals and the title expected below is not, so a match on the title has to
    // ignore case.
    DocumentWindow* window =
        controller.documents().openDocumentWithSearch(kSampleDocument, QStringLiteral("CATALOGUE"));
    ASSERT_NE(window, nullptr);
    // Connected before show(), so a request made as soon as the window is up is not missed.
    QSignalSpy sheets(window->document(), &MyDocument::editSheetRequested);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.size() == 1; }));
    const BoxPtr box = sheets.at(0).at(0).value<BoxPtr>();
    // value() gives a null pointer if the signal carried something else, so this comes before the
    // title is read.
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title(), "Catalogue");
    EXPECT_EQ(window->myWickleView()->currentlySelectedBoxObject(), box);

    // The window of a document already open searches again at once.
    LogCapture log;
    EXPECT_EQ(controller.documents().openDocumentWithSearch(kSampleDocument,
                                                            QStringLiteral("no such term")),
              window);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains("Search term (no such term) not found in this document."); }));
    // Still the one request from the first search: a term without a match opens no sheet.
    EXPECT_EQ(sheets.size(), 1);
}

TEST_F(Launch, TheCurrentDocumentFollowsDocumentWindowsOnly)
{
    AppController controller;
    DocumentWindow* first = controller.documents().newDocument();
    DocumentWindow* second = controller.documents().newDocument();
    // Making a document does not make it current; activating its window does.
    EXPECT_EQ(controller.documents().currentDocument(), nullptr);
    QApplication::setActiveWindow(first);
    EXPECT_EQ(controller.documents().currentDocument(), first->document());
    QApplication::setActiveWindow(second);
    EXPECT_EQ(controller.documents().currentDocument(), second->document());
    // Palette tools and run requests act on the current document alone.
    EXPECT_TRUE(second->document()->isKeyDocument());
    EXPECT_FALSE(first->document()->isKeyDocument());

    // The splash coming to the front leaves the document current; the log window, the key
    // window then, leaves none, and the Object menu's items are disabled there.
    controller.launchStages().splashWindow()->showWindow();
    QApplication::setActiveWindow(controller.launchStages().splashWindow()->window());
    EXPECT_EQ(controller.documents().currentDocument(), second->document());
    controller.shellWindows().logWindow()->showWindow();
    QApplication::setActiveWindow(controller.shellWindows().logWindow()->window());
    EXPECT_EQ(controller.documents().currentDocument(), nullptr);
    EXPECT_FALSE(second->document()->isKeyDocument());
    // Brings the menu items up to date with the log window in front before their state is read.
    controller.menus().validateMenus();
    // Counting the items keeps the loop from passing merely because it found none.
    int adds = 0;
    for (const QMenu* menu :
         controller.shellWindows().logWindow()->window()->findChildren<QMenu*>())
        for (const QAction* item : menu->actions())
            if (item->text().startsWith(QStringLiteral("Add "))) {
                ++adds;
                EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
            }
    EXPECT_GT(adds, 0);
    QApplication::setActiveWindow(second);
    EXPECT_EQ(controller.documents().currentDocument(), second->document());

    // Set directly while the second window stays the active one: the first document becomes
    // current without being activated.
    controller.documents().setCurrentDocument(first->document());
    EXPECT_EQ(controller.documents().currentDocument(), first->document());
    EXPECT_TRUE(first->document()->isKeyDocument());
    EXPECT_FALSE(second->document()->isKeyDocument());
    EXPECT_TRUE(first->close());
    // Closing the current document leaves none current, although the second one is still open.
    EXPECT_EQ(controller.documents().currentDocument(), nullptr);
    // The document goes once control is back in the event loop, and its window with it.
    for (int round = 0; round < 2; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.documents().documentWindows(), QList<DocumentWindow*>{second});
}

TEST_F(Launch, QuittingAsksEveryWindowThenSaysGoodbyeAfterAWait)
{
    m_store.defaults().removeObjectForKey(WKLNumberOfTerminates);
    // Launches stand at 5 and ends at none, and the farewell below says session 1: it goes by the
    // count of ends, not of launches.
    m_store.defaults().setIntegerForKey(5, WKLNumberOfLaunches);
    AppController controller;
    controller.setTerminateWait(20);
    DocumentWindow* window = controller.documents().newDocument();
    // An unchanged document would be closed without a question, and there would be nothing to
    // cancel.
    window->document()->setModified(true);

    DiagnosticLines lines;
    m_alerts.answer = QMessageBox::Cancel;
    // A cancelled quit must leave no trace: no flag, no farewell in the log and no stored count.
    controller.terminate();
    EXPECT_EQ(m_alerts.questions, 1);
    EXPECT_FALSE(controller.isTerminating());
    EXPECT_TRUE(lines.log.isEmpty());
    // Asks for the stored object, not for a number, so that even a stored 0 would be noticed.
    EXPECT_FALSE(m_store.defaults().objectForKey(WKLNumberOfTerminates).isValid());

    m_alerts.answer = QMessageBox::Discard;
    // The test does not turn the event loop after this call, so the second request below comes
    // while the wait is still running.
    controller.terminate();
    EXPECT_TRUE(controller.isTerminating());
    EXPECT_EQ(lines.log, QStringList{"4:Thanks for using Quillmere! This was session: 1\n\n\n\n"});
    EXPECT_EQ(m_store.defaults().integerForKey(WKLNumberOfTerminates), 1);
    // The wait is a timer: the window is still there and a second request changes nothing.
    EXPECT_TRUE(window->isVisible());
    controller.terminate();
    EXPECT_EQ(m_store.defaults().integerForKey(WKLNumberOfTerminates), 1);
    EXPECT_EQ(lines.log.size(), 1);
}

// Runs the application's event loop until the controller ends it; false when it did not.
bool runsUntilTheEnd(const std::function<void()>& first)
{
    // The zero timer runs first inside exec(). Called before it, a request to exit would be lost,
    // as Qt ignores one while no loop is running.
    QTimer::singleShot(0, first);
    QTimer guard;
    guard.setSingleShot(true);
    // After 30 seconds the guard ends the loop with code 1, which is reported as false; an
    // ordinary quit gives 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    return QCoreApplication::exec() == 0;
}

TEST_F(Launch, AQuitIsOneTransactionAskingEachChangedWindowOnce)
{
    m_store.defaults().removeObjectForKey(WKLNumberOfTerminates);
    AppController controller;
    controller.setTerminateWait(20);
    QList<DocumentWindow*> windows = {controller.documents().newDocument(),
                                      controller.documents().newDocument(),
                                      controller.documents().newDocument()};
    // Only the first and the third window are changed, so a full round asks two questions, not
    // three.
    windows[0]->document()->setModified(true);
    windows[2]->document()->setModified(true);

    // The second changed window cancels: nothing is said, counted or closed, and the first
    // window's answer is taken back, so closing it asks again.
    DiagnosticLines lines;
    m_alerts.queued = {QMessageBox::Discard, QMessageBox::Cancel};
    controller.terminate();
    EXPECT_EQ(m_alerts.questions, 2);
    EXPECT_FALSE(controller.isTerminating());
    EXPECT_TRUE(lines.log.isEmpty());
    EXPECT_FALSE(m_store.defaults().objectForKey(WKLNumberOfTerminates).isValid());
    // Both queued answers are used up by now, so this one answers the close that follows.
    m_alerts.answer = QMessageBox::Cancel;
    // Had the earlier Discard been kept, this window would close without asking; instead a third
    // question comes and its Cancel keeps the window open.
    EXPECT_FALSE(windows[0]->close());
    EXPECT_EQ(m_alerts.questions, 3);

    // Both agree: one question each, then the farewell, and the end without another question.
    m_alerts.questions = 0;
    m_alerts.answer = QMessageBox::Discard;
    // Needs the running loop, because the end comes from a timer after terminate() has returned.
    EXPECT_TRUE(runsUntilTheEnd([&] { controller.terminate(); }));
    // Closing the windows at the end must not repeat what the quit has already asked, so the
    // number stays at two.
    EXPECT_EQ(m_alerts.questions, 2);
    EXPECT_EQ(lines.log, QStringList{"4:Thanks for using Quillmere! This was session: 1\n\n\n\n"});
    // The cancelled attempt was not counted, so this completed quit is the first.
    EXPECT_EQ(m_store.defaults().integerForKey(WKLNumberOfTerminates), 1);
}

TEST_F(Launch, ClosingTheLastChangedWindowAsksOnceAndQuits)
{
    // With the log window kept away, the document window is the only one whose closing can end the
    // program.
    m_store.defaults().setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowLogWindowAtStartup);
    AppController controller;
    controller.setTerminateWait(20);
    launch(controller, {QStringLiteral("Quillmere")});
    // The untitled setting is left at its default, which has to yield exactly one window here.
    ASSERT_EQ(controller.documents().documentWindows().size(), 1);
    DocumentWindow* window = controller.documents().documentWindows().first();
    window->document()->setModified(true);
    m_alerts.answer = QMessageBox::Discard;
    // Nothing calls terminate() here: the loop has to end with code 0 as a result of the close
    // alone.
    EXPECT_TRUE(runsUntilTheEnd([window] { window->close(); }));
    // One answer covers both the close and the quit that follows from it.
    EXPECT_EQ(m_alerts.questions, 1);
}

} // namespace
