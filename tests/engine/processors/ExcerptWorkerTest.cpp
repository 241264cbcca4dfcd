/*
 * Checks how an excerpt range cuts what a box holds: items of a flat list, rows or columns of a
 * two-dimensional list, parts of mixed lists, or characters of a text. The parameterised cases set
 * a range, call the worker directly through cutExcerpt(), then compare the payload, the box's
 * error flag, the posted log lines and the console output. The first dispatch test calls
 * doSubprocess() instead, which catches the exception that the direct call lets through.
 */
#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "engine/processors/ProcessorException.h"
#include "engine/processors/workers/ExcerptWorker.h"
#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

using namespace WorkerTestSupport;

namespace {

// The excerpt on the box's value array; a range that cannot be cut throws, before the box
// would catch it.
void cutExcerpt(BoxProcessorObject& box)
{
    // The new array is stored only once excerpt() has returned. When excerpt() throws,
    // setValueArray() is never reached, so the box still holds its input.
    box.setValueArray(ExcerptWorker().excerpt(box, box.valueArray()));
}

QVariantList texts(std::initializer_list<const char*> items)
{
    QVariantList out;
    for (const char* item : items)
        out << QString::fromLatin1(item);
    return out;
}

const QVariantList five = texts({"a", "b", "c", "d", "e"});
// The third row has a single cell, so a column range that starts at 2 or later finds nothing
// there, while row ranges still count it as one of four.
const QVariantList fourRows = {texts({"r1a", "r1b", "r1c", "r1d"}),
                               texts({"r2a", "r2b", "r2c", "r2d"}), texts({"r3a"}),
                               texts({"r4a", "r4b", "r4c", "r4d"})};

struct ExcerptCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    // Counted from 1. A negative value counts back from the end: with five items, -2 is zero-based
    // 5 - 2 = 3, the item "d".
    int start;
    // Counted from 1 and included in the cut, so 2 to 4 takes three items. 0 means through the
    // last item. -1 names the last item of a flat list, but in a column cut it leaves the last
    // cell out.
    int end;
    // 0 cuts items of a flat list or whole rows; 1 cuts the same columns out of each row that is
    // long enough.
    int rowsCols;
    QVariantList payload;
    std::optional<QVariant> expected; // empty: the data object is dropped
    // Tells a range that is reported as an error from one that merely yields nothing: with five
    // items, start 7 sets the flag, while start 6 drops the data object without setting it.
    bool hasError;
    QString logFragment; // a posted line; empty: no line at priority 4 or 5
    int logPriority;
    QStringList consoleLines = {}; // every console diagnostic written
};

class ArrayExcerpt : public ::testing::TestWithParam<ExcerptCase>
{ };

TEST_P(ArrayExcerpt, SlicesEveryArrayWithinItsBounds)
{
    const ExcerptCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Excerpt"));
    box->setExcerptType(1);
    box->setExcerptStart(c.start);
    box->setExcerptEnd(c.end);
    box->setExcerptRowsCols(c.rowsCols);
    box->setValueArray({dataObject(c.payload)});
    LogCapture log;
    ConsoleCapture console;

    cutExcerpt(*box);

    const QVariantList out = payloads(*box);
    if (c.expected) {
        ASSERT_EQ(out.size(), 1);
        EXPECT_TRUE(samePayload(out.first(), *c.expected));
        EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL));
    } else {
        EXPECT_TRUE(out.isEmpty());
    }
    EXPECT_EQ(box->hasError(), c.hasError);
    bool found = false;
    bool anyWarning = false;
    // An empty fragment is contained in any text, so found means nothing for a case without one.
    // Such a case is judged by anyWarning alone and may still post lines below priority 4.
    for (const LogCapture::Line& line : log.lines()) {
        found = found || (line.priority == c.logPriority && line.text.contains(c.logFragment));
        anyWarning = anyWarning || line.priority >= 4;
    }
    if (c.logFragment.isEmpty()) {
        EXPECT_FALSE(anyWarning);
    } else {
        EXPECT_TRUE(found) << c.logFragment.toStdString();
    }
    // The whole console output is compared, so a case with empty consoleLines demands that nothing
    // was written.
    EXPECT_EQ(console.lines().join(u'\n').toStdString(), c.consoleLines.join(u'\n').toStdString());
}

// The same range can end differently by shape. An end past the last item is truncated for a flat
// list (2 to 6 of five gives location 1, length 4), but 2 to 5 of four rows drops everything. A
// range of 3 to 2 is an error for the flat list, while for rows it is zero items and no error.
// Start -7 of four rows gives 4 - 7 = -3, which is reported on the console. One column of fourRows
// comes back as a flat list of texts, several columns as one list per row.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ArrayExcerpt,
    ::testing::Values(
        ExcerptCase{"Middle", 2, 4, 0, five, QVariant(texts({"b", "c", "d"})), false, {}, 0},
        ExcerptCase{
            "ThroughTheEnd", 2, 0, 0, five, QVariant(texts({"b", "c", "d", "e"})), false, {}, 0},
        ExcerptCase{"FromTheEnd", -2, -1, 0, five, QVariant(texts({"d", "e"})), false, {}, 0},
        ExcerptCase{
            "EndExactlyLast", 2, 5, 0, five, QVariant(texts({"b", "c", "d", "e"})), false, {}, 0},
        ExcerptCase{"EndBeyondIsTruncated", 2, 6, 0, five, QVariant(texts({"b", "c", "d", "e"})),
                    false, QStringLiteral("truncated to range:{1, 4}"), 4},
        ExcerptCase{"StartJustPastTheEndDrops", 6, 9, 0, five, std::nullopt, false,
                    QStringLiteral("(Requested End:9 / Total Count:5), dropped"), 5},
        ExcerptCase{"StartFarOutIsAnError", 7, 9, 0, five, std::nullopt, true,
                    QStringLiteral("Specified start was not in range (Requested Start:7 / "
                                   "Requested End:9 / Total Count:5)"),
                    4},
        ExcerptCase{"StartAfterEndIsAnError", 3, 2, 0, five, std::nullopt, true,
                    QStringLiteral("Specified start was not in range"), 4},
        ExcerptCase{"NegativeStartBeforeFirstIsAnError", -9, 0, 0, five, std::nullopt, true,
                    QStringLiteral("Specified start was not in range"), 4},
        ExcerptCase{"EmptyListHasNoStart",
                    1,
                    0,
                    0,
                    {},
                    std::nullopt,
                    true,
                    QStringLiteral("Specified start was not in range"),
                    4},
        ExcerptCase{"Rows",
                    2,
                    3,
                    0,
                    fourRows,
                    QVariant(QVariantList{fourRows[1], fourRows[2]}),
                    false,
                    {},
                    0},
        ExcerptCase{"RowsBeyondCountDrop", 2, 5, 0, fourRows, std::nullopt, false,
                    QStringLiteral("requested start + end beyond array's row count:4"), 4},
        ExcerptCase{"RowsZeroItems", 3, 2, 0, fourRows, std::nullopt, false,
                    QStringLiteral("Excerpt Array created zero items."), 4},
        ExcerptCase{"RowsNegativeStartBeforeFirst",
                    -7,
                    0,
                    0,
                    fourRows,
                    std::nullopt,
                    false,
                    QStringLiteral("Two-dimensional array input with 4 rows."),
                    5,
                    {QStringLiteral("BoxProcessorObject:doSubprocessExcerpt:ERROR:ARRAY:vaElement "
                                    "is 2D Array with 4 Rows:RANGE ERROR:zeroBasedStart:-3 "
                                    "zeroBasedEnd:3 length:6 (REQUEST START MUST BE > 0)")}},
        ExcerptCase{"OneColumnSkipsShortRows",
                    2,
                    2,
                    1,
                    fourRows,
                    QVariant(texts({"r1b", "r2b", "r4b"})),
                    false,
                    {},
                    0},
        // A row of exactly as many cells as come before the start column has none to give.
        ExcerptCase{"ColumnsSkipARowEndingBeforeTheStartSilently",
                    3,
                    4,
                    1,
                    {texts({"a", "b", "c", "d"}), texts({"e", "f"})},
                    QVariant(QVariantList{texts({"c", "d"})}),
                    false,
                    {},
                    0},
        ExcerptCase{
            "ColumnsNegativeEndLeavesItOut",
            1,
            -1,
            1,
            fourRows,
            QVariant(QVariantList{texts({"r1a", "r1b", "r1c"}), texts({"r2a", "r2b", "r2c"}),
                                  texts({"r4a", "r4b", "r4c"})}),
            false,
            {},
            0,
            {QStringLiteral("Processor Object (P):doSubprocessExcerpt:ERROR:COL_METHOD:"
                            "colSubArrayRange will be out of bounds:colStart:0 colItems:0 "
                            "aRowCount:1")}},
        ExcerptCase{"ColumnsBeyondEveryRowDrop", 5, 6, 1, fourRows, std::nullopt, false,
                    QStringLiteral("Column array method output contains zero items."), 1},
        ExcerptCase{
            "MixedArrayCutsSubArrays",
            1,
            2,
            0,
            {texts({"a", "b", "c"}), texts({"x"}), QStringLiteral("s")},
            QVariant(QVariantList{texts({"a", "b"})}),
            false,
            QStringLiteral("Not enough items in sub element (1) to satisfy request {0, 2}."),
            5},
        ExcerptCase{"MixedArrayFirstColumnOfText",
                    1,
                    1,
                    0,
                    {texts({"a", "b"}), QStringLiteral("s"), QVariant(3)},
                    QVariant(QVariantList{texts({"a"}), texts({"s"})}),
                    false,
                    QStringLiteral("Unknown item type in mixed array:NSNumber"),
                    5}),
    [](const ::testing::TestParamInfo<ExcerptCase>& info) { return std::string(info.param.name); });

// Ranges the checks above cannot express give up on the whole excerpt with an exception the
// dispatch catches; the value array keeps its input and nothing outside a list is read.
TEST(ExcerptWorker, ImpossibleRangesThrowAndLeaveTheInput)
{
    const QVariantList mixed{texts({"a", "b", "c"}), QStringLiteral("s")};
    struct Case
    {
        int start;
        int end;
        QVariantList payload;
    };
    // Counted from zero, 4 to 2 is 3 to 1, a length of 1 - 3 + 1 = -1, and 3 to 1 gives -1 in the
    // same way. Start -5 on the three-item sub-array is 3 - 5 = -2, before its first item. The row
    // case 3 to 2 above has length 0 and therefore does not throw.
    for (const Case& c : {Case{4, 2, fourRows}, Case{-5, 2, mixed}, Case{3, 1, mixed}}) {
        auto box = makeProcessor(QStringLiteral("Excerpt"));
        box->setExcerptType(1);
        box->setExcerptStart(c.start);
        box->setExcerptEnd(c.end);
        const QVariantList input{dataObject(c.payload)};
        box->setValueArray(input);

        EXPECT_THROW(cutExcerpt(*box), ProcessorException) << c.start << " " << c.end;
        EXPECT_EQ(box->valueArray(), input);
    }
}

// Payloads that are not arrays have nothing to cut, so text and bytes in a data object are handed
// on, here without a range being set. The bare number is no data object: it is left out of the
// result and named on the console.
TEST(ExcerptWorker, NonArrayPayloadsPassUnchanged)
{
    auto box = makeProcessor(QStringLiteral("Excerpt"));
    box->setExcerptType(1);
    const QVariant text = dataObject(QStringLiteral("text"));
    const QVariant bytes = dataObject(QByteArray("bytes"));
    box->setValueArray({text, bytes, QVariant(5)});
    ConsoleCapture console;

    cutExcerpt(*box);

    EXPECT_EQ(box->valueArray(), QVariantList({text, bytes}));
    EXPECT_TRUE(console.contains(
        QStringLiteral("vaElement 1 of 3 contains STRING (UNHANDLED - Passing String Along)")));
    EXPECT_TRUE(console.contains(
        QStringLiteral("vaElement 2 of 3 contains NSData (UNHANDLED - Passing Object Along)")));
    EXPECT_TRUE(console.contains(QStringLiteral("vaElement 3 of 3 is NSNumber (UNHANDLED)")));
}

// No value array is set here. The worker does not throw but sets the error flag and posts a line
// at priority 5.
TEST(ExcerptWorker, EmptyInputIsAnError)
{
    auto box = makeProcessor(QStringLiteral("Excerpt"));
    box->setExcerptType(1);
    LogCapture log;

    cutExcerpt(*box);

    EXPECT_TRUE(box->hasError());
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        5,
        QStringLiteral("Processor Object (P):Excerpt:No items in input, can't excerpt from "
                       "empty data.")}));
}

// For a type it does not know, the worker hands back its input array and names the type on the
// console.
TEST(ExcerptWorker, UnknownTypeLeavesValueArray)
{
    auto box = makeProcessor(QStringLiteral("Excerpt"));
    box->setExcerptType(2);
    const QVariantList input{dataObject(five)};
    box->setValueArray(input);
    ConsoleCapture console;

    cutExcerpt(*box);

    EXPECT_EQ(box->valueArray(), input);
    EXPECT_TRUE(console.contains(QStringLiteral(
        "BoxProcessorObject:doSubprocessExcerpt:ERROR:Unknown Excerpt Type:2 (UNHANDLED)")));
}

} // namespace

namespace {

// Through the dispatch: the exception of an impossible range is caught there, logged with the
// box's title and path, and the input is handed on as it was.
TEST(ExcerptDispatch, CaughtExceptionLeavesTheInputForDownstream)
{
    auto box = makeProcessor(QStringLiteral("Excerpt"));
    box->setExcerptType(1);
    // Counted from zero the range is 3 to 1, a length of -1, which makes the worker throw for
    // these four rows.
    box->setExcerptStart(4);
    box->setExcerptEnd(2);
    box->setProcPathName(QStringLiteral("S-P-"));
    const QVariantList input{dataObject(fourRows)};
    box->setValueArray(input);
    ConsoleCapture console;

    box->doSubprocess();

    EXPECT_EQ(box->valueArray(), input);
    EXPECT_TRUE(console.contains(
        QStringLiteral("BoxProcessorObject:doSubprocessExcerpt:ERROR:Caught Exception in P:")));
    EXPECT_TRUE(console.contains(QStringLiteral(
        "BoxProcessorObject:doSubprocessExcerpt:ERROR:Caught Exception at processor path:S-P-")));
}

// Type 0 applies the same counting to characters: 2 to 3 of "abcdef" is "bc", counted from 1 with
// the end included.
TEST(ExcerptDispatch, CharacterExcerptGoesThroughTheTextWorker)
{
    auto box = makeProcessor(QStringLiteral("Excerpt"));
    box->setExcerptType(0);
    box->setExcerptStart(2);
    box->setExcerptEnd(3);
    box->setValueArray({dataObject(QStringLiteral("abcdef"))});

    cutExcerpt(*box);

    EXPECT_EQ(payloads(*box), list({QStringLiteral("bc")}));
}

} // namespace
