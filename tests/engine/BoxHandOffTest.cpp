#include "engine/BoxHandOff.h"
#include "engine/BoxTypeKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

QStringList& journal()
{
    static QStringList lines;
    return lines;
}

// A box that writes what it is handed, and when it processes, into the journal.
class HandOffBox : public BoxBaseObj
{
public:
    HandOffBox(const QString& title, const QString& type)
    {
        setTitle(title);
        setType(type);
    }
    void note(const QString& what) const { journal() << title() + u':' + what; }
    void setValueArray(const QVariantList& values) override
    {
        BoxBaseObj::setValueArray(values);
        note(QStringLiteral("values=") + QVariant(values).toStringList().join(u','));
    }
    void addResultFrom(const QVariant& value, const QString& from) override
    {
        note(QStringLiteral("result from ") + from + u'=' + value.toStringList().join(u','));
    }
    void addResult(const QVariant& value) override
    {
        note(QStringLiteral("result=") + value.toStringList().join(u','));
    }
    void process() override
    {
        note(QStringLiteral("process ") + procPathName());
        if (onProcess)
            onProcess(*this);
    }
    std::function<void(HandOffBox&)> onProcess;
};

std::shared_ptr<HandOffBox> box(const QString& title, const QString& type)
{
    return std::make_shared<HandOffBox>(title, type);
}

BoxHandOff::Rules rulesFor(const QStringList& resultKinds)
{
    BoxHandOff::Rules rules;
    rules.procPathName = QStringLiteral("G-");
    rules.resultKinds = resultKinds;
    rules.unknownKind = [](const BoxPtr& target) {
        journal() << target->title() + QStringLiteral(":unknown");
    };
    return rules;
}

class BoxHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override { journal().clear(); }
    const QVariantList values{QStringLiteral("a"), QStringLiteral("b")};
};

// Each kind of target, under the three sets of rules the runs use.
TEST_F(BoxHandOffTest, EachKindTakesTheValuesItsWayThenProcessesInOrder)
{
    const QStringList all = {WCKObjTypeKeyResults, WCKObjTypeKeyExport, WCKObjTypeKeyReport};
    struct Case
    {
        const char* name;
        QStringList resultKinds;
        bool resultsWithoutTitle;
        bool processUnknownKinds;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"all kinds, unknown still processed",
         all,
         false,
         true,
         {"P:values=a,b", "P:process G-", "R:result from Giver=a,b", "R:process G-",
          "E:result from Giver=a,b", "E:process G-", "Q:result from Giver=a,b", "Q:process G-",
          "S:unknown", "S:process G-"}},
        {"results without the title",
         all,
         true,
         false,
         {"P:values=a,b", "P:process G-", "R:result=a,b", "R:process G-", "E:result from Giver=a,b",
          "E:process G-", "Q:result from Giver=a,b", "Q:process G-", "S:unknown"}},
        {"a report does not feed a report",
         {WCKObjTypeKeyResults, WCKObjTypeKeyExport},
         false,
         false,
         {"P:values=a,b", "P:process G-", "R:result from Giver=a,b", "R:process G-",
          "E:result from Giver=a,b", "E:process G-", "Q:unknown", "S:unknown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal().clear();
        const BoxList targets = {box("P", WCKObjTypeKeyProcessor), box("R", WCKObjTypeKeyResults),
                                 box("E", WCKObjTypeKeyExport), box("Q", WCKObjTypeKeyReport),
                                 box("S", WCKObjTypeKeySource)};
        BoxHandOff::Rules rules = rulesFor(c.resultKinds);
        rules.resultsWithoutTitle = c.resultsWithoutTitle;
        rules.processUnknownKinds = c.processUnknownKinds;
        BoxHandOff::handOff(targets, values, QStringLiteral("Giver"), rules);
        EXPECT_EQ(journal(), c.expected);
        // Every target takes the path, known kind or not.
        for (const BoxPtr& target : targets)
            EXPECT_EQ(target->procPathName(), QStringLiteral("G-"));
    }
}

// A target that hands off in its own run finishes its branch before the next target starts.
TEST_F(BoxHandOffTest, HandOffIsDepthFirst)
{
    const auto first = box("P1", WCKObjTypeKeyProcessor);
    const auto deeper = box("R1", WCKObjTypeKeyResults);
    const auto second = box("R2", WCKObjTypeKeyResults);
    const BoxHandOff::Rules rules = rulesFor({WCKObjTypeKeyResults});
    first->onProcess = [&](HandOffBox& self) {
        BoxHandOff::Rules inner = rules;
        inner.procPathName = QStringLiteral("G-P1-");
        BoxHandOff::handOff({deeper}, self.valueArray(), self.title(), inner);
    };
    BoxHandOff::handOff({first, second}, values, QStringLiteral("G"), rules);
    EXPECT_EQ(journal(),
              (QStringList{"P1:values=a,b", "P1:process G-", "R1:result from P1=a,b",
                           "R1:process G-P1-", "R2:result from G=a,b", "R2:process G-"}));
}

// Hands on the way a processor does at the end of its run, with a tail noted as "done";
// stopped by `*cancelled` when given.
void handOnLikeAProcessor(HandOffBox& self, const bool* cancelled = nullptr)
{
    BoxHandOff::Rules rules = rulesFor({WCKObjTypeKeyResults});
    rules.procPathName = self.procPathName() + self.title() + u'-';
    if (cancelled)
        rules.cancelled = [cancelled] { return *cancelled; };
    BoxHandOff::handOn(self, self.outConnections(), self.valueArray(), rules,
                       [&self] { self.note(QStringLiteral("done")); });
}

std::shared_ptr<HandOffBox> handingOn(const QString& title, const bool* cancelled = nullptr)
{
    auto made = box(title, WCKObjTypeKeyProcessor);
    made->onProcess = [cancelled](HandOffBox& self) { handOnLikeAProcessor(self, cancelled); };
    return made;
}

void feed(const BoxPtr& from, const BoxList& targets)
{
    for (const BoxPtr& target : targets)
        from->addOutConnection(target);
}

// A box that hands on in its own run finishes its whole branch, and then the rest of its
// run, before the next target of its giver starts; so does the first giver, outside any
// hand-off.
TEST_F(BoxHandOffTest, HandingOnKeepsTheOrderOfNestedRuns)
{
    const auto giver = handingOn("G");
    const auto first = handingOn("A");
    const auto deeper = handingOn("A1");
    const auto last = handingOn("B");
    const auto sibling = box("R", WCKObjTypeKeyResults);
    const auto leaf = box("R1", WCKObjTypeKeyResults);
    feed(giver, {first, last});
    feed(first, {deeper, sibling});
    feed(deeper, {leaf});
    giver->BoxBaseObj::setValueArray(values);
    giver->process();
    EXPECT_EQ(journal(),
              (QStringList{"G:process ", "A:values=a,b", "A:process G-", "A1:values=a,b",
                           "A1:process G-A-", "R1:result from A1=a,b", "R1:process G-A-A1-",
                           "A1:done", "R:result from A=a,b", "R:process G-A-", "A:done",
                           "B:values=a,b", "B:process G-", "B:done", "G:done"}));
}

// A chain far longer than the stack could hold as nested calls runs each box once, in order,
// and finishes their runs from the last box back to the first.
TEST_F(BoxHandOffTest, ALongChainHandsOnWithoutAStackFramePerBox)
{
    constexpr int length = 100000;
    std::vector<int> processed, finished;
    processed.reserve(length);
    finished.reserve(length);
    std::vector<std::shared_ptr<HandOffBox>> chain;
    chain.reserve(length);
    for (int i = 0; i < length; ++i) {
        auto link = std::make_shared<HandOffBox>(QString(), WCKObjTypeKeyProcessor);
        link->onProcess = [i, &processed, &finished](HandOffBox& self) {
            processed.push_back(i);
            BoxHandOff::handOn(self, self.outConnections(), self.valueArray(),
                               rulesFor({WCKObjTypeKeyResults}),
                               [i, &finished] { finished.push_back(i); });
        };
        if (!chain.empty())
            chain.back()->addOutConnection(link);
        chain.push_back(link);
    }
    chain.front()->process();
    std::vector<int> order(length);
    std::iota(order.begin(), order.end(), 0);
    EXPECT_EQ(processed, order);
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(finished, order);
}

// A cancel stops the hand-off at every level, but each box already started still ends its
// run, innermost first.
TEST_F(BoxHandOffTest, CancellingInsideABranchStillEndsEveryStartedRun)
{
    bool cancelled = false;
    const auto giver = handingOn("G", &cancelled);
    const auto first = handingOn("A", &cancelled);
    const auto stopper = box("S", WCKObjTypeKeyResults);
    stopper->onProcess = [&cancelled](HandOffBox&) { cancelled = true; };
    const auto later = handingOn("B", &cancelled);
    const auto skipped = box("T", WCKObjTypeKeyResults);
    feed(giver, {first, later});
    feed(first, {stopper, skipped});
    giver->process();
    EXPECT_EQ(journal(),
              (QStringList{"G:process ", "A:values=", "A:process G-",
                           "S:result from A=", "S:process G-A-", "A:done", "G:done"}));
}

// Released values stay only with the boxes fed: the giver keeps none, the last target holds
// the very list and nobody else, and a hand-off queued by a target releases as well.
TEST_F(BoxHandOffTest, ReleasedValuesStayOnlyWithTheBoxesFed)
{
    const auto giver = handingOn("G");
    const auto last = handingOn("A");
    const auto first = box("R", WCKObjTypeKeyResults);
    const auto leaf = box("L", WCKObjTypeKeyResults);
    feed(giver, {first, last});
    feed(last, {leaf});
    bool onlyOwner = false;
    last->onProcess = [&onlyOwner](HandOffBox& self) {
        onlyOwner = self.valueArray().isDetached();
        handOnLikeAProcessor(self);
    };
    // A list of its own, not shared with the fixture's.
    giver->BoxBaseObj::setValueArray({QStringLiteral("a"), QStringLiteral("b")});
    BoxHandOff::Rules rules = rulesFor({WCKObjTypeKeyResults});
    rules.releaseValues = true;
    BoxHandOff::handOn(*giver, giver->outConnections(), giver->valueArray(), rules, {});
    EXPECT_TRUE(giver->valueArray().isEmpty());
    EXPECT_TRUE(onlyOwner);
    EXPECT_TRUE(last->valueArray().isEmpty());
    EXPECT_TRUE(journal().contains("L:result from A=a,b"));
}

// The list of targets is the one given: a target's run that empties the giver's connections
// or its values changes nothing for the targets after it.
TEST_F(BoxHandOffTest, TargetsAndValuesAreFixedWhenTheHandOffStarts)
{
    const auto giver = box("G", WCKObjTypeKeyProcessor);
    const auto first = box("R1", WCKObjTypeKeyResults);
    const auto second = box("R2", WCKObjTypeKeyResults);
    giver->addOutConnection(first);
    giver->addOutConnection(second);
    giver->BoxBaseObj::setValueArray(values);
    first->onProcess = [&](HandOffBox&) {
        giver->setOutConnections({});
        giver->BoxBaseObj::setValueArray({});
    };
    BoxHandOff::handOff(giver->outConnections(), giver->valueArray(), giver->title(),
                        rulesFor({WCKObjTypeKeyResults}));
    EXPECT_EQ(journal(),
              (QStringList{"R1:result from G=a,b", "R1:process G-", "R2:result from G=a,b",
                           "R2:process G-"}));
}

// Cancelling is tested before each target and again after it was announced, before it takes
// anything: the announced target and every later one get nothing.
TEST_F(BoxHandOffTest, CancellingStopsBeforeTheNextDelivery)
{
    for (int cancelAt : {0, 1, 2}) {
        SCOPED_TRACE(cancelAt);
        journal().clear();
        int announced = 0;
        bool cancelled = false;
        BoxHandOff::Rules rules = rulesFor({WCKObjTypeKeyResults});
        rules.handingOff = [&](const BoxPtr& target) {
            journal() << target->title() + QStringLiteral(":announced");
            if (announced++ == cancelAt)
                cancelled = true;
        };
        rules.cancelled = [&] { return cancelled; };
        BoxHandOff::handOff({box("A", WCKObjTypeKeyResults), box("B", WCKObjTypeKeyResults),
                             box("C", WCKObjTypeKeyResults)},
                            values, QStringLiteral("G"), rules);
        QStringList expected;
        const QStringList names = {"A", "B", "C"};
        for (int i = 0; i < cancelAt; ++i)
            expected << names.at(i) + ":announced" << names.at(i) + ":result from G=a,b"
                     << names.at(i) + ":process G-";
        expected << names.at(cancelAt) + ":announced";
        EXPECT_EQ(journal(), expected);
    }
}

} // namespace
