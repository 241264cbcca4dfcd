// Pages through XPath in a command-line run: a large page on its tidied HTML, and what a
// path matching nothing hands on.
#include "document/BoxGraphRun.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/data/BoxDataObj.h"

#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// The cells of every data object a results box received.
QVariantList receivedCells(const RecordingBox& results)
{
    QVariantList cells;
    for (const QVariant& delivery : results.received) {
        for (const QVariant& value : delivery.toList()) {
            const auto object = BoxDataObj::fromVariant(value);
            if (object)
                cells << object->boxDataObject().toList();
        }
    }
    return cells;
}

// An XPath box taking the string value of every node `path` selects.
std::shared_ptr<BoxProcessorObject> xpathBox(const QString& title, const QString& path,
                                             bool tidyHTML)
{
    auto xpath = BoxProcessorObject::create();
    xpath->setTitle(title);
    xpath->setType(QStringLiteral("Processor"));
    xpath->setSubtype(QUILProcessorTypeKeyXpath);
    xpath->setXpathCommandString(path);
    xpath->setXpathCommandStringMethod(1);
    xpath->setXpathTidyHTML(tidyHTML);
    xpath->setIsEnabled(true);
    return xpath;
}

// The rules of a command-line run.
BoxGraphRun::Rules commandLineRules()
{
    BoxGraphRun::Rules rules;
    rules.resultsHearTheSourceTitle = true;
    rules.reportsHearTheEnd = true;
    rules.releaseHandedValues = true;
    return rules;
}

} // namespace

// The page goes once the parser has read it, the tree of what is read goes as it is done
// with, and the cells go on in one table: the run holds the page, then the table of
// cells, never both with the page's whole tree (some thirty times the page) or a string
// made on its own for each cell (their list then took five times the page).
TEST(LargePageXPathRun, ACommandLineRunHoldsThePageOrItsCells)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    TempDir folder;
    const QByteArray row = "<tr><td>harbour</td><td>tide</td><td>lantern</td><td>gull</td></tr>\n";
    constexpr qsizetype PageBytes = 2LL << 20;
    const int rows = int(PageBytes / row.size());
    folder.writeFile(QStringLiteral("big.html"),
                     "<!DOCTYPE html>\n<html><head><title>Large</title></head><body>\n<table>\n"
                         + row.repeated(rows) + "</table>\n</body></html>\n");

    // The cells a command-line run of the folder's pages hands on, with the heap it held at
    // most above its start, or -1 where that peak is not seen.
    const auto runCells = [](const QString& path, long long& held) {
        const BoxPtr source = SampleDocument::directorySource(QStringLiteral("Big"), path,
                                                              QStringLiteral("html"), {});
        const auto xpath = xpathBox(QStringLiteral("Cells"), QStringLiteral("//td"), true);
        const auto results = RecordingBox::make("R", "Results");
        RecordingBox::connect(source, xpath);
        RecordingBox::connect(xpath, results);
        const long long start = MemoryLimitedRun::heapBytesInUse();
        MemoryLimitedRun::resetHeapPeak();
        BoxGraphRun::run({source, xpath, results}, commandLineRules());
        const long long peak = MemoryLimitedRun::heapPeakBytes();
        held = peak < 0 ? -1 : peak - start;
        return receivedCells(*results);
    };
    // What the parser and the tidying set up once for the first page they meet stays for the
    // program's life; a first run on a small page sets it up before the child starts, so that
    // the child's memory is the run's alone, whichever test ran before.
    TempDir small;
    small.writeFile(QStringLiteral("small.html"),
                    "<html><body><table>\n" + row + "</table></body></html>\n");
    long long unused = 0;
    ASSERT_EQ(runCells(small.path(), unused).size(), 4);

    // The sanitizer keeps freed memory back, so its resident size says little: there the
    // allocator's own peak bounds the run, elsewhere the child's resident size. That holds
    // the cells with the allocator's overhead on each (some five times the page) and what it
    // keeps of the page it freed, far below the page's whole tree.
    const long long limit = MemoryLimitedRun::heapPeakSeen() ? 512LL << 20 : 12 * PageBytes;
    const MemoryLimitedRun run = MemoryLimitedRun::run(limit, [&] {
        long long held = 0;
        const QVariantList cells = runCells(folder.path(), held);
        const bool right = cells.size() == rows * 4 && cells.at(1) == QStringLiteral("tide")
            && cells.last() == QStringLiteral("gull");
        // Each cell costs at most a list element (32 bytes) and its characters; the page is gone
        // by then.
        const bool bounded = held < 3 * PageBytes;
        if (!right || !bounded)
            std::fprintf(stderr, "page %lld bytes; held at most %lld; %lld cells\n",
                         (long long)PageBytes, held, (long long)cells.size());
        return right && bounded;
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// A path that selects no node hands on one data object holding an empty list, whether the
// page is answered while it is read (a path of element steps over tidied HTML) or from its
// whole tree: not nothing, and not a list holding one empty string.
TEST(LargePageXPathRun, APathMatchingNothingHandsOnAnEmptyList)
{
    struct Case
    {
        const char* name;
        const char* path;
        bool tidyHTML;
    };
    const Case cases[] = {
        {"element steps over tidied HTML", "//missing", true},
        {"a predicate over tidied HTML", "//p[@id='missing']", true},
        {"element steps over XML", "//missing", false},
        {"text nodes over XML", "//p/missing/text()", false},
    };
    RecordingBox::startTest();
    PrivateDefaults defaults;
    TempDir folder;
    folder.writeFile(QStringLiteral("page.html"),
                     QByteArray("<html><body><p id=\"here\">harbour</p><p></p></body></html>\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxPtr source = SampleDocument::directorySource(QStringLiteral("Page"), folder.path(),
                                                              QStringLiteral("html"), {});
        const auto xpath =
            xpathBox(QStringLiteral("Nothing"), QString::fromLatin1(c.path), c.tidyHTML);
        const auto results = RecordingBox::make("R", "Results");
        RecordingBox::connect(source, xpath);
        RecordingBox::connect(xpath, results);
        BoxGraphRun::run({source, xpath, results}, commandLineRules());

        QList<QVariant> payloads;
        for (const QVariant& delivery : results->received)
            for (const QVariant& value : delivery.toList())
                if (const auto object = BoxDataObj::fromVariant(value))
                    payloads << object->boxDataObject();
        ASSERT_EQ(payloads.size(), 1);
        EXPECT_EQ(payloads.first().typeId(), QMetaType::QVariantList);
        EXPECT_EQ(payloads.first().toList(), QVariantList());
    }
}
