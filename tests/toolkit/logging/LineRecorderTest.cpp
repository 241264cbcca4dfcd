#include "toolkit/logging/LineRecorder.h"

#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

#include <QVariantList>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Every log notification and console line written while it lives, in one list in the order
// written: the log's object as it was posted, the console's line as the sink got it.
class WrittenInOrder
{
public:
    WrittenInOrder()
        : m_previousSink(Console::setSink([this](const QString& line) {
              m_written << QVariant(QStringLiteral("console ") + line);
          }))
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        m_observer = ObserverHandle(
            center, center.addObserver(LogWindowMessage, [this](const Notification& note) {
                m_written << note.object;
            }));
    }
    ~WrittenInOrder() { Console::setSink(std::move(m_previousSink)); }
    WrittenInOrder(const WrittenInOrder&) = delete;
    WrittenInOrder& operator=(const WrittenInOrder&) = delete;
    const QVariantList& written() const { return m_written; }

private:
    QVariantList m_written;
    Console::Sink m_previousSink;
    ObserverHandle m_observer;
};

using Writes = std::function<void()>;

// Some work's lines of every form, with passwords in URLs that must not come out.
const Writes kEveryForm = [] {
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("first at http://u:pw@h/ x"),
                                                 LogPriority::Error);
    Console::log("Worker", "step", Console::Warning, QStringLiteral("from ftp://a:b@host"));
    LogMessageSender::sharedLogMessageSender()->sendLogMessage(
        QStringLiteral("bare http://u:pw@h"));
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("odd"), logPriorityFromNumber(-7));
    Console::logRaw(QStringLiteral("raw line"));
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("quiet"), LogPriority::Quiet);
};

} // namespace

// Work run under a recorder writes nothing then; its lines replayed later come out exactly as
// the work would have written them: the same forms, priorities, texts and order, log and
// console lines interleaved as they came, also through a recorder inside another.
TEST(LineRecorder, ReplayWritesTheLinesAsTheWorkWouldHave)
{
    struct Case
    {
        const char* name;
        Writes writes;
    };
    const Case cases[] = {
        {"every form", kEveryForm},
        {"nothing", [] {}},
        {"a recorder inside the work",
         [] {
             Console::logRaw(QStringLiteral("outer before"));
             LineRecorder inner;
             kEveryForm();
             const RecordedLines lines = inner.finish();
             LogMessageSender::sendLogMessageWithPriority(QStringLiteral("between"),
                                                          LogPriority::Info);
             lines.replay();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList direct;
        {
            const WrittenInOrder written;
            c.writes();
            direct = written.written();
        }
        const WrittenInOrder written;
        RecordedLines lines;
        {
            LineRecorder recorder;
            c.writes();
            lines = recorder.finish();
            // Finished, it records no more.
            Console::logRaw(QStringLiteral("after"));
        }
        ASSERT_EQ(written.written(), QVariantList{QVariant(QStringLiteral("console after"))});
        lines.replay();
        EXPECT_EQ(written.written().mid(1), direct);
    }
}

// A recorder hands the lines of its thread's work back to the sinks that were there before it.
TEST(LineRecorder, TheSinksBeforeItAreBackOnceItEnds)
{
    const ConsoleCapture console;
    const LogCapture log;
    {
        const LineRecorder recorder;
        kEveryForm();
    }
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    Console::logRaw(QStringLiteral("seen"));
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("seen too"), LogPriority::Info);
    EXPECT_EQ(console.lines(), QStringList{"seen"});
    EXPECT_EQ(log.lines(), (QList<LogCapture::Line>{{int(LogPriority::Info), "seen too"}}));
}
