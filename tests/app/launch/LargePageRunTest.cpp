#include "app/launch/CommandLineRun.h"

#include "document/DocumentFile.h"

#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "examples/generator/SampleDocument.h"

#include "tests/support/CsvRows.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// A page of about `bytes` bytes holding one table of rows of four short cells (as large
// pages of listings come), and what every one of its cells followed by a line feed gives.
struct Page
{
    QByteArray html;
    QByteArray table;
    QByteArray cellLines;
    QByteArray firstRow; // its markup
    QByteArray secondRow; // its markup
    QByteArray secondRowCells; // each followed by a line feed
    QByteArray secondColumn; // as the Table box's markup of a column
    QByteArray secondColumnCells; // the second cell of every row, a line feed after each
    QByteArray noFile; // stands for a run that fails and writes nothing
    QByteArray tideLines; // "tide" and a line feed for each cell that holds it
};

// With `titled`, each cell also holds its word in a title attribute.
Page pageOf(qsizetype bytes, bool titled = false)
{
    const char* const words[] = {"harbour", "tide", "lantern", "keeper", "gull", "reef"};
    Page page;
    page.table = "<table>\n";
    page.secondColumn = "<TABLE>\n";
    for (quint32 seed = 29; page.table.size() < bytes;) {
        QByteArray row = "<tr>";
        for (int cell = 0; cell < 4; ++cell) {
            seed = seed * 1664525u + 1013904223u;
            const QByteArray word = words[(seed >> 16) % 6];
            row += (titled ? "<td title=\"" + word + "\">" : QByteArray("<td>")) + word + "</td>";
            page.cellLines += word + '\n';
            if (cell == 1) {
                page.secondColumn += "<TR><td>" + word + "</td></TR>\n";
                page.secondColumnCells += word + '\n';
            }
            if (word == "tide")
                page.tideLines += word + '\n';
            if (!page.firstRow.isEmpty() && page.secondRow.isEmpty())
                page.secondRowCells += word + '\n';
        }
        row += "</tr>";
        if (page.firstRow.isEmpty())
            page.firstRow = row;
        else if (page.secondRow.isEmpty())
            page.secondRow = row;
        page.table += row + "\n";
    }
    page.secondColumn += "</TABLE>\n";
    page.table += "</table>";
    page.html =
        "<html><head><title>Large</title></head><body>\n" + page.table + "\n</body></html>\n";
    return page;
}

struct RunCase
{
    const char* name;
    std::function<BoxPtr()> work;
    QByteArray Page::*output; // the file written, a line feed after it
    bool lineFeedAfter;
    bool titled = false; // over the page whose cells have title attributes
};

// The export of one file of rows read by a folder source and split by the two delimiters
// (as the Split box's setting spells them), one box after the other.
BoxList rowsSplitIntoCsv(const QString& input, const QString& lineDelimiter,
                         const QString& cellDelimiter, const QString& out)
{
    using namespace SampleDocument;
    const auto split = [](const QString& title, const QString& delimiter, QPointF at) {
        auto box = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                          WCKProcessorTypeKeySplitJoin, title, at);
        box->setSplitJoinString(delimiter);
        box->setSplitJoinSetting(SplitJoinSplit);
        return box;
    };
    const BoxList boxes{
        directorySource(QStringLiteral("Rows"), input, QStringLiteral("tsv"), {40, 40}),
        split(QStringLiteral("Lines"), lineDelimiter, {120, 40}),
        split(QStringLiteral("Cells"), cellDelimiter, {200, 40}),
        fileExport(QStringLiteral("CSV"), out, QStringLiteral("rows"), QStringLiteral(".csv"),
                   false, {280, 40})};
    for (qsizetype i = 1; i < boxes.size(); ++i)
        connect(boxes[i - 1], boxes[i]);
    return boxes;
}

// Runs the document on the command line in a memory-limited child: it must complete, pass
// `check`, and (where the sanitizer lets every allocation be seen) hold at its heap's peak
// at most `bound` times the `text` bytes it was given.
MemoryLimitedRun runWithinTimesTheText(const QString& document, qsizetype text, double bound,
                                       const std::function<bool()>& check = {})
{
    return MemoryLimitedRun::run(512LL << 20, [&] {
        MemoryLimitedRun::resetHeapPeak();
        const long long before = MemoryLimitedRun::heapBytesInUse();
        const std::optional<int> status = CommandLineRun::execute(
            {QStringLiteral("Quillmere"), QStringLiteral("-f"), document, QStringLiteral("-r")},
            [](const QString&) {});
        const double texts = double(MemoryLimitedRun::heapPeakBytes() - before) / double(text);
        std::fprintf(stderr, "heap peak %.2f times the text, status %d\n", texts,
                     status.value_or(-1));
        return status == CommandLineRun::Completed && (!check || check())
            && (!MemoryLimitedRun::heapPeakSeen() || texts <= bound);
    });
}

// The Table box of a new box's settings (the first table as markup) taking one row or one
// column of it; positions count from 1 here.
BoxPtr tablePart(const QString& row, const QString& column)
{
    auto box = SampleDocument::tableToArray(QStringLiteral("Part"), 1, {200, 40});
    box->setTableMakeHTMLIntoArray(false);
    box->setTableExtractRowCol(true);
    box->setTableSpecificRow(row);
    box->setTableSpecificCol(column);
    return box;
}

// A row or a column of every table; positions count from 0 here.
BoxPtr partOfEveryTable(bool asArray, const QString& row, const QString& column)
{
    auto box = SampleDocument::tableToArray(QStringLiteral("Parts"), 1, {200, 40});
    box->setTableExtractAll(true);
    box->setTableMakeHTMLIntoArray(asArray);
    box->setTableExtractRowCol(true);
    box->setTableSpecificRow(row);
    box->setTableSpecificCol(column);
    return box;
}

BoxPtr xpathOf(const QString& path, bool tidyHTML)
{
    auto box =
        SampleDocument::placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                               QUILProcessorTypeKeyXpath, QStringLiteral("Cells"), {200, 40});
    box->setXpathCommandString(path);
    box->setXpathCommandStringMethod(1);
    box->setXpathTidyHTML(tidyHTML);
    return box;
}

// The XPath read as tidied HTML and as XML, each its own case.
struct XPathForm
{
    const char* html;
    const char* xml;
    const char* path;
    QByteArray Page::*output;
    bool titled;
};

// Each case's whole run over its page, at most three pages of heap, writing what it should.
void expectEachRunWithinThreePages(const std::vector<RunCase>& all)
{
    using SampleDocument::pageThroughData;
    const PrivateDefaults defaults;
    const TempDir dir;
    // Larger than the size above which a page is held as its bytes, as large pages are.
    const Page madePages[] = {pageOf(12LL << 20), pageOf(12LL << 20, true)};
    const QString pagePaths[] = {dir.writeFile(QStringLiteral("page.html"), madePages[0].html),
                                 dir.writeFile(QStringLiteral("titled.html"), madePages[1].html)};
    const QString out = dir.makeFolder(QStringLiteral("out"));
    for (const RunCase& c : all) {
        SCOPED_TRACE(c.name);
        const Page& page = madePages[c.titled ? 1 : 0];
        const QString& pagePath = pagePaths[c.titled ? 1 : 0];
        for (const QString& file : QDir(out).entryList(QDir::Files))
            QFile::remove(out + u'/' + file);
        const QString document = dir.writeFile(
            QStringLiteral("run.quill"),
            pageThroughData(QUrl::fromLocalFile(pagePath), c.work(), out, QStringLiteral("run")));
        // Resident memory only stops a run gone wrong: the sanitizer keeps freed blocks back.
        const MemoryLimitedRun run =
            MemoryLimitedRun::run((512LL << 20) + 8 * page.html.size(), [&] {
                MemoryLimitedRun::resetHeapPeak();
                const long long before = MemoryLimitedRun::heapBytesInUse();
                const std::optional<int> status =
                    CommandLineRun::execute({QStringLiteral("Quillmere"), QStringLiteral("-f"),
                                             document, QStringLiteral("-r")},
                                            [](const QString&) {});
                const double pages =
                    double(MemoryLimitedRun::heapPeakBytes() - before) / double(page.html.size());
                // The one file the run writes, whatever its number.
                const QStringList files = QDir(out).entryList(QDir::Files);
                QFile written(out + u'/' + files.value(0));
                const QByteArray expected = page.*c.output + (c.lineFeedAfter ? "\n" : "");
                const QByteArray output =
                    written.open(QIODevice::ReadOnly) ? written.readAll() : "";
                std::fprintf(stderr,
                             "%s: heap peak %.2f pages, status %d, output %lld of %lld bytes\n",
                             c.name, pages, status.value_or(-1), (long long)output.size(),
                             (long long)expected.size());
                const bool right = c.output == &Page::noFile
                    ? status == CommandLineRun::Errors && files.isEmpty()
                    : status == CommandLineRun::Completed && files.size() == 1
                        && output == expected;
                return right && (!MemoryLimitedRun::heapPeakSeen() || pages <= 3.0);
            });
        EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
    }
}

} // namespace

// The whole command-line run of a large page through a processor and a file export costs
// at most three pages of heap: the page once, the result in one buffer of texts rather than
// a list of small strings, and the export written piece by piece rather than joined whole.
// Each used to take seven to twelve pages.
TEST(LargePageRun, AWholeRunTakesAtMostThreeTimesThePage)
{
    using namespace SampleDocument;
    const RunCase cases[] = {
        {"every table as HTML",
         [] {
             auto box = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                               WCKProcessorTypeKeyTable, QStringLiteral("Tables"), {200, 40});
             box->setTableExtractAll(true);
             return BoxPtr(box);
         },
         &Page::table, true},
        {"the table as an array",
         [] {
             return BoxPtr(tableToArray(QStringLiteral("Rows"), 1, {200, 40}));
         },
         &Page::cellLines, false},
        // A file holds no 3-D array: the run fails and writes nothing, but its tables of
        // rows of cells are made all the same.
        {"every table as an array",
         [] {
             auto box = tableToArray(QStringLiteral("Tables"), 1, {200, 40});
             box->setTableExtractAll(true);
             return BoxPtr(box);
         },
         &Page::noFile, false},
        {"a row of every table as an array", [] { return partOfEveryTable(true, "1", {}); },
         &Page::secondRowCells, false},
        {"a column of every table as an array", [] { return partOfEveryTable(true, {}, "1"); },
         &Page::secondColumnCells, false},
        {"a row of every table as HTML", [] { return partOfEveryTable(false, "1", {}); },
         &Page::secondRow, true},
        {"text between",
         [] {
             return BoxPtr(textBetween(QStringLiteral("Cells"), QStringLiteral("<td>"),
                                       QStringLiteral("</td>"), {200, 40}));
         },
         &Page::cellLines, false},
        {"a row of the table as HTML", [] { return tablePart("1", {}); }, &Page::firstRow, false},
        {"a column of the table as HTML", [] { return tablePart({}, "2"); }, &Page::secondColumn,
         false},
        {"XPath cells of the page read as XML", [] { return xpathOf("//td", false); },
         &Page::cellLines, false},
        // A count is no node set: the run fails, and needs no tree to learn it.
        {"XPath count of the cells", [] { return xpathOf("count(//td)", true); }, &Page::noFile,
         false},
    };
    expectEachRunWithinThreePages(std::vector<RunCase>(std::begin(cases), std::end(cases)));
}

// XPath paths other than element steps, tidied and read as XML, take no more: each was read
// into a whole tree, twenty to thirty pages.
TEST(LargePageRun, EveryXPathFormTakesAtMostThreeTimesThePage)
{
    const XPathForm forms[] = {
        {"XPath predicate, tidied", "XPath predicate as XML", "//tr/td[2]",
         &Page::secondColumnCells, false},
        {"XPath text(), tidied", "XPath text() as XML", "//td/text()", &Page::cellLines, false},
        {"XPath attribute, tidied", "XPath attribute as XML", "//td/@title", &Page::cellLines,
         true},
        {"XPath string function, tidied", "XPath string function as XML",
         "//td[normalize-space(.)='tide']", &Page::tideLines, false},
    };
    std::vector<RunCase> all;
    for (const XPathForm& form : forms) {
        for (const bool tidyHTML : {true, false}) {
            const QString path = QString::fromLatin1(form.path);
            all.push_back({tidyHTML ? form.html : form.xml,
                           [path, tidyHTML] { return xpathOf(path, tidyHTML); }, form.output, false,
                           form.titled});
        }
    }
    expectEachRunWithinThreePages(all);
}

// Tab-delimited rows split into lines and cells and written as CSV: the two splits hold
// their pieces in one buffer each, not a QVariant of a QString per cell, so the whole run
// takes at most twelve times the text. As lists it took more than twenty.
TEST(LargePageRun, RowsSplitIntoCellsAreWrittenWithinTwelveTimesTheirText)
{
    const PrivateDefaults defaults;
    const TempDir dir;
    QByteArray rows;
    QByteArray csv;
    for (int i = 0; i < 200'000; ++i) {
        const QByteArray word = i % 5 == 0 ? "a,b" : "tide";
        rows += (i ? "\n" : "") + QByteArray::number(i) + '\t' + word;
        csv += QByteArray::number(i) + ',' + (i % 5 == 0 ? "\"a,b\"" : "tide") + '\n';
    }
    const QString input = dir.makeFolder(QStringLiteral("input"));
    dir.writeFile(QStringLiteral("input/rows.tsv"), rows);
    const QString out = dir.makeFolder(QStringLiteral("out"));
    const QString document =
        dir.writeFile(QStringLiteral("run.quill"),
                      DocumentFile::dataOfBoxes(rowsSplitIntoCsv(input, QStringLiteral("\\n"),
                                                                 QStringLiteral("\\t"), out)));
    const MemoryLimitedRun run = runWithinTimesTheText(document, rows.size(), 12.0, [&] {
        QFile written(out + QStringLiteral("/rows_0.csv"));
        const QByteArray output = written.open(QIODevice::ReadOnly) ? written.readAll() : "";
        std::fprintf(stderr, "output %lld of %lld\n", (long long)output.size(),
                     (long long)csv.size());
        return output == csv;
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// Rows split into lines and then cells, and written as CSV, hold their text about once: the
// text read stays as its bytes, both splits cut their pieces from those bytes in place and
// keep two bytes of offset a piece, and the file is written piece by piece. Whatever the
// delimiters, the run's heap peaks within twice the text; it was about six times.
TEST(LargePageRun, RowsCutIntoCellsAreWrittenWithinTwiceTheirText)
{
    const struct
    {
        const char* lineEnd;
        const char* cellDelimiter;
        QString lineSetting;
        QString cellSetting;
    } cases[] = {
        {"\n", "\t", QStringLiteral("\\n"), QStringLiteral("\\t")},
        {"\r\n", "\t", QStringLiteral("\\r\\n"), QStringLiteral("\\t")},
        {"\n", " | ", QStringLiteral("\\n"), QStringLiteral(" | ")},
    };
    const char* const words[] = {"tide", "a,b", "say \"x\"", "gull", ""};
    const PrivateDefaults defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cellSetting.toStdString());
        const TempDir dir;
        QByteArray text;
        QList<QStringList> expected;
        for (int i = 0; i < 200'000; ++i) {
            const char* const word = words[i % 5];
            text += (i ? c.lineEnd : "") + QByteArray::number(i) + c.cellDelimiter + word;
            expected << QStringList{QString::number(i), QString::fromLatin1(word)};
        }
        const QString input = dir.makeFolder(QStringLiteral("input"));
        dir.writeFile(QStringLiteral("input/rows.tsv"), text);
        const QString out = dir.makeFolder(QStringLiteral("out"));
        const QString document = dir.writeFile(
            QStringLiteral("run.quill"),
            DocumentFile::dataOfBoxes(rowsSplitIntoCsv(input, c.lineSetting, c.cellSetting, out)));
        const MemoryLimitedRun run = runWithinTimesTheText(document, text.size(), 2.0);
        EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
        const std::optional<QList<QStringList>> rows =
            csvRowsOf(out + QStringLiteral("/rows_0.csv"));
        ASSERT_TRUE(rows);
        EXPECT_EQ(*rows, expected);
    }
}
