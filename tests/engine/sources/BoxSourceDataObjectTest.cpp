#include "engine/sources/BoxSourceDataObject.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "engine/sources/PageBodyDecoder.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "tests/engine/sources/SourceTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/CutBodies.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/StandInNetwork.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPdf.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/modules/ModuleLoader.h"

namespace {

using Load = std::shared_ptr<BoxSourceDataObject>;

// Tells that the load has ended, not that it went well; a failed or cancelled load counts as done
// too, so callers check boxDataLoadSuccess separately.
bool finished(const Load& load)
{
    return waitUntil([&] { return load->boxDataDoneLoading(); });
}

// GoogleTest builds a new fixture for each test, so routes, preferences and log lines do not leak
// from one test to the next. Within a test they pile up over the rounds of a loop, which is why
// loops clear the log or reset a counter themselves.
class SourceDataObjectWeb : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    // Declared first and so destroyed last: the private preferences outlive the server and the log
    // capture.
    PrivateDefaults defaults;
    HttpTestServer server;
    LogCapture log;
};

// The two bytes c3 a9 are one character in UTF-8, so a body of 12 bytes must come out as 11
// characters. This shows that the charset of the Content-Type header reaches the decoder.
TEST_F(SourceDataObjectWeb, FastPageBecomesTextAndSendsUserAgent)
{
    server.addRoute("/page",
                    HttpResponse::text(200, "<p>caf\xc3\xa9</p>", "text/html; charset=utf-8"));
    const Load load =
        BoxSourceDataObject::initWithURLUsingUserAgent(QUrl(server.url("/page")), "AgentX/1");
    // The load has merely been started; its answer is taken in while finished waits. Type and
    // source URL can already be asked for.
    EXPECT_FALSE(load->boxDataDoneLoading());
    EXPECT_EQ(load->boxDataType(), BoxDataObj::KindSource);
    EXPECT_EQ(load->boxSourceURL(), server.url("/page"));
    ASSERT_TRUE(finished(load));
    EXPECT_TRUE(load->boxDataLoadSuccess());
    EXPECT_EQ(load->boxDataObject().toString(), QString::fromUtf8("<p>caf\xc3\xa9</p>"));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "AgentX/1");
    // A finished load must have given up its connection as well, not just set its done flag.
    EXPECT_FALSE(load->hasRunningConnection());
}

// Asks for no particular text, just for an agent that is neither empty nor the one another test
// passes in. The exact text is compared in the next test.
TEST_F(SourceDataObjectWeb, DefaultUserAgentComesFromTheStringTable)
{
    server.addRoute("/ua", HttpResponse::text(200, "x"));
    const Load load = BoxSourceDataObject::initWithURL(QUrl(server.url("/ua")));
    ASSERT_TRUE(finished(load));
    EXPECT_FALSE(server.requests().at(0).header("User-Agent").isEmpty());
    EXPECT_NE(server.requests().at(0).header("User-Agent"), "AgentX/1");
}

// A carriage return and line feed in a header value would end that header and begin a new one,
// here X-Injected. The whole agent is replaced rather than trimmed, and the load still succeeds.
TEST_F(SourceDataObjectWeb, AnAgentWithControlCharactersIsReplacedByTheProgramsOwn)
{
    server.addRoute("/ua", HttpResponse::text(200, "x"));
    // The second agent needs its length of 3 spelled out, since a conversion that looks for the
    // end of the string would stop at the zero byte and leave a harmless "a".
    for (const QString& agent :
         {QStringLiteral("a\r\nX-Injected: 1"), QString::fromUtf8("a\0b", 3)}) {
        SCOPED_TRACE(agent.toStdString());
        // Requests pile up over both rounds: the count before is 0 in the first and 1 in the
        // second. One more afterwards proves that last() is the request of this round.
        const qsizetype before = server.requests().size();
        const Load load =
            BoxSourceDataObject::initWithURLUsingUserAgent(QUrl(server.url("/ua")), agent);
        ASSERT_TRUE(finished(load));
        EXPECT_TRUE(load->boxDataLoadSuccess());
        ASSERT_EQ(server.requests().size(), before + 1);
        const HttpRequestRecord request = server.requests().last();
        EXPECT_EQ(request.header("User-Agent"),
                  StringTable::localizedString(QStringLiteral("QUILUserAgent")).toUtf8());
        EXPECT_TRUE(request.header("X-Injected").isEmpty());
        EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
            4,
            QStringLiteral("The user agent for %1 holds control characters; the program's "
                           "own was sent instead.")
                .arg(server.url("/ua"))}));
    }
}

// An answer outside 2xx is a failed load: its body is the server's complaint and becomes
// the payload only when errors are wanted inline.
TEST_F(SourceDataObjectWeb, ErrorStatusesReportThePhraseAndFailTheLoad)
{
    // payload is what stringValue gives: the body when errors are inline, empty when they are not.
    struct Case
    {
        int status;
        QByteArray body;
        bool inlineErrors;
        bool success;
        QString payload;
        QString logFragment;
    };
    // With errors wanted inline, a 404 with a body shows that body, while a 500 with an empty body
    // falls back to the phrase "internal server error". The payload never turns the load into a
    // success.
    const QList<Case> cases = {
        {404, "<h1>missing</h1>", false, false, "", "404 not found for URL "},
        {404, "<h1>missing</h1>", true, false, "<h1>missing</h1>", "404 not found for URL "},
        {500, "", true, false, "internal server error",
         "Source Connection to URL Got Error Response:code:500 internal server error"},
        {503, "busy", false, false, "", "code:503 service unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        defaults.defaults().setObjectForKey(c.inlineErrors ? "YES" : "NO",
                                            WKLPrefKeyInlineErrorMessages);
        const QByteArray path = "/status" + QByteArray::number(c.status);
        server.addRoute(path, HttpResponse::text(c.status, c.body));
        // Both 404 cases look for the same fragment, so a line left from the first would satisfy
        // the second.
        log.clear();
        const Load load =
            BoxSourceDataObject::initWithURL(QUrl(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(finished(load));
        EXPECT_EQ(load->boxDataLoadSuccess(), c.success);
        EXPECT_EQ(load->errorString(), BoxSourceDataObject::reasonPhraseForStatusCode(c.status));
        EXPECT_EQ(load->stringValue(), c.payload);
        // Fatal on purpose: the loop below tests just the lines holding the fragment, and would
        // pass without testing anything if there were none.
        ASSERT_TRUE(log.contains(c.logFragment)) << log.texts().join("\n").toStdString();
        for (const LogCapture::Line& line : log.lines()) {
            if (line.text.contains(c.logFragment)) {
                EXPECT_EQ(line.priority, 5);
            }
        }
    }
}

// Each answer has status 200 and a good header, so the break in the body alone must fail the load,
// whether it comes at once, by closing early or after some pieces have arrived.
TEST_F(SourceDataObjectWeb, TransferBrokenAfterTheHeaderIsAFailedLoad)
{
    HttpResponse cut = HttpResponse::text(200, QByteArray(4000, 'x'), "text/plain");
    cut.cutBodyAfter = 100;
    server.addRoute("/cut", cut);
    // Declares 50 bytes but sends 10. The close afterwards is what tells the client that the other
    // 40 will not come; on a connection left open it would go on waiting.
    HttpResponse overstated = HttpResponse::text(200, QByteArray(10, 'y'), "text/plain");
    overstated.addHeader("Content-Length", "50");
    overstated.closeAfter = true;
    server.addRoute("/overstated", overstated);
    // Pieces of 100 bytes, 50 ms apart, let the client take in part of the body before the cut at
    // 300, so the failure meets a load that already holds data.
    HttpResponse trickleThenCut = HttpResponse::text(200, QByteArray(4000, 'z'), "text/plain");
    trickleThenCut.cutBodyAfter = 300;
    trickleThenCut.chunkBytes = 100;
    trickleThenCut.chunkDelayMs = 50;
    server.addRoute("/trickle-cut", trickleThenCut);
    QList<QByteArray> paths = {"/cut", "/overstated", "/trickle-cut"};
    paths << addCutBodyRoutes(server, "/broken", "broken");

    for (bool inlineErrors : {false, true}) {
        defaults.defaults().setObjectForKey(inlineErrors ? "YES" : "NO",
                                            WKLPrefKeyInlineErrorMessages);
        for (const QByteArray& path : paths) {
            SCOPED_TRACE(path.toStdString() + (inlineErrors ? " inline" : ""));
            // Set back to zero in each round so that the check below shows this load added nothing
            // to the lifetime count, although some bytes did arrive.
            defaults.defaults().setIntegerForKey(0, QUILPrefKeyBytesLoadedLifetimeCount);
            const Load load =
                BoxSourceDataObject::initWithURL(QUrl(server.url(QString::fromLatin1(path))));
            ASSERT_TRUE(finished(load));
            EXPECT_FALSE(load->boxDataLoadSuccess());
            EXPECT_FALSE(load->errorString().isEmpty());
            // The bytes received before the break are not shown in either mode: the payload is the
            // error text when errors are inline, otherwise empty.
            EXPECT_EQ(load->stringValue(), inlineErrors ? load->errorString() : QString());
            EXPECT_FALSE(load->hasRunningConnection());
            EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyBytesLoadedLifetimeCount), 0);
        }
    }
}

// Qt fails a cut body on a real socket itself; a reply that still ends without any error
// but short of its declared length is cut all the same. A compressed body is declared at
// its compressed size, and a body due to nobody has no length to reach.
TEST(SourceDataObject, ReplyEndingShortOfItsLengthIsAFailedLoad)
{
    PrivateDefaults defaults;
    // An empty error marks a case that must succeed with the whole body as its text; any other
    // error must be reported word for word.
    struct Case
    {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        QString error; // empty: a whole body
        int bodyBytes = 100;
    };
    // One missing byte is enough: 100 of 101 is cut, 100 of 100 is whole. For the short 404 page
    // the cut is reported instead of the status phrase. The 304 case has no body at all and still
    // fails, but with its own phrase.
    const QList<Case> cases = {
        {"short",
         {{"Content-Length", "4000"}},
         200,
         "The connection closed after 100 of 4000 bytes."},
        {"short error page",
         {{"Content-Length", "101"}},
         404,
         "The connection closed after 100 of 101 bytes."},
        {"whole", {{"Content-Length", "100"}}, 200, ""},
        {"no length", {}, 200, ""},
        {"compressed", {{"Content-Length", "4000"}, {"Content-Encoding", "gzip"}}, 200, ""},
        // The length of a page not modified is that of the page the asker holds: the answer
        // says it is not modified, not that it was cut.
        {"not modified", {{"Content-Length", "4000"}}, 304, "not modified", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInNetwork network([&c](const HttpTransfer::Request&) {
            return StandInNetwork::Reply{c.status, c.headers, QByteArray(c.bodyBytes, 'b')};
        });
        defaults.defaults().setIntegerForKey(0, QUILPrefKeyBytesLoadedLifetimeCount);
        const Load load = BoxSourceDataObject::initWithURL(QUrl("http://stand.in/page"));
        ASSERT_TRUE(finished(load));
        EXPECT_FALSE(load->hasRunningConnection());
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(load->boxDataLoadSuccess());
            EXPECT_EQ(load->errorString(), c.error);
            EXPECT_EQ(load->stringValue(), QString());
            EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyBytesLoadedLifetimeCount), 0);
        } else {
            EXPECT_TRUE(load->boxDataLoadSuccess());
            // The gzip case passes through here as well: its 100 bytes are taken as they come, and
            // the declared 4000 is not held against them.
            EXPECT_EQ(load->stringValue(), QString(c.bodyBytes, u'b'));
        }
    }
}

// The first answer is a 302, outside 2xx, yet it must leave neither a failure nor an error text
// behind once the second page has arrived.
TEST_F(SourceDataObjectWeb, RedirectIsFollowed)
{
    server.addRoute("/old", HttpResponse::redirect(302, "/new"));
    server.addRoute("/new", HttpResponse::text(200, "moved here"));
    const Load load = BoxSourceDataObject::initWithURL(QUrl(server.url("/old")));
    ASSERT_TRUE(finished(load));
    EXPECT_TRUE(load->boxDataLoadSuccess());
    EXPECT_EQ(load->stringValue(), "moved here");
    EXPECT_EQ(load->errorString(), "");
}

TEST_F(SourceDataObjectWeb, BodyArrivingInPiecesIsWholeAndInOrder)
{
    // Numbered lines, so a piece that lands at the wrong place or twice shows.
    QByteArray body;
    // Each line is 7 digits and a newline, 8 bytes, so the loop stops at 38400 lines, exactly
    // 307200 bytes.
    for (int line = 0; body.size() < 300 * 1024; ++line)
        body += QByteArray::number(line).rightJustified(7, '0') + '\n';
    // The first 3000 bytes are 375 lines. Sent 700 at a time they make four full pieces and one of
    // 200, and as 700 is no multiple of 8, pieces end in the middle of a line.
    HttpResponse trickle = HttpResponse::text(200, body.left(3000), "text/plain");
    trickle.chunkBytes = 700;
    trickle.chunkDelayMs = 20;
    server.addRoute("/trickle", trickle);
    HttpResponse unsized = trickle;
    // Without a declared length the end of the body is known by the connection closing, so
    // closeAfter must go with it or the load would not end.
    unsized.addContentLength = false;
    unsized.closeAfter = true;
    server.addRoute("/unsized", unsized);
    server.addRoute("/large", HttpResponse::text(200, body, "text/plain"));
    HttpResponse largeUnsized = HttpResponse::text(200, body, "text/plain");
    largeUnsized.addContentLength = false;
    largeUnsized.closeAfter = true;
    server.addRoute("/large-unsized", largeUnsized);

    const QList<QPair<const char*, QByteArray>> cases = {
        {"/trickle", body.left(3000)},
        {"/unsized", body.left(3000)},
        {"/large", body},
        {"/large-unsized", body},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        defaults.defaults().setIntegerForKey(0, QUILPrefKeyBytesLoadedLifetimeCount);
        const Load load =
            BoxSourceDataObject::initWithURL(QUrl(server.url(QString::fromLatin1(path))));
        ASSERT_TRUE(finished(load));
        EXPECT_TRUE(load->boxDataLoadSuccess());
        EXPECT_EQ(load->stringValue(), QString::fromLatin1(expected));
        // The lifetime count must grow by the size of the body exactly once, however many pieces
        // it came in and whether or not its length was declared.
        EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyBytesLoadedLifetimeCount),
                  expected.size());
    }
}

// Both ways of stopping share one log line; they differ in the error text, which is checked word
// for word for the timeout.
TEST_F(SourceDataObjectWeb, CancelAndTimeOutEndARunningLoadFailed)
{
    HttpResponse silent;
    // A server that stays silent keeps the load running, so nothing but the call below can end it.
    silent.neverAnswer = true;
    server.addRoute("/silent", silent);
    for (bool timeout : {false, true}) {
        SCOPED_TRACE(timeout);
        log.clear();
        const Load load = BoxSourceDataObject::initWithURL(QUrl(server.url("/silent")));
        // Fatal because a cancel without a connection merely warns and changes nothing, which
        // would make the checks below meaningless.
        ASSERT_TRUE(load->hasRunningConnection());
        if (timeout)
            load->handleURLConnectionTimeout();
        else
            load->cancelURLConnectionLoad();
        // No wait comes first: both calls must end the load before they return.
        EXPECT_TRUE(load->boxDataDoneLoading());
        EXPECT_FALSE(load->boxDataLoadSuccess());
        EXPECT_FALSE(load->hasRunningConnection());
        EXPECT_FALSE(load->errorString().isEmpty());
        if (timeout) {
            EXPECT_EQ(load->errorString(), "The URL connection timed out.");
        }
        ASSERT_EQ(log.prioritisedLines().size(), 1);
        EXPECT_EQ(log.prioritisedLines().at(0),
                  (LogCapture::Line{4, "Connection cancelled for URL " + server.url("/silent")}));
        // Nothing arrives later to change the outcome.
        waitUntil([] { return false; }, 100);
        EXPECT_FALSE(load->boxDataLoadSuccess());
    }
}

// The limit is inclusive and holds for files as for web pages: 65536 bytes load, 65537 fail. The
// endless body shows that the load stops by itself rather than waiting for an end that does not
// come.
TEST_F(SourceDataObjectWeb, BodiesPastTheSizeLimitFailTheLoad)
{
    const qint64 limit = 64 * 1024;
    defaults.defaults().setIntegerForKey(limit, QUILPrefKeyURLLoadSizeLimit);
    HttpResponse endless = HttpResponse::text(200, QByteArray(16 * 1024, 'e'));
    endless.endlessBody = true;
    endless.chunkDelayMs = 1;
    server.addRoute("/endless", endless);
    server.addRoute("/exact", HttpResponse::text(200, QByteArray(limit, 'x')));
    server.addRoute("/over", HttpResponse::text(200, QByteArray(limit + 1, 'o')));
    TempDir dir;
    const QString bigFile = dir.writeFile("big.txt", QByteArray(limit + 1, 'f'));
    const QString exactFile = dir.writeFile("exact.txt", QByteArray(limit, 'f'));
    struct Case
    {
        QString url;
        bool inlineErrors;
        bool success;
    };
    const QList<Case> cases = {
        {server.url("/endless"), false, false},
        {server.url("/endless"), true, false},
        {server.url("/over"), false, false},
        {server.url("/exact"), false, true},
        {QUrl::fromLocalFile(bigFile).toString(), true, false},
        {QUrl::fromLocalFile(exactFile).toString(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        defaults.defaults().setObjectForKey(c.inlineErrors ? "YES" : "NO",
                                            WKLPrefKeyInlineErrorMessages);
        log.clear();
        const Load load = BoxSourceDataObject::initWithURL(QUrl(c.url));
        ASSERT_TRUE(finished(load));
        EXPECT_EQ(load->boxDataLoadSuccess(), c.success);
        EXPECT_FALSE(load->hasRunningConnection());
        if (c.success) {
            // The full size shows that a body of exactly the limit is not shortened to fit.
            EXPECT_EQ(load->stringValue().size(), limit);
            continue;
        }
        const QString reason = QStringLiteral("The data from URL %1 is larger than the limit of "
                                              "65536 bytes; the load was stopped.")
                                   .arg(load->boxSourceURL());
        EXPECT_EQ(load->errorString(), reason);
        EXPECT_TRUE(log.lines().contains(LogCapture::Line{5, reason}));
        // What arrived before the limit is not passed on as if it were the page.
        const QVariant expected = c.inlineErrors ? QVariant(reason) : QVariant(QByteArray());
        // The type is compared as well as the value: the reason is held as a string, but an empty
        // payload as a byte array.
        EXPECT_EQ(load->boxDataObject().metaType(), expected.metaType());
        EXPECT_EQ(load->boxDataObject(), expected);
    }
}

// The limit bounds what the load holds, not only what it counts: a body growing by copies
// of itself would hold about twice the limit before it stops.
TEST_F(SourceDataObjectWeb, AnEndlessBodyHoldsLittleMoreThanTheLimit)
{
    // The limit is 32 MB and the run may hold 32 + 8 + 16 = 56 MB. A body copied in order to grow
    // would need about 64 MB near the limit and so fail the run.
    const qint64 limit = 32LL << 20;
    defaults.defaults().setIntegerForKey(limit, QUILPrefKeyURLLoadSizeLimit);
    HttpResponse endless = HttpResponse::text(200, QByteArray(256 * 1024, 'e'));
    endless.endlessBody = true;
    server.addRoute("/endless", endless);
    const QUrl url(server.url("/endless"));
    const MemoryLimitedRun run =
        MemoryLimitedRun::runHoldingAtMost(limit + limit / 4 + (16LL << 20), [&] {
            const Load load = BoxSourceDataObject::initWithURL(url);
            // True just for a load that failed because of the size limit; one that ended for some
            // other reason does not count as a pass.
            return finished(load) && !load->boxDataLoadSuccess()
                && load->errorString().contains(QStringLiteral("larger than the limit"));
        });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// A load handed on as it arrived lets go of what only a running or failed load needs; it
// answers and archives as a load of the same page that was not handed on. A web load hears
// of its arrival from inside the load, which goes only once the run lets go of it.
TEST_F(SourceDataObjectWeb, AHandedOnLoadAnswersAndArchivesAsOneThatWasNot)
{
    const TempDir dir;
    server.addRoute("/ok", HttpResponse::text(200, "<p>ok</p>"));
    server.addRoute("/partial", HttpResponse::text(203, "<p>partial</p>"));
    // The odd file name needs escaping in its URL, and 203 is a success other than 200. Both must
    // still be answered correctly after the load has dropped what it could.
    const QList<QUrl> urls = {
        QUrl::fromLocalFile(dir.writeFile("plain.html", QByteArray("<p>file</p>"))),
        QUrl::fromLocalFile(dir.writeFile("with space & more.html", QByteArray("<p>odd</p>"))),
        QUrl(server.url("/ok")),
        QUrl(server.url("/partial")),
    };
    // Collects what is compared between the two loads. isNull is listed separately because Qt
    // treats a null string and an empty one as equal, so errorString alone would hide a change
    // from one to the other.
    const auto answers = [](const Load& load) {
        return QVariantList{
            load->boxDataURLObj(),        load->errorString(),
            load->errorString().isNull(), load->boxDataDoneLoading(),
            load->boxDataLoadSuccess(),   load->responseStatusCode(),
            load->stringValue(),          Archiver::archivedDataWithRootObject(load)};
    };
    for (const QUrl& url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        const Load kept = BoxSourceDataObject::initWithURL(url);
        const Load handedOn = BoxSourceDataObject::initWithURL(url);
        // A plain pointer, because a shared one captured in a callback that the load itself keeps
        // would make the load own itself and never be freed.
        BoxSourceDataObject* arrived = handedOn.get();
        // A file load is already done here, so a callback set now would come too late; it is
        // handed on directly instead.
        if (handedOn->boxDataDoneLoading())
            handedOn->keepOnlyWhatIsHandedOn();
        else
            handedOn->setWhenLoaded([arrived] { arrived->keepOnlyWhatIsHandedOn(); });
        ASSERT_TRUE(finished(kept) && finished(handedOn));
        // Needed besides finished: the callback runs from inside the load, so the load can be done
        // while its connection is still being wound up.
        ASSERT_TRUE(waitUntil([&] { return !handedOn->hasRunningConnection(); }));
        // Called on both loads, so keepOnlyWhatIsHandedOn remains the one difference between them
        // when they are compared.
        handedOn->letGoOfFinishedLoad();
        kept->letGoOfFinishedLoad();
        EXPECT_TRUE(handedOn->boxDataLoadSuccess());
        EXPECT_EQ(answers(handedOn), answers(kept));
        // The start time is among the things let go, which is why it is not in the compared list.
        EXPECT_FALSE(handedOn->boxDataStartTime().isValid());
        // What is set afterwards is kept over what the handed-on load stood for.
        handedOn->setErrorString(QStringLiteral("later"));
        EXPECT_EQ(handedOn->errorString(), QStringLiteral("later"));
        EXPECT_EQ(handedOn->boxDataURLObj(), kept->boxDataURLObj());
    }
}

TEST(SourceDataObject, RefusedConnectionEndsFailedWithAReason)
{
    PrivateDefaults defaults;
    defaults.defaults().setObjectForKey("YES", WKLPrefKeyInlineErrorMessages);
    quint16 port = 0;
    {
        // Listening without a port number makes the system pick a free one. The probe closes at
        // the end of the block, so nothing listens on that port when the load tries it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    const Load load = BoxSourceDataObject::initWithURL(
        QUrl(QStringLiteral("http://127.0.0.1:%1/none").arg(port)));
    ASSERT_TRUE(finished(load));
    EXPECT_FALSE(load->boxDataLoadSuccess());
    EXPECT_FALSE(load->errorString().isEmpty());
    EXPECT_EQ(load->stringValue(), load->errorString());
}

// An object that never loaded anything counts as done and successful. Cancelling must leave it so,
// unlike cancelling a running load, which makes it fail.
TEST(SourceDataObject, CancellingAFinishedObjectOnlyWarns)
{
    ConsoleCapture console;
    LogCapture log;
    BoxSourceDataObject empty;
    EXPECT_TRUE(empty.boxDataDoneLoading());
    EXPECT_TRUE(empty.boxDataLoadSuccess());
    empty.cancelURLConnectionLoad();
    EXPECT_TRUE(empty.boxDataLoadSuccess());
    EXPECT_TRUE(console.contains("BoxSourceDataObject:cancelURLConnectionLoad:WARNING:The "
                                 "connection was nil, nothing to cancel."));
    // The warning goes to the console alone; the log line of a real cancel must not appear.
    EXPECT_TRUE(log.lines().isEmpty());
}

// Files are read in pieces of 1 MB: a file of several pieces and a partial last one must come
// back whole and in order.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    return bytes;
}

TEST(SourceDataObject, LocalFilesAreReadWhileTheObjectIsMade)
{
    PrivateDefaults defaults;
    TempDir dir;
    struct Case
    {
        QString name;
        QByteArray bytes;
        QString text; // null: expect the raw bytes as payload
    };
    // These lines come to 3,488,890 bytes: three full pieces of 1 MB and a partial fourth.
    const QByteArray pieces = numberedLines(300'000);
    // The extension leads to the reader: text and HTML are kept as they stand, while RTF loses its
    // font table and turns \\par into a newline. A .doc that holds RTF is read as RTF too.
    const QList<Case> cases = {
        {"pieces.txt", pieces, QString::fromLatin1(pieces)},
        {"plain.txt", "one\ntwo\n", "one\ntwo\n"},
        {"page.html", "<html><body>Hello</body></html>", "<html><body>Hello</body></html>"},
        {"note.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Hello\\par World}",
         "Hello\nWorld"},
        {"word.doc", "{\\rtf1 Inside a doc}", "Inside a doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.writeFile(c.name, c.bytes);
        const Load load = BoxSourceDataObject::initWithURL(QUrl::fromLocalFile(path));
        // Checked without waiting, since the file must have been read inside initWithURL.
        EXPECT_TRUE(load->boxDataDoneLoading());
        EXPECT_TRUE(load->boxDataLoadSuccess());
        EXPECT_EQ(load->boxSourceURL(), QUrl::fromLocalFile(path).toString());
        EXPECT_EQ(load->boxDataObject().toString(), c.text);
    }
}

// A Word document is read by antiword: its standard output is the text, its messages are
// not, and a failed run gives no text. A stand-in on PATH plays antiword.
TEST(SourceDataObject, WordDocumentsAreReadThroughAntiword)
{
    PrivateDefaults defaults;
    TempDir dir;
    // PATH belongs to the whole process, so it is kept here and put back at the end for the tests
    // that follow.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.makeFolder(QStringLiteral("bin")).toLocal8Bit() + ':' + oldPath);
    struct Case
    {
        const char* name;
        QByteArray script;
        QString text;
    };
    // The first script prints its third argument as a file, so it gives the body back just when
    // the decoder has stored the body and passed the path in that place. The second prints "half"
    // before it fails, and even that must be dropped.
    const Case cases[] = {
        {"read", "echo 'antiword: a warning' >&2\ncat \"$3\"\n", QStringLiteral("Body text\n")},
        {"failed", "echo half\nexit 1\n", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program =
            dir.writeFile(QStringLiteral("bin/antiword"), QByteArray("#!/bin/sh\n") + c.script);
        // The script needs the execute bit to be started and the read bit for the shell to read
        // it.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(PageBodyDecoder::stringFromDOCorRTFData("Body text\n", "doc",
                                                          QStringLiteral("file:///w.doc")),
                  c.text);
        // The file was left without write permission, so it is removed before the next round
        // writes another script under the same name.
        QFile::remove(program);
    }
    qputenv("PATH", oldPath);
}

// Checks that both texts are there and in page order; what stands between them is left open.
TEST(SourceDataObject, PdfPagesAreJoinedInOrder)
{
    PrivateDefaults defaults;
    TempDir dir;
    const QString path = dir.writeFile("doc.pdf", pdfWithText("Alpha", "Omega"));
    const Load load = BoxSourceDataObject::initWithURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(load->boxDataLoadSuccess());
    const QString text = load->stringValue();
    EXPECT_TRUE(text.contains("Alpha"));
    EXPECT_TRUE(text.contains("Omega"));
    EXPECT_LT(text.indexOf("Alpha"), text.indexOf("Omega"));
}

// An unreadable PDF still counts as a successful load. Its text is empty but not null, so it can
// be told from a payload that was never set.
TEST(SourceDataObject, PdfThatCannotBeReadGivesEmptyText)
{
    PrivateDefaults defaults;
    TempDir noModules;
    struct Case
    {
        const char* name;
        QByteArray body;
        bool moduleMissing;
    };
    // The first body has the PDF marker but no document behind it; the second is a good PDF with
    // no module to read it.
    const Case cases[] = {
        {"data that is no PDF", "%PDF-1.4 broken", false},
        {"no pdf module", pdfWithText("Alpha", "Omega"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Points the loader at an empty folder, so the PDF module cannot be found there.
        if (c.moduleMissing)
            ModuleLoader::setModuleDirectory(noModules.path());
        ConsoleCapture console;
        LogCapture log;
        BoxSourceDataObject object;
        // Nothing is fetched from this address. It must be set before finishWithBody, as its
        // extension picks the PDF reader.
        object.setBoxSourceURL(QStringLiteral("http://h/x/file.pdf"));
        object.finishWithBody(c.body, QString());
        // Put back before the checks, so that later rounds and tests find the PDF module again.
        ModuleLoader::setModuleDirectory(QStringLiteral(QUILL_MODULE_DIR));
        EXPECT_TRUE(object.boxDataLoadSuccess());
        const QString text = object.boxDataObject().toString();
        EXPECT_TRUE(text.isEmpty() && !text.isNull());
        EXPECT_TRUE(console.contains("BoxSourceDataObject:stringFromPDFURL:ERROR:pdfDoc:NIL!!!"));
        // Both cases give the same console error; the log line tells a missing module from a bad
        // document.
        EXPECT_EQ(log.contains("The pdf module cannot be used: "), c.moduleMissing);
    }
}

TEST(SourceDataObject, UnreadableFileEndsFailedWithTheReason)
{
    PrivateDefaults defaults;
    TempDir dir;
    // A FIFO would block the open and a device would be read to the size limit: neither is
    // a page.
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {dir.filePath("absent.txt"), QStringLiteral("No such file or directory")},
        {makeFifo(dir, "fifo.txt"), QStringLiteral("not a regular file")},
        {QStringLiteral("/dev/zero"), QStringLiteral("not a regular file")},
        {dir.path(), QStringLiteral("not a regular file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ConsoleCapture console;
        const Load load = BoxSourceDataObject::initWithURL(QUrl::fromLocalFile(c.path));
        // No wait here either: a file that cannot be read must fail before initWithURL returns,
        // with the same reason in errorString and on the console.
        EXPECT_TRUE(load->boxDataDoneLoading());
        EXPECT_FALSE(load->boxDataLoadSuccess());
        EXPECT_EQ(load->errorString(), c.reason);
        EXPECT_TRUE(console.contains("Error reading file:" + c.reason));
    }
}

TEST(SourceDataObject, ExtensionChoosesTheReaderExactly)
{
    PrivateDefaults defaults;
    const QByteArray pdf = pdfWithText("Inside", "PDF");
    struct Case
    {
        QString url;
        bool readAsPdf;
    };
    // Just "pdf" and "PDF" match; mixed case does not, and a query counts as part of the
    // extension, so "pdf?page=2" is not a PDF.
    const QList<Case> cases = {
        {"http://h/x/file.pdf", true},
        {"http://h/x/file.PDF", true},
        {"http://h/x/file.Pdf", false},
        {"http://h/x/file.pdf?page=2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        BoxSourceDataObject object;
        object.setBoxSourceURL(c.url);
        object.finishWithBody(pdf, QString());
        EXPECT_TRUE(object.boxDataLoadSuccess());
        const QString text = object.boxDataObject().toString();
        // Finding "Inside" is not enough, because the raw bytes of the PDF could hold it too. Raw
        // bytes taken as text begin with "%PDF", which rules them out.
        EXPECT_EQ(text.contains("Inside") && !text.startsWith("%PDF"), c.readAsPdf)
            << text.left(40).toStdString();
    }
}

TEST(SourceDataObject, LargeBodiesAreReadAsLossyAscii)
{
    PrivateDefaults defaults;
    // The limit itself still belongs to the exact reading; one byte more switches to the lossy
    // one.
    for (qsizetype size : {PageBodyDecoder::LargeBodyLimit, PageBodyDecoder::LargeBodyLimit + 1}) {
        SCOPED_TRACE(size);
        QByteArray body(size, 'a');
        body.replace(0, 2, "\xc3\xa9");
        LogCapture log;
        BoxSourceDataObject object;
        object.setBoxSourceURL("http://h/big.txt");
        object.finishWithBody(body, "utf-8");
        const bool large = size > PageBodyDecoder::LargeBodyLimit;
        EXPECT_EQ(log.contains("is larger than 10MB"), large);
        EXPECT_EQ(object.boxDataObject().toString().left(2),
                  large ? QString("??") : (QString(QChar(0xe9)) + "a"));
        EXPECT_TRUE(body.isDetached()); // neither text keeps the body's bytes
    }
    // A large body that nothing else holds is made lossy where it lies, never held twice.
    QByteArray body(PageBodyDecoder::LargeBodyLimit + 1, 'a');
    body.replace(0, 2, "\xc3\xa9");
    // The address is noted before the move, to show afterwards that the text lies in the same
    // buffer.
    const char* const bytes = body.constData();
    BoxSourceDataObject object;
    object.setBoxSourceURL("http://h/big.txt");
    // Moving makes the object the sole holder of the bytes. With a second holder, Qt's shared data
    // would have to be copied before it could be changed.
    object.finishWithBody(std::move(body), "utf-8");
    EXPECT_EQ(object.latin1TextPayload().constData(), bytes);
    EXPECT_TRUE(object.latin1TextPayload().startsWith("??a"));
}

// Once a body's text is made, its bytes are let go; a text that is the bytes read one per
// character is held as those very bytes instead, with no second copy.
TEST(SourceDataObject, BodyBytesAreHeldOnlyAsTheirOwnText)
{
    PrivateDefaults defaults;
    struct Case
    {
        const char* what;
        QByteArray body;
        QString charset;
        QString text;
        bool heldAsText;
    };
    // Byte e9 in Latin-1 is character U+00E9, the same number, so the bytes can serve as the text.
    // UTF-8 uses two bytes for that character and Windows 1252 maps 80 to U+20AC, so these need a
    // text of their own.
    const Case cases[] = {
        {"plain ASCII page", "<html><meta charset=\"utf-8\"><p>plain</p>", "",
         "<html><meta charset=\"utf-8\"><p>plain</p>", true},
        {"ASCII page read as UTF-8", "<p>plain</p>", "utf-8", "<p>plain</p>", true},
        {"Latin-1 page", "caf\xe9", "iso-8859-1", "caf\u00e9", true},
        {"UTF-8 page", "caf\xc3\xa9", "utf-8", "caf\u00e9", false},
        {"Windows 1252 page", "\x80 5", "windows-1252", "\u20ac 5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray body = c.body;
        // Ends the sharing with the table entry. From here on isDetached is false just when the
        // object has kept a share of these bytes.
        body.detach();
        BoxSourceDataObject object;
        object.setBoxSourceURL("http://h/page.html");
        object.finishWithBody(body, c.charset);
        EXPECT_TRUE(object.boxDataLoadSuccess());
        EXPECT_EQ(object.boxDataObject(), QVariant(c.text));
        // Size is counted in characters of the text, not bytes: the UTF-8 page arrives as 5 bytes
        // and counts as 4.
        EXPECT_EQ(object.boxDataSize(), quint32(c.text.size()));
        EXPECT_EQ(body.isDetached(), !c.heldAsText);
        EXPECT_EQ(object.latin1TextPayload().isNull(), !c.heldAsText);
        if (c.heldAsText) {
            // The same address proves that the text is the very buffer passed in and not an equal
            // copy.
            EXPECT_EQ(object.latin1TextPayload().constData(), body.constData());
        }
    }
}

TEST(SourceDataObject, EmptyBodyEndsWithoutSuccess)
{
    BoxSourceDataObject object;
    // A new object starts out successful, so the flag is lowered first; otherwise the last check
    // could not show that an empty body leaves it alone.
    object.setBoxDataLoadSuccess(false);
    object.finishWithBody(QByteArray(), QString());
    EXPECT_TRUE(object.boxDataDoneLoading());
    EXPECT_FALSE(object.boxDataLoadSuccess());
}

// Version 0 archives do not carry the success flag, so a load that succeeded comes back as not
// successful, though with its text. From version 1 on the flag survives.
TEST(SourceDataObject, ArchiveKeepsUrlAndSuccessByVersion)
{
    PrivateDefaults defaults;
    TempDir dir;
    const QString path = dir.writeFile("a.txt", QByteArray("kept"));
    const Load load = BoxSourceDataObject::initWithURL(QUrl::fromLocalFile(path));
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        ArchiveClassRegistry::setVersion("BoxSourceDataObject", version);
        const QByteArray data = Archiver::archivedDataWithRootObject(load);
        // Set back before reading, so that the current class reads data written under the older
        // version.
        ArchiveClassRegistry::setVersion("BoxSourceDataObject", BoxSourceDataObject::ClassVersion);
        auto back = std::dynamic_pointer_cast<BoxSourceDataObject>(
            Unarchiver::unarchiveArchivableObjectWithData(data));
        // The cast gives null when the archive holds another type or nothing, and the checks below
        // would then follow a null pointer.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->boxDataURLObj(), load->boxDataURLObj());
        EXPECT_EQ(back->stringValue(), "kept");
        EXPECT_TRUE(back->boxDataDoneLoading());
        EXPECT_EQ(back->boxDataLoadSuccess(), version >= 1);
        // The start time does not come back in either version.
        EXPECT_FALSE(back->boxDataStartTime().isValid());
    }
}

} // namespace
