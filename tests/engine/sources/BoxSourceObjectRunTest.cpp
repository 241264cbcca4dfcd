/*
 * Runs BoxSourceObject::process(), chiefly on lists of URLs, and checks what it leaves behind: the
 * value array, the error flag and the log lines. The fixture starts a local HTTP server whose
 * routes answer, fail, trickle or stay silent, and points the box at them. Preferences such as the
 * time limits go in first, then the URL list, then process() is called. That call has to block
 * until the loads have ended, because results are read straight after it. Tests of a time limit
 * set one limit short and the other far off, so the log shows which one ended the wait.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include "engine/sources/BoxSourceDataObject.h"
#include "engine/sources/PauseBetweenLoads.h"
#include "tests/engine/sources/SourceTestSupport.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

namespace {

// The index must lie within the value array, so tests assert the size first where the count is in
// question. The cast yields null for an element that is not a BoxSourceDataObject.
std::shared_ptr<BoxSourceDataObject> loadAt(const BoxSourceObject& box, qsizetype i)
{
    return std::dynamic_pointer_cast<BoxSourceDataObject>(
        BoxDataObj::fromVariant(box.valueArray().at(i)));
}

class SourceRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a server.
        ASSERT_TRUE(server.start());
        server.addRoute("/fast", HttpResponse::text(200, "fast body"));
        server.addRoute("/missing", HttpResponse::text(404, "<h1>gone</h1>"));
        HttpResponse silent;
        silent.neverAnswer = true;
        server.addRoute("/silent", silent);
        box.setType(WCKObjTypeKeySource);
        box.setSubtype(WCKSourceObjTypeKeyURLList);
        box.setTitle("Src");
        // The box gets a plain pointer, so the document must outlive it. Members are destroyed in
        // reverse order of declaration, which is why document stands above box.
        box.setMyDocument(&document);
    }
    // Both limits are whole seconds, the overall one first. A value of 600 is far longer than a
    // test may take and so rules that limit out as the cause of an ending.
    void setLimits(int overall, int perLoad)
    {
        defaults.defaults().setIntegerForKey(overall, WKLPrefKeySourceOverallTimeout);
        defaults.defaults().setIntegerForKey(perLoad, WKLPrefKeyURLLoadTimeout);
    }
    // Compares a complete line, priority included. A changed word, space or priority makes this
    // false; use anyLineContains() when only a part is known.
    bool logged(int priority, const QString& text) const
    {
        return log.lines().contains(LogCapture::Line{priority, text});
    }
    // The lines are joined with a newline, so a fragment without one cannot match across the end
    // of one line and the start of the next.
    bool anyLineContains(const QString& fragment) const
    {
        return log.texts().join(QLatin1Char('\n')).contains(fragment);
    }
    // The lines of the two time limits: a wait that neither ended was ended by what the test
    // looks for, not by the limit that would end it in the end.
    bool perLoadLimitLogged() const { return anyLineContains("individual URL time limit"); }
    bool overallLimitLogged() const
    {
        return anyLineContains("overlimit")
            || logged(4,
                      "A source gave up waiting for its data: the overall time-out was "
                      "reached.");
    }
    // The "(1)" is part of the expected text, so this fits only a test that has set the per-load
    // limit to 1.
    bool perLoadLimitCancelled(const QString& path) const
    {
        return logged(5,
                      "Source Object (Src):URL exceeded individual URL time limit (1), "
                      "cancelling:"
                          + server.url(path));
    }
    PrivateDefaults defaults;
    HttpTestServer server;
    FakeDocument document;
    BoxSourceObject box;
    LogCapture log;
};

TEST_F(SourceRun, OneReachableUrlGivesOneResult)
{
    box.setUrlArray({server.url("/fast")});
    box.process();
    // An assertion that stops the test, since loadAt() would otherwise read past the end of a
    // shorter array.
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(loadAt(box, 0)->stringValue(), "fast body");
    EXPECT_FALSE(box.hasError());
    EXPECT_FALSE(box.processing());
    // The log writes the title in quotes in some lines and in parentheses in others. logged()
    // matches exactly, so the two forms cannot be exchanged.
    EXPECT_TRUE(logged(1, "Source Object \"Src\":Process:DONE:Passing 1 results along."));
    EXPECT_TRUE(logged(1, "Source Object (Src):Process:1 pending loads..."));
}

TEST_F(SourceRun, WebAndFileUrlsLoadTogetherInOrder)
{
    TempDir dir;
    const QString path = dir.writeFile("local.txt", QByteArray("from disk"));
    // The same file is named once by its bare path and once as a file URL; both must give the same
    // text. Results are compared by position, so they have to follow the list and not the order in
    // which loads finish.
    box.setUrlArray({server.url("/fast"), path, "file://" + path});
    box.process();
    ASSERT_EQ(box.valueArray().size(), 3);
    EXPECT_EQ(loadAt(box, 0)->stringValue(), "fast body");
    EXPECT_EQ(loadAt(box, 1)->stringValue(), "from disk");
    EXPECT_EQ(loadAt(box, 2)->stringValue(), "from disk");
    EXPECT_FALSE(box.hasError());
}

// An answer outside 2xx is the server's complaint, not the page: the load fails, and its
// body goes on only when errors are wanted inline.
TEST_F(SourceRun, ErrorAnswersFailTheLoad)
{
    server.addRoute("/broken", HttpResponse::text(500, "<h1>oops</h1>"));
    const struct
    {
        const char* path;
        const char* reason;
        const char* body;
    } answers[] = {{"/missing", "not found", "<h1>gone</h1>"},
                   {"/broken", "internal server error", "<h1>oops</h1>"}};
    // One box serves all four passes. The size of 2 checked in each pass also shows that results
    // of the pass before are replaced, not added to.
    for (const bool inline_ : {false, true}) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(a.path) + (inline_ ? " inline" : ""));
            defaults.defaults().setBoolForKey(inline_, WKLPrefKeyInlineErrorMessages);
            log.clear();
            box.setUrlArray({server.url("/fast"), server.url(a.path)});
            box.process();
            EXPECT_TRUE(box.hasError());
            EXPECT_TRUE(logged(5,
                               "Source Object \"Src\":A URL failed to load:" + server.url(a.path)
                                   + " Reason:" + a.reason));
            ASSERT_EQ(box.valueArray().size(), 2);
            EXPECT_EQ(loadAt(box, 0)->stringValue(), "fast body");
            // A failed load keeps its place in the array. For "/missing" its text is
            // "<h1>gone</h1>" with inline errors on and empty with them off; QString() equals an
            // empty string as well as a null one.
            EXPECT_EQ(loadAt(box, 1)->stringValue(), inline_ ? QString(a.body) : QString());
        }
    }
}

// A list without items is an error, unlike a list holding one empty item, which the next test
// expects to pass without one.
TEST_F(SourceRun, EmptyListLoadsNothingAndIsAnError)
{
    box.setUrlArray({});
    box.process();
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(logged(5, "Source Object \"Src\":No URLs were loaded."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SourceRun, UnusableItemsLogTheirOwnLines)
{
    TempDir dir;
    struct Case
    {
        QString item;
        QString line;
        // True for a path without a file and for a directory. Text that fails validation is
        // refused with only the "unable to access" line.
        bool makeLine; // also "unable to make URL" and "unable to access"
        bool error;
    };
    const QList<Case> cases = {
        {"", "Source Object \"Src\":URL 1 of 1 was empty.", false, false},
        {dir.filePath("none.txt"),
         "Source Object \"Src\":No file found at path:" + dir.filePath("none.txt"), true, true},
        {dir.path(),
         "Source Object \"Src\":Item 1 is a directory, can't make a File URL from it:" + dir.path()
             + ".",
         true, true},
        {"not a url at all", "Source Object \"Src\":URL Failed Validation:not a url at all.", false,
         true},
    };
    // The loop does not clear the error flag itself. The one case that expects no error comes
    // first, while the box is fresh; placed after a failing case it would depend on process()
    // clearing the flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        log.clear();
        box.setUrlArray({c.item});
        box.process();
        EXPECT_TRUE(logged(5, c.line)) << log.texts().join("\n").toStdString();
        EXPECT_EQ(logged(5, "Source Object (Src):ERROR:Sorry, unable to make URL from: " + c.item),
                  c.makeLine);
        // This text has no space after its colon while the one above has one, and the exact match
        // depends on that. The empty item must not produce the line at all.
        EXPECT_EQ(logged(5, "Source Object (Src):ERROR:Sorry, unable to access URL:" + c.item),
                  !c.item.isEmpty());
        EXPECT_EQ(box.hasError(), c.error);
        EXPECT_TRUE(box.pendingLoads().isEmpty());
    }
}

TEST_F(SourceRun, FeedSchemeIsLoadedOverHttp)
{
    const QString rest = server.url("/fast").mid(QStringLiteral("http://").size());
    box.setUrlArray({"feed://" + rest});
    box.process();
    ASSERT_EQ(box.valueArray().size(), 1);
    // The data object must carry the converted address, not the feed one that was put into the
    // list.
    EXPECT_EQ(loadAt(box, 0)->boxSourceURL(), "http://" + rest);
    EXPECT_TRUE(logged(1, "Source Object \"Src\":Converted feed:// to http://"));
}

TEST_F(SourceRun, RepeatedFailingUrlIsLoggedOnce)
{
    // The port is read while the server still runs. Once it has stopped, nothing listens there and
    // connecting fails.
    quint16 port = server.port();
    server.stop();
    const QString dead = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
    box.setUrlArray({dead, dead});
    box.process();
    EXPECT_TRUE(box.hasError());
    // Only the log line is given once. Both entries still have their own place in the results.
    EXPECT_EQ(box.valueArray().size(), 2);
    int failures = 0;
    // The comparison adds 1 or 0. Only the start of the line is matched, because the reason after
    // it comes from the failed connection.
    for (const QString& text : log.texts())
        failures +=
            text.startsWith("Source Object \"Src\":A URL failed to load:" + dead + " Reason:");
    EXPECT_EQ(failures, 1);
}

TEST_F(SourceRun, SlowLoadIsCancelledAtThePerLoadLimit)
{
    // The body trickles in, so the connection itself never idles out.
    HttpResponse trickle = HttpResponse::text(200, QByteArray(4000, 'x'));
    // 4000 bytes in pieces of 100 make 40 pieces, 300 ms apart, so the body needs about 12
    // seconds. That is well past the per-load limit of 1 second, while each gap stays below it.
    trickle.chunkDelayMs = 300;
    trickle.chunkBytes = 100;
    server.addRoute("/trickle", trickle);
    setLimits(600, 1);
    box.setUrlArray({server.url("/trickle")});
    // The limit counts whole seconds and must be exceeded: with a limit of 1, a count of 1 is not
    // over it and a count of 2 is. Hence the lower bound of 2000 ms and not 1000.
    QElapsedTimer clock;
    clock.start();
    box.process();
    // More than one whole second has passed when the limit cancels.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(perLoadLimitCancelled("/trickle"));
    EXPECT_FALSE(overallLimitLogged());
    EXPECT_FALSE(loadAt(box, 0)->boxDataLoadSuccess());
    EXPECT_EQ(loadAt(box, 0)->errorString(), "The URL connection timed out.");
}

TEST_F(SourceRun, SilentServerFailsWithoutWaitingForTheOverallLimit)
{
    setLimits(600, 1);
    box.setUrlArray({server.url("/silent")});
    box.process();
    // The connection gives up on its own stall limit, which the per-load limit sets.
    EXPECT_FALSE(overallLimitLogged()) << log.texts().join("\n").toStdString();
    EXPECT_TRUE(box.hasError());
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_FALSE(loadAt(box, 0)->boxDataLoadSuccess());
    // Asks only that there is an error text. Its wording belongs to the connection here, unlike in
    // the trickling case, where the limit itself cancels.
    EXPECT_FALSE(loadAt(box, 0)->errorString().isEmpty());
}

TEST_F(SourceRun, LongWaitReportsItsProgress)
{
    setLimits(600, 600);
    HttpResponse slow = HttpResponse::text(200, "late");
    // "/fast" is finished long before these 1600 ms are over, so a progress line written during
    // the wait reads "finished 1 of 2".
    slow.delayBeforeMs = 1600;
    server.addRoute("/slow", slow);
    box.setUrlArray({server.url("/fast"), server.url("/slow")});
    box.process();
    EXPECT_FALSE(box.hasError());
    EXPECT_TRUE(logged(1,
                       "Source Object (Src):Still waiting for pending loads, finished 1 of "
                       "2..."))
        << log.texts().join("\n").toStdString();
}

TEST_F(SourceRun, ChosenUserAgentIsSent)
{
    server.addEchoRoute("/agent");
    struct Case
    {
        const char* name;
        FakeAppController::Reach reach;
        QString chosen;
        QByteArray sent; // empty: the data object's own default
    };
    const Case cases[] = {
        {"held", FakeAppController::Held, "Generic Browser", "Mozilla/5.0 (X11; Linux x86_64)"},
        {"not yet asked for", FakeAppController::ThroughRelay, "Generic Browser",
         "Mozilla/5.0 (X11; Linux x86_64)"},
        {"unknown name", FakeAppController::ThroughRelay, "No Such Agent", ""},
        {"none chosen", FakeAppController::ThroughRelay, "", ""},
    };
    const QByteArray ownDefault = StringTable::localizedString("QUILUserAgent").toUtf8();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case and alive until the end of the pass, so process() runs while
        // this controller, with these agents, exists.
        FakeAppController controller(c.reach);
        controller.agents = {{"Generic Browser", "Mozilla/5.0 (X11; Linux x86_64)"},
                             {"Quillmere", QString::fromUtf8(ownDefault)}};
        // Takes the whole dictionary, changes one key and puts it back, so the other settings stay
        // as they were.
        QVariantMap settings = box.baseSettingsDict();
        settings.insert(QUILSourceObjKeyURLListUserAgent, c.chosen);
        box.setBaseSettingsDict(settings);
        box.setUrlArray({server.url("/agent")});
        // Without this the second case would see two requests, and at(0) would be the header sent
        // for the first.
        server.clearRequests();
        box.process();
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().at(0).header("User-Agent"),
                  c.sent.isEmpty() ? ownDefault : c.sent);
    }
}

TEST_F(SourceRun, OverallLimitCancelsEveryUnfinishedLoad)
{
    setLimits(1, 600);
    HttpResponse slow = HttpResponse::text(200, "late");
    // With an overall limit of 1 second, "/fast" is done when it strikes while this 4-second
    // answer and the silent route are not, which gives the "2 unfinished items" below.
    slow.delayBeforeMs = 4000;
    server.addRoute("/slow", slow);
    box.setUrlArray({server.url("/fast"), server.url("/slow"), server.url("/silent")});
    box.process();
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(
        logged(5, "Source Object (Src):Process:WARNING:Went overlimit with 2 unfinished items"));
    EXPECT_TRUE(logged(5, "Source Object (Src):Process:Cancelling Load of:" + server.url("/slow")));
    EXPECT_TRUE(
        logged(5, "Source Object (Src):Process:Cancelling Load of:" + server.url("/silent")));
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        4, "A source gave up waiting for its data: the overall time-out was reached."}));
    // Cancelled loads stay in the results at their own positions, marked as unsuccessful.
    ASSERT_EQ(box.valueArray().size(), 3);
    EXPECT_TRUE(loadAt(box, 0)->boxDataLoadSuccess());
    EXPECT_FALSE(loadAt(box, 1)->boxDataLoadSuccess());
}

TEST_F(SourceRun, CancellingTheDocumentStopsTheWaitWithoutAnError)
{
    setLimits(600, 600);
    box.setUrlArray({server.url("/silent")});
    // The timer can fire only if process() runs the event loop while it waits. Capturing this is
    // fine since the fixture lives on until process() has returned.
    QTimer::singleShot(300, [this] { document.cancel = true; });
    box.process();
    EXPECT_FALSE(perLoadLimitLogged());
    EXPECT_FALSE(overallLimitLogged());
    EXPECT_FALSE(box.hasError());
    EXPECT_TRUE(logged(
        4, "Source Object (Src):process:User cancelled, cancelling loading of 1 unfinished item."));
    EXPECT_TRUE(logged(
        1, "Source Object (Src):Process:Cancelling Pending Load of URL:" + server.url("/silent")));
    ASSERT_EQ(box.valueArray().size(), 1);
    // A cancelled load counts as done though not as successful; one left undone would look as if
    // it were still pending.
    EXPECT_TRUE(loadAt(box, 0)->boxDataDoneLoading());
    EXPECT_FALSE(loadAt(box, 0)->boxDataLoadSuccess());
}

TEST_F(SourceRun, DelayIsLoggedOnceAndFollowsEveryLoad)
{
    // Three loads with half a second after each, the last included, take at least 1.5 seconds.
    // Pausing only between them would take 1.0 and fail the check on the clock.
    defaults.defaults().setDoubleForKey(0.5, QUILPrefKeyDelayBetweenURLLoads);
    const QString line = "Source Object \"Src\":Using delay of 0.50 seconds between loading "
                         "each of these 3 URLs";
    const QVariantList three{server.url("/fast"), server.url("/fast"), server.url("/fast")};
    // The pause itself blocks for its length.
    box.setUrlArray(three);
    QElapsedTimer clock;
    clock.start();
    box.process();
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_EQ(log.texts().count(line), 1);

    QList<double> pauses;
    // From here the pauses are recorded instead of waited for. The hook is static, so the guard
    // must put the default back even when an assertion leaves early; declared after the list, it
    // also does so before the list is destroyed.
    PauseBetweenLoads::setPause([&pauses](double seconds) { pauses << seconds; });
    const auto restore = qScopeGuard([] { PauseBetweenLoads::setPause({}); });
    for (int count : {3, 1}) {
        SCOPED_TRACE(count);
        log.clear();
        pauses.clear();
        box.setUrlArray(three.mid(0, count));
        box.process();
        EXPECT_EQ(log.texts().count(line), count == 3 ? 1 : 0);
        // The constructor repeats a value: three times 0.5 for three URLs, and an empty vector for
        // a single URL, which needs no pause and no log line.
        EXPECT_EQ(std::vector<double>(pauses.cbegin(), pauses.cend()),
                  std::vector<double>(count == 3 ? 3 : 0, 0.5));
        EXPECT_EQ(box.valueArray().size(), count);
    }
}

TEST_F(SourceRun, LoadsOfAnEarlierRunAreNeverHandedOnAgain)
{
    box.setUrlArray({server.url("/fast")});
    box.process();
    ASSERT_EQ(box.valueArray().size(), 1);
    // No CURL address is set, so this run has nothing of its own to deliver. Anything in the
    // arrays would have to be left over from the first run.
    box.setSubtype(WCKSourceObjTypeKeyCURL);
    box.process();
    EXPECT_TRUE(box.pendingLoads().isEmpty());
    EXPECT_TRUE(box.valueArray().isEmpty());
}

TEST_F(SourceRun, UnknownSubtypesLogWithoutCrashing)
{
    struct Case
    {
        QString subtype;
        QString fragment;
        int priority;
    };
    const QList<Case> cases = {
        {"MissingPlugin",
         "Source Object (Src):Process:ERROR:Unhandled Source Subtype:MissingPlugin", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype.toStdString());
        log.clear();
        box.setSubtype(c.subtype);
        box.process();
        // Searches by fragment and priority together, which neither logged() nor anyLineContains()
        // does.
        bool found = false;
        for (const LogCapture::Line& line : log.lines())
            found = found || (line.text.contains(c.fragment) && line.priority == c.priority);
        EXPECT_TRUE(found) << log.texts().join("\n").toStdString();
        EXPECT_TRUE(box.valueArray().isEmpty());
    }
}

TEST_F(SourceRun, WithoutADocumentTheRunIsNeverCancelled)
{
    // Without a document there is no cancel flag to ask, and the run must still finish and deliver
    // its load.
    box.setMyDocument(nullptr);
    box.setUrlArray({server.url("/fast")});
    box.process();
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_TRUE(loadAt(box, 0)->boxDataLoadSuccess());
}

} // namespace
