/*
 * Runs a "Table" processor box over small HTML pages and checks which tables, rows, columns or
 * cells it leaves in its value array, and in what form. In the parameterised cases apply() copies
 * a TableSettings onto the box, one payload goes in, and the resulting payload is compared, with a
 * log line where the case names one. Separate tests cover Latin-1 bytes, console output, an empty
 * value array and memory use on deeply nested tables. Settings and input must be set before
 * runWorker(), whose output replaces the input in the same value array, and the captures must
 * already exist by then.
 */
#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/text/TextProcessor.h"

using namespace WorkerTestSupport;

namespace {

const QString tableA =
    QStringLiteral("<table><tr><td>a1</td><td>a2</td></tr><tr><td>b1</td><td>b2</td></tr></table>");
// The first row is one cell short, so a request for the second column finds only d2 in this table.
const QString tableB =
    QStringLiteral("<table><tr><td>c1</td></tr><tr><td>d1</td><td>d2</td></tr></table>");
// Specific table "1" is tableA, "2" is tableB and "3" is just past the end.
const QString page = QStringLiteral("<html><body>") + tableA + QStringLiteral("<p>between</p>")
    + tableB + QStringLiteral("</body></html>");

// The defaults ask for all tables as HTML, so {} in a case is the plain extraction and other cases
// spell out arguments only up to the last one they change.
struct TableSettings
{
    TableSettings(bool extractAll = true, QString specific = {}, bool makeArray = false,
                  bool rowCol = false, QString row = {}, QString column = {})
        : extractAll(extractAll), specific(specific), makeArray(makeArray), rowCol(rowCol),
          row(row), column(column)
    {
    }
    bool extractAll;
    QString specific;
    // Gives lists of cell texts in place of markup. A single cell is uneven: taken from every
    // table it is the bare text a1, but from a specific table it stays <td>a1</td> even with this
    // set.
    bool makeArray;
    bool rowCol;
    // Row and column count from zero when extractAll is set and from one for a specific table:
    // "0", "0" gives a1 and c1 over both tables, while "1", "1" on table 1 gives the a1 cell.
    // Leaving one of them empty selects the whole row or column.
    QString row;
    QString column;
};

// Writes all six settings, so a case never depends on the box's own defaults; tests that skip this
// call do.
void apply(BoxProcessorObject& box, const TableSettings& s)
{
    box.setTableExtractAll(s.extractAll);
    box.setTableSpecific(s.specific);
    box.setTableMakeHTMLIntoArray(s.makeArray);
    box.setTableExtractRowCol(s.rowCol);
    box.setTableSpecificRow(s.row);
    box.setTableSpecificCol(s.column);
}

struct TableCase
{
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    TableSettings settings;
    // A list of pages gives one result per page, so the result gains a level when all tables are
    // taken. With a specific table each page yields one text, and a page without that table is
    // left out: [page, "none"] gives [tableA].
    QVariant payload;
    // Rows of a two-level list keep their place even when nothing is found: for table 1, [[page,
    // tableB], ["none"]] gives [[tableA, tableB], []].
    QVariant expected;
    QString logFragment; // empty: no check
    int logPriority;
};

class TableExtraction : public ::testing::TestWithParam<TableCase>
{ };

// One data object goes in and one must come out, even when the request is out of range or the
// payload is refused. None of these outcomes sets the error flag, so payload and log line have to
// tell them apart.
TEST_P(TableExtraction, GivesOneDataObjectPerInput)
{
    const TableCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Table"));
    apply(*box, c.settings);
    box->setValueArray({dataObject(c.payload)});
    LogCapture log;
    ConsoleCapture console;

    box->runWorker();

    const QVariantList out = payloads(*box);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(samePayload(out.first(), c.expected));
    EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL));
    EXPECT_FALSE(box->hasError());
    if (!c.logFragment.isEmpty()) {
        // Priority and text must match on the same line; a fragment posted at another priority
        // does not count.
        bool found = false;
        for (const LogCapture::Line& line : log.lines())
            found = found || (line.priority == c.logPriority && line.text.contains(c.logFragment));
        EXPECT_TRUE(found) << c.logFragment.toStdString();
    }
}

// Wrapped in a QVariant, a row is a single item of the list around it, so two calls inside list()
// give two rows of texts and not one flat list.
QVariant cells(std::initializer_list<const char*> texts)
{
    QVariantList row;
    for (const char* text : texts)
        row << QString::fromLatin1(text);
    return row;
}

// A nested table is listed before the table that holds it. A column taken as HTML is built into a
// new upper-case TABLE with a row only where the source row has that cell, while a row taken as
// HTML is the source's own markup. The warning about zero results ends in 16 because that payload
// has 3 + 9 + 4 characters.
INSTANTIATE_TEST_SUITE_P(
    Settings, TableExtraction,
    ::testing::Values(
        TableCase{"AllTablesAsHTMLInPageOrder", {}, page, list({tableA, tableB}), {}, 0},
        TableCase{"SpecificTableAsText", {false, QStringLiteral("2")}, page, tableB, {}, 0},
        TableCase{"SpecificTableOutOfRange",
                  {false, QStringLiteral("3")},
                  page,
                  emptyBytes(),
                  QStringLiteral("Requested specific table (3) out of range."),
                  4},
        TableCase{"SpecificTableOutOfRangeSaysEmpty",
                  {false, QStringLiteral("3")},
                  page,
                  emptyBytes(),
                  QStringLiteral("Table:Returning an empty (nil) value."),
                  1},
        TableCase{"SpecificTableAsArray",
                  {false, QStringLiteral("1"), true},
                  page,
                  list({cells({"a1", "a2"}), cells({"b1", "b2"})}),
                  {},
                  0},
        TableCase{"TopLeftCellOfEveryTable",
                  {true, {}, true, true, QStringLiteral("0"), QStringLiteral("0")},
                  page,
                  list({QStringLiteral("a1"), QStringLiteral("c1")}),
                  {},
                  0},
        TableCase{
            "CellOfSpecificTableAsHTMLCountsFromOne",
            {false, QStringLiteral("1"), true, true, QStringLiteral("1"), QStringLiteral("1")},
            page,
            QStringLiteral("<td>a1</td>"),
            {},
            0},
        TableCase{"ColumnAsNewTableSkipsShortRows",
                  {false, QStringLiteral("2"), false, true, {}, QStringLiteral("2")},
                  page,
                  QStringLiteral("<TABLE>\n<TR><td>d2</td></TR>\n</TABLE>\n"),
                  {},
                  0},
        TableCase{"RowOfSpecificTableAsHTML",
                  {false, QStringLiteral("1"), false, true, QStringLiteral("2"), {}},
                  page,
                  QStringLiteral("<tr><td>b1</td><td>b2</td></tr>"),
                  {},
                  0},
        TableCase{"RowOfEveryTableAsArray",
                  {true, {}, true, true, QStringLiteral("1"), {}},
                  page,
                  list({cells({"b1", "b2"}), cells({"d1", "d2"})}),
                  {},
                  0},
        TableCase{"ColumnOfEveryTableAsArray",
                  {true, {}, true, true, {}, QStringLiteral("1")},
                  page,
                  list({cells({"a2", "b2"}), cells({"d2"})}),
                  {},
                  0},
        TableCase{"CellTooHighIsSkippedAndReported",
                  {true, {}, true, true, QStringLiteral("0"), QStringLiteral("1")},
                  page,
                  list({QStringLiteral("a2")}),
                  QStringLiteral("Requested Column Too High"),
                  5},
        TableCase{"HTMLCellOfEveryTable",
                  {true, {}, false, true, QStringLiteral("1"), QStringLiteral("1")},
                  page,
                  list({QStringLiteral("<td>b2</td>"), QStringLiteral("<td>d2</td>")}),
                  {},
                  0},
        TableCase{"HTMLRowTooHighIsReported",
                  {true, {}, false, true, QStringLiteral("5"), QStringLiteral("0")},
                  page,
                  list({}),
                  QStringLiteral("Table:Requested Row Out of Range (Requested:5 Count:2)"),
                  4},
        TableCase{"NoTableGivesEmptyListAndWarning",
                  {},
                  QStringLiteral("<p>no tables</p>"),
                  list({}),
                  QStringLiteral("Table subprocessor returned zero results from 16"),
                  4},
        TableCase{"NestedTableBeforeItsHolder",
                  {},
                  QStringLiteral("<table><tr><td><table><tr><td>in</td></tr></table></td></tr>"
                                 "</table>"),
                  list({QStringLiteral("<table><tr><td>in</td></tr></table>"),
                        QStringLiteral("<table><tr><td><table><tr><td>in</td></tr></table></td>"
                                       "</tr></table>")}),
                  {},
                  0},
        TableCase{
            "RawBytesReadAsASCII", {false, QStringLiteral("1")}, page.toLatin1(), tableA, {}, 0},
        TableCase{"ListOfPagesGainsALevel",
                  {},
                  list({page, tableB}),
                  list({list({tableA, tableB}), list({tableB})}),
                  {},
                  0},
        TableCase{"ListOfPagesInStringMode",
                  {false, QStringLiteral("1")},
                  list({page, QStringLiteral("none")}),
                  list({tableA}),
                  {},
                  0},
        TableCase{"RowsInStringModeKeepTheirPlace",
                  {false, QStringLiteral("1")},
                  list({list({page, tableB}), list({QStringLiteral("none")})}),
                  list({list({tableA, tableB}), list({})}),
                  {},
                  0},
        TableCase{"RowsRefusedInArrayMode", {}, list({list({page})}), list({list({})}), {}, 0},
        TableCase{"DeeperListRefused",
                  {false, QStringLiteral("1")},
                  list({list({list({page})})}),
                  list({list({})}),
                  {},
                  0},
        TableCase{"StyledTextKeepsEmptyBytes",
                  {},
                  QVariant::fromValue(StyledText(page)),
                  emptyBytes(),
                  {},
                  0}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// Bytes of a Latin charset are read, each byte >= 0x80 as its Latin-1 character.
TEST(TableWorker, NonASCIIBytesAreReadAsLatin1)
{
    auto box = makeProcessor(QStringLiteral("Table"));
    // A lone \xe9 followed by "<" is not valid UTF-8, so decoding these bytes as UTF-8 would not
    // give the expected accented letter.
    box->setValueArray({dataObject(QByteArray("<table><tr><td>caf\xe9</td></tr></table>"))});
    LogCapture log;

    box->runWorker();

    ASSERT_EQ(payloads(*box).size(), 1);
    EXPECT_TRUE(
        samePayload(payloads(*box).first(),
                    list({QString::fromUtf8("<table><tr><td>caf\u00e9</td></tr></table>")})));
    EXPECT_FALSE(box->hasError());
    for (const LogCapture::Line& line : log.lines())
        EXPECT_LT(line.priority, 5) << line.text.toStdString();
}

// Same three-level payload as the case DeeperListRefused, but with no settings applied and with
// the message looked for on the console.
TEST(TableWorker, DeeperListsAreRefusedWithVazLine)
{
    auto box = makeProcessor(QStringLiteral("Table"));
    box->setValueArray({dataObject(list({list({list({page})})}))});
    ConsoleCapture console;

    box->runWorker();

    EXPECT_TRUE(console.contains(QStringLiteral("VAZ:Can't process array greater than 2-D")));
}

// Having no data object at all posts nothing, unlike a data object without tables, which is warned
// about.
TEST(TableWorker, EmptyValueArrayReturnsSilently)
{
    auto box = makeProcessor(QStringLiteral("Table"));
    LogCapture log;

    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

// The characters of every text in a payload, lists walked through.
qint64 textLength(const QVariant& value)
{
    // Recurses to any depth of lists. Values that are neither list nor QString, such as byte
    // arrays, add nothing.
    if (value.typeId() == QMetaType::QVariantList) {
        qint64 total = 0;
        for (const QVariant& item : value.toList())
            total += textLength(item);
        return total;
    }
    return value.typeId() == QMetaType::QString ? value.toString().size() : 0;
}

struct HostilePageCase
{
    const char* name;
    TableSettings settings;
};

// Each nested table used to be copied out whole, so a small page of nested tables made
// gigabytes; the extraction stops at a fixed nesting depth and the output stays a small
// multiple of the page.
TEST(TableWorker, DeeplyNestedTablesStayWithinMemory)
{
    // One entry for each form of output. The indexes follow both ways of counting: from one for a
    // single table, from zero for all.
    const HostilePageCase cases[] = {
        {"all tables as HTML", {}},
        {"all tables as arrays", {true, {}, true}},
        {"one table as HTML", {false, QStringLiteral("3")}},
        {"one cell of one table", {false, QStringLiteral("1"), false, true, "1", "1"}},
        {"one row of every table", {true, {}, false, true, "0"}},
        {"one column of every array", {true, {}, true, true, {}, "0"}},
    };
    // A level adds 15 characters here and 18 in close, so depth 5000 gives 33 * 5000 + 4 =
    // 165,004. Copying every nested table whole would come to about 33 * (1 + 2 + ... + 5000),
    // over 400 million characters.
    const QString open = QStringLiteral("<table><tr><td>");
    const QString close = QStringLiteral("</td></tr></table>");
    for (const int depth : {5000, 30000}) { // 165 KB and 1 MB
        const QString hostile =
            open.repeated(depth) + QStringLiteral("deep") + close.repeated(depth);
        for (const HostilePageCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(depth));
            // The limit is 1 GiB. Box, captures and output are made inside the lambda, so their
            // memory counts within the limited run, and the checks come back as one bool.
            const MemoryLimitedRun run = MemoryLimitedRun::run(1024LL << 20, [&] {
                auto box = makeProcessor(QStringLiteral("Table"));
                apply(*box, c.settings);
                box->setValueArray({dataObject(hostile)});
                LogCapture log;
                ConsoleCapture console;
                box->runWorker();
                const QVariantList out = payloads(*box);
                // The count is tested first because first() needs an element. Each nesting level
                // up to the limit can repeat the page at most once, which gives the bound on the
                // text; the log line shows that the limit was reached.
                return out.size() == 1
                    && textLength(out.first())
                    <= qint64(TextProcessor::MaximumElementNesting) * hostile.size()
                    && log.contains(QStringLiteral("are nested more than 16 deep"));
            });
            EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
        }
    }
}

} // namespace
