#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"

#include "tests/support/ConsoleCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each form writes the parts joined by colons, and only the level form says a level.
TEST(Console, LinesHaveClassMethodLevelAndTextAndCapturesNest)
{
    const QString methodText = QStringLiteral("handleLoadPlugins");
    ConsoleCapture outer;
    {
        ConsoleCapture inner;
        Console::log("AppController", "checkApplicationSupportDirectory", Console::Error,
                     QStringLiteral("a: b"));
        Console::log("BoxSourceObject", "dealloc", Console::Debug, QString());
        Console::log(QStringLiteral("LogWinController"), "handleMessage", Console::Warning,
                     QStringLiteral("UNKNOWN NOTE TYPE!!!"));
        Console::log("BoxSourceObject", u"setURLListFilePath", Console::Info,
                     QStringLiteral("COMPAT"));
        Console::log("AppController", methodText, QStringLiteral("NO folderPath"));
        Console::log("QUILSplashController", "windowDidResignMain", QString());
        Console::log("AppController", "showOverviewInspector");
        Console::logRaw(QStringLiteral("pluginName was nil..."));
        EXPECT_EQ(inner.lines(),
                  (QStringList{
                      "AppController:checkApplicationSupportDirectory:ERROR:a: b",
                      "BoxSourceObject:dealloc:DEBUG:",
                      "LogWinController:handleMessage:WARNING:UNKNOWN NOTE TYPE!!!",
                      "BoxSourceObject:setURLListFilePath:INFO:COMPAT",
                      "AppController:handleLoadPlugins:NO folderPath",
                      "QUILSplashController:windowDidResignMain:",
                      "AppController:showOverviewInspector",
                      "pluginName was nil...",
                  }));
    }
    Console::logRaw(QStringLiteral("after"));
    EXPECT_EQ(outer.lines(), QStringList{"after"});
}

// Every form hides a password written into a URL, as the raw line always did.
TEST(Console, EveryFormHidesURLPasswords)
{
    ConsoleCapture capture;
    const QString url = QStringLiteral("http://ann:secret@example.test/");
    Console::log("URLMan", "load", Console::Error, url);
    Console::log("URLMan", "load", url);
    Console::logRaw(url);
    EXPECT_FALSE(capture.contains(QStringLiteral("secret")))
        << capture.lines().join('\n').toStdString();
    EXPECT_EQ(capture.lines().size(), 3);
}

// A developer line's text often comes from a peer (a server's reason, a command's output): its
// line breaks and terminal controls show as escapes, so it can neither forge a line of its own
// on standard error nor drive the terminal.
TEST(Console, PeerTextCannotWriteLinesOfItsOwn)
{
    ConsoleCapture capture;
    Console::log("URLMan", "load", Console::Error, QStringLiteral("x\r\nERROR: forged\x1B[2J"));
    Console::log("URLMan", "load", QStringLiteral("a\u009B2Jb\tc"));
    EXPECT_EQ(capture.lines(),
              (QStringList{
                  "URLMan:load:ERROR:x\\u000D\\u000AERROR: forged\\u001B[2J",
                  "URLMan:load:a\\u009B2Jb\tc",
              }));
}

TEST(EventPump, ProcessesPendingEventsWithoutWaiting)
{
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { fired += 10; });
    later.start(60000);
    pumpOnePendingEvent();
    EXPECT_EQ(fired, 1);
}

// Loops over large pages pump on every few matches; a pass through the event loop must not
// happen more often than the interval, and the first request is never skipped.
TEST(EventPump, ThrottlePumpsAtMostOncePerInterval)
{
    int fired = 0;
    auto post = [&] { QTimer::singleShot(0, [&] { ++fired; }); };
    EventPumpThrottle throttle;
    QElapsedTimer sinceFirst;
    post();
    sinceFirst.start();
    throttle.pump();
    EXPECT_EQ(fired, 1);
    post();
    throttle.pump();
    // Only a machine that stalled for the whole interval may pump again here.
    if (sinceFirst.elapsed() < EventPumpThrottle::IntervalMs) {
        EXPECT_EQ(fired, 1);
    }
    QThread::msleep(EventPumpThrottle::IntervalMs + 5);
    throttle.pump();
    EXPECT_EQ(fired, 2);
}

} // namespace
