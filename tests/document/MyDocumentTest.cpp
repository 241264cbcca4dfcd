/*
 * Runs documents built from recording boxes and checks what comes out: saved bytes, the order of
 * calls to the boxes, log and console lines, and requested sounds. A test makes its boxes,
 * connects them, hands them to a MyDocument with setBoxes and then saves, loads or calls
 * doProcess. The boxes write to one shared journal, which has to start out empty for whole-journal
 * comparisons to hold; the fixture's startTest call comes before each test for that. Hooks set as
 * onProcess fire while a source is being processed, and through them tests cancel, re-enter, empty
 * or close the document mid-run.
 */
#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/archive/Archiver.h"

#include "document/EndOfRunSound.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/InvalidDocuments.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <ctime>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<RecordingBox> box(const QString& title, const QString& type)
{
    return RecordingBox::make(title, type);
}

// The order of these calls matters: it fixes the order of the from box's outConnections, and with
// it the order in which a run hands data on. Swapping two calls in a test changes the journal it
// must expect.
void connect(const BoxPtr& from, const BoxPtr& to)
{
    RecordingBox::connect(from, to);
}

class MyDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingBox::startTest(); }
};

TEST_F(MyDocumentTest, WindowTitleAddsTheSuffixAfterOneBlank)
{
    EXPECT_EQ(MyDocument::windowTitleForDocumentDisplayName(QStringLiteral("Untitled")),
              QStringLiteral("Untitled QUIL DOC"));
}

TEST_F(MyDocumentTest, ReopenedDocumentKeepsOrderConnectionsIdentitiesAndRects)
{
    MyDocument doc;
    auto source = box("S", "Source");
    auto processor = box("P", "Processor");
    auto results = box("R", "Results");
    // Four different numbers, so that a mix-up of position and size, or of x and y, would show
    // after reopening.
    source->setRect(QRectF(10, 20, 30, 40));
    connect(source, processor);
    connect(source, results);
    connect(processor, results);
    doc.setBoxes({source, processor, results});
    const QByteArray data = doc.dataRepresentationOfType();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(doc.lastSavedDataSize(), quint32(data.size()));

    MyDocument reopened;
    ASSERT_TRUE(reopened.loadDataRepresentationOfType(data));
    const BoxList& boxes = reopened.mySetOfBoxObjects();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0]->title(), "S");
    EXPECT_EQ(boxes[2]->title(), "R");
    EXPECT_EQ(boxes[0]->rect(), QRectF(10, 20, 30, 40));
    ASSERT_EQ(boxes[0]->outConnections().size(), 2);
    // One object per box, however many connections name it.
    EXPECT_EQ(boxes[0]->outConnections()[0].get(), boxes[1].get());
    EXPECT_EQ(boxes[0]->outConnections()[1].get(), boxes[2].get());
    EXPECT_EQ(boxes[1]->outConnections()[0].get(), boxes[2].get());
    // Saving the reopened document must give the same bytes again. This covers what the single
    // checks above leave out and shows that the archive does not depend on which objects in memory
    // it was made from.
    EXPECT_EQ(reopened.dataRepresentationOfType(), data);
}

TEST_F(MyDocumentTest, EmptyDocumentSavesAnEmptyArray)
{
    MyDocument doc;
    const QByteArray data = doc.dataRepresentationOfType();
    // No boxes still means an archived empty list, not zero bytes. A result of zero bytes is how a
    // failed save shows itself, so the two cases must stay apart.
    EXPECT_EQ(data, Archiver::archivedDataWithRootObject(QVariant(QVariantList())));
    EXPECT_EQ(doc.lastSavedDataSize(), quint32(data.size()));
}

TEST_F(MyDocumentTest, InvalidFilesAreRefusedAndKeepTheBoxes)
{
    for (const InvalidDocument& c : invalidDocuments()) {
        // A new document for each case, so that the error text checked below can't be left over
        // from the case before.
        MyDocument doc;
        // The box is there before the load, so a reader that cleared the list before it had
        // checked the data would be caught by the count below.
        doc.setBoxes({box("kept", "Results")});
        EXPECT_FALSE(doc.loadDataRepresentationOfType(c.data)) << c.name;
        EXPECT_FALSE(doc.lastReadError().isEmpty()) << c.name;
        ASSERT_EQ(doc.numberOfBoxObjects(), 1) << c.name;
    }
}

// A null text in a list archives as nil, which the reader refuses: the save must fail
// rather than replace a good file by one that never opens again.
TEST_F(MyDocumentTest, ASaveThatWouldNotReadBackFailsAndKeepsTheFile)
{
    TempDir dir;
    const QString path = dir.writeFile("kept.quill", QByteArray("the file as it was"));
    MyDocument doc;
    auto source = std::make_shared<BoxSourceObject>();
    source->setSubtype(WCKSourceObjTypeKeyURLList);
    // QString() is null, not just empty. The list further down has an empty text in the same place
    // and saves, so it is the null alone that the save refuses.
    source->setUrlArray({QStringLiteral("http://a.example/"), QString()});
    doc.setBoxes({source});
    // Set by hand so that the isModified check after the failed save proves something: a failed
    // write must leave the document marked as having unsaved changes.
    doc.setModified(true);

    EXPECT_TRUE(doc.dataRepresentationOfType().isEmpty());
    EXPECT_FALSE(doc.writeToFile(path));
    EXPECT_TRUE(doc.lastWriteError().contains("nil element")) << doc.lastWriteError().toStdString();
    EXPECT_TRUE(doc.isModified());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the file as it was"));

    // Once the list holds only texts, the same document saves and opens again.
    source->setUrlArray({QStringLiteral("http://a.example/"), QStringLiteral("")});
    ASSERT_TRUE(doc.writeToFile(path)) << doc.lastWriteError().toStdString();
    MyDocument reopened;
    EXPECT_TRUE(reopened.readFromFile(path)) << reopened.lastReadError().toStdString();
}

TEST_F(MyDocumentTest, RunVisitsSourcesDepthFirstThenEndsInReportResultsExportOrder)
{
    MyDocument doc;
    auto s1 = box("S1", "Source");
    auto s2 = box("S2", "Source");
    auto proc = box("P", "Processor");
    auto results = box("R", "Results");
    auto disabledResults = box("DR", "Results");
    // A disabled results box still gets its start and its pass after each source, but no data and
    // no end; the DR entries in the expected journal show this.
    disabledResults->setIsEnabled(false);
    auto exporter = box("E", "Export");
    auto report = box("Rep", "Report");
    connect(s1, proc);
    connect(proc, exporter);
    connect(s1, results);
    connect(s2, results);
    // The report stands last in the list, yet it finishes first: the closing calls go by kind of
    // box, report before results before export, and not by list order.
    doc.setBoxes({s1, s2, proc, results, disabledResults, exporter, report});
    doc.doProcess();
    // Starts go out in list order before any source is processed. S1 then goes down its first
    // connection to the end, P and on to E, before R gets its turn, because P was connected first.
    // Both results boxes get a pass once S1 is through, and S2 follows in the same way.
    const QStringList expected = {
        "S1:start",  "S2:start",    "P:start",       "R:start",    "DR:start",      "E:start",
        "Rep:start", "S1:process ", "P:process S1-", "E:add P=S1", "R:add =S1",     "R:process S1-",
        "R:pass",    "DR:pass",     "S2:process ",   "R:add =S2",  "R:process S2-", "R:pass",
        "DR:pass",   "Rep:loaded",  "R:end",         "E:end",
    };
    EXPECT_EQ(RecordingBox::journal(), expected);
    // Sources drop what they loaded.
    EXPECT_TRUE(s1->valueArray().isEmpty());
    EXPECT_FALSE(doc.processStartTime().isValid());
}

// A cancel stops the run it came in; the next run starts afresh and runs whole. A disabled
// box is logged as skipped for the cancel while one is under way, as not enabled otherwise.
TEST_F(MyDocumentTest, CancelDuringASourceStopsHandOffsButStillEndsTheRun)
{
    LogCapture log;
    MyDocument doc;
    auto s1 = box("S1", "Source");
    auto results = box("R", "Results");
    auto s2 = box("S2", "Source");
    auto off = box("Off", "Processor");
    off->setIsEnabled(false);
    connect(s1, results);
    connect(s2, results);
    // The cancel arrives while S1 is being processed, so S1 is already in the journal. What must
    // be missing after it is R's add and process, and S2 altogether.
    s1->onProcess = [&doc] { doc.doCancelProcess(); };
    doc.setBoxes({s1, results, s2, off});
    const QString cancelled =
        QStringLiteral("Cancelled processing before next object was reached...");
    const QString notEnabled =
        QStringLiteral("Object \"Off\" isn't enabled, and wasn't processed.");
    // The lines a run wrote about the boxes it skipped.
    const auto skipLines = [&] {
        QList<LogCapture::Line> lines;
        for (const LogCapture::Line& line : log.prioritisedLines()) {
            if (line.text == cancelled || line.text == notEnabled)
                lines << line;
        }
        // Emptying the log here makes each call of skipLines report one run, the one since the
        // call before.
        log.clear();
        return lines;
    };
    doc.doProcess();
    const QStringList expected = {"S1:start",    "R:start", "S2:start", "Off:start",
                                  "S1:process ", "R:pass",  "R:end"};
    EXPECT_EQ(RecordingBox::journal(), expected);
    // Round brackets pick the constructor taking a count and a value: three copies of the cancel
    // line at priority 1. Off is disabled, yet no line says so, because the cancel takes
    // precedence as the reason.
    EXPECT_EQ(skipLines(), QList<LogCapture::Line>(3, {1, cancelled}));

    s1->onProcess = nullptr;
    // The journal is emptied but nothing on the document is reset, so the second run would show a
    // cancel that had outlived the first one.
    RecordingBox::journal().clear();
    doc.doProcess();
    const QStringList whole = {"S1:start",    "R:start",   "S2:start",      "Off:start",
                               "S1:process ", "R:add =S1", "R:process S1-", "R:pass",
                               "S2:process ", "R:add =S2", "R:process S2-", "R:pass",
                               "R:end"};
    EXPECT_EQ(RecordingBox::journal(), whole);
    EXPECT_EQ(skipLines(), QList<LogCapture::Line>({{1, notEnabled}}));
}

// The start line gives the time with its zone's offset from UTC, as the calendar date's text
// form writes it: UTC is "+0000", never "-0000".
TEST_F(MyDocumentTest, StartLineGivesTheTimeWithItsZoneOffset)
{
    struct Case
    {
        const char* zone;
        const char* offset;
    };
    // Zones without summer time, so the offset is the same on every day.
    const Case cases[] = {{"UTC", "+0000"}, {"Asia/Kolkata", "+0530"}, {"America/Bogota", "-0500"}};
    // Keeps an unset variable apart from one set to an empty value: qgetenv gives a null array for
    // the first, and the end of the test then unsets TZ instead of writing an empty one.
    const QByteArray zoneBefore = qgetenv("TZ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        // The C library may hold on to the zone it read earlier; tzset makes it read TZ again. The
        // same call is needed after the old value is put back, or later tests would run in the
        // last zone used here.
        tzset();
        LogCapture log;
        MyDocument doc;
        doc.setBoxes({box("S", "Source")});
        doc.doProcess();
        // The group takes any five characters where the offset stands. A line ending in "-0000"
        // thus still matches, and the comparison below fails showing the wrong offset rather than
        // an empty list.
        const QRegularExpression line(
            QStringLiteral("^Starting Process, Document: Untitled Time: "
                           "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.....)$"));
        QStringList offsets;
        for (const LogCapture::Line& logged : log.prioritisedLines()) {
            const QRegularExpressionMatch match = line.match(logged.text);
            if (logged.priority == 2 && match.hasMatch())
                offsets << match.captured(1);
        }
        // Comparing whole lists also proves that the start line is logged once per run, at
        // priority 2.
        EXPECT_EQ(offsets, QStringList{QString::fromLatin1(c.offset)});
    }
    if (zoneBefore.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    tzset();
}

TEST_F(MyDocumentTest, SecondRunWhileRunningAndCyclesAreRefused)
{
    LogCapture log;
    MyDocument doc;
    auto s1 = box("S1", "Source");
    auto results = box("R", "Results");
    connect(s1, results);
    int nested = 0;
    // Starts a run from inside the run. Were it accepted, S1 would be processed again and call
    // this hook again, so nested stays at 1 only if the inner doProcess turns back before it
    // reaches a source.
    s1->onProcess = [&] {
        ++nested;
        doc.doProcess();
    };
    doc.setBoxes({s1, results});
    doc.doProcess();
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(doc.isRunning());
    EXPECT_EQ(RecordingBox::journal().count("R:end"), 1);
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        4, "Document (Untitled) is already processing; the new run was refused."}));

    MyDocument loop;
    auto a = box("A", "Processor");
    auto b = box("B", "Processor");
    connect(a, b);
    connect(b, a);
    // S is connected to neither A nor B, so no source leads into the cycle. The document is
    // refused all the same, since the check looks at every box in the list.
    loop.setBoxes({box("S", "Source"), a, b});
    RecordingBox::journal().clear();
    log.clear();
    loop.doProcess();
    // Not even a start is sent: the cycle check comes before the boxes hear of the run.
    EXPECT_TRUE(RecordingBox::journal().isEmpty());
    EXPECT_FALSE(loop.isRunning());
    const QList<LogCapture::Line> refusal = {
        {5, "Document (Untitled) was not processed: its connections loop back to \"A\"."}};
    // Equality with the whole log shows that the refusal also comes before the start line.
    EXPECT_EQ(log.prioritisedLines(), refusal);
    // A cycle that does not come back to the first box is found as well.
    auto c = box("C", "Processor");
    connect(b, c);
    connect(c, c);
    EXPECT_EQ(DocumentFile::boxOnCycle({box("X", "Source"), c}), QStringLiteral("C"));
    EXPECT_TRUE(DocumentFile::boxOnCycle({s1, results}).isNull());
}

// The cycle check walks a chain far longer than the stack would hold as nested calls.
TEST_F(MyDocumentTest, CycleCheckWalksALongChain)
{
    BoxList chain;
    for (int i = 0; i < 100000; ++i) {
        chain.append(box(QString::number(i), "Processor"));
        if (i > 0)
            connect(chain.at(i - 1), chain.last());
    }
    EXPECT_TRUE(DocumentFile::boxOnCycle(chain).isNull());
    // The last box, 99999, now leads back to 50000. A walk from box 0 passes 50000 boxes outside
    // the cycle before entering it, and the name reported is that of the box where the cycle
    // closes.
    connect(chain.last(), chain.at(50000));
    EXPECT_EQ(DocumentFile::boxOnCycle(chain), QStringLiteral("50000"));
}

TEST_F(MyDocumentTest, RunKeepsABoxRemovedMidRunAlive)
{
    MyDocument doc;
    auto s1 = box("S1", "Source");
    std::weak_ptr<RecordingBox> results = box("R", "Results");
    {
        // r ends with this inner scope, so the test holds no owning pointer of its own when the
        // run starts and the weak pointer can tell when the box is gone.
        auto r = std::make_shared<RecordingBox>("R", "Results");
        results = r;
        connect(s1, r);
        doc.setBoxes({s1, r});
    }
    // The last box is R, taken out while S1 is still being processed and before anything was
    // handed to it.
    s1->onProcess = [&doc] { doc.removeBox(doc.mySetOfBoxObjects().last()); };
    doc.doProcess();
    EXPECT_TRUE(RecordingBox::journal().contains("R:end"));
    EXPECT_TRUE(results.expired());
}

// Posts work that runs at the next pumped event, as a click or a close would.
void postEvent(std::function<void()> work)
{
    // A queued call is not made here, even on the same thread; it waits until events are next
    // delivered. That lets a hook place work first and choose the moment it runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

TEST_F(MyDocumentTest, EventPumpedMidRunThatDeletesBoxesDefersTheirDeletion)
{
    MyDocument doc;
    std::weak_ptr<RecordingBox> firstSource, secondSource, results;
    {
        auto s1 = box("S1", "Source");
        auto r = box("R", "Results");
        auto s2 = box("S2", "Source");
        connect(s1, r);
        connect(s2, r);
        // While S1 waits for its data an event removes every box from the document.
        s1->onProcess = [&doc] {
            postEvent([&doc] {
                // Walks a copy of the list, because deleteBox takes boxes out of the document's
                // own list during the loop.
                for (const BoxPtr& b : BoxList(doc.mySetOfBoxObjects()))
                    doc.deleteBox(b);
            });
            // Delivers the posted work while S1's process call is still on the stack, the moment
            // at which destroying S1 would pull the object from under its own running method.
            pumpOnePendingEvent();
        };
        doc.setBoxes({s1, r, s2});
        firstSource = s1;
        secondSource = s2;
        results = r;
    }
    doc.doProcess();
    EXPECT_EQ(doc.numberOfBoxObjects(), 0);
    // The run finished on the boxes it started with and then let them go.
    EXPECT_TRUE(RecordingBox::journal().contains("R:end"));
    EXPECT_TRUE(firstSource.expired());
    EXPECT_TRUE(secondSource.expired());
    EXPECT_TRUE(results.expired());
}

TEST_F(MyDocumentTest, DocumentClosedMidRunGoesOnlyAfterTheRunReturns)
{
    LogCapture log;
    // The test never deletes the document itself; closing it has to. QPointer turns null once that
    // has happened, which is how the checks below tell a pending deletion from a completed one.
    QPointer<MyDocument> doc = new MyDocument;
    QStringList sounds;
    EndOfRunSound::shared().setRequestListener([&sounds](const QString& name) { sounds << name; });
    {
        auto s1 = box("S1", "Source");
        auto r = box("R", "Results");
        auto s2 = box("S2", "Source");
        connect(s1, r);
        connect(s2, r);
        s1->onProcess = [doc] {
            postEvent([doc] {
                doc->canCloseDocument();
                doc->close();
            });
            // Deliver the close and any deletion it asks for, as a nested event loop would.
            pumpOnePendingEvent();
            // Deferred deletions need this explicit call. One already asked for during the run
            // would destroy the document here, inside its own doProcess, and the check for null
            // after the run would fail.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        doc->setBoxes({s1, r, s2});
    }
    doc->doProcess();
    // The listener writes to a local list while the shared sound object lives on, so it must be
    // removed before that list goes out of scope.
    EndOfRunSound::shared().setRequestListener(nullptr);
    ASSERT_FALSE(doc.isNull());
    // The close cancelled the run: no hand-off from S1, S2 not reached, the ends still heard.
    EXPECT_EQ(RecordingBox::journal(),
              (QStringList{"S1:start", "R:start", "S2:start", "S1:process ", "R:pass", "R:end"}));
    EXPECT_EQ(sounds, QStringList{"bell"});
    // Both canCloseDocument and close were called, but the cancel may be announced just once.
    EXPECT_EQ(log.texts().count(StringTable::localizedString("Cancel Processing...")), 1);
    // A run ended by closing leaves out its window steps and the timing line.
    EXPECT_FALSE(log.contains("DONE Processing Document."));
    EXPECT_FALSE(log.contains("Finished processing"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());
}

TEST_F(MyDocumentTest, EndOfRunSoundAndTimingLine)
{
    PrivateDefaults store;
    QObject controller;
    struct Case
    {
        const char* name;
        bool withController;
        const char* useSound;
        const char* soundName;
        bool cancel;
        QStringList sounds;
        const char* consoleLine; // expected console line, or nullptr
        const char* soundOffLine; // "(Sound Off.)" expected
    };
    // A finished run with sound on asks for the event of the stored name, so Glass gives
    // "complete". A cancelled run, or one without a controller, asks for "bell" although Glass is
    // stored, and an unknown name asks for nothing.
    const Case cases[] = {
        // System sound names play as their sound-theme events.
        {"sound on", true, "YES", "Glass", false, {"complete"}, nullptr, nullptr},
        {"another sound", true, "YES", "Basso", false, {"dialog-error"}, nullptr, nullptr},
        {"name of no sound", true, "YES", "Nonesuch", false, {}, nullptr, nullptr},
        {"sound off", true, "NO", "Glass", false, {}, nullptr, "(Sound Off.)"},
        {"no sound name",
         true,
         "YES",
         "",
         false,
         {},
         "MyDoc:doProcess:play sound:Error:invalid sound name from defaults",
         nullptr},
        {"no controller",
         false,
         "YES",
         "Glass",
         false,
         {"bell"},
         "Quillmere:Document:ERROR:Application Controller NIL",
         nullptr},
        {"cancelled", true, "YES", "Glass", true, {"bell"}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.defaults().setObjectForKey(QString::fromLatin1(c.useSound),
                                         QUILPrefKeyShouldUseSound);
        store.defaults().setObjectForKey(QString::fromLatin1(c.soundName), QUILPrefKeyDefaultSound);
        MyDocument doc;
        // The document learns of its controller through this notification, so it must exist before
        // the post. Without the post its controller stays null.
        if (c.withController)
            NotificationCenter::defaultCenter().post(WCKAppControllerHandle,
                                                     QVariant::fromValue<QObject*>(&controller));
        ASSERT_EQ(doc.docAppController() != nullptr, c.withController);
        auto s = box("S", "Source");
        auto r = box("R", "Results");
        connect(s, r);
        if (c.cancel)
            s->onProcess = [&doc] { doc.doCancelProcess(); };
        doc.setBoxes({s, r});
        QStringList sounds;
        EndOfRunSound::shared().setRequestListener(
            [&sounds](const QString& name) { sounds << name; });
        LogCapture log;
        ConsoleCapture console;
        doc.doProcess();
        EndOfRunSound::shared().setRequestListener(nullptr);
        EXPECT_EQ(sounds, c.sounds);
        // A null consoleLine means that the console is not checked, not that it must be empty.
        if (c.consoleLine) {
            EXPECT_TRUE(console.lines().contains(QString::fromLatin1(c.consoleLine)));
        }
        EXPECT_EQ(log.prioritisedLines().contains(LogCapture::Line{1, "(Sound Off.)"}),
                  c.soundOffLine != nullptr);
        // Both endings log their last line at priority 4, but a cancelled run closes with the DONE
        // line and has no timing line after it.
        const LogCapture::Line last = log.prioritisedLines().last();
        EXPECT_EQ(last.priority, 4);
        if (c.cancel) {
            EXPECT_EQ(last.text, "DONE Processing Document.");
        } else {
            EXPECT_TRUE(
                QRegularExpression(
                    "^Document \\(Untitled\\) Finished processing in \\d+\\.\\d{3} seconds\n$")
                    .match(last.text)
                    .hasMatch())
                << last.text.toStdString();
        }
    }
}

} // namespace
