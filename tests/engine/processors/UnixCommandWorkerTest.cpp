/*
 * Runs a "UNIX Command" processor box, which feeds each text to an external program and puts the
 * program's output in its place, keeping the shape of lists up to two levels. The parameterised
 * cases pair a command and a payload with the expected payloads, the error flag and at most one
 * log line. The other tests cover a box without a path, the large-array warning, an empty value
 * array and the input staying untouched. Real programs such as /usr/bin/tr and /bin/cat are
 * started, so they must exist at these paths, and command, arguments and input must be set before
 * runWorker().
 */
#include "engine/processors/BoxProcessorObject.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/foundation/archive/StyledText.h"

using namespace WorkerTestSupport;

namespace {

struct UnixCase
{
    const char* name;
    QString command;
    QStringList arguments;
    // When set, no carriage return reaches the program: "a\r\nb\rc" filtered to letters and
    // carriage returns gives abc. When clear, "a\r\nb\n" gives a\rb.
    bool unifyLF;
    QVariant payload;
    // {} means the data object is dropped from the output, while {list({})} means one data object
    // remains whose list has lost all its elements.
    QVariantList expected; // payloads of the output, in order
    // Expected when a top-level text is dropped or when something is refused for its type or
    // depth. List elements for which the program writes nothing are left out without it.
    bool hasError;
    QString logFragment; // a line that must be posted, empty for none
    int logPriority;
};

class UnixCommandShapes : public ::testing::TestWithParam<UnixCase>
{
protected:
    // As a fixture member it is constructed before the test body makes the box, and it outlives
    // the box.
    PrivateDefaults defaults;
};

TEST_P(UnixCommandShapes, EachShapeRunsOncePerTextAndKeepsItsShape)
{
    const UnixCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("UNIX Command"));
    box->setUnixCMDStr(c.command);
    box->setUnixCMDArgs(c.arguments);
    box->setUnixCMDUnifyLF(c.unifyLF);
    box->setValueArray({dataObject(c.payload)});
    LogCapture log;
    ConsoleCapture console;

    box->runWorker();

    const QVariantList out = payloads(*box);
    // The counts must agree before the loop indexes both lists with i. For a dropped text both are
    // empty, the loop does nothing, and the error flag and log line carry the case.
    ASSERT_EQ(out.size(), c.expected.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        EXPECT_TRUE(samePayload(out.at(i), c.expected.at(i))) << "element " << i;
    EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL));
    EXPECT_EQ(box->hasError(), c.hasError);
    if (!c.logFragment.isEmpty()) {
        // The case names one line that must be there; other lines may be posted beside it.
        bool found = false;
        for (const LogCapture::Line& line : log.lines())
            found = found || (line.priority == c.logPriority && line.text.contains(c.logFragment));
        EXPECT_TRUE(found) << c.logFragment.toStdString();
    }
}

// Keeps only lower-case letters and carriage returns, so the line feed that the task runner
// appends to a text without one does not show in the results.
const QString tr = QStringLiteral("/usr/bin/tr");
// With -cd, tr deletes whatever is outside the set. The doubled backslash leaves \r for tr itself
// to interpret, and having it in the set makes a carriage return that got through visible in the
// result.
const QStringList letters{QStringLiteral("-cd"), QStringLiteral("a-z\\r")};

// The letters filter hides line feeds, so the cases about them use other commands: cat turns
// "l1\nl2" into "l1\nl2\n" but leaves a text that already ends in one alone. /bin/true plays the
// program without output, and its log line differs for a text, for bytes and for list elements; a
// program that does not exist is reported like a silent one. In a two-level list a row that goes
// deeper becomes an empty list, so the rows after it keep their index, while a refused number in a
// flat list is simply left out.
INSTANTIATE_TEST_SUITE_P(
    Payloads, UnixCommandShapes,
    ::testing::Values(
        UnixCase{"TextComesBack",
                 tr,
                 letters,
                 true,
                 QStringLiteral("abc"),
                 {QStringLiteral("abc")},
                 false,
                 {},
                 0},
        UnixCase{"CarriageReturnsUnified",
                 tr,
                 letters,
                 true,
                 QStringLiteral("a\r\nb\rc"),
                 {QStringLiteral("abc")},
                 false,
                 {},
                 0},
        UnixCase{"CarriageReturnsKeptWithoutUnify",
                 tr,
                 letters,
                 false,
                 QStringLiteral("a\r\nb\n"),
                 {QStringLiteral("a\rb")},
                 false,
                 {},
                 0},
        UnixCase{"RawBytesReadAsUTF8",
                 tr,
                 letters,
                 true,
                 QByteArray("bytes"),
                 {QStringLiteral("bytes")},
                 false,
                 {},
                 0},
        UnixCase{"OneDimensionalListPerElement",
                 tr,
                 letters,
                 true,
                 list({QStringLiteral("a"), QStringLiteral("b")}),
                 {list({QStringLiteral("a"), QStringLiteral("b")})},
                 false,
                 QStringLiteral("UNIX Command:Processing array of 2 items"),
                 1},
        UnixCase{
            "TwoDimensionalListPerCell",
            tr,
            letters,
            true,
            list({list({QStringLiteral("a"), QStringLiteral("b")}), list({QStringLiteral("c")})}),
            {list({list({QStringLiteral("a"), QStringLiteral("b")}), list({QStringLiteral("c")})})},
            false,
            QStringLiteral("Array element contains subarray of 2 items."),
            1},
        UnixCase{"DeeperRowRefusedOthersProcessed",
                 tr,
                 letters,
                 true,
                 list({list({QStringLiteral("a")}), list({list({QStringLiteral("x")})}),
                       list({QStringLiteral("c")})}),
                 {list({list({QStringLiteral("a")}), list({}), list({QStringLiteral("c")})})},
                 true,
                 QStringLiteral("VAZ:Can't process array greater than 2-D"),
                 4},
        UnixCase{"StyledTextDropped",
                 tr,
                 letters,
                 true,
                 QVariant::fromValue(StyledText(QStringLiteral("styled"))),
                 {},
                 true,
                 QStringLiteral("UNKNOWN dataElement class"),
                 5},
        UnixCase{"NumberInListRefused",
                 tr,
                 letters,
                 true,
                 list({QStringLiteral("a"), 7}),
                 {list({QStringLiteral("a")})},
                 true,
                 QStringLiteral("UNKNOWN subdataElement class:NSNumber"),
                 5},
        // The program reads the text and, when it had none, one final line feed: nothing more.
        UnixCase{"CatGivesTheTextBackUnchanged",
                 QStringLiteral("/bin/cat"),
                 {},
                 true,
                 QStringLiteral("l1\nl2\n"),
                 {QStringLiteral("l1\nl2\n")},
                 false,
                 {},
                 0},
        UnixCase{"CatAddsOnlyTheMissingFinalLineFeed",
                 QStringLiteral("/bin/cat"),
                 {},
                 true,
                 QStringLiteral("l1\nl2"),
                 {QStringLiteral("l1\nl2\n")},
                 false,
                 {},
                 0},
        UnixCase{"FilterSeesNoExtraLineFeeds",
                 tr,
                 {QStringLiteral("a-z"), QStringLiteral("A-Z")},
                 true,
                 QStringLiteral("abc"),
                 {QStringLiteral("ABC\n")},
                 false,
                 {},
                 0},
        UnixCase{"ByteCountIsTheTextsOwn",
                 QStringLiteral("/usr/bin/wc"),
                 {QStringLiteral("-c")},
                 true,
                 QStringLiteral("a\n"),
                 {QStringLiteral("2\n")},
                 false,
                 {},
                 0},
        // Arguments reach the program as they are: no shell expands or splits them.
        UnixCase{"ArgumentsPassedLiterally",
                 QStringLiteral("/bin/echo"),
                 {QStringLiteral("$HOME"), QStringLiteral("a b;"), QStringLiteral("`id`")},
                 true,
                 QStringLiteral("ignored"),
                 {QStringLiteral("$HOME a b; `id`\n")},
                 false,
                 {},
                 0},
        UnixCase{"SilentProgramDropsText",
                 QStringLiteral("/bin/true"),
                 {},
                 true,
                 QStringLiteral("abc"),
                 {},
                 true,
                 QStringLiteral("Subprocess Command on String returned 0 bytes"),
                 5},
        UnixCase{"SilentProgramDropsBytes",
                 QStringLiteral("/bin/true"),
                 {},
                 true,
                 QByteArray("abc"),
                 {},
                 true,
                 QStringLiteral("Processor Object:INFO/WARNING: Unix Command returned 0 bytes"),
                 5},
        UnixCase{"SilentProgramLeavesListElementsOutWithoutError",
                 QStringLiteral("/bin/true"),
                 {},
                 true,
                 list({QStringLiteral("a"), QStringLiteral("b")}),
                 {list({})},
                 false,
                 QStringLiteral("Processor Object:Unix Command returned 0 bytes"),
                 1},
        UnixCase{"MissingProgramCountsAsNoOutput",
                 QStringLiteral("/nonexistent/quill-tool"),
                 {},
                 true,
                 QStringLiteral("abc"),
                 {},
                 true,
                 QStringLiteral("Subprocess Command on String returned 0 bytes"),
                 5}),
    [](const ::testing::TestParamInfo<UnixCase>& info) { return std::string(info.param.name); });

// setUnixCMDStr() is not called, so there is no program to run. The texts come back without the
// line feed a run would have added, yet the error flag is set.
TEST(UnixCommandWorker, WithoutPathEveryTextPassesUnchangedAndIsReported)
{
    PrivateDefaults defaults;
    auto box = makeProcessor(QStringLiteral("UNIX Command"));
    box->setValueArray({dataObject(QStringLiteral("one")), dataObject(QStringLiteral("two"))});
    LogCapture log;

    box->runWorker();

    EXPECT_EQ(payloads(*box), list({QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(box->hasError());
    const LogCapture::Line missing{
        5,
        QStringLiteral("Processor Object:UNIX Command:ERROR:Please specify a path to a UNIX "
                       "command.")};
    // Compares whole lines, priority included. The count is 2 because the report is posted once
    // per data object, not once per run.
    EXPECT_EQ(log.lines().count(missing), 2);
}

TEST(UnixCommandWorker, LargeArrayWarningStartsAboveFifty)
{
    PrivateDefaults defaults;
    // 50 is the largest size without the warning and 51 the smallest with it. Each pass gets a new
    // box and log, so a warning cannot carry over.
    for (int count : {50, 51}) {
        auto box = makeProcessor(QStringLiteral("UNIX Command"));
        // Writes nothing, which is enough here: only the warning is checked, not the resulting
        // list.
        box->setUnixCMDStr(QStringLiteral("/bin/true"));
        QVariantList texts;
        for (int i = 0; i < count; ++i)
            texts << QString::number(i);
        box->setValueArray({dataObject(texts)});
        LogCapture log;

        box->runWorker();

        bool warned = false;
        for (const LogCapture::Line& line : log.lines())
            warned = warned
                || (line.priority == 4
                    && line.text.contains(QStringLiteral("Large Arrays of elements")));
        // Covers both sides of the limit, expecting false for 50 and true for 51; the streamed
        // count tells which pass failed.
        EXPECT_EQ(warned, count > 50) << count;
    }
}

// An empty value array is not an error here, but it is posted at priority 3, whereas the "Table"
// box stays silent. The path is set so that the report about a missing one plays no part.
TEST(UnixCommandWorker, EmptyValueArrayIsReportedAndStaysEmpty)
{
    auto box = makeProcessor(QStringLiteral("UNIX Command"));
    box->setUnixCMDStr(QStringLiteral("/bin/cat"));
    LogCapture log;

    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    EXPECT_FALSE(box->hasError());
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        3, QStringLiteral("doSubprocessUnixCmd:WARNING:No values in valueArray to process")}));
}

// The box has to put its results into new data objects, because whoever supplied the old ones may
// still hold them, as input and received do here.
TEST(UnixCommandWorker, ReceivedListAndDataObjectsStayUntouched)
{
    PrivateDefaults defaults;
    auto box = makeProcessor(QStringLiteral("UNIX Command"));
    box->setUnixCMDStr(QStringLiteral("/usr/bin/tr"));
    box->setUnixCMDArgs({QStringLiteral("a-z"), QStringLiteral("A-Z")});
    const QVariant input = dataObject(QStringLiteral("shout"));
    const QVariantList received{input};
    box->setValueArray(received);

    box->runWorker();

    ASSERT_EQ(payloads(*box).size(), 1);
    // "shout" has no line feed of its own, so the one after SHOUT is the one appended to the text
    // before tr reads it.
    EXPECT_TRUE(payloads(*box).first().toString().startsWith(QStringLiteral("SHOUT\n")));
    // Reads the payload through the list built before the run; a worker that wrote into the data
    // object in place would show SHOUT here.
    EXPECT_EQ(BoxDataObj::fromVariant(received.first())->boxDataObject(),
              QVariant(QStringLiteral("shout")));
    // Compares the data objects themselves, not their payloads. Since input still holds the first
    // one, the result cannot match it by reusing a freed address.
    EXPECT_NE(BoxDataObj::fromVariant(box->valueArray().first()), BoxDataObj::fromVariant(input));
}

} // namespace
