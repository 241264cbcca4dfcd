// Documents whose exports write delimited files, RSS feeds and MySQL rows, run headless by the
// real program; every output is read back with the standard reader of its format.
#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/arrays/ArrayMan.h"

#include "tests/support/CsvRows.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/Rss2Feed.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

using SampleDocument::placed;

// A folder for one document and its outputs (under "out/"), with a private home.
class RunFolder
{
public:
    // Both folders are made before any test code uses them: "home" is handed to the program on
    // each run, and "out" is the target folder fileOut() gives its exports.
    RunFolder()
    {
        m_dir.makeFolder(QStringLiteral("home"));
        m_dir.makeFolder(QStringLiteral("out"));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString output(const QString& name) const { return path(QStringLiteral("out/") + name); }
    // "out/" is put in front of the name, so a file beside that folder is reached with a leading
    // "../": "../outside.txt" reads out/../outside.txt.
    QByteArray readOutput(const QString& name) const
    {
        return m_dir.readFile(QStringLiteral("out/") + name);
    }
    // This is const though it writes to disk, because it leaves the object's own state alone. The
    // cases' upstream functions get a const RunFolder& and still put their input pages down
    // through it.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        return m_dir.writeFile(name, bytes);
    }
    // Runs the boxes as a document, headless.
    ProgramOutcome run(const BoxList& boxes) const
    {
        // The document goes into the folder itself and not into "out/", apart from the exports.
        // The name is fixed, so a second run from the same folder uses the same document path
        // again.
        const QString document =
            m_dir.writeFile(QStringLiteral("document.quill"), DocumentFile::dataOfBoxes(boxes));
        return runProgram({QStringLiteral("-f"), document, QStringLiteral("-r")}, m_dir.path(),
                          path(QStringLiteral("home")));
    }

private:
    // The paths handed out are plain strings that keep no hold on this folder, so a RunFolder has
    // to stay in scope until the outputs have been read.
    TempDir m_dir;
};

// Each box connected to the next; the list as a document holds it.
BoxList chained(const BoxList& boxes)
{
    // Starting at 1 connects box 0 to 1, then 1 to 2, and so on; a list of one box or none passes
    // through with nothing connected. The list is const but holds shared pointers, so the caller's
    // own boxes are the ones that get connected.
    for (qsizetype i = 1; i < boxes.size(); ++i)
        SampleDocument::connect(boxes[i - 1], boxes[i]);
    return boxes;
}

// The title is more than a label, since several tests find it in the output: it ends the feed's
// channel link, names the MySQL column the text lands in, and is the address stored for the
// source's rows.
BoxPtr staticText(const QString& title, const QString& text)
{
    auto box = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                      QUILSourceObjTypeKeyStaticText, title, {0, 0});
    box->setSourceStaticText(text);
    return box;
}

// As with staticText(), the title reaches the output: it names the MySQL column of the pieces and,
// in a combined feed, the element that holds each piece beside its description.
BoxPtr splitAt(const QString& title, const QString& delimiter)
{
    auto box = placed(std::make_shared<BoxProcessorObject>(), WCKObjTypeKeyProcessor,
                      WCKProcessorTypeKeySplitJoin, title, {100, 0});
    box->setSplitJoinString(delimiter);
    box->setSplitJoinSetting(SplitJoinSplit);
    return box;
}

// A UTF-8 file export of "name" + extension into the folder's "out/", overwriting.
std::shared_ptr<BoxExportObject> fileOut(const RunFolder& folder, const QString& extension,
                                         bool combined)
{
    // Every export gets the same base name and folder, which is what lets outputName() work out
    // the written file from the extension and the combined flag alone.
    return SampleDocument::fileExport(QStringLiteral("Out"), folder.path(QStringLiteral("out")),
                                      QStringLiteral("name"), extension, combined, {200, 0});
}

// The name of the file an export wrote: combined, or the first of the files per pass.
QString outputName(const QString& extension, bool combined)
{
    // With ".csv" this gives "name.csv" for a combined export and "name_0.csv" for one file per
    // pass.
    return (combined ? QStringLiteral("name") : QStringLiteral("name_0")) + extension;
}

// The ASSERT inside ends only this helper and not the test that called it. After a crash the
// caller goes on to read the outputs, so further failures may follow the first one.
void expectCompleted(const ProgramOutcome& outcome)
{
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    // The exit code and the closing message are checked apart, and each prints the whole console
    // when it fails, as that is the only trace of what the program did.
    EXPECT_TRUE(outcome.console.contains(QStringLiteral("Completed processing")))
        << outcome.console.toStdString();
}

// Five cells parted by "|", each with its own demand on a delimited file: a comma, double quotes,
// nothing special, letters outside ASCII, and a line break within the cell.
const QString kAwkward = QStringLiteral("Smith, John|say \"hi\"|plain|\u00e9t\u00e9|two\nlines");

// Each case is checked in two ways: the exact bytes, which pin down where quotes are put, and the
// rows a reader makes of them, which show that the quoting can be undone. The bytes alone would
// not prove the second, nor the rows the first.
TEST(ExportFormatsRun, DelimitedFilesReadBackCellForCell)
{
    // Declared before any box, so it is destroyed after all of them, as locals go in reverse
    // order. Keep it the first object of a test.
    PrivateDefaults defaults;
    const QByteArray page = "<html><body><table>"
                            "<tr><td>Smith, John</td><td>say \"hi\"</td></tr>"
                            "<tr><td>plain</td><td>two\nlines</td></tr>"
                            "</table></body></html>\n";
    struct Case
    {
        // Shown by SCOPED_TRACE with each failure, which is how a failing row of the table is told
        // from the others.
        const char* name;
        // The boxes up to the export, for the run folder.
        std::function<BoxList(const RunFolder&)> upstream;
        QString extension;
        bool combined;
        QChar delimiter;
        QList<QStringList> rows;
        QByteArray bytes; // empty: not checked
    };
    const Case cases[] = {
        {"a list per pass",
         [](const RunFolder&) {
             // One pass carries the whole list, so its five pieces become one row of five cells.
             // Only the cells with a comma, a double quote or a line break are quoted, with inner
             // quotes doubled: say "hi" is written as "say ""hi""", while plain stays bare.
             return BoxList{staticText("Cells", kAwkward), splitAt("Split", "|")};
         },
         ".csv",
         false,
         u',',
         {{"Smith, John", "say \"hi\"", "plain", "\u00e9t\u00e9", "two\nlines"}},
         "\"Smith, John\",\"say \"\"hi\"\"\",plain,\xc3\xa9t\xc3\xa9,\"two\nlines\"\n"},
        {"rows per pass",
         [](const RunFolder&) {
             // The first split cuts at ";" into two pieces, and the second cuts each of those at
             // "|". The result is a list of lists, which gives two rows of two cells in the one
             // file of the pass.
             return BoxList{staticText("Cells", "Smith, John|say \"hi\";two\nlines|plain"),
                            splitAt("Rows", ";"), splitAt("Cells of rows", "|")};
         },
         ".csv",
         false,
         u',',
         {{"Smith, John", "say \"hi\""}, {"two\nlines", "plain"}},
         "\"Smith, John\",\"say \"\"hi\"\"\"\n\"two\nlines\",plain\n"},
        {"a table held as one buffer, per pass",
         [page](const RunFolder& folder) {
             // The page has to be on disk before the program runs, so it is written when the
             // case's function is called. The lambda holds its own copy of the page, and the
             // directory source is given only the folder's path.
             folder.writeFile("pages/table.html", page);
             return BoxList{
                 SampleDocument::directorySource("Pages", folder.path("pages"), "html", {0, 0}),
                 SampleDocument::tableToArray("Table", 1, {100, 0})};
         },
         ".csv",
         false,
         u',',
         {{"Smith, John", "say \"hi\""}, {"plain", "two\nlines"}},
         {}},
        {"combined, comma",
         [](const RunFolder&) {
             // The same five cells as in the first case, but a combined file takes each piece as a
             // row of its own: five rows of one cell instead of one row of five.
             return BoxList{staticText("Cells", kAwkward), splitAt("Split", "|")};
         },
         ".csv",
         true,
         u',',
         {{"Smith, John"}, {"say \"hi\""}, {"plain"}, {"\u00e9t\u00e9"}, {"two\nlines"}},
         "\"Smith, John\"\n\"say \"\"hi\"\"\"\nplain\n\xc3\xa9t\xc3\xa9\n\"two\nlines\"\n"},
        {"combined, tab",
         [](const RunFolder&) {
             // With a tab as delimiter the need for quotes shifts. The cell with a tab and the one
             // with a line break are quoted, but say "hi" stays as it is, because a double quote
             // in the middle of a cell does not open a quoted one.
             return BoxList{staticText("Cells", "a\tb|say \"hi\"|two\nlines|plain"),
                            splitAt("Split", "|")};
         },
         ".txt",
         true,
         u'\t',
         {{"a\tb"}, {"say \"hi\""}, {"two\nlines"}, {"plain"}},
         "\"a\tb\"\nsay \"hi\"\n\"two\nlines\"\nplain\n"},
        {"combined, tab, cells that begin with a double quote",
         [](const RunFolder&) {
             // A cell that starts with a double quote must be quoted even in a tab file, or a
             // reader would take that quote as the opening of a quoted cell. The lone " becomes
             // four: an outer pair around one doubled quote.
             return BoxList{staticText("Cells", "\"q\" said|\"|say \"hi\""), splitAt("Split", "|")};
         },
         ".txt",
         true,
         u'\t',
         {{"\"q\" said"}, {"\""}, {"say \"hi\""}},
         "\"\"\"q\"\" said\"\n\"\"\"\"\nsay \"hi\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so an output left by an earlier case cannot be read as
        // this one's.
        RunFolder folder;
        BoxList boxes = c.upstream(folder);
        // The export is added last because chained() connects neighbours in list order, and so the
        // end of the upstream boxes feeds it.
        boxes << fileOut(folder, c.extension, c.combined);
        expectCompleted(folder.run(chained(boxes)));
        const QString name = outputName(c.extension, c.combined);
        if (!c.bytes.isEmpty()) {
            // Compared as std::string so that a failure prints readable text.
            EXPECT_EQ(folder.readOutput(name).toStdString(), c.bytes.toStdString());
        }
        const auto rows = csvRowsOf(folder.output(name), c.delimiter);
        // Guards the dereference below. It sits in the test's own body, so a missing or unreadable
        // file ends the whole test and the remaining cases do not run.
        ASSERT_TRUE(rows);
        EXPECT_EQ(*rows, c.rows);
    }
}

// The failure message for a bad feed: the reader's problems, one a line, then a "---" line and the
// raw feed they were found in.
QString feedProblems(const Rss2Feed& feed, const QByteArray& bytes)
{
    return feed.problems.join(u'\n') + QStringLiteral("\n---\n") + QString::fromUtf8(bytes);
}

// Text without markup is escaped and text that already holds elements is kept as it came. The
// cases mix both kinds within one list or row, so the choice has to be made cell by cell.
TEST(ExportFormatsRun, XmlFilesAreWellFormedAndKeepReadyMarkup)
{
    PrivateDefaults defaults;
    const QByteArray page = "<html><body><table>"
                            "<tr><td>Caf&eacute; &amp; Bar</td><td><b>bold</b> &amp; co</td></tr>"
                            "</table></body></html>\n";
    struct Case
    {
        const char* name;
        std::function<BoxList(const RunFolder&)> upstream;
        QList<QStringList> rows; // as xml.etree reads the elements' texts
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a list",
         [](const RunFolder&) {
             // "a<b" holds no element and is written as a&lt;b. The last piece does hold one and
             // is kept, so its row entry is "": xml.etree gives as an element's text only what
             // stands before its first child, and here <i> comes at once.
             return BoxList{staticText("Cells", "a<b|x & y|AT&T|caf\u00e9|<i>ready</i> &amp; kept"),
                            splitAt("Split", "|")};
         },
         {{"a<b", "x & y", "AT&T", "caf\u00e9", ""}},
         "<array>\n<element>a&lt;b</element>\n<element>x &amp; y</element>\n"
         "<element>AT&amp;T</element>\n<element>caf\xc3\xa9</element>\n"
         "<element><i>ready</i> &amp; kept</element>\n</array>\n"},
        {"a table of a page",
         [page](const RunFolder& folder) {
             // The first cell has entities but no tags, so its ampersands are escaped and a parser
             // reads back the page's own source text. Left raw, &eacute; would break the file, as
             // XML itself defines just five named entities and this is none of them. The second
             // cell has a <b> and stays as it is.
             folder.writeFile("pages/table.html", page);
             return BoxList{
                 SampleDocument::directorySource("Pages", folder.path("pages"), "html", {0, 0}),
                 SampleDocument::tableToArray("Table", 1, {100, 0})};
         },
         {{"Caf&eacute; &amp; Bar", ""}},
         "<array>\n<array>\n<element>Caf&amp;eacute; &amp;amp; Bar</element>\n"
         "<element><b>bold</b> &amp; co</element>\n</array>\n</array>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        BoxList boxes = c.upstream(folder);
        boxes << fileOut(folder, ".xml", false);
        expectCompleted(folder.run(chained(boxes)));
        const QString name = outputName(".xml", false);
        const auto rows = xmlArrayRowsOf(folder.output(name));
        ASSERT_TRUE(rows);
        EXPECT_EQ(*rows, c.rows);
        // This check is needed beside the rows, which show only "" for an element that begins with
        // markup. The bytes alone prove that the ready markup came through unchanged.
        EXPECT_EQ(folder.readOutput(name).toStdString(), c.bytes.toStdString());
    }
}

// What libxml2's HTML parser finds in the file that a browser would run: script, style,
// iframe, object and embed elements, event-handler attributes and javascript: URLs.
int activeHtmlContentIn(const QString& path)
{
    // XPath 1.0 has no lower-case function, so translate() maps the letters one by one. The %1 is
    // filled twice below, once with the attribute's name and once with its value, so that
    // spellings such as "OnError" are matched too.
    const QString lower = QStringLiteral("translate(%1,'ABCDEFGHIJKLMNOPQRSTUVWXYZ',"
                                         "'abcdefghijklmnopqrstuvwxyz')");
    const QString active =
        QStringLiteral("count(//script|//style|//iframe|//object|//embed|//@*[starts-with(%1,"
                       "'on')]|//@*[starts-with(translate(%2,' &#9;&#10;&#13;',''),"
                       "'javascript:')])")
            .arg(lower.arg("name()"), lower.arg("."));
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {"--html", "--xpath", active, path});
    // The result is not looked at here: if xmllint cannot start or does not finish in a minute,
    // there is no number to parse and the check of ok below reports it.
    lint.waitForFinished(60000);
    bool ok = false;
    const int count = QString::fromUtf8(lint.readAllStandardOutput()).trimmed().toInt(&ok);
    EXPECT_TRUE(ok) << lint.readAllStandardError().toStdString();
    // The caller expects 0, so -1 makes its check fail as well, and a file that could not be
    // examined is not mistaken for one in which nothing was found.
    return ok ? count : -1;
}

// Three things are checked together: the parser finds no active parts, harmless cells are
// untouched, and no cell is lost. Without the last two, an export that dropped every cell would
// pass.
TEST(ExportFormatsRun, HtmlCellsCarryNoActiveContent)
{
    PrivateDefaults defaults;
    // Eight cells from seven bars. They vary how active content is spelled: upper-case tags, an
    // unquoted handler attribute, a script inside an svg, and a URL with a leading space and a
    // character reference in the middle of "javascript".
    const QString cells = QStringLiteral(
        "<script>alert(1)</script>x|<a href=\"http://x.org/?a=1&amp;b=2\">link</a> & <em>e</em>"
        "|<img src=x onerror=alert(1)>|<a href=\" jav&#x09;ascript:alert(1)\">j</a>"
        "|<iframe src=x></iframe>t|<STYLE>b{}</STYLE><object data=x></object><embed src=x>"
        "|<svg><script>alert(1)</script></svg>|plain < text");
    // Cells with nothing active stay byte for byte.
    const QStringList kept = {
        QStringLiteral("<td><a href=\"http://x.org/?a=1&amp;b=2\">link</a> & <em>e</em></td>"),
        QStringLiteral("<td>plain < text</td>")};
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "combined" : "per pass");
        RunFolder folder;
        auto out = fileOut(folder, ".html", combined);
        expectCompleted(
            folder.run(chained({staticText("Page", cells), splitAt("Split", "|"), out})));
        const QString path = folder.output(outputName(".html", combined));
        EXPECT_EQ(activeHtmlContentIn(path), 0);
        const QString written = QString::fromUtf8(folder.readOutput(outputName(".html", combined)));
        for (const QString& cell : kept) {
            EXPECT_TRUE(written.contains(cell)) << cell.toStdString() << "\n"
                                                << written.toStdString();
        }
        const auto rows = htmlTableRowsOf(path);
        ASSERT_TRUE(rows);
        // Each of the eight cells keeps a row of its own in both modes, even one such as the svg
        // cell that is nothing but markup around a script.
        EXPECT_EQ(rows->size(), 8) << written.toStdString();
    }
}

// Several sources, each straight into one combined file: every source's piece is written.
TEST(ExportFormatsRun, SeveralSourcesShareOneCombinedFile)
{
    PrivateDefaults defaults;
    struct Case
    {
        QString extension;
        // One signature for all the readers, so a single expected value serves every format. The
        // csv reader is wrapped in lambdas because its delimiter has a default, and default
        // arguments are not carried along when a function is held by pointer.
        std::function<std::optional<QList<QStringList>>(const QString& path)> read;
    };
    // Gives a feed the shape of a table, each item's description as a row of one cell. A file that
    // cannot be opened gives nullopt and stops the test at its ASSERT; problems in the feed are
    // only noted, and the rows are still compared.
    const auto feedDescriptions = [](const QString& path) -> std::optional<QList<QStringList>> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        const Rss2Feed feed = readRss2Feed(bytes);
        EXPECT_TRUE(feed.problems.isEmpty()) << feedProblems(feed, bytes).toStdString();
        QList<QStringList> rows;
        for (const Rss2Feed::Elements& item : feed.items)
            rows << QStringList{Rss2Feed::text(item, "description")};
        return rows;
    };
    const Case cases[] = {
        {".csv", [](const QString& path) { return csvRowsOf(path); }},
        {".txt", [](const QString& path) { return csvRowsOf(path, u'\t'); }},
        {".html", htmlTableRowsOf},
        {".rdf", feedDescriptions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        RunFolder folder;
        folder.writeFile("a/one.html", "alpha");
        folder.writeFile("b/two.html", "beta");
        auto first = SampleDocument::directorySource("Site A", folder.path("a"), "html", {0, 0});
        auto second = SampleDocument::directorySource("Site B", folder.path("b"), "html", {0, 100});
        auto out = fileOut(folder, c.extension, true);
        // Both sources are connected to the export directly. chained() would put the second behind
        // the first instead of beside it.
        SampleDocument::connect(first, out);
        SampleDocument::connect(second, out);
        expectCompleted(folder.run({first, second, out}));
        const auto rows = c.read(folder.output(outputName(c.extension, true)));
        ASSERT_TRUE(rows);
        // Held in a variable because the preprocessor does not treat braces as grouping: the
        // commas of a braced list written inside EXPECT_EQ would split it into extra macro
        // arguments.
        const QList<QStringList> expected{{"alpha"}, {"beta"}};
        EXPECT_EQ(*rows, expected);
    }
}

// A processor that finds nothing hands on an empty payload of raw bytes; the combined file
// takes it as it takes an empty text.
TEST(ExportFormatsRun, ACombinedFileTakesWhatAProcessorFoundNothingIn)
{
    PrivateDefaults defaults;
    RunFolder folder;
    // The page serves both branches: the table has one row with one cell, and the heading gives
    // the text that is found.
    folder.writeFile("pages/table.html", "<table><tr><td>Bob</td></tr></table><h1>Bob</h1>");
    auto pages = SampleDocument::directorySource("Pages", folder.path("pages"), "html", {0, 0});
    auto cell = placed(std::make_shared<BoxProcessorObject>(), WCKObjTypeKeyProcessor,
                       WCKProcessorTypeKeyTable, "Cell", {100, 0});
    cell->setTableExtractAll(false);
    cell->setTableSpecific("1");
    cell->setTableExtractRowCol(true);
    cell->setTableSpecificRow("1");
    cell->setTableSpecificCol("5"); // past the table's one column
    auto name = SampleDocument::textBetween("Name", "<h1>", "</h1>", {100, 100});
    auto out = fileOut(folder, ".csv", true);
    // The page feeds two processors and both feed the one export, so each becomes a column of the
    // combined file, in the order they are connected to it.
    SampleDocument::connect(pages, cell);
    SampleDocument::connect(pages, name);
    SampleDocument::connect(cell, out);
    SampleDocument::connect(name, out);
    const ProgramOutcome outcome = folder.run({pages, cell, name, out});
    expectCompleted(outcome);
    EXPECT_FALSE(outcome.console.contains("Unknown Type of Results"))
        << outcome.console.toStdString();
    const auto rows = csvRowsOf(folder.output(outputName(".csv", true)));
    ASSERT_TRUE(rows);
    // The empty find still holds its place: the row is "" and then "Bob". If it were left out,
    // "Bob" would slide into the first column.
    const QList<QStringList> expected{{"", "Bob"}};
    EXPECT_EQ(*rows, expected);
}

// A link planted at the name an export is about to write is never written through, whether
// the export overwrites, appends or creates, per pass or combined: the run reports it.
TEST(ExportFormatsRun, NoFileIsWrittenThroughALink)
{
    PrivateDefaults defaults;
    struct Case
    {
        const char* name;
        bool combined;
        bool overwrite;
        bool append;
        bool dangling; // the link points where no file is yet
    };
    // The flags stand in the order combined, overwrite, append, dangling. The last case sets
    // neither overwrite nor append, so the export has to create its file.
    const Case cases[] = {
        {"overwriting, per pass", false, true, false, false},
        {"appending, per pass", false, false, true, false},
        {"overwriting, combined", true, true, false, false},
        {"appending, combined", true, false, true, false},
        {"creating through a dangling link", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        // The target is in the run folder but outside "out/", so a change to it can only have come
        // through the link.
        const QString outside = folder.path(QStringLiteral("outside.txt"));
        if (!c.dangling)
            folder.writeFile(QStringLiteral("outside.txt"), "kept");
        const QString name = outputName(".txt", c.combined);
        // QFile::link() takes the target first and the link's name second. The link must be in
        // place before the run, under exactly the name the export will pick, or the program would
        // simply write a new file.
        ASSERT_TRUE(QFile::link(outside, folder.output(name)));
        auto out = fileOut(folder, ".txt", c.combined);
        // Replaces the overwrite setting that fileOut() gave the export, so each case decides for
        // itself.
        out->setExportOverwriteOK(c.overwrite);
        out->setExportShouldAppend(c.append);
        const ProgramOutcome outcome = folder.run(chained({staticText("Page", "planted"), out}));
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        // expectCompleted() does not fit here, as the refusal has to end the run with 1 and say
        // why.
        EXPECT_EQ(outcome.exitCode, 1) << outcome.console.toStdString();
        EXPECT_TRUE(outcome.console.contains("Refused to write through the link at "))
            << outcome.console.toStdString();
        // The link itself must survive too: an export that removed it and put an ordinary file in
        // its place would leave the target alone and still fail here.
        EXPECT_TRUE(QFileInfo(folder.output(name)).isSymLink());
        if (c.dangling)
            EXPECT_FALSE(QFileInfo::exists(outside));
        else
            EXPECT_EQ(folder.readOutput("../outside.txt"), "kept");
    }
}

TEST(ExportFormatsRun, EveryFeedFormIsValidRss2)
{
    PrivateDefaults defaults;
    // Static, so the lambda without a capture list can use it. The news text below is an ordinary
    // local and has to be captured by value.
    static const char kReadyItems[] = "<item><title>Hello &amp; co</title>"
                                      "<description>World</description></item>\n"
                                      "<item><description>Again</description></item>";
    const QString news = QStringLiteral("Bob's news & <more>");
    struct Case
    {
        const char* name;
        std::function<BoxList(const RunFolder&)> upstream;
        bool combined;
        // Only the end of the link is compared, because a source read from disk has the run
        // folder's path in front, which differs from run to run.
        QString channelLinkEnd;
        // The texts of the items' descriptions, in order.
        QStringList descriptions;
        // Tested with isNull(), which is why cases without such an element give {} and not a
        // literal.
        QString inputElement; // an element every item keeps beside them; null: none
        // When a case leaves this out it is empty, and since any byte array contains an empty one,
        // the check at the end of the loop passes for it.
        QByteArray keptBody = {}; // text the feed holds as it came
    };
    const Case cases[] = {
        {"a text per pass",
         [news](const RunFolder&) { return BoxList{staticText("News", news)}; },
         false,
         "News",
         {news},
         {}},
        {"a list per pass",
         [](const RunFolder&) {
             return BoxList{staticText("News", "Bob's|Ann's"), splitAt("Split", "|")};
         },
         false,
         "News",
         {"Bob's", "Ann's"},
         {}},
        {"combined, one source and one text",
         [news](const RunFolder&) { return BoxList{staticText("News", news)}; },
         true,
         "News",
         {news},
         {}},
        {"combined, one source and one text of ready items",
         [](const RunFolder&) { return BoxList{staticText("News", kReadyItems)}; },
         true,
         "News",
         {"World", "Again"},
         {},
         kReadyItems},
        {"combined, one source and items of inputs not named title or description",
         [](const RunFolder&) {
             // The input's name is not one that RSS gives a meaning to, so each text shows up
             // twice in its item: in an element named Headline and in the description.
             return BoxList{staticText("News", "Bob's|Ann's"), splitAt("Headline", "|")};
         },
         true,
         "News",
         {"Bob's", "Ann's"},
         "Headline"},
        {"combined, one source and items of an input whose title holds a colon",
         [](const RunFolder&) {
             // The title has to be turned into a usable element name: the colon and the space each
             // become an underscore, so "Titles: A" gives "Titles__A". XML names cannot hold a
             // space, and a colon would be read as the end of a namespace prefix.
             return BoxList{staticText("News", "Bob's|Ann's"), splitAt("Titles: A", "|")};
         },
         true,
         "News",
         {"Bob's", "Ann's"},
         "Titles__A"},
        {"combined, several sources",
         [](const RunFolder& folder) {
             // Each file counts as a source of its own. The feed has a single channel link, and it
             // is taken from the first of them, a.html.
             folder.writeFile("pages/a.html", "<h1>Bob's news</h1>\n");
             folder.writeFile("pages/b.html", "<h1>Ann's news</h1>\n");
             return BoxList{
                 SampleDocument::directorySource("Pages", folder.path("pages"), "html", {0, 0}),
                 SampleDocument::textBetween("Headline", "<h1>", "</h1>", {100, 0})};
         },
         true,
         "/pages/a.html",
         {"Bob's news", "Ann's news"},
         "Headline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        BoxList boxes = c.upstream(folder);
        boxes << fileOut(folder, ".rdf", c.combined);
        expectCompleted(folder.run(chained(boxes)));
        const QByteArray bytes = folder.readOutput(outputName(".rdf", c.combined));
        const Rss2Feed feed = readRss2Feed(bytes);
        EXPECT_TRUE(feed.problems.isEmpty()) << feedProblems(feed, bytes).toStdString();
        EXPECT_TRUE(Rss2Feed::text(feed.channel, "link").endsWith(c.channelLinkEnd))
            << bytes.toStdString();
        QStringList descriptions;
        for (const Rss2Feed::Elements& item : feed.items) {
            descriptions << Rss2Feed::text(item, "description");
            if (!c.inputElement.isNull()) {
                EXPECT_EQ(Rss2Feed::text(item, c.inputElement), descriptions.last());
            }
        }
        EXPECT_EQ(descriptions, c.descriptions) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains(c.keptBody)) << bytes.toStdString();
    }
}

// ---- Against the MySQL server of scripts/with-test-services ----

struct Server
{
    // The fields are read from the environment when a Server is made. missing() is static so that
    // a test can ask it first and skip before making one.
    QString socket = qEnvironmentVariable("QUILL_TEST_MYSQL_SOCKET");
    QString user = qEnvironmentVariable("QUILL_TEST_MYSQL_USER");
    QString password = qEnvironmentVariable("QUILL_TEST_MYSQL_PASSWORD");
    QString database = qEnvironmentVariable("QUILL_TEST_MYSQL_DATABASE");

    // The program reads the password from the session keyring, as a user's would.
    static const char* missing()
    {
        // Returns the reason to skip, or null when the tests can run. Only the socket and the
        // keyring are looked at; user, password and database are taken as the environment gives
        // them.
        if (qEnvironmentVariableIsEmpty("QUILL_TEST_MYSQL_SOCKET"))
            return "no test MySQL server (run under scripts/with-test-services)";
        if (qEnvironmentVariableIsEmpty("QUILL_TEST_KEYRING"))
            return "no session keyring (run under scripts/with-test-services)";
        return nullptr;
    }
    // A MySQL export box into the table, logged in as the test's user; the password goes
    // into the session keyring, so clear it when the run is over.
    std::shared_ptr<BoxExportObject> exportInto(const QString& table) const
    {
        auto out = placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                          WCKExportObjTypeKeyMySQL, "Rows", {200, 0});
        out->setExportMySQLDB(database);
        out->setExportMySQLTable(table);
        out->setExportMySQLSocket(socket);
        out->setExportMySQLUser(user);
        out->setExportMySQLPassword(password);
        return out;
    }
    // The real client's answer to the statements, its rows in batch form.
    QString query(const QString& sql) const
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Passing the password through the environment keeps it off the client's command line.
        env.insert("MYSQL_PWD", password);
        client.setProcessEnvironment(env);
        // The client accepts --no-defaults only as its first option. -N leaves out the column
        // names, so an answer holds the bare rows, tab-separated, each ended by a newline.
        client.start("mariadb",
                     {"--no-defaults", "-u", user, "-S", socket, "--default-character-set=utf8mb4",
                      "-N", "--batch", database, "-e", sql});
        client.waitForFinished(60000);
        // Errors are joined to the rows so that they cannot go unseen: a statement that gives no
        // rows is expected to answer "", and an error message makes that comparison fail.
        return QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError());
    }
};

TEST(ExportFormatsRun, MySQLRowsKeepEveryByte)
{
    if (const char* missing = Server::missing())
        GTEST_SKIP() << missing;
    PrivateDefaults defaults;
    const Server server;
    // Characters that could end a quoted SQL string or get lost on the way: line ends, a single
    // quote, a semicolon and a final carriage return, then a real NUL character next to the two
    // typed characters \0.
    const QString values[] = {QStringLiteral("\r\n\r\n';\r"),
                              QStringLiteral("nul") + QChar(0) + QStringLiteral("here \\0 ')")};
    for (const QString& value : values) {
        for (const int entry : {ExportMySQLSingleEntry, ExportMySQLMultipleEntries}) {
            // The value is shown in hex because its control characters would garble the message.
            SCOPED_TRACE(testing::Message()
                         << value.toUtf8().toHex().toStdString() << " entry " << entry);
            // Made anew for each value and entry method, so a row from an earlier round cannot
            // satisfy the check. The column v matches the title of the static text that fills it.
            ASSERT_EQ(server.query("DROP TABLE IF EXISTS rows_kept; CREATE TABLE rows_kept (v "
                                   "LONGTEXT) CHARACTER SET utf8mb4"),
                      "");
            RunFolder folder;
            auto out = server.exportInto("rows_kept");
            out->setExportMySQLEntryMethod(entry);
            expectCompleted(folder.run(chained({staticText("v", value), out})));
            // HEX() avoids the escaping that batch output applies to control characters, and it
            // answers in upper case. The first value has to come back as 0D0A0D0A273B0D. The
            // single newline at the end also shows that exactly one row was stored.
            EXPECT_EQ(server.query("SELECT HEX(v) FROM rows_kept"),
                      QString::fromLatin1(value.toUtf8().toHex().toUpper()) + "\n");
            // Cleared only after the run, since the program fetches the password from the keyring
            // while it works.
            out->setExportMySQLPassword(QString());
        }
    }
}

// Two sources through one Split into rows with their source's address: whatever the
// mismatch method, every row of a source carries that source's address and its own value.
TEST(ExportFormatsRun, MySQLRowsCarryTheirSourcesAddress)
{
    if (const char* missing = Server::missing())
        GTEST_SKIP() << missing;
    PrivateDefaults defaults;
    const Server server;
    for (const int method : {ArrayMan::PadIgnore, ArrayMan::PadPad, ArrayMan::PadTrim}) {
        SCOPED_TRACE(method);
        // The id follows the order of insertion, which makes the ORDER BY below repeatable. The
        // Split column takes its name from the box whose pieces fill it.
        ASSERT_EQ(server.query("DROP TABLE IF EXISTS by_source; CREATE TABLE by_source (id INT "
                               "AUTO_INCREMENT PRIMARY KEY, url TEXT, Split TEXT)"),
                  "");
        RunFolder folder;
        // The sources give different numbers of pieces, two and one, so the address and value
        // lists are uneven, which is where padding or trimming could pair a value with the wrong
        // source.
        const BoxPtr first = staticText("S1", "a|b");
        const BoxPtr second = staticText("S2", "c");
        const BoxPtr split = splitAt("Split", "|");
        auto out = server.exportInto("by_source");
        out->setExportMySQLEntryMethod(ExportMySQLMultipleEntries);
        out->setExportMySQLIncludeURL(true);
        out->setExportMySQLIncludeURLField("url");
        out->setExportMySQLMultipleMismatchMethod(method);
        SampleDocument::connect(first, split);
        SampleDocument::connect(second, split);
        SampleDocument::connect(split, out);
        expectCompleted(folder.run({first, second, split, out}));
        // "a|b" from S1 gives two rows that both carry S1, and "c" from S2 gives one with S2. The
        // same three rows are expected for all three methods.
        EXPECT_EQ(server.query("SELECT url, Split FROM by_source ORDER BY id"),
                  "S1\ta\nS1\tb\nS2\tc\n");
        out->setExportMySQLPassword(QString());
    }
}

TEST(ExportFormatsRun, AMySQLQueryGivesTheStoredTextAndItsRowsOnly)
{
    if (const char* missing = Server::missing())
        GTEST_SKIP() << missing;
    PrivateDefaults defaults;
    const Server server;
    ASSERT_EQ(server.query(QStringLiteral(
                  "DROP TABLE IF EXISTS words; CREATE TABLE words (id INT, w TEXT) CHARACTER SET "
                  "utf8mb4; INSERT INTO words VALUES (1, 'b\u00e9ta'), (2, 'Stra\u00dfe "
                  "\u4e2d\u6587')")),
              "");
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "text");
        RunFolder folder;
        auto query = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                            WCKSourceObjTypeKeyMySQL, "Words", {0, 0});
        query->setMysqlUser(server.user);
        query->setMysqlSocket(server.socket);
        query->setMysqlPassword(server.password); // into the session keyring
        // The table is written with its database in front because the query box is not told a
        // default one.
        query->setMysqlQuery("SELECT w FROM " + server.database + ".words ORDER BY id");
        query->setMysqlReturnArray(rows);
        // The rows are checked as a delimited file and the single text as a plain one, so the
        // extension follows the mode.
        const QString extension = rows ? QStringLiteral(".csv") : QStringLiteral(".txt");
        expectCompleted(folder.run(chained({query, fileOut(folder, extension, false)})));
        const QString name = outputName(extension, false);
        if (rows) {
            const auto read = csvRowsOf(folder.output(name));
            ASSERT_TRUE(read);
            // The column name comes first in both modes: as a row of its own here, and as the
            // first line of the text below.
            const QList<QStringList> expected = {
                {"w"}, {"b\u00e9ta"}, {QStringLiteral("Stra\u00dfe \u4e2d\u6587")}};
            EXPECT_EQ(*read, expected);
        } else {
            EXPECT_EQ(QString::fromUtf8(folder.readOutput(name)),
                      QStringLiteral("w\nb\u00e9ta\nStra\u00dfe \u4e2d\u6587\n"));
        }
        query->setMysqlPassword(QString());
    }
}

// A query the server refuses, or a server that is not there, ends the run in error and
// writes none of the client's complaint as if it were rows.
TEST(ExportFormatsRun, AFailingMySQLQueryEndsTheRunInError)
{
    if (const char* missing = Server::missing())
        GTEST_SKIP() << missing;
    PrivateDefaults defaults;
    const Server server;
    // Both cases share this folder, and the second takes its socket path from it: a name inside it
    // where nothing listens.
    RunFolder folder;
    struct Case
    {
        const char* name;
        QString socket, query;
    };
    const Case cases[] = {
        {"missing table", server.socket, "SELECT * FROM " + server.database + ".no_such_table"},
        {"no server", folder.path("no-server.sock"), "SELECT 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                            WCKSourceObjTypeKeyMySQL, "Words", {0, 0});
        query->setMysqlUser(server.user);
        query->setMysqlSocket(c.socket);
        query->setMysqlPassword(server.password); // into the session keyring
        query->setMysqlQuery(c.query);
        const ProgramOutcome outcome = folder.run(chained({query, fileOut(folder, ".txt", false)}));
        // Cleared before the checks, because a failing ASSERT leaves the test at once and would
        // leave the password behind in the keyring.
        query->setMysqlPassword(QString());
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        EXPECT_EQ(outcome.exitCode, 1) << outcome.console.toStdString();
        EXPECT_TRUE(outcome.console.contains("There were errors during processing"))
            << outcome.console.toStdString();
        EXPECT_FALSE(folder.readOutput(outputName(".txt", false)).contains("ERROR"));
        // The std::string makes this compare the names' characters and not two pointers. 2002 is
        // the client's error for a socket it cannot connect to, and 1146 is the server's for a
        // table that does not exist, so each case must fail for its own reason.
        EXPECT_TRUE(outcome.console.contains(c.name == std::string("no server") ? "ERROR 2002"
                                                                                : "ERROR 1146"))
            << outcome.console.toStdString();
    }
}

} // namespace
