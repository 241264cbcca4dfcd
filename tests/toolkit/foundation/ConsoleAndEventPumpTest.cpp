#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"

#include "tests/support/ConsoleCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Console, LinesHaveClassMethodLevelAndTextAndCapturesNest)
{
    ConsoleCapture outer;
    {
        ConsoleCapture inner;
        Console::log("AppController", "checkApplicationSupportDirectory", "ERROR", "a: b");
        EXPECT_EQ(inner.lines(),
                  QStringList{"AppController:checkApplicationSupportDirectory:ERROR:a: b"});
    }
    Console::logLine("after");
    EXPECT_EQ(outer.lines(), QStringList{"after"});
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
