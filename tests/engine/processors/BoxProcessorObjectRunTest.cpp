/*
 * Runs processor boxes in small graphs and checks what reaches the boxes behind them, in which
 * order, and what gets logged. A test joins boxes with connect, sets the input and often a path on
 * the head, then calls process(), which returns only after the downstream boxes have run.
 * Recording boxes at the ends note their deliveries and write to a journal the test owns, declared
 * first so that it outlives them. The count of subprocessor calls is static and shared by all
 * processors, so tests that read it depend on when it was last set to zero.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "tests/engine/processors/ProcessorRunTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

using namespace ProcessorRunTest;

namespace {

// Goes through processor() for title and subtype and sets only the two strings, so other settings
// stay as that helper leaves them.
std::shared_ptr<BoxProcessorObject> findReplace(const QString& title, const QString& find,
                                                const QString& replace)
{
    auto box = processor(title, QStringLiteral("Find/Replace"));
    box->setFindString(find);
    box->setReplaceString(replace);
    return box;
}

// Converts item by item, so the size of the result equals the size of the input; a value with no
// string form becomes an empty string instead of being dropped.
QStringList stringsOf(const QVariantList& strings)
{
    QStringList out;
    for (const QVariant& s : strings)
        out << s.toString();
    return out;
}

} // namespace

// Traces one text through two replacements: P turns "a-a" into "b-b", Q turns that into "c-c".
// Each box also adds its title and a hyphen to the path, so "S-" grows to "S-P-" and then
// "S-P-Q-".
TEST(BoxProcessorObjectRun, ChainDeliversDepthFirstWithTheProcessingPath)
{
    QStringList journal;
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("a"), QStringLiteral("b"));
    auto q = findReplace(QStringLiteral("Q"), QStringLiteral("b"), QStringLiteral("c"));
    auto results =
        std::make_shared<RecordingBox>(QStringLiteral("R"), QStringLiteral("Results"), &journal);
    connect(p, q);
    connect(q, results);
    p->setValueArray({data(QStringLiteral("a-a"))});
    p->setProcPathName(QStringLiteral("S-"));
    p->process();

    // An assertion, not an expectation, because first() on an empty list is undefined.
    ASSERT_EQ(results->deliveries().size(), 1);
    const auto& delivery = results->deliveries().first();
    EXPECT_EQ(delivery.how, QStringLiteral("addResult:from:"));
    // The sender is the box directly upstream, not the head of the chain.
    EXPECT_EQ(delivery.from, QStringLiteral("Q"));
    EXPECT_EQ(payloadsOf(delivery.values), QVariantList{QStringLiteral("c-c")});
    EXPECT_EQ(results->pathsSeen(), QStringList{QStringLiteral("S-P-Q-")});
    auto made = BoxDataObj::fromVariant(delivery.values.first());
    EXPECT_EQ(made->boxDataType(), BoxDataObj::KindProcessor);
    EXPECT_EQ(made->boxSourceURL(), QStringLiteral("http://h/p"));
    // Both flags must be down again by the time process() returns, since the whole chain ran
    // inside that one call.
    EXPECT_FALSE(p->processing());
    EXPECT_FALSE(q->processing());
}

// P feeds two boxes. The first, with the leaf behind it, has to finish before the second is given
// anything, and both must receive the same list buffer.
TEST(BoxProcessorObjectRun, FirstBranchRunsToItsEndBeforeTheNextGetsTheSharedArray)
{
    QStringList journal;
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("x"), QStringLiteral("y"));
    auto branch =
        std::make_shared<RecordingBox>(QStringLiteral("B"), QStringLiteral("Processor"), &journal);
    // The leaf is not connected to the graph; only the callback below feeds it. Its place in the
    // journal therefore shows when the first branch reached its end.
    auto leaf =
        std::make_shared<RecordingBox>(QStringLiteral("L"), QStringLiteral("Results"), &journal);
    auto exportBox =
        std::make_shared<RecordingBox>(QStringLiteral("E"), QStringLiteral("Export"), &journal);
    // The recorder stands in for a processor and hands on to its own leaf when it runs.
    branch->setOnProcess([&] {
        // Path and data go in before process(), because the leaf works with whatever it holds at
        // that moment. The boxes are captured by reference, so the callback stored in the branch
        // does not own the branch and form a cycle.
        leaf->setProcPathName(branch->procPathName());
        leaf->addResultFrom(branch->valueArray(), branch->title());
        leaf->process();
    });
    // The order of these two calls is the order in which P serves its branches; swapping them
    // would put the E lines first in the journal.
    connect(p, branch);
    connect(p, exportBox);
    p->setValueArray({data(QStringLiteral("x1")), data(QStringLiteral("x2"))});
    p->process();

    // The journal also shows two ways of handing on: a "Processor" box is given the whole array,
    // while an "Export" box is given a result together with the sender's title.
    EXPECT_EQ(journal,
              (QStringList{QStringLiteral("B gets array"), QStringLiteral("B process"),
                           QStringLiteral("L gets result from B"), QStringLiteral("L process"),
                           QStringLiteral("E gets result from P"), QStringLiteral("E process")}));
    // Equal constData() pointers prove that the lists share one buffer, which comparing contents
    // could not show. constData() does not detach, so the check itself makes no copy.
    const QVariantList& toBranch = branch->deliveries().first().values;
    const QVariantList& toExport = exportBox->deliveries().first().values;
    EXPECT_EQ(toBranch.constData(), toExport.constData());
    // After the run P's own value array is its output, not its input: it shares the buffer that
    // holds "y1" and "y2".
    EXPECT_EQ(toBranch.constData(), p->valueArray().constData());
    EXPECT_EQ(payloadsOf(toExport), (QVariantList{QStringLiteral("y1"), QStringLiteral("y2")}));
}

// Uses a pattern that matches nothing, so the worker's warning joins the normal lines and its
// position in the sequence can be checked.
TEST(BoxProcessorObjectRun, LogLinesOfAConnectedBoxComeInRunOrder)
{
    QStringList journal;
    auto p = processor(QStringLiteral("P"), QStringLiteral("REGEX"));
    p->setRegexString(QStringLiteral("zzz"));
    auto results =
        std::make_shared<RecordingBox>(QStringLiteral("R"), QStringLiteral("Results"), &journal);
    connect(p, results);
    p->setValueArray({data(QStringLiteral("abc"))});
    // Created after the wiring, so anything logged while the graph was built stays out of the
    // list.
    LogCapture log;
    p->process();

    QList<LogCapture::Line> lines = log.lines();
    // Keep the processor's own lines and the worker's priority-0 line.
    QList<LogCapture::Line> expected = {
        {1, QStringLiteral("Processor Object (P):process:START")},
        {0,
         QStringLiteral("Processor Object (P):Subprocessor:WARNING:Some data was unusable and "
                        "ignored.")},
        {LogCapture::Bare,
         QStringLiteral("Processor Object \"P\":DONE processing (stopped timer).")},
        {1, QStringLiteral("Processor Object (P):Subprocessor Calls:1")},
        {1, QStringLiteral("Processor Object \"P\":Process:Downstream DONE")},
    };
    // Lines name the box either as (P) or as "P" in quotes, so both spellings are kept. The
    // comparison is then exact: an extra, missing or reordered line about P fails it.
    QList<LogCapture::Line> mine;
    for (const auto& line : lines) {
        if (line.text.contains(QStringLiteral("(P)"))
            || line.text.contains(QStringLiteral("\"P\"")))
            mine << line;
    }
    EXPECT_EQ(mine, expected);
    EXPECT_TRUE(journal.contains(QStringLiteral("R process")));
    // Finding nothing does not stop the chain: the next box still gets a delivery and runs, only
    // with no payloads.
    EXPECT_TRUE(payloadsOf(results->deliveries().first().values).isEmpty());
}

// Both cases end with zero worker calls but differ in how far process() gets. A disabled box logs
// no START line, while an unconnected one starts, finds nothing to feed and stops its timer.
TEST(BoxProcessorObjectRun, DisabledOrUnconnectedBoxesRunNoWorker)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool connected;
        // The complete list of lines expected to mention P, in order.
        QList<LogCapture::Line> lines;
        bool downstreamRuns;
    };
    const QList<Case> cases = {
        {"disabled",
         false,
         true,
         {{1, QStringLiteral("Object \"P\" is not currently enabled.")},
          {1, QStringLiteral("Processor Object (P):Subprocessor Calls:0")},
          {1, QStringLiteral("Processor Object \"P\":Process:Downstream DONE")}},
         false},
        {"no outgoing connections",
         true,
         false,
         {{1, QStringLiteral("Processor Object (P):process:START")},
          {4,
           QStringLiteral("Processor Object \"P\":Object has no outConnections, nothing to do, "
                          "Process DONE")},
          {LogCapture::Bare,
           QStringLiteral("Processor Object \"P\":DONE processing (stopped timer).")},
          {1, QStringLiteral("Processor Object (P):Subprocessor Calls:0")},
          {1, QStringLiteral("Processor Object \"P\":Process:Downstream DONE")}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList journal;
        auto p = findReplace(QStringLiteral("P"), QStringLiteral("a"), QStringLiteral("b"));
        p->setIsEnabled(c.enabled);
        auto results = std::make_shared<RecordingBox>(QStringLiteral("R"),
                                                      QStringLiteral("Results"), &journal);
        // When not connected, the recorder exists but nothing leads to it, so its journal must
        // stay empty.
        if (c.connected)
            connect(p, results);
        // A worker run would turn this "a" into "b", so finding the input unchanged afterwards
        // shows that none took place.
        const QVariantList input = {data(QStringLiteral("a"))};
        p->setValueArray(input);
        p->setProcPathName(QStringLiteral("S-"));
        LogCapture log;
        p->process();
        QList<LogCapture::Line> mine;
        for (const auto& line : log.lines()) {
            if (line.text.contains(QStringLiteral("(P)"))
                || line.text.contains(QStringLiteral("\"P\"")))
                mine << line;
        }
        EXPECT_EQ(mine, c.lines);
        EXPECT_EQ(journal.isEmpty(), !c.downstreamRuns);
        EXPECT_EQ(p->valueArray(), input);
        // A box that does its work adds its title to the path; here "S-" must not become "S-P-".
        EXPECT_EQ(p->procPathName(), QStringLiteral("S-"));
        EXPECT_FALSE(p->processing());
    }
}

// A no-operation subtype, an unknown one and the testing one all pass their input on. They differ
// only in which message they leave behind.
TEST(BoxProcessorObjectRun, SubtypesWithNothingToDoHandTheirInputOnUnchanged)
{
    struct Case
    {
        QString subtype;
        // False means the priority-5 line must be absent, not merely that it goes unchecked.
        bool priorityFiveLine;
        // Left empty when the case makes no demand on the console.
        QString consoleLine;
    };
    const QList<Case> cases = {
        {QStringLiteral("No operation"), true, QString()},
        {QStringLiteral("Nonsense"), true, QString()},
        {QStringLiteral("TESTING"), false,
         QStringLiteral("BoxProcessorObject:doSubprocess:WCKProcessorTypeKeyTEST:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype.toStdString());
        QStringList journal;
        auto p = processor(QStringLiteral("P"), c.subtype);
        auto next = std::make_shared<RecordingBox>(QStringLiteral("N"), QStringLiteral("Processor"),
                                                   &journal);
        connect(p, next);
        const QVariantList input = {data(QStringLiteral("same"))};
        p->setValueArray(input);
        LogCapture log;
        ConsoleCapture console;
        p->process();
        // Includes the subtype at the end, so the line has to name the very subtype being tested.
        const LogCapture::Line unhandled{
            5,
            QStringLiteral("Processor Object:Do Subprocess:Warning:Unhandled Subtype:")
                + c.subtype};
        EXPECT_EQ(log.lines().contains(unhandled), c.priorityFiveLine);
        if (!c.consoleLine.isEmpty()) {
            EXPECT_TRUE(console.lines().contains(c.consoleLine));
        }
        ASSERT_EQ(next->deliveries().size(), 1);
        // Compares buffers, not contents: the next box must get the original list itself, not an
        // equal copy.
        EXPECT_EQ(next->deliveries().first().values.constData(), input.constData());
    }
}

// The count goes up by one per string, not per box or per data object. P works on 30 strings and Q
// on the 20 that P keeps, so Q reports 50.
TEST(BoxProcessorObjectRun, CallCountCoversTheChainUntilABoxResetsIt)
{
    QStringList journal;
    // P keeps 20 of its 30 strings; Q then works on those 20.
    auto p = processor(QStringLiteral("P"), QStringLiteral("REGEX"));
    p->setRegexString(QStringLiteral("^keep.*"));
    auto q = findReplace(QStringLiteral("Q"), QStringLiteral("keep"), QStringLiteral("kept"));
    auto results =
        std::make_shared<RecordingBox>(QStringLiteral("R"), QStringLiteral("Results"), &journal);
    connect(p, q);
    connect(q, results);
    QVariantList strings;
    for (int i = 0; i < 30; ++i)
        strings << (i < 20 ? QStringLiteral("keep%1").arg(i) : QStringLiteral("drop%1").arg(i));
    p->setValueArray({data(strings)});
    // The counter is static, so it is zeroed right before the run to make the expected 50
    // independent of earlier work.
    BoxProcessorObject::setAppCountSubprocessorCalls(0);
    LogCapture log;
    p->process();

    EXPECT_TRUE(
        log.lines().contains({1, QStringLiteral("Processor Object (Q):Subprocessor Calls:50")}));
    // P writes its line only after the boxes behind it have run. By then Q has reported and reset
    // the shared count, which leaves 0 for P.
    EXPECT_TRUE(
        log.lines().contains({1, QStringLiteral("Processor Object (P):Subprocessor Calls:0")}));
    // The 20 strings travel as one payload holding a list, so the outer size is 1 and the inner
    // size is 20.
    const QVariantList out = payloadsOf(results->deliveries().first().values);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(stringsOf(out.first().toList()).size(), 20);
    EXPECT_EQ(out.first().toList().first(), QVariant(QStringLiteral("kept0")));
    EXPECT_EQ(BoxProcessorObject::appCountSubprocessorCalls(), 0);
}

// The three strings bring the count to 3 by the time the recorder runs. Creating another processor
// at that point sets it back to 0, and that is what P reports afterwards.
TEST(BoxProcessorObjectRun, CreatingAProcessorDuringARunRestartsTheCount)
{
    QStringList journal;
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("a"), QStringLiteral("b"));
    auto results =
        std::make_shared<RecordingBox>(QStringLiteral("R"), QStringLiteral("Results"), &journal);
    // Declared outside the callback so that the new box lives on until the run is over.
    std::shared_ptr<BoxProcessorObject> created;
    results->setOnProcess([&] {
        EXPECT_EQ(BoxProcessorObject::appCountSubprocessorCalls(), 3);
        created = BoxProcessorObject::create();
    });
    connect(p, results);
    p->setValueArray(
        {data(QVariantList{QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aaa")})});
    LogCapture log;
    p->process();
    // Would show 3 if the callback had not run or create() had left the count alone, so it also
    // covers the expectation inside the callback.
    EXPECT_TRUE(
        log.lines().contains({1, QStringLiteral("Processor Object (P):Subprocessor Calls:0")}));
}

// Two sources feed one processor. The run started by A goes all the way to the recorder before B
// starts: "1" becomes "one" and then "0ne", "2" becomes "two" and then "tw0".
TEST(BoxProcessorObjectRun, ProcessorFedTwiceRunsOncePerHandOffWithoutMerging)
{
    QStringList journal;
    auto a = findReplace(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("one"));
    auto b = findReplace(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("two"));
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("o"), QStringLiteral("0"));
    auto results =
        std::make_shared<RecordingBox>(QStringLiteral("R"), QStringLiteral("Results"), &journal);
    connect(a, p);
    connect(b, p);
    connect(p, results);
    a->setValueArray({data(QStringLiteral("1"))});
    b->setValueArray({data(QStringLiteral("2"))});
    a->setProcPathName(QStringLiteral("S-"));
    b->setProcPathName(QStringLiteral("T-"));
    a->process();
    b->process();
    ASSERT_EQ(results->deliveries().size(), 2);
    EXPECT_EQ(payloadsOf(results->deliveries()[0].values), QVariantList{QStringLiteral("0ne")});
    EXPECT_EQ(payloadsOf(results->deliveries()[1].values), QVariantList{QStringLiteral("tw0")});
    // P's path is replaced on each hand-off. If it were carried over, the second entry would still
    // contain "S-A-P-".
    EXPECT_EQ(results->pathsSeen(),
              (QStringList{QStringLiteral("S-A-P-"), QStringLiteral("T-B-P-")}));
}

// The first downstream box removes the second while P is still handing out its result. The second
// must be served all the same and be freed once the run is over.
TEST(BoxProcessorObjectRun, DownstreamBoxRemovedDuringTheHandOffStillFinishesSafely)
{
    QStringList journal;
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("a"), QStringLiteral("b"));
    auto first =
        std::make_shared<RecordingBox>(QStringLiteral("F"), QStringLiteral("Results"), &journal);
    auto second =
        std::make_shared<RecordingBox>(QStringLiteral("G"), QStringLiteral("Results"), &journal);
    connect(p, first);
    connect(p, second);
    // A weak pointer does not keep the box alive, so it can tell whether anything still owns it
    // after the run.
    std::weak_ptr<RecordingBox> watch = second;
    // As an event pumped during the run might: delete the second box from the graph.
    first->setOnProcess([&] {
        // The capture is by reference, so reset() drops the test's own pointer. From here the box
        // lives only as long as the running process() holds on to it.
        second->prepDelete();
        second.reset();
    });
    p->setValueArray({data(QStringLiteral("a"))});
    p->process();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(journal,
              (QStringList{QStringLiteral("F gets result from P"), QStringLiteral("F process"),
                           QStringLiteral("G gets result from P"), QStringLiteral("G process")}));
}

// A zero-delay timer fires only when events are processed, and the test never does that itself, so
// the flag can only be set from inside runWorker().
TEST(BoxProcessorObjectRun, TextWorkerHandsTheInterfaceAPendingEvent)
{
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("a"), QStringLiteral("b"));
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    BoxProcessorObject::setAppCountSubprocessorCalls(0);
    p->setValueArray({data(QStringLiteral("a"))});
    // Called directly because the box has no outgoing connections, and process() would stop before
    // reaching the worker.
    p->runWorker();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(BoxProcessorObject::appCountSubprocessorCalls(), 1);
}

// For a type it does not know, the processor prints an error and skips the delivery, yet still
// starts the box: the journal holds "O process" and no line about receiving anything.
TEST(BoxProcessorObjectRun, UnknownDownstreamTypeGetsNoDataButRuns)
{
    QStringList journal;
    auto p = findReplace(QStringLiteral("P"), QStringLiteral("a"), QStringLiteral("b"));
    auto odd =
        std::make_shared<RecordingBox>(QStringLiteral("O"), QStringLiteral("Oddity"), &journal);
    connect(p, odd);
    p->setValueArray({data(QStringLiteral("a"))});
    ConsoleCapture console;
    p->process();
    EXPECT_EQ(journal, QStringList{QStringLiteral("O process")});
    EXPECT_TRUE(console.lines().contains(
        QStringLiteral("BoxProcessorObject:process:ERROR:UNKNOWN downstream object type:Oddity")));
}

// Thousands of processors in a row once took five stack frames each and ended the process;
// every one runs now, and each ends its run after the boxes behind it.
TEST(BoxProcessorObjectRun, ALongChainRunsToItsEnd)
{
    // Untitled boxes keep the processing path, which grows by each title, small.
    constexpr int length = 3000;
    QStringList journal;
    // Holds a reference to each box, so the links can be inspected both during and after the run.
    std::vector<std::shared_ptr<BoxProcessorObject>> chain;
    for (int i = 0; i < length; ++i) {
        // The text "page" contains no "zzz", so it passes through all the boxes unchanged and can
        // be compared at the end.
        chain.push_back(findReplace(QString(), QStringLiteral("zzz"), QStringLiteral("y")));
        if (i > 0)
            connect(chain[size_t(i) - 1], chain.back());
    }
    auto results =
        std::make_shared<RecordingBox>(QStringLiteral("R"), QStringLiteral("Results"), &journal);
    connect(chain.back(), results);
    // The recorder runs last, at the deepest point of the chain. All processors must still count
    // as processing there, which shows that none ends its run before the boxes behind it.
    results->setOnProcess([&] {
        EXPECT_TRUE(std::all_of(chain.begin(), chain.end(),
                                [](const auto& box) { return box->processing(); }));
    });
    chain.front()->setValueArray({data(QStringLiteral("page"))});
    chain.front()->setProcPathName(QStringLiteral("S-"));
    chain.front()->process();

    ASSERT_EQ(results->deliveries().size(), 1);
    EXPECT_EQ(payloadsOf(results->deliveries().first().values),
              QVariantList{QStringLiteral("page")});
    // An untitled box adds just its hyphen, so "S-" is followed by 3000 hyphens, one for each box
    // that ran.
    EXPECT_EQ(results->pathsSeen(), QStringList{QStringLiteral("S-") + QString(length, u'-')});
    EXPECT_TRUE(std::none_of(chain.begin(), chain.end(),
                             [](const auto& box) { return box->processing(); }));
}
