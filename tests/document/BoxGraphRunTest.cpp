// The run's walk over real boxes: static text through two processors into a results box.
#include "document/BoxGraphRun.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace {

BoxPtr staticText(const QString& title, const QString& text)
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setTitle(title);
    box->setType(QStringLiteral("Source"));
    box->setSubtype(QUILSourceObjTypeKeyStaticText);
    box->setSourceStaticText(text);
    box->setIsEnabled(true);
    return box;
}

BoxPtr findReplace(const QString& title, const QString& find, const QString& replace)
{
    auto box = BoxProcessorObject::create();
    box->setTitle(title);
    box->setType(QStringLiteral("Processor"));
    box->setSubtype(QStringLiteral("Find/Replace"));
    box->setFindString(find);
    box->setReplaceString(replace);
    box->setIsEnabled(true);
    return box;
}

QString payloadOf(const QVariant& delivery)
{
    const QVariantList values = delivery.toList();
    if (values.size() != 1)
        return QStringLiteral("<%1 values>").arg(values.size());
    const auto object = BoxDataObj::fromVariant(values.first());
    return object ? object->boxDataObject().toString() : QStringLiteral("<not data>");
}

// A command-line run lets every box drop its values once the boxes it feeds have them; the
// window session keeps them for the user to look at. What arrives is the same.
TEST(BoxGraphRun, CommandLineRunLetsGoOfHandedValues)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    for (bool release : {false, true}) {
        SCOPED_TRACE(release);
        const BoxPtr source = staticText("S", "aaa");
        const BoxPtr first = findReplace("P", "a", "b");
        const BoxPtr second = findReplace("Q", "b", "c");
        const auto results = RecordingBox::make("R", "Results");
        const auto beside = RecordingBox::make("B", "Results");
        RecordingBox::connect(source, first);
        RecordingBox::connect(first, beside);
        RecordingBox::connect(first, second);
        RecordingBox::connect(second, results);
        BoxGraphRun::Rules rules;
        rules.resultsHearTheSourceTitle = true;
        rules.releaseHandedValues = release;
        BoxGraphRun::run({source, first, second, results, beside}, rules);

        ASSERT_EQ(results->received.size(), 1);
        EXPECT_EQ(payloadOf(results->received.first()), "ccc");
        ASSERT_EQ(beside->received.size(), 1);
        EXPECT_EQ(payloadOf(beside->received.first()), "bbb");
        for (const BoxPtr& box : {source, first, second})
            EXPECT_EQ(box->valueArray().isEmpty(), release) << box->title().toStdString();
    }
}

// ---- A command-line run works on each page as it arrives ----

// A page of about `bytes` bytes with `headlines` headlines in the middle of filler.
QByteArray page(int number, int headlines, qsizetype bytes)
{
    const QByteArray filler =
        QByteArray("<p>harbour tide lantern keeper</p>\n").repeated(int(bytes / 2 / 36));
    QByteArray text = "<html><body>\n" + filler;
    for (int i = 0; i < headlines; ++i)
        text += "<h2 class=\"headline\">Item " + QByteArray::number(number) + "."
            + QByteArray::number(i) + "</h2>\n";
    return text + filler + "</body></html>\n";
}

QString pageName(int number)
{
    return QStringLiteral("page-%1.html").arg(number, 4, 10, QLatin1Char('0'));
}

BoxGraphRun::Rules commandLineRules(bool workAhead)
{
    BoxGraphRun::Rules rules;
    rules.resultsHearTheSourceTitle = true;
    rules.reportsHearTheEnd = true;
    rules.releaseHandedValues = true;
    rules.workAheadOnArrivals = workAhead;
    return rules;
}

// The payloads a results box received, in order, each list of matches joined.
QStringList receivedTexts(const RecordingBox& results)
{
    QStringList texts;
    for (const QVariant& delivery : results.received)
        for (const QVariant& value : delivery.toList()) {
            const auto object = BoxDataObj::fromVariant(value);
            const QVariant payload = object ? object->boxDataObject() : QVariant();
            texts << (payload.metaType().id() == QMetaType::QVariantList
                          ? payload.toStringList().join(u'|')
                          : payload.toString());
        }
    return texts;
}

enum class PagesFrom { Folder, Server };
// The headlines cut out as the text between their tags, or picked by XPath or a stylesheet
// from the tidied page.
enum class Headlines { TextBetween, XPath, XSLT };
using ArrivingPagesCase = std::tuple<PagesFrom, Headlines>;

// Pages → the headlines → results, either from a folder or as a URL list from the server.
struct PageRun
{
    BoxPtr source;
    BoxPtr headlines;
    std::shared_ptr<RecordingBox> results;

    BoxList boxes() const { return {source, headlines, results}; }
};

PageRun pageRun(ArrivingPagesCase kind, const QString& folder, const QStringList& urls)
{
    const auto [from, headlines] = kind;
    PageRun run;
    if (from == PagesFrom::Folder) {
        run.source = SampleDocument::directorySource(QStringLiteral("Pages"), folder,
                                                     QStringLiteral("html"), {});
    } else {
        auto source =
            SampleDocument::placed(std::make_shared<BoxSourceObject>(), QStringLiteral("Source"),
                                   WCKSourceObjTypeKeyURLList, QStringLiteral("Pages"), {});
        QVariantList list;
        for (const QString& url : urls)
            list << url;
        source->setUrlArray(list);
        run.source = source;
    }
    if (headlines == Headlines::TextBetween) {
        run.headlines = SampleDocument::textBetween(QStringLiteral("Headlines"),
                                                    QStringLiteral("<h2 class=\"headline\">"),
                                                    QStringLiteral("</h2>"), {});
    } else if (headlines == Headlines::XSLT) {
        auto xslt =
            SampleDocument::placed(BoxProcessorObject::create(), QStringLiteral("Processor"),
                                   QUILProcessorTypeKeyXSLT, QStringLiteral("Headlines"), {});
        const QString stylesheet = QStringLiteral(
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:output method='text'/><xsl:template match='/'>"
            "<xsl:for-each select=\"//h2[@class='headline']\"><xsl:if test='position() > 1'>|"
            "</xsl:if><xsl:value-of select='.'/></xsl:for-each></xsl:template>"
            "</xsl:stylesheet>");
        xslt->setBaseSettingsDict(
            {{QUILProcessorObjKeyXSLTSettings,
              QVariantMap{{QUILProcessorObjKeyXSLTStylesheet, stylesheet},
                          {QStringLiteral("NSXMLDocumentTidyHTML"), QStringLiteral("YES")}}}});
        run.headlines = xslt;
    } else {
        auto xpath =
            SampleDocument::placed(BoxProcessorObject::create(), QStringLiteral("Processor"),
                                   QUILProcessorTypeKeyXpath, QStringLiteral("Headlines"), {});
        xpath->setXpathCommandString(QStringLiteral("//h2[@class='headline']"));
        xpath->setXpathCommandStringMethod(1);
        xpath->setXpathTidyHTML(true);
        run.headlines = xpath;
    }
    run.results = RecordingBox::make("R", "Results");
    RecordingBox::connect(run.source, run.headlines);
    RecordingBox::connect(run.headlines, run.results);
    return run;
}

class ArrivingPages : public ::testing::TestWithParam<ArrivingPagesCase>
{
protected:
    void SetUp() override
    {
        RecordingBox::startTest();
        ASSERT_TRUE(server.start());
    }
    // Writes the pages into the folder and serves them; answers their URLs.
    QStringList makePages(const QList<QByteArray>& pages)
    {
        QStringList urls;
        for (int i = 0; i < pages.size(); ++i) {
            folder.writeFile(pageName(i), pages.at(i));
            server.addRoute("/" + pageName(i).toLatin1(),
                            HttpResponse::text(200, pages.at(i), "text/html; charset=utf-8"));
            urls << server.url(QStringLiteral("/") + pageName(i));
        }
        return urls;
    }

    PrivateDefaults defaults;
    TempDir folder;
    HttpTestServer server;
};

// Every page lives only until the processor has worked on it: what the run holds at any of
// its log lines stays far below the pages together, which a run that keeps them all until
// the last has arrived holds at once.
TEST_P(ArrivingPages, TheRunHoldsOnlyThePagesNotYetWorkedOn)
{
    constexpr int Pages = 300;
    constexpr qsizetype PageBytes = 40 * 1024;
    QList<QByteArray> pages;
    for (int i = 0; i < Pages; ++i)
        pages << page(i, 1, PageBytes);
    const QStringList urls = makePages(pages);
    const long long allPages = Pages * PageBytes;

    // Only a guard for the machine: the bound is on the heap, below. Under the sanitizer the
    // two runs' resident size comes near half a gigabyte with the memory it keeps back.
    const MemoryLimitedRun run = MemoryLimitedRun::run(1LL << 30, [&] {
        // The most the run holds above its start, looked at on every line it posts.
        const auto peakOfRun = [&](bool workAhead) {
            const PageRun boxes = pageRun(GetParam(), folder.path(), urls);
            const long long start = MemoryLimitedRun::heapBytesInUse();
            long long peak = 0;
            NotificationCenter& center = NotificationCenter::defaultCenter();
            const ObserverHandle watch(
                center, center.addObserver(LogWindowMessage, [&](const Notification&) {
                    peak = std::max(peak, MemoryLimitedRun::heapBytesInUse() - start);
                }));
            BoxGraphRun::run(boxes.boxes(), commandLineRules(workAhead));
            return receivedTexts(*boxes.results).size() == Pages ? peak : -1;
        };
        const long long keptAll = peakOfRun(false);
        const long long workedAhead = peakOfRun(true);
        const bool bounded =
            keptAll >= allPages * 3 / 4 && workedAhead >= 0 && workedAhead < allPages / 4;
        if (!bounded)
            std::fprintf(stderr, "pages %lld bytes; held at most %lld kept, %lld worked ahead\n",
                         allPages, keptAll, workedAhead);
        return bounded;
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// Working ahead changes nothing anyone sees: the same results, log lines and console lines
// in the same order, also for a page on which the step posts a warning (it waits for the
// box's run), one with two headlines, an empty one and a large one beyond ASCII (held as
// its Latin-1 bytes, which are not its UTF-8).
TEST_P(ArrivingPages, WorkingAheadGivesTheSameRun)
{
    const QStringList urls = makePages({page(0, 1, 4096), page(1, 0, 4096), page(2, 2, 4096),
                                        QByteArray(), page(4, 1, 70000), page(5, 1, 10),
                                        page(6, 1, 70000).replace("Item 6.0", "Caf\xc3\xa9 6")});
    // The run's time and the order in which loads finish are no part of what it gives.
    const QRegularExpression runTime(QStringLiteral("[0-9]+\\.[0-9]+ seconds"));
    const auto linesOf = [&](const LogCapture& log, const ConsoleCapture& console) {
        QStringList lines;
        for (const LogCapture::Line& line : log.lines())
            lines << QString::number(line.priority) + u' '
                    + QString(line.text).replace(runTime, "T");
        lines << console.lines();
        if (std::get<PagesFrom>(GetParam()) == PagesFrom::Server)
            lines.sort();
        return lines;
    };
    QStringList before;
    QStringList results;
    for (bool workAhead : {false, true}) {
        SCOPED_TRACE(workAhead);
        const PageRun run = pageRun(GetParam(), folder.path(), urls);
        const LogCapture log;
        const ConsoleCapture console;
        BoxGraphRun::run(run.boxes(), commandLineRules(workAhead));
        if (!workAhead) {
            before = linesOf(log, console);
            results = receivedTexts(*run.results);
            continue;
        }
        EXPECT_EQ(linesOf(log, console), before);
        EXPECT_EQ(receivedTexts(*run.results), results);
    }
    // XPath hands on an empty list for a page without headlines, the stylesheet an empty
    // text; each posts its error for the empty page.
    switch (std::get<Headlines>(GetParam())) {
    case Headlines::TextBetween:
        EXPECT_EQ(results,
                  QStringList({"Item 0.0", "Item 2.0|Item 2.1", "Item 4.0", "Item 5.0",
                               QString::fromUtf8("Caf\xc3\xa9 6")}));
        EXPECT_TRUE(before.join(u'\n').contains("failed to match any text between"));
        break;
    case Headlines::XPath:
        EXPECT_EQ(results,
                  QStringList({"Item 0.0", "", "Item 2.0|Item 2.1", "Item 4.0", "Item 5.0",
                               QString::fromUtf8("Caf\xc3\xa9 6")}));
        EXPECT_TRUE(before.join(u'\n').contains("String to process or XPath command was empty"));
        break;
    case Headlines::XSLT:
        EXPECT_EQ(results,
                  QStringList({"Item 0.0", "", "Item 2.0|Item 2.1", "Item 4.0", "Item 5.0",
                               QString::fromUtf8("Caf\xc3\xa9 6")}));
        EXPECT_TRUE(before.join(u'\n').contains("unhandled box data class"));
        break;
    }
}

// ---- A large page through a chain of text steps ----

// One page, over the size at which a source holds it as its bytes, through Strip, Find/Replace
// and REGEX in a command-line run: each step works on the page in place or lets its input go
// once its output exists, so the run holds about the page. Each step used to hold several
// copies of it (widened to UTF-16, copied, then its own result beside its input).
TEST(BoxGraphRun, ALargePageGoesThroughTheTextStepsHeldAboutOnce)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    TempDir folder;
    const QByteArray plain = "<p class=\"x\">harbour <b>tide</b> lantern keeper granite</p>\n";
    const QByteArray pair = "<p class=\"x\">shoal &amp; beacon <b>and</b> gull</p>\n";
    // A few matches only, so that what the run holds is the page, not the list of matches.
    const QByteArray block = plain.repeated(40) + pair;
    constexpr qsizetype PageBytes = 12LL << 20;
    const QByteArray page =
        "<html><body>\n" + block.repeated(int(PageBytes / block.size())) + "</body></html>\n";
    const int pairs = int(PageBytes / block.size());
    folder.writeFile(QStringLiteral("big.html"), page);

    // The sanitizer keeps freed memory back, so its resident size says little: there the
    // allocator's own peak bounds the run, elsewhere the child's resident size.
    const long long limit = MemoryLimitedRun::heapPeakSeen() ? 512LL << 20 : 3 * PageBytes;
    const MemoryLimitedRun run = MemoryLimitedRun::run(limit, [&] {
        const BoxPtr source = SampleDocument::directorySource(QStringLiteral("Big"), folder.path(),
                                                              QStringLiteral("html"), {});
        const BoxPtr strip = SampleDocument::stripTags(QStringLiteral("Plain"), {});
        const BoxPtr ampersands = findReplace(QStringLiteral("Amp"), "&amp;", "&");
        auto regex = BoxProcessorObject::create();
        regex->setTitle(QStringLiteral("Pairs"));
        regex->setType(QStringLiteral("Processor"));
        regex->setSubtype(QStringLiteral("REGEX"));
        regex->setRegexString(QStringLiteral("[a-z]+ & [a-z]+"));
        regex->setRegexExtended(true);
        regex->setRegexIgnoreCase(true);
        regex->setIsEnabled(true);
        const auto results = RecordingBox::make("R", "Results");
        RecordingBox::connect(source, strip);
        RecordingBox::connect(strip, ampersands);
        RecordingBox::connect(ampersands, regex);
        RecordingBox::connect(regex, results);
        const long long start = MemoryLimitedRun::heapBytesInUse();
        MemoryLimitedRun::resetHeapPeak();
        BoxGraphRun::run({source, strip, ampersands, regex, results}, commandLineRules(true));
        const long long peak = MemoryLimitedRun::heapPeakBytes();
        const QStringList texts = receivedTexts(*results);
        const bool right = texts.size() == 1
            && texts.first() == QStringList(pairs, QStringLiteral("shoal & beacon")).join(u'|');
        // Twice the page: the sanitizer's realloc moves a text that gives back the room its
        // tags took. Widening the page to UTF-16 alone takes three times it.
        const bool bounded = peak < 0 || peak - start < PageBytes * 2;
        if (!right || !bounded)
            std::fprintf(stderr, "page %lld bytes; held at most %lld; %lld records\n",
                         (long long)page.size(), peak - start, (long long)texts.size());
        return right && bounded;
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// ---- A long chain of processors ----

// Each box's processing path holds the titles of every box before it. In a command-line run
// a box lets go of its path with its values once it has handed them on, so the run holds
// about one path, not one per box; a box that feeds an export keeps its path, which the
// export may write. What every box is handed is the same.
TEST(BoxGraphRun, ALongChainHoldsAboutOneProcessingPath)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    constexpr int Length = 1500;
    const QString padding(60, u'p');
    const MemoryLimitedRun run = MemoryLimitedRun::run(1LL << 30, [&] {
        BoxList boxes{staticText("Text", "tide &amp; harbour")};
        QString path = QStringLiteral("Text-");
        for (int i = 0; i < Length; ++i) {
            const QString title = padding + QString::number(i);
            boxes << findReplace(title, "&amp;", "&");
            RecordingBox::connect(boxes.at(i), boxes.last());
            path += title + u'-';
        }
        const BoxPtr last = boxes.last();
        const auto results = RecordingBox::make("R", "Results");
        const auto out = RecordingBox::make("E", "Export");
        RecordingBox::connect(last, results);
        RecordingBox::connect(last, out);
        boxes << results << out;
        const long long start = MemoryLimitedRun::heapBytesInUse();
        MemoryLimitedRun::resetHeapPeak();
        long long held = 0;
        // Where the sanitizer keeps no peak, what the run holds is looked at in each box.
        RecordingBox::onAnyProcess() = [&](RecordingBox&) {
            held = std::max(held, MemoryLimitedRun::heapBytesInUse() - start);
        };
        BoxGraphRun::run(boxes, commandLineRules(false));
        const long long peak = MemoryLimitedRun::heapPeakBytes();
        if (peak >= 0)
            held = std::max(held, peak - start);
        const QStringList lines = RecordingBox::journal();
        const bool right = lines.contains(QStringLiteral("R:process ") + path)
            && lines.contains(QStringLiteral("E:process ") + path) && last->procPathName() == path
            && boxes.at(1)->procPathName().isEmpty()
            && receivedTexts(*results) == QStringList{QStringLiteral("tide & harbour")};
        // One path per box would be Length * Length / 2 * 130 bytes, about 146 MB.
        const bool bounded = held < (16LL << 20);
        if (!right || !bounded)
            std::fprintf(stderr, "held at most %lld bytes; right %d\n", held, int(right));
        RecordingBox::onAnyProcess() = nullptr;
        return right && bounded;
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

// ---- A step that writes lines as it works ahead ----

// A step whose lines would come before the box's start when it works on a page as the page
// arrives: it works on each page once, then, and its lines come out at the page's place in
// the box's run. The box's run finds every page's text already taken, so it has nothing to
// work on again; the log, the console and the results are those of the run that waits.
TEST(BoxGraphRun, AStepThatWritesLinesWorksOnEachPageOnceAhead)
{
    RecordingBox::startTest();
    PrivateDefaults defaults;
    TempDir folder;
    for (int i = 0; i < 3; ++i)
        folder.writeFile(pageName(i), page(i, i == 1 ? 0 : 1, 2048));
    struct Case
    {
        const char* name;
        std::function<BoxPtr()> step;
        QString line; // a fragment of what the step writes on a page
    };
    const auto placedStep = [](const QString& subtype,
                               const std::function<void(BoxProcessorObject&)>& setUp) {
        return [subtype, setUp] {
            auto box =
                SampleDocument::placed(BoxProcessorObject::create(), QStringLiteral("Processor"),
                                       subtype, QStringLiteral("Step"), {});
            setUp(*box);
            return BoxPtr(box);
        };
    };
    const Case cases[] = {
        {"text between that finds none on a page",
         [] {
             return SampleDocument::textBetween(QStringLiteral("Step"),
                                                QStringLiteral("<h2 class=\"headline\">"),
                                                QStringLiteral("</h2>"), {});
         },
         QStringLiteral("failed to match any text between")},
        {"an XPath expression that does not compile",
         placedStep(QUILProcessorTypeKeyXpath,
                    [](BoxProcessorObject& box) {
                        box.setXpathCommandString(QStringLiteral("//h2[@class="));
                        box.setXpathCommandStringMethod(1);
                        box.setXpathTidyHTML(true);
                    }),
         QStringLiteral("XPath")},
    };
    const QRegularExpression runTime(QStringLiteral("[0-9]+\\.[0-9]+ seconds"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList waited;
        QStringList waitedResults;
        for (bool workAhead : {false, true}) {
            SCOPED_TRACE(workAhead);
            const BoxPtr source = SampleDocument::directorySource(
                QStringLiteral("Pages"), folder.path(), QStringLiteral("html"), {});
            const BoxPtr step = c.step();
            const auto results = RecordingBox::make("R", "Results");
            RecordingBox::connect(source, step);
            RecordingBox::connect(step, results);
            // What each page's record still holds for the box's run when the source is done.
            QStringList held;
            BoxGraphRun::Rules rules = commandLineRules(workAhead);
            rules.note = [&](BoxGraphRun::Step at, const BoxPtr& box, const BoxPtr&) {
                if (at != BoxGraphRun::Step::SourceProcessed)
                    return;
                for (const QVariant& value : box->valueArray()) {
                    const auto record = BoxDataObj::fromVariant(value);
                    held << (record && record->boxDataObject().isValid() ? "text" : "none");
                }
            };
            const LogCapture log;
            const ConsoleCapture console;
            BoxGraphRun::run({source, step, results}, rules);
            QStringList lines;
            for (const LogCapture::Line& line : log.lines())
                lines << QString::number(line.priority) + u' '
                        + QString(line.text).replace(runTime, "T");
            lines << console.lines();
            EXPECT_EQ(held, QStringList(3, workAhead ? "none" : "text"));
            if (!workAhead) {
                waited = lines;
                waitedResults = receivedTexts(*results);
                EXPECT_TRUE(lines.join(u'\n').contains(c.line)) << lines.join(u'\n').toStdString();
                continue;
            }
            EXPECT_EQ(lines, waited);
            EXPECT_EQ(receivedTexts(*results), waitedResults);
        }
    }
}

std::string arrivingPagesName(const ::testing::TestParamInfo<ArrivingPagesCase>& info)
{
    const char* const steps[] = {"TextBetween", "XPath", "XSLT"};
    return std::string(std::get<PagesFrom>(info.param) == PagesFrom::Folder ? "Folder" : "Server")
        + steps[int(std::get<Headlines>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(BoxGraphRun, ArrivingPages,
                         ::testing::Combine(::testing::Values(PagesFrom::Folder, PagesFrom::Server),
                                            ::testing::Values(Headlines::TextBetween,
                                                              Headlines::XPath, Headlines::XSLT)),
                         arrivingPagesName);

} // namespace
