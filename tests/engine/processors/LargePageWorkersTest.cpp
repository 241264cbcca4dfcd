#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "engine/processors/BoxProcessorTypeKeys.h"
#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"

#include <cctype>

using namespace WorkerTestSupport;

namespace {

// The worker's payloads and log lines for one input.
struct Outcome
{
    QVariantList payloads;
    QStringList log;
};

Outcome outcomeOf(const QString& subtype, const Setup& setup, const QVariant& input)
{
    auto box = makeProcessor(subtype);
    setup(*box);
    box->setValueArray({dataObject(input)});
    LogCapture log;
    ConsoleCapture console;
    box->runWorker();
    return {payloads(*box), log.texts()};
}

const Setup tablesAsHTML = [](BoxProcessorObject& b) { b.setTableExtractAll(true); };
const Setup secondTableAsHTML = [](BoxProcessorObject& b) {
    b.setTableExtractAll(false);
    b.setTableSpecific(QStringLiteral("2"));
};
const Setup cellOfSecondTable = [](BoxProcessorObject& b) {
    secondTableAsHTML(b);
    b.setTableExtractRowCol(true);
    b.setTableSpecificRow(QStringLiteral("1"));
    b.setTableSpecificCol(QStringLiteral("1"));
};
const Setup secondTableAsArray = [](BoxProcessorObject& b) {
    secondTableAsHTML(b);
    b.setTableMakeHTMLIntoArray(true);
};
const Setup tablesAsArrays = [](BoxProcessorObject& b) {
    b.setTableExtractAll(true);
    b.setTableMakeHTMLIntoArray(true);
};
// Row and column of the first table as arrays count from 0; empty is not given.
Setup partOfFirstTable(const QString& row, const QString& column)
{
    return [=](BoxProcessorObject& b) {
        b.setTableExtractAll(false);
        b.setTableSpecific(QStringLiteral("1"));
        b.setTableMakeHTMLIntoArray(true);
        b.setTableExtractRowCol(true);
        b.setTableSpecificRow(row);
        b.setTableSpecificCol(column);
    };
}
// The same of every table, as arrays or as markup.
Setup partOfEveryTable(bool asArray, const QString& row, const QString& column)
{
    return [=](BoxProcessorObject& b) {
        partOfFirstTable(row, column)(b);
        b.setTableExtractAll(true);
        b.setTableMakeHTMLIntoArray(asArray);
    };
}
Setup between(const QString& start, const QString& end, bool ignoreCase, bool include)
{
    return [=](BoxProcessorObject& b) {
        b.setStartString(start);
        b.setEndString(end);
        b.setTextbtwnIgnoreCase(ignoreCase);
        b.setTextbtwnIncludeStart(include);
        b.setTextbtwnIncludeEnd(include);
    };
}
Setup xpath(const QString& expression, int method)
{
    return [=](BoxProcessorObject& b) {
        b.setXpathCommandString(expression);
        b.setXpathCommandStringMethod(method);
        b.setXpathTidyHTML(true);
    };
}

class LargePageWorkers : public ::testing::TestWithParam<PageCase>
{ };

} // namespace

// A page that comes as raw bytes is searched without being decoded whole; what the workers
// hand on and log must be what they give for the page's decoded text.
TEST_P(LargePageWorkers, RawBytesGiveWhatTheirTextGives)
{
    const PageCase& c = GetParam();
    // How the workers read raw bytes: UTF-8 when valid (Table: always a byte per character).
    QString text = QString::fromLatin1(c.page);
    if (c.subtype != WCKProcessorTypeKeyTable && QByteArrayView(c.page).isValidUtf8())
        text = QString::fromUtf8(c.page);
    const Outcome fromText = outcomeOf(c.subtype, c.setup, text);
    const Outcome fromBytes = outcomeOf(c.subtype, c.setup, c.page);
    ASSERT_EQ(fromBytes.payloads.size(), fromText.payloads.size());
    for (qsizetype i = 0; i < fromText.payloads.size(); ++i)
        EXPECT_TRUE(samePayload(fromBytes.payloads.at(i), fromText.payloads.at(i)));
    EXPECT_EQ(fromBytes.log, fromText.log);
}

namespace {

const QByteArray kTables =
    "<p>caf\xc3\xa9 \xf0\x9f\x98\x80</p><TABLE border=1><tr><td>a1</td><td>a2</td></tr></TABLE>"
    "<table><tr><td>b\xc3\xa9</td><td><table><tr><td>in</td></tr></table></td></tr>"
    "<TR><Td>c1</tD></TR></table>";

// Rows of two, one and two cells, one of them a heading; then a table without rows.
const QByteArray kRaggedTable = "<table><tr><td>r0a</td><td>r0b</td></tr><tr><td>r1a</td></tr>"
                                "<TR><th>r2a</th><td>r2\xc3\xa9</td></TR></table><table></table>";

const PageCase kSameAsText[] = {
    {"tables as HTML from UTF-8", WCKProcessorTypeKeyTable, tablesAsHTML, kTables},
    {"one table as HTML", WCKProcessorTypeKeyTable, secondTableAsHTML, kTables},
    {"a table out of range", WCKProcessorTypeKeyTable,
     [](BoxProcessorObject& b) {
         secondTableAsArray(b);
         b.setTableSpecific(QStringLiteral("7"));
     },
     kTables},
    {"one cell of a table", WCKProcessorTypeKeyTable, cellOfSecondTable, kTables},
    {"one table as an array", WCKProcessorTypeKeyTable, secondTableAsArray, kTables},
    {"every table as an array, Latin-1", WCKProcessorTypeKeyTable, tablesAsArrays,
     "<table><tr><td>caf\xe9</td></tr></table><table><tr><th>\xff</th></tr></table>"},
    {"no table at all", WCKProcessorTypeKeyTable, tablesAsArrays, "<p>none</p>"},
    {"every table as an array, ragged, one without rows", WCKProcessorTypeKeyTable, tablesAsArrays,
     kRaggedTable + "<table><tr></tr></table>"},
    {"every table as an array, one holding another", WCKProcessorTypeKeyTable, tablesAsArrays,
     kTables},
    {"every table as an array, none with a row", WCKProcessorTypeKeyTable, tablesAsArrays,
     "<table></table><TABLE><p>x</p></TABLE>"},
    {"a row of a table", WCKProcessorTypeKeyTable, partOfFirstTable("2", ""), kRaggedTable},
    {"a column of a table", WCKProcessorTypeKeyTable, partOfFirstTable("", "1"), kRaggedTable},
    {"a row out of range", WCKProcessorTypeKeyTable, partOfFirstTable("3", ""), kRaggedTable},
    {"a column out of range", WCKProcessorTypeKeyTable, partOfFirstTable("", "2"), kRaggedTable},
    {"neither row nor column", WCKProcessorTypeKeyTable, partOfFirstTable("", ""), kRaggedTable},
    {"a row of every table", WCKProcessorTypeKeyTable, partOfEveryTable(true, "1", ""),
     kRaggedTable + kRaggedTable},
    {"a column of every table, one too short", WCKProcessorTypeKeyTable,
     partOfEveryTable(true, "", "1"), kRaggedTable + "<table><tr><td>x</td></tr></table>"},
    {"a cell of every table", WCKProcessorTypeKeyTable, partOfEveryTable(true, "2", "1"),
     kRaggedTable},
    {"a column of every table, one holding another", WCKProcessorTypeKeyTable,
     partOfEveryTable(true, "", "0"), kTables},
    {"a row of every table as HTML", WCKProcessorTypeKeyTable, partOfEveryTable(false, "1", ""),
     kRaggedTable + kTables},
    {"a cell of every table as HTML", WCKProcessorTypeKeyTable, partOfEveryTable(false, "0", "1"),
     kRaggedTable + kTables},
    {"a column of every table as HTML", WCKProcessorTypeKeyTable, partOfEveryTable(false, "", "1"),
     kRaggedTable},
    {"a row of a table out of range", WCKProcessorTypeKeyTable,
     [](BoxProcessorObject& b) {
         partOfFirstTable("0", "")(b);
         b.setTableSpecific(QStringLiteral("3"));
     },
     kRaggedTable},
    {"a row of a table holding a table", WCKProcessorTypeKeyTable,
     [](BoxProcessorObject& b) {
         partOfFirstTable("0", "")(b);
         b.setTableSpecific(QStringLiteral("2"));
     },
     kTables},
    {"between, ignoring case, in UTF-8 after a byte order mark", WCKProcessorTypeKeyTextBetween,
     between("<td>", "</td>", true, true),
     "\xef\xbb\xbf<td>first</td><TD>\xe2\x82\xac</Td><td></td><td>\xef\xbb\xbfmark</td>"},
    {"between, exact case, 4-byte characters", WCKProcessorTypeKeyTextBetween,
     between("<b>", "</b>", false, false), "<b>\xf0\x9f\x98\x80</b><B>no</B><b>x\xc3\xa9</b>"},
    {"between, a start that folds from U+017F", WCKProcessorTypeKeyTextBetween,
     between("<s>", "</s>", true, false), "<\xc5\xbf>long s</s><S>upper</S>"},
    {"between, a start that folds from U+212A", WCKProcessorTypeKeyTextBetween,
     between("<k>", "</k>", true, false), "<\xe2\x84\xaa>kelvin</k><k>plain</K>"},
    {"between, ignoring case, beside characters one bit from a letter",
     WCKProcessorTypeKeyTextBetween, between("<A@[", "]", true, false),
     "<a`[no]<a@{no]<\xc1@[no]<\xe1@[no]<a@[yes]<A@[Yes]"},
    {"between, matches across every place in a block of sixteen bytes",
     WCKProcessorTypeKeyTextBetween, between("<tD>", "</Td>", true, true),
     QByteArray("<td>a</td><TD>bc</TD><td>def</td>x").repeated(7) + "<td>gh</td"},
    {"between, exact case, an end at the very end", WCKProcessorTypeKeyTextBetween,
     between("ab", "cd", false, false), "xxabyycdABcd aB ab" + QByteArray(12, 'a') + "abxcd"},
    {"between, Latin-1 bytes", WCKProcessorTypeKeyTextBetween, between("[", "]", true, false),
     "caf\xe9 [\xe9t\xe9] [\xff]"},
    {"between, a start outside ASCII", WCKProcessorTypeKeyTextBetween,
     between(QStringLiteral(u"\u00e9"), "!", true, false), "x\xc3\xa9y!z\xc3\x89w!"},
    {"between, nothing matches", WCKProcessorTypeKeyTextBetween,
     between("<i>", "</i>", true, false), "caf\xc3\xa9 \xf0\x9f\x98\x80 <b>x</b>"},
    {"between, an empty page", WCKProcessorTypeKeyTextBetween, between("<i>", "</i>", true, false),
     "\xef\xbb\xbf"},
    {"xpath string values of UTF-8 after a byte order mark", QUILProcessorTypeKeyXpath,
     xpath("//td", 1),
     "\xef\xbb\xbf<html><body><table><tr><td>caf\xc3\xa9</td><td>\xf0\x9f\x98\x80</td></tr>"
     "</table></body></html>"},
    {"xpath XML text of Latin-1 bytes", QUILProcessorTypeKeyXpath, xpath("//td", 0),
     "<table><tr><td>caf\xe9</td></tr></table>"},
    {"xpath without a match", QUILProcessorTypeKeyXpath, xpath("//missing", 1),
     "<p>caf\xc3\xa9</p>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LargePageWorkers, ::testing::ValuesIn(kSameAsText),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A page of about `bytes` bytes with the fragment in the middle, in paragraphs that the
// HTML parser hands on in one piece each (under 1000 bytes): their tree is then about the
// size of their text.
QByteArray pageAround(const QByteArray& fragment, qsizetype bytes)
{
    const QByteArray paragraph = "<p>"
        + QByteArray("harbour tide lantern keeper granite shoal beacon gull ").repeated(16)
        + "</p>\n";
    const QByteArray half = paragraph.repeated(bytes / 2 / paragraph.size());
    return "<html><body>\n" + half + fragment + half + "</body></html>\n";
}

struct BoundCase
{
    const char* name;
    QString subtype;
    Setup setup;
    QByteArray fragment;
    // The growth the run may take, in pages; what the worker hands on is a few cells.
    double pages;
    QVariant expected;
};

} // namespace

// A large page costs a fixed small multiple of itself, not copies of itself per step: the
// bytes are never decoded whole, only the pieces handed on are, and the parser reads the
// page in pieces. Each used to take several times the page.
TEST(LargePageWorkers, ALargePageCostsLittleMoreThanItself)
{
    const QByteArray table = "<table><tr><td>a1</td><td>a2</td></tr></table>";
    const QVariantList row{QStringLiteral("a1"), QStringLiteral("a2")};
    const BoundCase cases[] = {
        {"every table as HTML", WCKProcessorTypeKeyTable, tablesAsHTML, table, 0.5,
         QVariantList{QString::fromLatin1(table)}},
        {"one table as an array", WCKProcessorTypeKeyTable,
         [](BoxProcessorObject& b) {
             secondTableAsArray(b);
             b.setTableSpecific(QStringLiteral("1"));
         },
         table, 0.5, QVariantList{QVariant(row)}},
        {"text between", WCKProcessorTypeKeyTextBetween, between("<td>", "</td>", true, false),
         table, 0.5, QVariant(row)},
        // The tree is the library's own: about twice the page here, more under the address
        // sanitizer. The copies of the page beside it used to take five pages more.
        {"xpath on tidied HTML", QUILProcessorTypeKeyXpath, xpath("//td", 1), table, 5,
         QVariant(row)},
    };
    const qsizetype pageBytes = 24LL << 20;
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray page = pageAround(c.fragment, pageBytes);
        const MemoryLimitedRun run =
            MemoryLimitedRun::runHoldingAtMost(qint64(c.pages * double(page.size())), [&] {
                const Outcome outcome = outcomeOf(c.subtype, c.setup, page);
                return outcome.payloads.size() == 1 && outcome.payloads.first() == c.expected;
            });
        EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
    }
}

// A column of a large table is all that becomes strings of their own: the table is cut from
// the page's bytes into one table of texts. It used to be decoded into a string and then into
// a list of every cell, some eight times the page.
TEST(LargePageWorkers, AColumnOfALargeTableCostsLittleMoreThanThePage)
{
    const QByteArray row = "<tr><td>a</td><td>harbour</td><td>tide</td><td>lantern</td>"
                           "<td>keeper</td><td>granite</td><td>shoal</td><td>gull</td></tr>\n";
    constexpr qsizetype PageBytes = 16LL << 20;
    const int rows = int(PageBytes / row.size());
    const QByteArray page =
        "<html><body><table>\n" + row.repeated(rows) + "</table></body></html>\n";
    const MemoryLimitedRun run = MemoryLimitedRun::runHoldingAtMost(3 * page.size(), [&] {
        const Outcome outcome =
            outcomeOf(WCKProcessorTypeKeyTable, partOfFirstTable("", "1"), page);
        if (outcome.payloads.size() != 1 || outcome.payloads.first().toList().size() != 1)
            return false;
        const QVariantList column = outcome.payloads.first().toList().first().toList();
        return column.size() == rows && column.first() == QStringLiteral("harbour")
            && column.last() == QStringLiteral("harbour");
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// Several strings go on in one table, which the data object keeps (a large page's many cells
// then cost their characters and an offset each); one goes on as that string, none as an
// empty list. So whether the page came as a text, as bytes or as Latin-1 bytes.
TEST(LargePageWorkers, XPathHandsItsStringsOnInOneTable)
{
    struct Case
    {
        const char* name;
        QByteArray page;
        QVariant expected;
        bool table;
    };
    const Case cases[] = {
        {"several", "<table><tr><td>a1</td><td>a2</td></tr></table>",
         QVariantList{QStringLiteral("a1"), QStringLiteral("a2")}, true},
        {"one", "<table><tr><td>a1</td></tr></table>", QStringLiteral("a1"), false},
        {"none", "<p>no cell</p>", QVariantList(), false},
    };
    for (const Case& c : cases) {
        for (const int form : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(form));
            auto box = makeProcessor(QUILProcessorTypeKeyXpath);
            xpath("//td", 1)(*box);
            auto input = BoxDataObj::initWithDataOfTypeFromSourceURL(QVariant(), 1, kPageURL);
            if (form == 0)
                input->setBoxDataObject(QString::fromLatin1(c.page));
            else if (form == 1)
                input->setBoxDataObject(c.page);
            else
                input->setLatin1TextPayload(c.page);
            box->setValueArray({BoxDataObj::toVariant(input)});
            const ConsoleCapture console;
            box->runWorker();
            ASSERT_EQ(box->valueArray().size(), 1);
            const auto output = BoxDataObj::fromVariant(box->valueArray().first());
            ASSERT_TRUE(output);
            EXPECT_EQ(output->textTablePayload() != nullptr, c.table);
            EXPECT_TRUE(samePayload(output->boxDataObject(), c.expected));
        }
    }
}
