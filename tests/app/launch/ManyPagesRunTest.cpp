// Many small local pages through XPath or a stylesheet into a file export, run headless: the
// heap the run holds per page once the source has handed its pages on.
#include "app/launch/CommandLineRun.h"

#include "document/DocumentFile.h"

#include "engine/BoxTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A page of about 2 KB with one headline amid filler.
QByteArray smallHeadlinePage(int number)
{
    const QByteArray filler = QByteArray("<p>harbour tide lantern keeper</p>\n").repeated(28);
    return "<html><body>\n" + filler + "<h2 class=\"headline\">Item " + QByteArray::number(number)
        + "</h2>\n" + filler + "</body></html>\n";
}

enum class PickedBy { XPath, XSLT };

BoxPtr headlinesBox(PickedBy by)
{
    using SampleDocument::placed;
    if (by == PickedBy::XPath) {
        auto xpath = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                            QUILProcessorTypeKeyXpath, QStringLiteral("Headlines"), {200, 40});
        xpath->setXpathCommandString(QStringLiteral("//h2[@class='headline']"));
        xpath->setXpathCommandStringMethod(1);
        xpath->setXpathTidyHTML(true);
        return xpath;
    }
    auto xslt = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                       QUILProcessorTypeKeyXSLT, QStringLiteral("Headlines"), {200, 40});
    const QString stylesheet = QStringLiteral(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='text'/><xsl:template match='/'>"
        "<xsl:value-of select=\"//h2[@class='headline']\"/></xsl:template></xsl:stylesheet>");
    xslt->setBaseSettingsDict(
        {{QUILProcessorObjKeyXSLTSettings,
          QVariantMap{{QUILProcessorObjKeyXSLTStylesheet, stylesheet},
                      {QStringLiteral("NSXMLDocumentTidyHTML"), QStringLiteral("YES")}}}});
    return xslt;
}

// What a run held above its start, in bytes.
struct HeldByRun
{
    long long atHandOff = -1; // when the source hands its pages on
    long long peak = -1;
    qsizetype urlBytes = 0; // of one page's URL as text
    bool wroteEveryHeadline = false;
};

HeldByRun heldByManyPagesRun(PickedBy by, int pages)
{
    const TempDir dir;
    const QString folder = dir.makeFolder(QStringLiteral("pages"));
    QByteArray expected;
    QString lastPage;
    for (int i = 0; i < pages; ++i) {
        lastPage =
            dir.writeFile(QStringLiteral("pages/page-%1.html").arg(i, 5, 10, QLatin1Char('0')),
                          smallHeadlinePage(i));
        expected += "Item " + QByteArray::number(i) + '\n';
    }
    const QString out = dir.makeFolder(QStringLiteral("out"));
    using namespace SampleDocument;
    const BoxList boxes{
        directorySource(QStringLiteral("Pages"), folder, QStringLiteral("html"), {40, 40}),
        headlinesBox(by),
        fileExport(QStringLiteral("Out"), out, QStringLiteral("headlines"), QStringLiteral(".txt"),
                   true, {360, 40})};
    connect(boxes[0], boxes[1]);
    connect(boxes[1], boxes[2]);
    const QString document =
        dir.writeFile(QStringLiteral("run.quill"), DocumentFile::dataOfBoxes(boxes));

    HeldByRun held;
    held.urlBytes = 2 * QUrl::fromLocalFile(lastPage).toString(QUrl::FullyEncoded).size();
    MemoryLimitedRun::resetHeapPeak();
    const long long start = MemoryLimitedRun::heapBytesInUse();
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        const ObserverHandle watch(
            center, center.addObserver(LogWindowMessage, [&](const Notification& note) {
                if (note.object.toList().value(1).toString().startsWith(
                        QStringLiteral("Source Object \"Pages\":Process:DONE")))
                    held.atHandOff = MemoryLimitedRun::heapBytesInUse() - start;
            }));
        const std::optional<int> status = CommandLineRun::execute(
            {QStringLiteral("Quillmere"), QStringLiteral("-f"), document, QStringLiteral("-r")},
            [](const QString&) {});
        held.peak = MemoryLimitedRun::heapPeakBytes() - start;
        const QStringList files = QDir(out).entryList(QDir::Files);
        held.wroteEveryHeadline = status == CommandLineRun::Completed && files.size() == 1
            && readAll(out + u'/' + files.value(0)) == expected;
    }
    return held;
}

} // namespace

// Once the processor has worked on a page as it arrived, the source keeps only the little it
// still hands on for it, the processor only what it made of the page, and the run's peak is
// lower by as much. The source held the whole load of every page until it handed them on
// (its URL object, the load that read the file and the URL text with room for as much
// again), and the processor room for lines and bytes that a step seldom makes, in a hash of
// an entry a page: more than twice as much per page. The peak came while the folder was
// listed: a file record for every page until the names were sorted, twice what the pages
// cost later; then while the pages arrived, with the text of every item of the list held
// until all had started. Later each page still held its error text, start time and room for
// its load, was listed twice (as a load and as a value) and boxed apart in each QVariant,
// and the export grouped the results by source in a list and a hash entry a page.
TEST(ManyPagesRun, EachPageHandedOnCostsLittleMoreThanItsURL)
{
    struct Case
    {
        const char* name;
        PickedBy by;
    };
    const Case cases[] = {{"XPath", PickedBy::XPath}, {"XSLT", PickedBy::XSLT}};
    const PrivateDefaults defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resident memory only guards the machine: the sanitizer keeps freed memory back.
        const MemoryLimitedRun run = MemoryLimitedRun::run(1LL << 30, [&] {
            // A first run makes what a process makes once (buffers kept for every later read).
            heldByManyPagesRun(c.by, 10);
            constexpr int Few = 100;
            constexpr int Many = 600;
            const HeldByRun few = heldByManyPagesRun(c.by, Few);
            const HeldByRun many = heldByManyPagesRun(c.by, Many);
            const double atHandOff = double(many.atHandOff - few.atHandOff) / (Many - Few);
            const double atPeak = double(many.peak - few.peak) / (Many - Few);
            std::fprintf(stderr,
                         "%s: per page %.0f bytes at the hand-off, %.0f at the peak; the URL "
                         "text %lld\n",
                         c.name, atHandOff, atPeak, (long long)many.urlBytes);
            if (!few.wroteEveryHeadline || !many.wroteEveryHeadline || few.atHandOff < 0)
                return false;
            // The peak moves by a few tens of bytes a page with how the loads and the
            // processor's work fall from run to run.
            return !MemoryLimitedRun::heapPeakSeen()
                || (atHandOff <= double(many.urlBytes) + 290
                    && atPeak <= double(many.urlBytes) + 380);
        });
        EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
    }
}
