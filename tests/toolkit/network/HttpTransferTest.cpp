/*
 * Runs HttpTransfer over real connections to a local HttpTestServer and checks how exchanges end:
 * whole, redirected too often, cut, stalled, or destroyed by their own handlers. Constructing a
 * transfer with a session, a request and handlers starts it, and runUntil then turns the Qt event
 * loop until the awaited calls have come. recordInto supplies handlers that write into a Load,
 * which the test reads afterwards. In each test the session is declared before the transfers, so
 * it is destroyed after them.
 */
#include "toolkit/network/HttpTransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/CutBodies.h"
#include "tests/support/HttpTestServer.h"

namespace {

// One transfer together with what its handlers have reported. The handlers from recordInto keep a
// reference to this object, so it has to stay at the same address while the transfer lives.
struct Load
{
    std::unique_ptr<HttpTransfer> transfer;
    QByteArray body;
    int status = 0;
    // A count instead of a flag, so that a second finished call would show.
    int finishedCalls = 0;
    HttpTransfer::Outcome outcome;
};

HttpTransfer::Handlers recordInto(Load& load)
{
    HttpTransfer::Handlers handlers;
    handlers.response = [&load](const HttpTransfer::Response& response) {
        load.status = response.status;
    };
    // A body can arrive in several calls, so the bytes are appended, never assigned.
    handlers.data = [&load](QByteArrayView bytes) {
        load.body.append(bytes);
        return true;
    };
    handlers.finished = [&load](const HttpTransfer::Outcome& outcome) {
        ++load.finishedCalls;
        load.outcome = outcome;
    };
    return handlers;
}

HttpTransfer::Request get(const QString& url)
{
    HttpTransfer::Request request;
    request.url = QUrl(url);
    return request;
}

HttpResponse inPieces(const QByteArray& body, qsizetype bytes, int delayMs)
{
    HttpResponse response = HttpResponse::text(200, body);
    response.chunkBytes = bytes;
    response.chunkDelayMs = delayMs;
    return response;
}

// The transfers need the event loop to get on, so waiting means processing events, not sleeping.
// The condition is asked once more at the end, so success in the very last turn still counts;
// false means that the time ran out first.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// More exchanges than may run at once: each waits its turn and ends whole, with its own body.
TEST(HttpTransfer, ManyExchangesAtOnceEachEndWithTheirOwnBody)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    constexpr int Count = 60;
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = QByteArray::number(i);
        // The letters repeat after 26 routes, so 0 and 26 both send 'a', but the lengths from 2000
        // to 2059 are all different. A body delivered to the wrong transfer therefore cannot go
        // unnoticed.
        server.addRoute("/p" + name, HttpResponse::text(200, QByteArray(2000 + i, 'a' + i % 26)));
    }
    HttpSession session;
    // Created at full size and never grown: the handlers refer to the elements, and a reallocation
    // would leave those references dangling.
    std::vector<Load> loads(Count);
    for (int i = 0; i < Count; ++i) {
        loads[i].transfer = std::make_unique<HttpTransfer>(
            session, get(server.url("/p" + QString::number(i))), recordInto(loads[i]));
    }
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(loads.begin(), loads.end(),
                           [](const Load& load) { return load.finishedCalls > 0; });
    }));
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loads[i].finishedCalls, 1);
        EXPECT_EQ(loads[i].outcome.failure, HttpTransfer::Failure::None);
        EXPECT_EQ(loads[i].status, 200);
        EXPECT_EQ(loads[i].body, QByteArray(2000 + i, 'a' + i % 26));
    }
}

// Redirects followed by libcurl: up to 50 in a row reach the page, one more fails; the
// fields handed on are the final answer's alone, not those of a redirect or of an interim
// "100 Continue" before it.
TEST(HttpTransfer, FollowedRedirectsStopAtTheLimitAndLeaveNoFieldsBehind)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    constexpr int Allowed = 50;
    // /hop0 to /hop50 each redirect to the next number and /hop51 is the page. Starting at /hop1
    // takes 50 redirects, just within the limit; starting at /hop0 takes 51.
    for (int hop = 0; hop <= Allowed; ++hop) {
        HttpResponse moved = HttpResponse::redirect(302, "/hop" + QByteArray::number(hop + 1));
        // Marks every redirect, so a field carried over from one would show up in the final
        // comparison.
        moved.addHeader("X-Hop", QByteArray::number(hop));
        server.addRoute("/hop" + QByteArray::number(hop), moved);
    }
    server.addRoute("/hop" + QByteArray::number(Allowed + 1),
                    HttpResponse::text(200, "landed", "text/plain"));
    HttpResponse interim;
    interim.rawBytes = "HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
                       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
                       "\r\nend";
    server.addRoute("/interim", interim);
    struct Case
    {
        const char* path;
        HttpTransfer::Failure failure;
        QByteArray body;
    };
    const Case cases[] = {
        {"/hop1", HttpTransfer::Failure::None, "landed"},
        {"/hop0", HttpTransfer::Failure::Protocol, ""},
        {"/interim", HttpTransfer::Failure::None, "end"},
    };
    HttpSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Load load;
        HttpTransfer::Fields fields;
        HttpTransfer::Handlers handlers = recordInto(load);
        // Takes the place of the response handler from recordInto, so it has to record the status
        // as well as the fields.
        handlers.response = [&](const HttpTransfer::Response& response) {
            load.status = response.status;
            fields = response.fields;
        };
        HttpTransfer::Request request = get(server.url(QString::fromLatin1(c.path)));
        request.followRedirects = true;
        load.transfer = std::make_unique<HttpTransfer>(session, request, handlers);
        ASSERT_TRUE(runUntil([&] { return load.finishedCalls > 0; }));
        EXPECT_EQ(load.outcome.failure, c.failure);
        if (c.failure != HttpTransfer::Failure::None)
            continue;
        EXPECT_EQ(load.body, c.body);
        EXPECT_EQ(load.status, 200);
        // The complete set is compared, so a leftover X-Hop or X-Interim fails the test.
        // Content-Length is 6 for "landed" and 3 for "end".
        EXPECT_EQ(fields,
                  (HttpTransfer::Fields{{"Content-Type", "text/plain"},
                                        {"Content-Length", QByteArray::number(c.body.size())}}));
    }
}

// A body that breaks off is a failure every time, however its last bytes and the close
// arrive together; the chunked one closes before its last chunk.
TEST(HttpTransfer, CutBodiesFailEveryTime)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    const QList<QByteArray> paths = addCutBodyRoutes(server, "/x", "front");
    HttpSession session;
    // The timing of the close varies from run to run, so a single pass could succeed by luck.
    for (int round = 0; round < 20; ++round) {
        for (const QByteArray& path : paths) {
            SCOPED_TRACE(path.toStdString() + " round " + std::to_string(round));
            Load load;
            load.transfer = std::make_unique<HttpTransfer>(
                session, get(server.url(QString::fromLatin1(path))), recordInto(load));
            ASSERT_TRUE(runUntil([&] { return load.finishedCalls > 0; }));
            EXPECT_EQ(load.outcome.failure, HttpTransfer::Failure::Cut);
            // The header did arrive before the break, and the outcome has to say so although the
            // exchange failed.
            EXPECT_TRUE(load.outcome.headerReceived);
            EXPECT_FALSE(load.outcome.errorString.isEmpty());
        }
    }
}

// The stall limit ends an answer that stops arriving, and never one that keeps trickling in,
// wherever in a wall-clock second it starts: the late part of a second is where a speed
// figure refreshed once a second lags the most.
TEST(HttpTransfer, TheStallLimitEndsASilentAnswerButNeverATrickle)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // Eight pieces of 100 bytes, 300 ms apart, take over two seconds in all. That is longer than
    // the 1000 ms stall limit while each gap stays well below it, so a limit on the total time
    // would fail here.
    server.addRoute("/trickle", inPieces(QByteArray(800, 't'), 100, 300));
    HttpResponse silent;
    silent.neverAnswer = true;
    server.addRoute("/silent", silent);
    HttpSession session;
    for (int startAtMs : {100, 900}) {
        SCOPED_TRACE(startAtMs);
        // Waits for the 50 ms before the wanted point: 50 to 100 ms into a second, then 850 to
        // 900. Sleeping 5 ms at a time is short enough to meet that window.
        while (QDateTime::currentMSecsSinceEpoch() % 1000 < startAtMs - 50
               || QDateTime::currentMSecsSinceEpoch() % 1000 > startAtMs)
            QThread::msleep(5);
        Load load;
        HttpTransfer::Request request = get(server.url("/trickle"));
        request.stallTimeoutMs = 1000;
        load.transfer = std::make_unique<HttpTransfer>(session, request, recordInto(load));
        ASSERT_TRUE(runUntil([&] { return load.finishedCalls > 0; }));
        EXPECT_EQ(load.outcome.failure, HttpTransfer::Failure::None)
            << load.outcome.errorString.toStdString();
        EXPECT_EQ(load.body, QByteArray(800, 't'));
    }
    Load load;
    HttpTransfer::Request request = get(server.url("/silent"));
    request.stallTimeoutMs = 500;
    QElapsedTimer clock;
    // Started before the transfer, so the measured time includes the whole wait and a limit that
    // fires early shows as less than 500.
    clock.start();
    load.transfer = std::make_unique<HttpTransfer>(session, request, recordInto(load));
    ASSERT_TRUE(runUntil([&] { return load.finishedCalls > 0; }));
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_EQ(load.finishedCalls, 1);
    EXPECT_EQ(load.outcome.failure, HttpTransfer::Failure::TimedOut);
    EXPECT_EQ(load.outcome.errorString, "No data arrived for 500 ms");
}

// A transfer ended from inside any of its handlers calls nothing more, and the exchanges
// beside it run on.
TEST(HttpTransfer, EndedFromInsideAHandlerCallsNothingMore)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // Six pieces of 500 bytes, so there is still data to come after the first call, and a transfer
    // that had not really stopped would deliver it.
    server.addRoute("/slow", inPieces(QByteArray(3000, 's'), 500, 10));
    server.addRoute("/other", HttpResponse::text(200, "other"));
    // The values also serve as indexes into calls.
    enum Where { InResponse, InData, InFinished };
    for (Where where : {InResponse, InData, InFinished}) {
        SCOPED_TRACE(int(where));
        HttpSession session;
        Load ended;
        int calls[3] = {};
        HttpTransfer::Handlers handlers;
        handlers.response = [&](const HttpTransfer::Response&) {
            ++calls[InResponse];
            // Destroys the transfer while it is still inside the call to this handler, so
            // HttpTransfer must not touch its own members once the handler returns.
            if (where == InResponse)
                ended.transfer.reset();
        };
        handlers.data = [&](QByteArrayView) {
            ++calls[InData];
            if (where == InData)
                ended.transfer.reset();
            // Stays true after the reset as well, so it is the destruction and not the return
            // value that ends the transfer.
            return true;
        };
        handlers.finished = [&](const HttpTransfer::Outcome&) {
            ++calls[InFinished];
            // Done without a condition: in the other two cases this handler must not run at all,
            // which the count below checks.
            ended.transfer.reset();
        };
        ended.transfer =
            std::make_unique<HttpTransfer>(session, get(server.url("/slow")), std::move(handlers));
        Load other;
        other.transfer =
            std::make_unique<HttpTransfer>(session, get(server.url("/other")), recordInto(other));
        // The pointer becomes null once the chosen handler has run, so this waits for that and for
        // the neighbour to finish.
        ASSERT_TRUE(runUntil([&] { return !ended.transfer && other.finishedCalls > 0; }));
        // Long enough for the rest of the slow body to arrive.
        QDeadlineTimer settle(300);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(calls[InResponse], 1);
        // How many calls the body takes depends on how it arrives, so a full run is only held to
        // at least one. Ended in the response handler there must be none, ended in the data
        // handler exactly one.
        if (where == InFinished)
            EXPECT_GE(calls[InData], 1);
        else
            EXPECT_EQ(calls[InData], where == InData ? 1 : 0);
        EXPECT_EQ(calls[InFinished], where == InFinished ? 1 : 0);
        EXPECT_EQ(other.body, "other");
    }
}
