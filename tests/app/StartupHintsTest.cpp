// The start-up hints tell the user what the program does: each test here does what one hint
// says, through the real paths (a command-line run of a document file, the canvas's
// connection rules, the statistics of the preferences), and reads the hint's own text.
#include "app/desktop/windows/HintMan.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/PreferenceController.h"
#include "app/launch/CommandLineRun.h"
#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"
#include "document/canvas/WickleView.h"
#include "document/resultwindows/ResultWindowOpening.h"
#include "document/resultwindows/ResultsWindowController.h"
#include "document/canvas/ConnectionRules.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/results/BoxResultObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/CsvRows.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Gives the text of a hint and checks on the way that the key is in the list HintMan shows from
// and that a text exists for it. A lookup that gives back the key itself counts as no text. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value, so the
// caller gets a string even after a failure.
QString hint(const char* key)
{
    const QString text = StringTable::localizedString(QString::fromLatin1(key));
    EXPECT_TRUE(HintMan::hintKeys().contains(QString::fromLatin1(key))) << key;
    EXPECT_NE(text, QString::fromLatin1(key)) << "no text for " << key;
    return text;
}

// The first cell of a combined file export, read back as the CSV it is.
QString firstCell(const QString& path)
{
    // An unreadable file, a file without rows and an empty first row all give an empty string, so
    // a comparison in the caller fails with a message instead of reading past a list's end.
    const std::optional<QList<QStringList>> rows = csvRowsOf(path);
    return rows && !rows->isEmpty() && !rows->first().isEmpty() ? rows->first().first().trimmed()
                                                                : QString();
}

// A folder to run documents in: the boxes' relative paths resolve inside it.
class HintRun : public ::testing::Test
{
protected:
    // The current directory belongs to the whole process. It is remembered before the change, and
    // TearDown goes back to it while m_dir still exists, so the process is not left standing in a
    // folder that is about to go.
    void SetUp() override
    {
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    // Runs the boxes as `Quillmere -f DOC -r` does; the exit status.
    int run(const BoxList& boxes)
    {
        // The same file name serves every run of a test, so a later run replaces the document of
        // the one before.
        const QString path =
            m_dir.writeFile(QStringLiteral("hint.quill"), DocumentFile::dataOfBoxes(boxes));
        // The printed lines are collected and dropped: these tests judge a run by its status and
        // by the files it leaves.
        QStringList printed;
        // This runs inside the test process, so relative paths in the boxes start from the
        // directory SetUp chose. If execute gives no status at all, the result is -1.
        return CommandLineRun::execute({"Quillmere", "-f", path, "-r"},
                                       [&printed](const QString& line) { printed << line; })
            .value_or(-1);
    }

    PrivateDefaults m_defaults;
    TempDir m_dir;
    QString m_previous;
};

// "Connect processors titled title and description to a combined Files export with the
// extension .rdf": a folder of local pages becomes a feed that a feed reader takes, one item
// per page. The connections are the ones the canvas allows.
TEST_F(HintRun, PagesThroughTitleAndDescriptionBecomeAnRssFeed)
{
    // The words are checked first: a hint that is reworded makes the test fail, and whoever
    // changes it has to see whether the steps below still do what it says.
    const QString text = hint("Hint-EasyRDFGeneration");
    for (const char* named : {"title", "description", "Files export", ".rdf", "RSS feed"})
        EXPECT_TRUE(text.contains(QLatin1String(named))) << named;
    EXPECT_TRUE(hint("Hint-LocalCache").contains(QStringLiteral("local files")));

    // In alphabetical order, because the titles read from the feed are sorted before they are
    // compared with this list.
    const QStringList names{"Gull Point", "Red Cliff"};
    for (const QString& name : names)
        m_dir.writeFile(QStringLiteral("pages/") + name + QStringLiteral(".html"),
                        ("<html><head><title>" + name + "</title></head><body><p>About " + name
                         + ".</p></body></html>")
                            .toUtf8());
    auto pages = SampleDocument::directorySource(QStringLiteral("Pages"), QStringLiteral("pages"),
                                                 QStringLiteral("html"), {0, 0});
    // The titles of the two processors are what the hint asks for, so "title" and "description"
    // are part of the test and not free labels. The marks cut "Gull Point" out of the title
    // element and "About Gull Point." out of the paragraph.
    auto title = SampleDocument::textBetween(QStringLiteral("title"), QStringLiteral("<title>"),
                                             QStringLiteral("</title>"), {100, 0});
    auto description = SampleDocument::textBetween(
        QStringLiteral("description"), QStringLiteral("<p>"), QStringLiteral("</p>"), {100, 100});
    auto feed =
        SampleDocument::fileExport(QStringLiteral("Feed"), QStringLiteral("out"),
                                   QStringLiteral("pages"), QStringLiteral(".rdf"), true, {200, 0});
    // One source feeds two processors and both feed the export, four connections in all. For each
    // one the canvas rules are asked before it is made, so a feed that a user could not draw would
    // fail here.
    for (const auto& [from, to] : {std::pair<BoxPtr, BoxPtr>{pages, title},
                                   {pages, description},
                                   {title, feed},
                                   {description, feed}}) {
        EXPECT_TRUE(ConnectionRules::refusalForConnecting(*from, *to).isNull());
        SampleDocument::connect(from, to);
    }
    // The export names the folder by the relative path "out", which has to be there before the
    // run.
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(run({pages, title, description, feed}), CommandLineRun::Completed);

    QXmlStreamReader reader(readAll(m_dir.filePath(QStringLiteral("out/pages.rdf"))));
    QStringList titles;
    QStringList descriptions;
    QString rssVersion;
    // atEnd is also true after a parse error, so a broken feed ends the loop; hasError below then
    // tells the two endings apart.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each item adds an empty title that its title element fills in later. An item without a
        // title therefore leaves an empty string behind and the comparison fails. While the list
        // is still empty the reader is in the head of the channel, whose own title and description
        // are passed over.
        if (reader.name() == QLatin1String("rss"))
            rssVersion = reader.attributes().value(QStringLiteral("version")).toString();
        else if (reader.name() == QLatin1String("item"))
            titles << QString();
        else if (reader.name() == QLatin1String("title") && !titles.isEmpty())
            titles.last() = reader.readElementText();
        else if (reader.name() == QLatin1String("description") && !titles.isEmpty())
            descriptions << reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(rssVersion, QStringLiteral("2.0"));
    // The order of the items depends on how the folder was read, which the hint says nothing
    // about, so both lists are sorted first.
    titles.sort();
    EXPECT_EQ(titles, names);
    descriptions.sort();
    EXPECT_EQ(descriptions, QStringList({"About Gull Point.", "About Red Cliff."}));
}

// "A negative excerpt start or end counts back from the end of the text."
TEST_F(HintRun, ANegativeExcerptStartCountsFromTheEnd)
{
    const QString text = hint("Hint-ExcerptNegative");
    EXPECT_TRUE(text.contains(QStringLiteral("negative excerpt start")));
    // Twenty-six different letters, so a piece of the text shows exactly where it was cut.
    m_dir.writeFile(QStringLiteral("pages/alphabet.txt"), QByteArray("abcdefghijklmnopqrstuvwxyz"));
    auto page = SampleDocument::directorySource(QStringLiteral("Page"), QStringLiteral("pages"),
                                                QStringLiteral("txt"), {0, 0});
    auto excerpt = BoxProcessorObject::create();
    excerpt->setType(WCKObjTypeKeyProcessor);
    excerpt->setSubtype(WCKProcessorTypeKeyExcerpt);
    excerpt->setTitle(QStringLiteral("Tail"));
    excerpt->setIsEnabled(true);
    excerpt->setExcerptType(0);
    // Counted from the end, -5 is the "v" and -1 the "z". Counted from the start, these numbers
    // would name no letter at all.
    excerpt->setExcerptStart(-5);
    excerpt->setExcerptEnd(-1);
    auto out =
        SampleDocument::fileExport(QStringLiteral("Out"), QStringLiteral("out"),
                                   QStringLiteral("tail"), QStringLiteral(".txt"), true, {200, 0});
    SampleDocument::connect(page, excerpt);
    SampleDocument::connect(excerpt, out);
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(run({page, excerpt, out}), CommandLineRun::Completed);
    const QByteArray tail = readAll(m_dir.filePath(QStringLiteral("out/tail.txt"))).trimmed();
    // An empty result has to be ruled out separately, since every byte array contains the empty
    // one and the next check would pass.
    EXPECT_FALSE(tail.isEmpty());
    // Both "vwxyz" and "vwxy" are accepted, so the test leaves open whether the end position
    // itself belongs to the excerpt.
    EXPECT_TRUE(QByteArray("vwxyz").contains(tail)) << tail.toStdString();
}

// "A REGEX processor pulls every match of its pattern out of a text" and "An XPath processor
// with Tidy as HTML ticked can query web pages that are no well-formed XML": each through a
// run from a local page to a file.
TEST_F(HintRun, RegexAndTidiedXPathPullTheirPiecesOutOfAPage)
{
    EXPECT_TRUE(hint("Hint-EmailsFromEmails").contains(QStringLiteral("REGEX processor")));
    EXPECT_TRUE(hint("Hint-XpathTidy").contains(QStringLiteral("Tidy as HTML")));
    // The first paragraph is not closed before the second begins and neither has an end tag, so an
    // XML parser would refuse this page. The XPath case depends on that.
    m_dir.writeFile(
        QStringLiteral("pages/contacts.html"),
        QByteArray("<html><body><p>Write to amy@example.org<p>or to bob@example.net</body>"));
    auto regex = BoxProcessorObject::create();
    regex->setSubtype(WCKProcessorTypeKeyRegex);
    regex->setRegexString(QStringLiteral("[a-z]+@[a-z]+\\.[a-z]+"));
    // The pattern uses + to repeat, which POSIX basic syntax takes as an ordinary character.
    regex->setRegexExtended(true);
    auto xpath = BoxProcessorObject::create();
    xpath->setSubtype(QUILProcessorTypeKeyXpath);
    xpath->setXpathCommandString(QStringLiteral("//p"));
    xpath->setXpathTidyHTML(true);
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    // The name serves as the box's title and as the name of its output file, so the second case
    // cannot pass on the file the first one wrote. The source and the export are made anew in each
    // round, which keeps the connections of the two cases apart.
    for (const auto& [name, box] :
         {std::pair<QString, std::shared_ptr<BoxProcessorObject>>{QStringLiteral("regex"), regex},
          {QStringLiteral("xpath"), xpath}}) {
        SCOPED_TRACE(name.toStdString());
        box->setType(WCKObjTypeKeyProcessor);
        box->setTitle(name);
        box->setIsEnabled(true);
        auto page = SampleDocument::directorySource(QStringLiteral("Page"), QStringLiteral("pages"),
                                                    QStringLiteral("html"), {0, 0});
        auto out = SampleDocument::fileExport(QStringLiteral("Out"), QStringLiteral("out"), name,
                                              QStringLiteral(".txt"), true, {200, 0});
        SampleDocument::connect(page, box);
        SampleDocument::connect(box, out);
        // EXPECT and not ASSERT, so a failed regex run still lets the XPath case have its turn.
        EXPECT_EQ(run({page, box, out}), CommandLineRun::Completed);
        const QByteArray written = readAll(m_dir.filePath(QStringLiteral("out/") + name + ".txt"));
        EXPECT_TRUE(written.contains("amy@example.org")) << written.toStdString();
        EXPECT_TRUE(written.contains("bob@example.net")) << written.toStdString();
        // The regular expression has to leave the surrounding words behind. The XPath query asks
        // for whole paragraphs, so "Write to" rightly appears in its file.
        if (box == regex) {
            EXPECT_FALSE(written.contains("Write to")) << written.toStdString();
        }
    }
}

// "An export box writes only when data reaches it, so an empty source leaves old files
// alone."
TEST_F(HintRun, AnExportThatGetsNoDataLeavesTheOldFileAlone)
{
    EXPECT_TRUE(hint("Hint-ConditionalOutput").contains(QStringLiteral("leaves old files alone")));
    // The folder exists but holds no .txt file, so the source finds its place and has nothing to
    // hand on.
    QDir().mkpath(m_dir.filePath(QStringLiteral("empty")));
    const QString old =
        m_dir.writeFile(QStringLiteral("out/kept.txt"), QByteArray("from an earlier run\n"));
    auto nothing = SampleDocument::directorySource(
        QStringLiteral("Nothing"), QStringLiteral("empty"), QStringLiteral("txt"), {0, 0});
    auto out =
        SampleDocument::fileExport(QStringLiteral("Out"), QStringLiteral("out"),
                                   QStringLiteral("kept"), QStringLiteral(".txt"), true, {200, 0});
    SampleDocument::connect(nothing, out);
    // The status is not looked at: the hint speaks about the file, and the file is what is
    // compared.
    run({nothing, out});
    // The whole content is compared, so a file that was emptied, replaced or added to would show.
    EXPECT_EQ(readAll(old), "from an earlier run\n");
}

// The other hints, each with the words its text stands on and what it says, done through the
// real paths: a headless run of a document file, the document and its canvas offscreen, the
// preferences window. The script hint holds on every platform: it speaks of keeping scripts,
// which the file does, not of running them.
TEST_F(HintRun, EachOtherHintDoesWhatItSays)
{
    // An absolute path, shared by all claims below. Each claim that writes there picks a file name
    // of its own, or goes through throughOnePage, which uses one.txt every time.
    const QString out = m_dir.makeFolder(QStringLiteral("out"));
    // One page in a folder → the work → one file: what the file holds.
    auto throughOnePage = [this, out](const QByteArray& page, const BoxPtr& work,
                                      const std::function<void(BoxExportObject&)>& setUp = {}) {
        // Written under the same name in each call, so the folder holds one page however often
        // this is used.
        m_dir.writeFile(QStringLiteral("page/one.txt"), page);
        auto source = SampleDocument::directorySource(
            QStringLiteral("Page"), QStringLiteral("page"), QStringLiteral("txt"), {0, 0});
        auto file = SampleDocument::fileExport(QStringLiteral("Out"), out, QStringLiteral("one"),
                                               QStringLiteral(".txt"), true, {200, 0});
        // An empty std::function is false, so a caller without special settings can leave the
        // argument out.
        if (setUp)
            setUp(*file);
        // Without work the source is connected straight to the file: last starts as the source and
        // moves on to the work box when there is one. For upperCase the chain is page, tr, file;
        // for a null box it is page, file.
        BoxList boxes{source};
        BoxPtr last = source;
        if (work) {
            SampleDocument::connect(source, work);
            boxes << work;
            last = work;
        }
        SampleDocument::connect(last, file);
        boxes << file;
        // EXPECT again, since this lambda returns a value. After a failed run the content of an
        // older one.txt may be returned, so this message is the one to look at first.
        EXPECT_EQ(run(boxes), CommandLineRun::Completed);
        return readAll(out + QStringLiteral("/one.txt"));
    };
    auto processor = [](const QString& subtype) {
        auto box = BoxProcessorObject::create();
        box->setType(WCKObjTypeKeyProcessor);
        box->setSubtype(subtype);
        box->setTitle(subtype);
        box->setIsEnabled(true);
        box->setRect(QRectF(100, 0, 64, 64));
        return box;
    };
    // Makes a new box in each call. Connections are kept in the boxes, so a shared one would carry
    // those of an earlier claim into the next.
    auto upperCase = [&processor] {
        auto box = processor(WCKProcessorTypeKeyUNIXCmd);
        box->setUnixCMDStr(QStringLiteral("/usr/bin/tr"));
        box->setUnixCMDArgs({QStringLiteral("a-z"), QStringLiteral("A-Z")});
        return box;
    };
    auto source = [](const QString& subtype) {
        return SampleDocument::placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                                      subtype, QStringLiteral("Source"), {0, 0});
    };
    // A document and its canvas, offscreen, with boxes at model points.
    struct Canvas
    {
        // The view is given a pointer to the document, so the document has to be declared before
        // it: it is then constructed first and destroyed last.
        MyDocument document;
        WickleView view{&document};
        // The fixed height of 600 is what at() turns the vertical axis by, so all points in the
        // claims rest on this size.
        Canvas() { view.setFixedSize(800, 600); }
        BoxPtr add(const BoxPtr& box, QPointF at)
        {
            // Boxes are 64 by 64, so a box added at 96, 96 has its middle at 128, 128; the clicks
            // and drags below aim at such middles.
            box->setRect(QRectF(at, QSizeF(64, 64)));
            document.insertBox(box);
            return box;
        }
        QPoint at(QPointF model) const
        {
            // The model counts upwards from the bottom and the widget downwards from the top: the
            // model point 128, 128 is 128, 472 in the view.
            return QPoint(qRound(model.x()), qRound(view.height() - model.y()));
        }
        void drag(QPointF from, QPointF to)
        {
            QTest::mousePress(&view, Qt::LeftButton, {}, at(from));
            // A stop halfway gives the view a movement in progress before the final point, as a
            // real drag has, instead of a single jump. The release comes at the same point as the
            // last move.
            QTest::mouseMove(&view, at((from + to) / 2));
            QTest::mouseMove(&view, at(to));
            QTest::mouseRelease(&view, Qt::LeftButton, {}, at(to));
        }
    };

    // A failed ASSERT inside perform leaves that lambda only, so the claims after it still run.
    // That is why the work sits in functions that return nothing.
    struct Claim
    {
        const char* key;
        std::vector<const char*> words;
        std::function<void()> perform;
    };
    const Claim claims[] = {
        {"Hint-UNIXCommands",
         {"Processors", "command-line tool"},
         [&] {
             // The page "harbour" goes through tr with a-z and A-Z and has to come out as HARBOUR;
             // a box that merely passed its input on would fail.
             throughOnePage("harbour", upperCase());
             EXPECT_EQ(firstCell(out + QStringLiteral("/one.txt")), QStringLiteral("HARBOUR"));
         }},
        {"Hint-MoreAppleScript",
         {"arguments", "never through a shell"},
         [&] {
             auto echo = source(WCKSourceObjTypeKeyUNIXCommand);
             echo->setSrcUNIXCommandPath(QStringLiteral("/bin/echo"));
             // A shell would put a path for $HOME, end the command at the semicolon and expand the
             // star to file names. Handed over as plain arguments, echo joins them with blanks and
             // gives "$HOME a;b *".
             echo->setSrcUNIXCommandArgs({"$HOME", "a;b", "*"});
             auto file =
                 SampleDocument::fileExport(QStringLiteral("Out"), out, QStringLiteral("echo"),
                                            QStringLiteral(".txt"), true, {200, 0});
             SampleDocument::connect(echo, file);
             EXPECT_EQ(run({echo, file}), CommandLineRun::Completed);
             EXPECT_EQ(firstCell(out + QStringLiteral("/echo.txt")), QStringLiteral("$HOME a;b *"));
         }},
        {"Hint-FileSize",
         {"append or replace"},
         [&] {
             for (const bool append : {false, true}) {
                 SCOPED_TRACE(append);
                 // Removed first, because one.txt may be there from an earlier claim or from the
                 // round before, and its lines would be counted as well.
                 QFile::remove(out + QStringLiteral("/one.txt"));
                 // Appending is for a file that may not be overwritten.
                 auto setUp = [append](BoxExportObject& file) {
                     file.setExportOverwriteOK(!append);
                     file.setExportShouldAppend(append);
                 };
                 // The same page is exported twice with the same settings. Replacing leaves one
                 // "tide" in the file, appending leaves two; the first call alone could not tell
                 // the modes apart.
                 throughOnePage("tide\n", {}, setUp);
                 EXPECT_EQ(throughOnePage("tide\n", {}, setUp).count("tide"), append ? 2 : 1);
             }
         }},
        {"Hint-IterateSettings",
         {"URL generator", "one pattern and a range"},
         [&] {
             HttpTestServer server;
             ASSERT_TRUE(server.start());
             // The fallback answers whatever path is asked for, so a wrongly built address shows
             // up in the list of requests instead of as a failed download.
             server.setFallback([](const HttpRequestRecord&) {
                 return HttpResponse::text(200, "page", "text/plain");
             });
             auto generator = source(WCKSourceObjTypeKeyURLGenerator);
             // The final 0 is the character the generator has to replace, so the base address
             // itself must not turn up among the requests.
             const QString base = server.url(QStringLiteral("/page0"));
             generator->setUrlgenMethod(UrlgenFromRange);
             generator->setUrlgenBaseURLField(base);
             // The range is written as position and length: one character, starting at the last
             // index of the address. It is computed because the length of the server's address may
             // vary.
             generator->setUrlgenReplaceRangeString(QStringLiteral("{%1, 1}").arg(base.size() - 1));
             generator->setUrlgenStartField(QStringLiteral("1"));
             generator->setUrlgenEndField(QStringLiteral("3"));
             auto file =
                 SampleDocument::fileExport(QStringLiteral("Out"), out, QStringLiteral("pages"),
                                            QStringLiteral(".txt"), true, {200, 0});
             SampleDocument::connect(generator, file);
             EXPECT_EQ(run({generator, file}), CommandLineRun::Completed);
             QStringList asked;
             for (const HttpRequestRecord& request : server.requests())
                 asked << QString::fromLatin1(request.target);
             // The hint promises which pages are fetched and not in what order. The exact
             // comparison also rules out /page0 and repeated requests.
             asked.sort();
             EXPECT_EQ(asked, QStringList({"/page1", "/page2", "/page3"}));
         }},
        {"Hint-Reports",
         {"Report boxes", "HTML template", "every source"},
         [&] {
             // A folder of its own, so the page left in "page" by earlier claims does not get into
             // the report.
             m_dir.writeFile(QStringLiteral("report/one.txt"), QByteArray("North light"));
             auto pages = SampleDocument::directorySource(
                 QStringLiteral("Pages"), QStringLiteral("report"), QStringLiteral("txt"), {0, 0});
             auto first = upperCase();
             first->setTitle(QStringLiteral("Loud"));
             auto second = processor(WCKProcessorTypeKeyNOOP);
             second->setTitle(QStringLiteral("Plain"));
             auto report = SampleDocument::basicReport(QStringLiteral("Report"),
                                                       QStringLiteral("<h1>Lights</h1>"), {200, 0});
             auto file =
                 SampleDocument::fileExport(QStringLiteral("Out"), out, QStringLiteral("report"),
                                            QStringLiteral(".html"), true, {300, 0});
             // The one page takes both ways into the report. Wrapping the two in BoxPtr gives the
             // list a single element type.
             for (const BoxPtr& work : {BoxPtr(first), BoxPtr(second)}) {
                 SampleDocument::connect(pages, work);
                 SampleDocument::connect(work, report);
             }
             SampleDocument::connect(report, file);
             EXPECT_EQ(run({pages, first, second, report, file}), CommandLineRun::Completed);
             const QByteArray html = readAll(out + QStringLiteral("/report.html"));
             EXPECT_TRUE(html.contains("<h1>Lights</h1>")) << html.toStdString();
             // The capital form can come only through the first processor and the other only
             // through the second, since contains minds the case and the template says "Lights".
             // Together they show that both inputs arrived.
             EXPECT_TRUE(html.contains("NORTH LIGHT")) << html.toStdString();
             EXPECT_TRUE(html.contains("North light")) << html.toStdString();
         }},
        {"Hint-UseResultObjects",
         {"results box after a processor"},
         [&] {
             m_dir.writeFile(QStringLiteral("kept/one.txt"), QByteArray("harbour"));
             auto pages = SampleDocument::directorySource(
                 QStringLiteral("Pages"), QStringLiteral("kept"), QStringLiteral("txt"), {0, 0});
             auto loud = upperCase();
             auto kept = SampleDocument::results(QStringLiteral("Kept"), {200, 0});
             EXPECT_TRUE(ConnectionRules::refusalForConnecting(*loud, *kept).isNull());
             SampleDocument::connect(pages, loud);
             SampleDocument::connect(loud, kept);
             // Processed in a document in memory and not through run, because the results are read
             // from this very box; a headless run works on boxes it loads from the file.
             MyDocument document;
             document.setBoxes({pages, loud, kept});
             // The results are read on the next line, so this claim counts on the processing being
             // over when the call returns.
             document.doProcess();
             QStringList seen;
             // The data lies two levels deep: a record holds entries, and an entry holds the
             // values. Elements of another kind are skipped, and the exact comparison below then
             // shows anything missing or doubled.
             for (const WickleResultPtr& record : *kept->results())
                 for (const QVariant& element : record->dataArray())
                     if (const WickleResultPtr entry = element.value<WickleResultPtr>())
                         for (const QVariant& value : entry->dataArray())
                             if (const auto data = BoxDataObj::fromVariant(value))
                                 seen << data->boxDataObject().toString().trimmed();
             EXPECT_EQ(seen, QStringList{"HARBOUR"});
         }},
        {"Hint-TigerCompatible",
         {"plain files", "copy them"},
         [&] {
             const QString original = m_dir.writeFile(QStringLiteral("original.quill"),
                                                      DocumentFile::dataOfBoxes({upperCase()}));
             const QString copy = m_dir.filePath(QStringLiteral("copied elsewhere.quill"));
             // QFile::copy refuses to overwrite, so the target must not exist yet. The new name
             // holds a blank, which the reader has to cope with too.
             ASSERT_TRUE(QFile::copy(original, copy));
             MyDocument opened;
             ASSERT_TRUE(opened.readFromFile(copy)) << opened.lastReadError().toStdString();
             // Checked before first() is used below, which needs a box to be there.
             ASSERT_EQ(opened.mySetOfBoxObjects().size(), 1);
             EXPECT_EQ(dynamic_cast<BoxProcessorObject&>(*opened.mySetOfBoxObjects().first())
                           .unixCMDArgs(),
                       QStringList({"a-z", "A-Z"}));
         }},
        {"Hint-AppleScript",
         {"keep their scripts in the document"},
         [&] {
             auto script = source(QUILSourceObjTypeKeyAppleScript);
             // The quotation marks inside the script are there on purpose: they have to come back
             // unharmed from the document's format.
             script->setSourceAppleScript(QStringLiteral("return \"tide tables\""));
             const std::optional<BoxList> back =
                 DocumentFile::boxesFromData(DocumentFile::dataOfBoxes({script}));
             ASSERT_TRUE(back && back->size() == 1);
             EXPECT_EQ(dynamic_cast<BoxSourceObject&>(*back->first()).sourceAppleScript(),
                       QStringLiteral("return \"tide tables\""));
         }},
        {"Hint-BreakIntoTasks",
         {"several small documents", "one step"},
         [&] {
             // The first document's file is the second one's input.
             const QByteArray first = throughOnePage("quay", {});
             // The append round of an earlier claim left two lines in one.txt. Getting exactly
             // "quay" shows that an export with its default settings replaces the old file.
             EXPECT_EQ(first.trimmed(), "quay");
             const QString step = m_dir.makeFolder(QStringLiteral("step"));
             // The result of the copy is not checked here. If it failed, the second document would
             // have no input and the comparison with QUAY would fail.
             QFile::copy(out + QStringLiteral("/one.txt"), step + QStringLiteral("/one.txt"));
             auto pages = SampleDocument::directorySource(
                 QStringLiteral("Step"), QStringLiteral("step"), QStringLiteral("txt"), {0, 0});
             auto loud = upperCase();
             auto file =
                 SampleDocument::fileExport(QStringLiteral("Out"), out, QStringLiteral("second"),
                                            QStringLiteral(".txt"), true, {200, 0});
             SampleDocument::connect(pages, loud);
             SampleDocument::connect(loud, file);
             EXPECT_EQ(run({pages, loud, file}), CommandLineRun::Completed);
             EXPECT_EQ(firstCell(out + QStringLiteral("/second.txt")), QStringLiteral("QUAY"));
         }},
        {"Hint-UnicodeSupport",
         {"text encoding", "log", "preferences"},
         [&] {
             const QString logs = m_dir.makeFolder(QStringLiteral("logs"));
             // Set before the windows are made and before anything is logged, so the file goes to
             // the test's folder. The closing slash marks the value as a folder.
             m_defaults.defaults().setObjectForKey(logs + QStringLiteral("/"),
                                                   QUILPrefKeyLogFilePath);
             PreferenceController prefs;
             prefs.showWindow();
             auto* toFile = prefs.window()->findChild<QCheckBox*>("prefsShouldLogToFileCheckbox");
             auto* encoding =
                 prefs.window()->findChild<QComboBox*>("prefsDefaultStringEncodingPopUp");
             ASSERT_TRUE(toFile && encoding);
             // A click toggles the box, so it is made only when the box is off. Clicking, instead
             // of setting the state, takes the way a user's choice takes.
             if (!toFile->isChecked())
                 toFile->click();
             const int latin1 = encoding->findText(QStringLiteral("ISO 8859-1 (Latin 1)"));
             ASSERT_GE(latin1, 0);
             encoding->setCurrentIndex(latin1);
             // Setting the index from code does not emit activated, which Qt keeps for a choice by
             // the user, so the signal is sent by hand to let the window act on the new encoding.
             Q_EMIT encoding->activated(latin1);
             // Made after the encoding is chosen and before the message is sent, so that the line
             // is written with the new setting.
             LogWindowController log;
             LogMessageSender::sendLogMessageWithPriority(QStringLiteral("caf\u00e9"),
                                                          LogPriority::Quiet);
             const QByteArray file = readAll(logs + QStringLiteral("/Quillmere.log"));
             // The last letter is the single byte E9 in Latin 1 and the pair C3 A9 in UTF-8.
             // Looking for the one and against the other shows which encoding was used.
             EXPECT_TRUE(file.contains("caf\xe9")) << file.toStdString();
             EXPECT_FALSE(file.contains("caf\xc3\xa9")) << file.toStdString();
         }},
        {"Hint-Website",
         {"README", "build and start"},
         [&] {
             // The path is built from a macro fixed when the test is compiled, so it does not
             // depend on the current directory, which SetUp has changed.
             const QByteArray readme = readAll(QStringLiteral(QUILL_SOURCE_DIR "/README.md"));
             EXPECT_TRUE(readme.contains("scripts/run")) << "no build command";
             EXPECT_TRUE(readme.contains("build/bin/Quillmere")) << "no start command";
         }},
        {"Hint-LargeTables",
         {"Results boxes", "tables", "one row per item"},
         [&] {
             ResultWindowRequest request;
             request.windowType = ResultWindowRequest::Parallel;
             for (int row = 0; row < 500; ++row)
                 request.array << QStringLiteral("item %1").arg(row);
             ResultWindowOpening opening;
             // The unique_ptr takes over the window and deletes it at the end of the claim, also
             // when an ASSERT leaves early.
             std::unique_ptr<QObject> opened(opening.openResultWindow(request));
             auto* window = dynamic_cast<ResultsWindowController*>(opened.get());
             // The cast gives null both when no window was opened and when it is of another kind,
             // so one check covers both before the table is used.
             ASSERT_TRUE(window && window->tableResultView());
             EXPECT_EQ(window->tableResultView()->model()->rowCount(), 500);
         }},
        {"Hint-PreviewURL",
         {"Double-click a box"},
         [&] {
             Canvas canvas;
             const BoxPtr box = canvas.add(upperCase(), {96, 96});
             QSignalSpy sheets(&canvas.document, &MyDocument::editSheetRequested);
             QTest::mouseDClick(&canvas.view, Qt::LeftButton, {}, canvas.at({128, 128}));
             // More than one request is allowed, since a double click also delivers single
             // presses. The last one has to name the box that was hit.
             ASSERT_GE(sheets.count(), 1);
             EXPECT_EQ(sheets.last().at(0).value<BoxPtr>(), box);
         }},
        {"Hint-NewFeaturesOneFive",
         {"Click a box to select it", "Object menu"},
         [&] {
             Canvas canvas;
             canvas.add(upperCase(), {96, 96});
             const BoxPtr clicked = canvas.add(processor(WCKProcessorTypeKeyStrip), {320, 96});
             // The middle of the second box, which begins at 320, 96. The first box is there so
             // that the click has to choose.
             QTest::mouseClick(&canvas.view, Qt::LeftButton, {}, canvas.at({352, 128}));
             EXPECT_EQ(canvas.document.curBoxObj(), clicked);
             // Object ▸ Duplicate acts on the current box.
             canvas.document.doHandleDuplicateRequest();
             // Two boxes and the copy make three. The new one comes last, and its subtype tells
             // that it was made from the clicked box and not from the other.
             ASSERT_EQ(canvas.document.mySetOfBoxObjects().size(), 3);
             EXPECT_EQ(canvas.document.mySetOfBoxObjects().last()->subtype(),
                       WCKProcessorTypeKeyStrip);
         }},
        {"Hint-UseURLGenerator",
         {"Drop a processor or report box onto an arrow"},
         [&] {
             Canvas canvas;
             const BoxPtr a = canvas.add(source(WCKSourceObjTypeKeyURLList), {64, 256});
             const BoxPtr z = canvas.add(processor(WCKProcessorTypeKeyNOOP), {576, 256});
             const BoxPtr dropped = canvas.add(upperCase(), {320, 64});
             canvas.document.connectBoxes(a, z);
             // The two ends have their middles at 96, 288 and 608, 288, so the arrow runs level
             // and its halfway point is 352, 288. The box is gripped at its middle and dropped
             // with that middle on the arrow.
             canvas.drag({352, 96}, {352, 288});
             // The comparison is exact: the old arrow from a to z must be gone and not merely
             // joined by a second one.
             EXPECT_EQ(a->outConnections(), BoxList{dropped});
             EXPECT_EQ(dropped->outConnections(), BoxList{z});
         }},
        {"Hint-NewFeaturesOneSeven",
         {"snap to the grid", "let go"},
         [&] {
             Canvas canvas;
             const BoxPtr box = canvas.add(upperCase(), {96, 96});
             // The box is pulled 37 to the right, from 96 to 133, and has to settle at 128. The
             // vertical position was not touched and stays at 96.
             canvas.drag({128, 128}, {165, 128});
             EXPECT_EQ(box->rect().topLeft(), QPointF(128, 96));
         }},
        {"Hint-NewFeaturesOneSix",
         {"Presets", "add a box from a preset"},
         [&] {
             Canvas canvas;
             auto loud = upperCase();
             // A title that tells this preset from any that are already in the list.
             loud->setTitle(QStringLiteral("Shout"));
             canvas.add(loud, {96, 96});
             // The request below acts on the current box, and the click makes this one current.
             QTest::mouseClick(&canvas.view, Qt::LeftButton, {}, canvas.at({128, 128}));
             // Presets may exist beforehand, so the growth by one is checked and not a fixed
             // number.
             const int before = ToolbarPresets::count();
             canvas.document.doHandleAddToPresetsRequest();
             ASSERT_EQ(ToolbarPresets::count(), before + 1);
             // Stays empty when no preset bears the title. The arguments are compared afterwards,
             // because a box made from empty settings could not have them.
             QVariantMap kept;
             for (const QVariant& preset : ToolbarPresets::presets())
                 if (preset.toMap().value(QStringLiteral("title")) == QStringLiteral("Shout"))
                     kept = preset.toMap();
             const BoxPtr again = canvas.document.doAddBoxFromSettings(kept);
             ASSERT_TRUE(again);
             EXPECT_EQ(dynamic_cast<BoxProcessorObject&>(*again).unixCMDArgs(),
                       QStringList({"a-z", "A-Z"}));
         }},
        {"Hint-NewFeaturesOneSevenOne",
         {"Escape", "stop a running document"},
         [&] {
             Canvas canvas;
             canvas.view.setFocus();
             // Begun before the key is pressed, so the message about cancelling is caught.
             LogCapture log;
             QTest::keyClick(&canvas.view, Qt::Key_Escape);
             // No document is running here: the key press has to leave the request to cancel,
             // which a run would find.
             EXPECT_TRUE(canvas.document.shouldCancelProcessing());
             EXPECT_TRUE(log.contains(QStringLiteral("Cancel Processing...")));
         }},
    };
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.key);
        const QString text = hint(claim.key);
        for (const char* word : claim.words)
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " in " << text.toStdString();
        // The claims run in the order of the table and share the output folder and the defaults,
        // so what one leaves behind, such as the logging switched on above, is still in force for
        // the next.
        claim.perform();
    }
}

// "Hold Ctrl and drag from one box to another to connect them": the rules the drag obeys
// connect a source to a processor and a processor to an export.
TEST(StartupHints, CtrlDragConnectsBoxesTheRulesAllow)
{
    PrivateDefaults defaults;
    EXPECT_TRUE(hint("Hint-NewFeaturesOneFour").contains(QStringLiteral("Ctrl")));
    // Nothing is run in this test, so the folders named here need not exist; the rules look at the
    // boxes alone.
    auto source = SampleDocument::directorySource(QStringLiteral("S"), QStringLiteral("pages"),
                                                  QStringLiteral("html"), {0, 0});
    auto strip = SampleDocument::stripTags(QStringLiteral("P"), {100, 0});
    auto out =
        SampleDocument::fileExport(QStringLiteral("E"), QStringLiteral("out"), QStringLiteral("x"),
                                   QStringLiteral(".txt"), true, {200, 0});
    EXPECT_TRUE(ConnectionRules::refusalForConnecting(*source, *strip).isNull());
    EXPECT_TRUE(ConnectionRules::refusalForConnecting(*strip, *out).isNull());
}

// "Search sources count their queries; the statistics in the preferences show how many you
// ran in all": the counter is a lifetime one, not one a day.
TEST(StartupHints, TheStatisticsShowTheLifetimeCountOfSearchQueries)
{
    PrivateDefaults defaults;
    const QString text = hint("Hint-GoogleAPIUpdate");
    // The absence of "a day" matters as much as the presence of "in all": the hint must not
    // promise a daily count while the window shows a total.
    EXPECT_FALSE(text.contains(QStringLiteral("a day")));
    EXPECT_TRUE(text.contains(QStringLiteral("in all")));
    defaults.defaults().setIntegerForKey(41, WKLPrefKeyGoogleQueriesLifetimeCount);
    // The label is looked up in the string table, so a changed wording does not break the test.
    // The line break after 41 is part of the match, so a longer number such as 410 would not pass.
    EXPECT_TRUE(PreferenceController::formatAppInfo().contains(
        StringTable::localizedString(QStringLiteral("Number of Google Queries"))
        + QStringLiteral(": 41\n")));
}

// The log hints, with the real windows: "Switch on logging to a file in the preferences",
// "Set the log level to Verbose to see every step" and "The log window's Clear button empties
// the window; the log file keeps every line."
TEST(StartupHints, TheLogWindowAndTheLogFileDoWhatTheirHintsSay)
{
    PrivateDefaults defaults;
    // Declared before the two windows, so the folder outlives them and the log file's place is
    // still there while they close.
    TempDir folder;
    defaults.defaults().setObjectForKey(folder.path() + QStringLiteral("/"),
                                        QUILPrefKeyLogFilePath);
    EXPECT_TRUE(hint("Hint-NewFeaturesOneSevenFour").contains(QStringLiteral("preferences")));
    EXPECT_TRUE(hint("Hint-FeedbackMenu").contains(QStringLiteral("Verbose")));
    EXPECT_TRUE(hint("Hint-ClearLogWindow").contains(QStringLiteral("Clear button")));

    PreferenceController prefs;
    prefs.showWindow();
    auto* toFile = prefs.window()->findChild<QCheckBox*>("prefsShouldLogToFileCheckbox");
    ASSERT_TRUE(toFile);
    // As above, the box is clicked only when it is off, since a click on a ticked one would switch
    // logging off.
    if (!toFile->isChecked())
        toFile->click();
    LogWindowController log;
    log.showWindow();
    auto* level = log.window()->findChild<QComboBox*>("logLevelPopUpButton");
    auto* view = log.window()->findChild<QPlainTextEdit*>("logTextView");
    ASSERT_TRUE(level && view);
    // Chosen before the messages are sent. The level decides what is taken in at the moment of
    // logging, and the verbose line is the one that needs it.
    level->setCurrentIndex(level->findText(QStringLiteral("Verbose")));
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("a verbose step"),
                                                 LogPriority::Verbose);
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("an info step"), LogPriority::Info);
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("VERBOSE: a verbose step")));

    // Looked for by its label, because that is the name the hint gives the user. It stays null
    // when no button has that text, and the check below stops the test before the click.
    QPushButton* clear = nullptr;
    for (QPushButton* button : log.window()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Clear"))
            clear = button;
    ASSERT_TRUE(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(view->toPlainText().isEmpty());
    // Read after the click on purpose: both lines were sent before it, so finding them here shows
    // that clearing the window left the file alone.
    const QByteArray file = readAll(folder.filePath(QStringLiteral("Quillmere.log")));
    EXPECT_TRUE(file.contains("VERBOSE: a verbose step")) << file.toStdString();
    EXPECT_TRUE(file.contains("INFO: an info step")) << file.toStdString();
}

} // namespace
