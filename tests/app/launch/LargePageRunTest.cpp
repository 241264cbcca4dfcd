#include "app/launch/CommandLineRun.h"

#include "document/DocumentFile.h"

#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "examples/generator/SampleDocument.h"

#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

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
    QByteArray secondColumnCells; // each followed by a line feed
    QByteArray noFile; // stands for a run that fails and writes nothing
};

Page pageOf(qsizetype bytes)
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
            row += "<td>" + word + "</td>";
            page.cellLines += word + '\n';
            if (cell == 1) {
                page.secondColumn += "<TR><td>" + word + "</td></TR>\n";
                page.secondColumnCells += word + '\n';
            }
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
};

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
    const PrivateDefaults defaults;
    const TempDir dir;
    // Larger than the size above which a page is held as its bytes, as large pages are.
    const Page page = pageOf(12LL << 20);
    const QString pagePath = dir.writeFile(QStringLiteral("page.html"), page.html);
    const QString out = dir.makeFolder(QStringLiteral("out"));
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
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

// Tab-delimited rows split into lines and cells and written as CSV: the two splits hold
// their pieces in one buffer each, not a QVariant of a QString per cell, so the whole run
// takes at most twelve times the text. As lists it took more than twenty.
TEST(LargePageRun, RowsSplitIntoCellsAreWrittenWithinTwelveTimesTheirText)
{
    using namespace SampleDocument;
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
    const auto split = [](const QString& title, const QString& delimiter, QPointF at) {
        auto box = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                          WCKProcessorTypeKeySplitJoin, title, at);
        box->setSplitJoinString(delimiter);
        box->setSplitJoinSetting(SplitJoinSplit);
        return box;
    };
    const BoxList boxes{
        directorySource(QStringLiteral("Rows"), input, QStringLiteral("tsv"), {40, 40}),
        split(QStringLiteral("Lines"), QStringLiteral("\\n"), {120, 40}),
        split(QStringLiteral("Cells"), QStringLiteral("\\t"), {200, 40}),
        fileExport(QStringLiteral("CSV"), out, QStringLiteral("rows"), QStringLiteral(".csv"),
                   false, {280, 40})};
    for (qsizetype i = 1; i < boxes.size(); ++i)
        connect(boxes[i - 1], boxes[i]);
    const QString document =
        dir.writeFile(QStringLiteral("run.quill"), DocumentFile::dataOfBoxes(boxes));
    const MemoryLimitedRun run = MemoryLimitedRun::run(512LL << 20, [&] {
        MemoryLimitedRun::resetHeapPeak();
        const long long before = MemoryLimitedRun::heapBytesInUse();
        const std::optional<int> status = CommandLineRun::execute(
            {QStringLiteral("Quillmere"), QStringLiteral("-f"), document, QStringLiteral("-r")},
            [](const QString&) {});
        const double texts =
            double(MemoryLimitedRun::heapPeakBytes() - before) / double(rows.size());
        QFile written(out + QStringLiteral("/rows_0.csv"));
        const QByteArray output = written.open(QIODevice::ReadOnly) ? written.readAll() : "";
        std::fprintf(stderr, "heap peak %.2f times the text, status %d, output %lld of %lld\n",
                     texts, status.value_or(-1), (long long)output.size(), (long long)csv.size());
        return status == CommandLineRun::Completed && output == csv
            && (!MemoryLimitedRun::heapPeakSeen() || texts <= 12.0);
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}
