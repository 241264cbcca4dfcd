/*
 * Runs real programs through the asynchronous runner and checks what its client hears and what
 * output was collected. Each test connects a recording client, starts the task and then turns the
 * event loop until the client's count of finishes reaches the expected number. The client has to
 * be set before the start and the loop has to run, or the end would not be heard.
 */
#include "toolkit/tasks/AsynchTaskMan.h"
#include "toolkit/tasks/AsynchTaskManClient.h"

#include "tests/support/LogCapture.h"
#include "tests/toolkit/tasks/Shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

class RecordingClient : public AsynchTaskManClient
{
public:
    void AsynchTaskDidFinishLoading(AsynchTaskMan* runner) override
    {
        ++finished;
        // State and output are taken inside the callback, to show that the runner has already
        // stopped and its output is complete when the client is told.
        runningWhenTold = runner->amIRunning();
        output = runner->resultData();
    }
    int finished = 0;
    // Starts as true, so a callback that never comes can't pass for a stopped runner.
    bool runningWhenTold = true;
    QByteArray output;
};

// Runs the event loop until the client has heard the end, or a time-out.
bool waitForFinish(const RecordingClient& client, int expected = 1)
{
    QElapsedTimer timer;
    timer.start();
    // expected is a total since the client was made, so a second run waits for 2. The 20 second
    // limit turns a hanging command into a failed test.
    while (client.finished < expected && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return client.finished >= expected;
}

} // namespace

TEST(AsynchTaskMan, CollectsOutputAndErrorAndTellsTheClient)
{
    struct Case
    {
        const char* name;
        QString path;
        QStringList args;
        QByteArray input;
        QVariantMap env;
        QByteArray expected;
    };
    // Just over 3 MiB of numbered lines, so a lost or swapped piece changes the result. It is far
    // more than a pipe holds: cat stops reading once its own output is full, so input and output
    // must be moved in turn.
    QByteArray big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += QByteArray::number(i) + " bytes through the pipe\n";
    // Standard error ends up in the same result as standard output. With no input, cat ends only
    // if its standard input is closed; otherwise the wait would time out.
    const Case cases[] = {
        {"output and error",
         kSh,
         {QStringLiteral("-c"), QStringLiteral("echo a; echo b >&2")},
         {},
         {},
         "a\nb\n"},
        {"standard input", QStringLiteral("/bin/cat"), {}, "fed in\n", {}, "fed in\n"},
        {"input larger than the pipes", QStringLiteral("/bin/cat"), {}, big, {}, big},
        {"no input: end of file at once", QStringLiteral("/bin/cat"), {}, {}, {}, ""},
        {"own environment",
         kSh,
         {QStringLiteral("-c"), QStringLiteral("printf %s \"$QUILL_X\"")},
         {},
         {{QStringLiteral("QUILL_X"), QStringLiteral("set")}},
         "set"},
    };
    for (const Case& c : cases) {
        // Declared before the runner that points to it, so it is destroyed after it.
        RecordingClient client;
        AsynchTaskMan runner(c.path, c.args, c.input, c.env);
        runner.setClient(&client);
        runner.startAsynchTask();
        EXPECT_TRUE(runner.amIRunning()) << c.name;
        ASSERT_TRUE(waitForFinish(client)) << c.name;
        EXPECT_EQ(client.finished, 1) << c.name;
        EXPECT_FALSE(client.runningWhenTold) << c.name;
        EXPECT_EQ(client.output, c.expected) << c.name;
    }
}

TEST(AsynchTaskMan, StartingTwiceRunsOneCommandAndARerunAppends)
{
    RecordingClient client;
    AsynchTaskMan runner(kSh, {QStringLiteral("-c"), QStringLiteral("sleep 0.2; echo once")}, {},
                         {});
    runner.setClient(&client);
    runner.startAsynchTask();
    // The sleep keeps the first command running, so this call meets a busy runner and must do
    // nothing.
    runner.startAsynchTask();
    ASSERT_TRUE(waitForFinish(client));
    // Gives a second finish the chance to arrive, which would raise the count to 2.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(client.finished, 1);
    EXPECT_EQ(runner.resultData(), QByteArray("once\n"));

    runner.startAsynchTask();
    ASSERT_TRUE(waitForFinish(client, 2));
    // The runner keeps its earlier output, so the second run adds to it.
    EXPECT_EQ(runner.resultData(), QByteArray("once\nonce\n"));
}

TEST(AsynchTaskMan, WithoutAPathNothingStarts)
{
    RecordingClient client;
    AsynchTaskMan runner;
    runner.setClient(&client);
    runner.startAsynchTask();
    EXPECT_FALSE(runner.amIRunning());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // With no path there is no run and so no end to report, unlike a path that can't be started,
    // where the client is still told.
    EXPECT_EQ(client.finished, 0);
}

TEST(AsynchTaskMan, AProgramThatCannotStartIsLoggedAndTheClientStillHearsTheEnd)
{
    LogCapture log;
    RecordingClient client;
    AsynchTaskMan runner(QStringLiteral("/nonexistent/quill-program"), {}, {}, {});
    runner.setClient(&client);
    runner.startAsynchTask();
    ASSERT_TRUE(waitForFinish(client));
    EXPECT_TRUE(client.output.isEmpty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Unable to start UNIX Command /nonexistent/quill-program")));
}

TEST(AsynchTaskMan, ACommandThatExitsWithoutReadingItsInputDoesNotEndTheProcess)
{
    RecordingClient client;
    // The shell never reads the 4 MiB, which don't fit into the pipe, so the writer meets a closed
    // pipe. The SIGPIPE this raises would by default end the test program itself.
    AsynchTaskMan runner(kSh, {QStringLiteral("-c"), QStringLiteral("echo gone")},
                         QByteArray(4 * 1024 * 1024, 'x'), {});
    runner.setClient(&client);
    runner.startAsynchTask();
    ASSERT_TRUE(waitForFinish(client));
    EXPECT_EQ(client.output, QByteArray("gone\n"));
}
