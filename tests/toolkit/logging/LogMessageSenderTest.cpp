/*
 * Checks what the shared log sender posts, how its run timer reports elapsed time and misuse, and
 * how it stores the object that answers a document update request. Posted objects are compared raw
 * through a recorder on the notification center, while the timer tests read the resulting log
 * lines through a capture. The sender is one process-wide instance, so the fixture's set-up puts
 * its timer and stored handle back to a known state before each test. A derived fixture adds a
 * string table, which lets the elapsed seconds be parsed back out of the log text.
 */
#include "toolkit/logging/LogMessageSender.h"

#include "toolkit/foundation/StringTable.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <QObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Records the objects of every notification of one name.
class NoteRecorder
{
public:
    // The callback captures this, so a recorder has to stay at one address for as long as it
    // observes. Constructing it is what starts the recording; anything posted earlier is not in
    // the list.
    explicit NoteRecorder(const QString& name)
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        m_observer = ObserverHandle(center, center.addObserver(name, [this](const Notification& n) {
            m_objects << n.object;
        }));
    }
    QVariantList m_objects;

private:
    // Declared after m_objects, so it is destroyed first: the observation ends before the list
    // that the callback writes to goes away.
    ObserverHandle m_observer;
};

class LogMessageSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sender = LogMessageSender::sharedLogMessageSender();
        // The shared sender outlives each test: start every test with a stopped timer.
        if (m_sender->timerRunning()) {
            LogCapture discard;
            m_sender->stopTimer();
        }
        // A handle left by an earlier test would otherwise show through, because an unanswered
        // request keeps the old one; the relay test relies on starting from null.
        m_sender->setSavedDocUpdateNoteObj(nullptr);
    }
    LogMessageSender* m_sender = nullptr;
};

TEST_F(LogMessageSenderTest, SharedInstanceIsOne)
{
    EXPECT_EQ(LogMessageSender::sharedLogMessageSender(), m_sender);
}

TEST_F(LogMessageSenderTest, PostFormsGiveTheirNotification)
{
    struct Case
    {
        const char* name;
        std::function<void(LogMessageSender*)> send;
        QVariant expected;
    };
    // The prioritised form posts a two-element list, number then text. LogPriority::Quiet travels
    // as the int 4, just as Error travels as 5 in the URL case below.
    const QVariant pair(QVariantList{QVariant(4), QVariant(QStringLiteral("line"))});
    const Case cases[] = {
        {"class prioritised",
         [](LogMessageSender*) {
             LogMessageSender::sendLogMessageWithPriority("line", LogPriority::Quiet);
         },
         pair},
        {"instance prioritised",
         [](LogMessageSender* s) { s->sendLogMessageWithPriority("line", LogPriority::Quiet); },
         pair},
        {"bare", [](LogMessageSender* s) { s->sendLogMessage("line"); }, QVariant("line")},
        {"unusual priority passes unchanged",
         [](LogMessageSender* s) { s->sendLogMessageWithPriority("x", logPriorityFromNumber(-7)); },
         QVariant(QVariantList{QVariant(-7), QVariant(QStringLiteral("x"))})},
        {"text is not touched", [](LogMessageSender* s) { s->sendLogMessage(" %@\n"); },
         QVariant(" %@\n")},
        {"a URL's password is not posted",
         [](LogMessageSender* s) {
             s->sendLogMessageWithPriority("at http://u:pw@h/ x", LogPriority::Error);
         },
         QVariant(QVariantList{QVariant(5), QVariant(QStringLiteral("at http://u@h/ x"))})},
        {"nor in a bare line", [](LogMessageSender* s) { s->sendLogMessage("ftp://u:pw@h"); },
         QVariant("ftp://u@h")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteRecorder notes(LogWindowMessage);
        c.send(m_sender);
        ASSERT_EQ(notes.m_objects.size(), 1);
        const QVariant& object = notes.m_objects.first();
        // The type is checked apart from the value so that a bare line has to be a plain string
        // and a prioritised one a list.
        EXPECT_EQ(object.typeId(), c.expected.typeId());
        EXPECT_EQ(object, c.expected);
        if (object.typeId() == QMetaType::QVariantList) {
            // Exactly two elements, the number first.
            ASSERT_EQ(object.toList().size(), 2);
            // QVariant equality can hold between different numeric types, so a priority posted as
            // a 64-bit number could still equal the expected list. Checking the element types pins
            // it to int.
            EXPECT_EQ(object.toList().at(0).typeId(), int(QMetaType::Int));
            EXPECT_EQ(object.toList().at(1).typeId(), int(QMetaType::QString));
        }
    }
}

TEST_F(LogMessageSenderTest, TimerMisuseIsReportedAndChangesNothing)
{
    LogCapture log;
    m_sender->stopTimer();
    // This fixture loads no string table, so the message shows up as its key. The timer tests with
    // a table see the same for keys that the table lacks.
    EXPECT_EQ(log.texts(), QStringList{"Log-ErrorNoTimer"});
    EXPECT_FALSE(m_sender->timerRunning());

    log.clear();
    m_sender->stopTimerWithMessage("done with nothing");
    // The caller's message is written first and does not depend on a timer running; the complaint
    // follows it. Both go out as bare lines, without a priority.
    EXPECT_EQ(log.texts(), (QStringList{"done with nothing", "Log-ErrorNoTimer"}));
    EXPECT_EQ(log.bareLines().size(), 2);

    log.clear();
    m_sender->startTimer();
    const QDateTime firstStart = m_sender->startTime();
    m_sender->startTimer();
    EXPECT_EQ(log.texts(), QStringList{"Log-ErrorOneTimer"});
    // A refused second start keeps the first start time, so the elapsed time still covers the
    // whole run. The timer is left running at the end of this test, and the next set-up stops it.
    EXPECT_EQ(m_sender->startTime(), firstStart);
    EXPECT_TRUE(m_sender->timerRunning());
}

// Adds a string table with a format for the run-time line. The format's fixed words around %f let
// secondsIn tell an elapsed line from any other line.
class LogMessageSenderTimerText : public LogMessageSenderTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it fetches m_sender and stops a timer left running.
        LogMessageSenderTest::SetUp();
        m_dir.writeFile("Localizable.strings", QStringLiteral("\"Log-RunTime\" = \"took %f s\";"));
        StringTable::setResourceDirectory(m_dir.path());
    }
    // The resource directory is a static setting that outlasts the fixture, so it is reset while
    // m_dir still exists; otherwise later tests would look for strings in a removed directory.
    void TearDown() override { StringTable::setResourceDirectory(QString()); }

    // The seconds of a "took %f s" line, or -1 when the line has another form.
    static double secondsIn(const QString& line)
    {
        // %f prints six decimals, so "took 3.000412 s" gives 3.000412. A negative number or an
        // untranslated key does not match and gives -1, which fails every lower bound used in
        // these tests.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^took (\\d+\\.\\d{6}) s$")).match(line);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    }
    TempDir m_dir;
};

TEST_F(LogMessageSenderTimerText, ElapsedIsMeasuredFromTheLastSuccessfulStart)
{
    LogCapture log;
    m_sender->startTimer();
    // Pretend the run began three seconds ago; a second start must not move it.
    m_sender->setStartTime(QDateTime::currentDateTime().addSecs(-3));
    // This start is refused and writes the line expected at index 0. Had it moved the start time,
    // the elapsed value would be near zero and miss the lower bound of 3.0.
    m_sender->startTimer();
    m_sender->stopTimerWithMessage("finished");
    ASSERT_EQ(log.texts().size(), 3);
    EXPECT_EQ(log.texts().at(0), "Log-ErrorOneTimer");
    EXPECT_EQ(log.texts().at(1), "finished");
    const double seconds = secondsIn(log.texts().at(2));
    EXPECT_GE(seconds, 3.0);
    // The upper bound is loose on purpose: it leaves a slow machine 27 seconds while still
    // catching a wrong unit such as milliseconds.
    EXPECT_LT(seconds, 30.0);
    EXPECT_FALSE(m_sender->timerRunning());
    EXPECT_EQ(log.bareLines().size(), 3);

    // A new start measures afresh.
    log.clear();
    m_sender->startTimer();
    m_sender->stopTimer();
    ASSERT_EQ(log.texts().size(), 1);
    const double again = secondsIn(log.texts().at(0));
    EXPECT_GE(again, 0.0);
    // The earlier start would now give at least 3 seconds, so a value below 3 shows that the new
    // start replaced it.
    EXPECT_LT(again, 3.0);
}

TEST_F(LogMessageSenderTimerText, ElapsedIsPositiveForAStartInTheFuture)
{
    LogCapture log;
    m_sender->startTimer();
    m_sender->setStartTime(QDateTime::currentDateTime().addSecs(5));
    m_sender->stopTimer();
    ASSERT_EQ(log.texts().size(), 1);
    // The start lies 5 seconds ahead, so the plain difference is about -5 and has to come out as
    // about 5. The bound of 4 allows nearly a second to pass between the two calls.
    EXPECT_GT(secondsIn(log.texts().at(0)), 4.0);
}

TEST_F(LogMessageSenderTest, DocUpdateUIPostsWithNoObject)
{
    NoteRecorder notes(WCKDocDoUpdateWindow);
    m_sender->sendDocUpdateUI();
    ASSERT_EQ(notes.m_objects.size(), 1);
    // An invalid QVariant stands for no object at all, which differs from a valid variant holding
    // a null pointer.
    EXPECT_FALSE(notes.m_objects.first().isValid());
}

TEST_F(LogMessageSenderTest, RelayKeepsTheAnswerAndOnlyTheAnswer)
{
    NoteRecorder requests(WCKDocUpdateNoteSent);
    // Nobody answers: the stored handle stays as it was.
    m_sender->sendDocUpdateNote();
    EXPECT_EQ(m_sender->savedDocUpdateNoteObj(), nullptr);
    EXPECT_EQ(m_sender->appController(), nullptr);
    ASSERT_EQ(requests.m_objects.size(), 1);
    // The request carries the sender itself as its object, so whoever observes it can tell who
    // asked.
    EXPECT_EQ(requests.m_objects.first().value<QObject*>(), m_sender);

    // An answering object (not a controller) is stored, but offers no services.
    QObject answerer;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    {
        ObserverHandle answering(
            center, center.addObserver(WCKDocUpdateNoteSent, [&](const Notification&) {
                // The answer is posted from inside the delivery of the request. It has therefore
                // been stored by the time sendDocUpdateNote returns, and the checks after the call
                // need no event loop.
                center.post(WCKDocUpdateNoteReceived, QVariant::fromValue<QObject*>(&answerer));
            }));
        m_sender->sendDocUpdateNote();
        EXPECT_EQ(m_sender->savedDocUpdateNoteObj(), &answerer);
        EXPECT_EQ(m_sender->appController(), nullptr);
    }
    // The answerer is gone: later unanswered requests keep the old handle.
    m_sender->sendDocUpdateNote();
    EXPECT_EQ(m_sender->savedDocUpdateNoteObj(), &answerer);
}

TEST_F(LogMessageSenderTest, ForgetsAControllerThatWasDestroyed)
{
    auto gone = std::make_unique<QObject>();
    // Posting the answer directly shows that the sender listens for it at all times, not just
    // during a request of its own.
    NotificationCenter::defaultCenter().post(WCKDocUpdateNoteReceived,
                                             QVariant::fromValue<QObject*>(gone.get()));
    EXPECT_EQ(m_sender->savedDocUpdateNoteObj(), gone.get());
    // After this the stored handle has to read as null instead of pointing at freed memory.
    gone.reset();
    EXPECT_EQ(m_sender->savedDocUpdateNoteObj(), nullptr);
    EXPECT_EQ(m_sender->appController(), nullptr);
}

} // namespace
