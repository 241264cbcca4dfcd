#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"

#include "tests/support/ConsoleCapture.h"

#include <QCoreApplication>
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

} // namespace
