// The real Quillmere executable run as a child process: its command line, its exit statuses
// and the sample document's outputs.
#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/Archiver.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SoapTestEnvelopes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The program that SampleRoot::run starts unless told otherwise. Other callers pass /bin/sh, which
// then execs this path, or a copy laid out in a folder of its own.
const QString kExecutable = QuillmereProgram;
// The macro and the literal are joined at compile time, so the sample and its pages are found in
// the source tree whatever folder the tests are started from.
const QString kSample = QStringLiteral(QUILL_SOURCE_DIR "/examples/sample.quill");
const QString kPages = QStringLiteral(QUILL_SOURCE_DIR "/examples/pages");

// The full expected content of lighthouses.csv. It is compared byte for byte, so a changed row
// order, a different line ending or a missing last newline fails the test just as a wrong number
// does.
const QByteArray kCatalogue = "Gull Point Lighthouse,34\n"
                              "North Shoal Light,17\n"
                              "Red Cliff Beacon,9\n";

using Outcome = ProgramOutcome;

// A working folder laid out like the repository root for the sample document: the pages
// under examples/pages and an empty build/sample-output. HOME and the XDG folders point
// inside it, so the child's user defaults never touch the real ones.
class SampleRoot
{
public:
    // The folders come first, then a copy of each page. The child runs with this root as its
    // working folder, so the sample reads these copies and writes its output here instead of into
    // the source tree.
    SampleRoot()
    {
        m_dir.makeFolder(QStringLiteral("home"));
        m_dir.makeFolder(SampleDocument::OutputFolder);
        // Takes only the .html files lying directly in the pages folder. Subfolders are not
        // searched, so a page moved into one would be missing from the child's working folder.
        for (const QFileInfo& page :
             QDir(kPages).entryInfoList({QStringLiteral("*.html")}, QDir::Files))
            m_dir.writeFile(SampleDocument::PagesFolder + u'/' + page.fileName(),
                            readAll(page.filePath()));
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString output(const QString& name) const
    {
        return m_dir.filePath(SampleDocument::OutputFolder + u'/' + name);
    }
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        return m_dir.writeFile(name, bytes);
    }
    // Empties the output folder between two runs.
    void clearOutput() const
    {
        // removeRecursively deletes the output folder itself along with its files, so it has to be
        // made again, or the next run would start without the folder the constructor promises.
        QDir(filePath(SampleDocument::OutputFolder)).removeRecursively();
        m_dir.makeFolder(SampleDocument::OutputFolder);
    }

    // `environment` adds variables ("NAME=value") to the private one.
    Outcome run(const QStringList& arguments, const QString& program = kExecutable,
                const QStringList& environment = {}) const
    {
        // The working folder and the home are fixed here for every run. A caller can change only
        // the arguments, the program and the extra variables.
        return runProgram(arguments, m_dir.path(), m_dir.filePath(QStringLiteral("home")), program,
                          environment);
    }

    // Writes the document of the source delivering to a results box as `name` and runs it;
    // `path` is set to the document's path.
    Outcome runIntoResults(const BoxPtr& source, const QString& name, QString& path) const
    {
        // The connection must exist before dataOfBoxes is called: the bytes are made from the
        // boxes as they are at that moment, and a link added later would not reach the file. Both
        // ends of the link go into the list.
        auto kept = SampleDocument::results(QStringLiteral("Kept"), {100, 0});
        SampleDocument::connect(source, kept);
        // The path is set before the run starts, so the caller can build the expected message from
        // it whatever the outcome.
        path = writeFile(name, DocumentFile::dataOfBoxes(BoxList{source, kept}));
        return run({"-f", path, "-r"});
    }

private:
    // Owns everything the tests write below the root. The methods are const because they change
    // files on disk and not this object.
    TempDir m_dir;
};

// Hands the file to the external xmllint program. An ASSERT in a helper returns from the helper
// only, so after a failure here the calling test still goes on with its own checks.
void expectWellFormedXml(const QString& path)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // False after 20 seconds without an end, and also when xmllint could not be started, so a
    // machine without it fails at this line and not with a misleading exit code.
    ASSERT_TRUE(lint.waitForFinished(20000));
    // Looked at beside the exit code because QProcess gives a meaningful code only for a process
    // that ended normally.
    EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

// The feed without its publication date, which is the time of the run.
QByteArray feedWithoutDate(const QByteArray& feed)
{
    // The class [^<]* cannot run past the next tag, so each date is cut out by itself and the text
    // between two dates stays. Text without a pubDate element comes back with nothing removed,
    // which lets the caller pass the CSV and the HTML report through here too.
    QString text = QString::fromUtf8(feed);
    text.remove(QRegularExpression(QStringLiteral("<pubDate>[^<]*</pubDate>")));
    return text.toUtf8();
}

TEST(CommandLineExecutable, CommittedSampleIsWhatTheGeneratorWrites)
{
    // Needed by the tests that build boxes in their own process. The private home of SampleRoot
    // covers the child only.
    PrivateDefaults defaults;
    const QByteArray committed = readAll(kSample);
    // Without this check an absent file would read as empty data and be reported as a difference
    // from the generator, with advice that does not fit.
    ASSERT_FALSE(committed.isEmpty()) << "examples/sample.quill is missing";
    // The comparison is made inside EXPECT_TRUE and not with EXPECT_EQ, so a mismatch prints the
    // hint below and not two whole binary archives.
    EXPECT_TRUE(SampleDocument::sampleData() == committed)
        << "examples/sample.quill differs from the generator: rebuild quill_make_sample and run it "
           "from the repository root";
}

TEST(CommandLineExecutable, ArgumentsGiveTheirExitStatusAndMessage)
{
    SampleRoot root;
    // One row for each command line. The order of the flags matters less than their places: "-r x
    // -f" holds both flags but is refused, since nothing follows -f to serve as a path, and "-f
    // -r" is too short to hold one.
    const struct
    {
        const char* name;
        QStringList arguments;
        int exitCode;
        // Looked for anywhere in the console text, so a row may give just the start of a message.
        // The row for "-h x y" also pins the version line and the blank line that come before the
        // usage text.
        QString says;
    } cases[] = {
        {"long help", {"--help"}, 0, "Usage: Quillmere"},
        {"help wins over a run", {"-f", kSample, "-r", "-h"}, 0, "Usage: Quillmere"},
        {"help with anything else", {"-h", "x", "y"}, 0, "Quillmere/0.1\n\nUsage: Quillmere"},
        {"-f as the last argument", {"-r", "x", "-f"}, 2, "Sorry, Incorrect Arguments"},
        {"a fourth argument that is not -d",
         {"-f", kSample, "-r", "-x"},
         2,
         "Sorry, Incorrect Arguments"},
        {"no -r", {"-f", kSample, "x"}, 2, "Sorry, Incorrect Arguments"},
        {"too few for a run", {"-f", "-r"}, 2, "Sorry, Incorrect Arguments"},
        {"missing file",
         {"-f", "no-such.quill", "-r"},
         2,
         "Sorry, requested file not found: no-such.quill"},
        {"a folder is no file", {"-f", root.path(), "-r"}, 2, "Sorry, requested file not found"},
    };
    // All rows share one root, so the single look at the output folder after the loop speaks for
    // every one of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = root.run(c.arguments);
        // Stops the test, because the exit code of a crashed child says nothing about how its
        // arguments were judged.
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.console.toStdString();
        EXPECT_TRUE(outcome.console.contains(c.says)) << outcome.console.toStdString();
        // Matters most for the row that adds -h to a complete run command: it shows that the help
        // replaced the run and did not merely come before it.
        EXPECT_FALSE(outcome.console.contains("Completed processing"))
            << outcome.console.toStdString();
    }
    // Nothing of the refused or help runs reached the output folder.
    EXPECT_TRUE(QDir(root.filePath(SampleDocument::OutputFolder)).isEmpty());
}

TEST(CommandLineExecutable, ADocumentNameThatIsNoUTF8NamesItsFile)
{
    SampleRoot root;
    // The file is first written under a plain name, because writeFile takes a QString and a
    // QString cannot carry the raw byte wanted in the name. The rename below then works on bytes.
    const QString written = root.writeFile(QStringLiteral("sample.quill"), readAll(kSample));
    // The escape ends after ff because the next letter, u, is no hexadecimal digit. The byte 0xFF
    // occurs nowhere in valid UTF-8. The shell command further down writes the same byte in octal
    // as \377, which is 3*64 + 7*8 + 7 = 255.
    const QByteArray name("bad\xffutf8.quill");
    // Calls the C function directly, since QFile::rename would take the new name as a QString and
    // encode it. Only the folder part goes through encodeName; the name is appended as it stands.
    ASSERT_EQ(::rename(QFile::encodeName(written).constData(),
                       (QFile::encodeName(root.path()) + '/' + name).constData()),
              0);
    // QProcess passes its arguments as text; the shell hands the program the very bytes.
    const Outcome outcome = root.run(
        {QStringLiteral("-c"),
         QStringLiteral("exec \"$0\" -f \"$(printf 'bad\\377utf8.quill')\" -r"), kExecutable},
        QStringLiteral("/bin/sh"));
    // In sh -c the first argument after the script becomes $0, here the executable. The exec
    // replaces the shell with it, so the crash flag and the exit status seen here are the
    // program's own and not the shell's.
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    EXPECT_FALSE(outcome.console.contains("not found")) << outcome.console.toStdString();
    EXPECT_TRUE(outcome.console.contains("Completed processing")) << outcome.console.toStdString();
    // Qt cannot name the file to remove it with the folder.
    EXPECT_EQ(::unlink((QFile::encodeName(root.path()) + '/' + name).constData()), 0);
}

TEST(CommandLineExecutable, FilesThatAreNoDocumentAreRefusedWithoutACrash)
{
    SampleRoot root;
    const QByteArray sample = readAll(kSample);
    // The cut cases below are taken from this data. Were it empty, they would repeat the "empty"
    // row and the test would pass without having tried a damaged archive.
    ASSERT_FALSE(sample.isEmpty());
    // The rows go from no data, over bytes that are no archive and archives cut short, to sound
    // archives whose root is not a list of boxes. The last group shows that decoding without an
    // error is not enough to be accepted.
    const struct
    {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage",
         QByteArray::fromHex("040b73747265616d7479706564"
                             "81ffffffff"
                             "00ff00ff")},
        {"text", QByteArray("<html>not a document</html>\n")},
        {"truncated sample", sample.left(sample.size() / 2)},
        {"sample cut by one byte", sample.left(sample.size() - 1)},
        {"a string root", Archiver::archivedDataWithRootObject(QVariant(QStringLiteral("boxes")))},
        {"an array of strings",
         Archiver::archivedDataWithRootObject(QVariant(QVariantList{QStringLiteral("x")}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same name, so nothing but the content can make a difference between
        // them.
        const QString path = root.writeFile(QStringLiteral("bad.quill"), c.data);
        const Outcome outcome = root.run({"-f", path, "-r"});
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        // The status is 2, as for wrong arguments: the run was refused before it began. Status 1
        // is what a run ends with when one of its boxes fails.
        EXPECT_EQ(outcome.exitCode, 2) << outcome.console.toStdString();
        EXPECT_TRUE(outcome.console.contains("is not a Quillmere document"))
            << outcome.console.toStdString();
    }
}

TEST(CommandLineExecutable, SampleRunsWithoutADisplayAndWritesItsFiles)
{
    SampleRoot root;
    // The flags in the other order run the document all the same.
    const Outcome outcome = root.run({"-r", "-f", kSample});
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    // The document is named by its absolute path in the source tree, while its output lands below
    // the root. The relative paths inside it therefore follow the working folder and not the
    // folder of the document.
    EXPECT_TRUE(outcome.console.contains("Completed processing " + kSample))
        << outcome.console.toStdString();

    // The whole file is compared, so this also fixes that there is no heading row and that the
    // lighthouses come in this order.
    EXPECT_EQ(readAll(root.output("lighthouses.csv")), kCatalogue);

    const QString feedPath = root.output("lighthouses.rdf");
    expectWellFormedXml(feedPath);
    const QByteArray feed = readAll(feedPath);
    // One item for each lighthouse, the same three as the rows of kCatalogue. Counting the opening
    // tag catches a doubled item, which the title check after it would let pass.
    EXPECT_EQ(feed.count("<item>"), 3) << feed.toStdString();
    EXPECT_TRUE(feed.contains("<title>North Shoal Light</title>")) << feed.toStdString();
    // The summary arrives with its tags stripped.
    EXPECT_TRUE(feed.contains("A cast-iron screw-pile light standing in the shallows of the bay."))
        << feed.toStdString();

    const QByteArray report = readAll(root.output("report_0.html"));
    // The heading has to be the very first bytes of the report, so nothing may be written in front
    // of it.
    EXPECT_TRUE(report.startsWith("<h1>Lighthouses</h1>")) << report.toStdString();
    EXPECT_TRUE(report.contains("A squat brick daymark")) << report.toStdString();
    EXPECT_TRUE(report.contains("<td>4475</td>")) << report.toStdString();
    // Exactly the CSV, the feed and one report. A second report, or a temporary file left behind,
    // would make the count larger than 3.
    EXPECT_EQ(QDir(root.filePath(SampleDocument::OutputFolder)).entryList(QDir::Files).size(), 3);
}

// Runs that share a home at the same moment each count their launch and their end.
TEST(CommandLineExecutable, RunsSharingAHomeLoseNoCount)
{
    SampleRoot root;
    // Eight children at a time in two rounds make 8 * 2 = 16 runs, the number expected in both
    // counters at the end. The second round begins with a store that already holds counts.
    constexpr int Parallel = 8;
    constexpr int Rounds = 2;
    for (int round = 0; round < Rounds; ++round) {
        // Held by pointer because a QProcess can be neither copied nor moved into a vector. The
        // whole batch is started before the first wait, otherwise the runs would follow one
        // another and never meet at the store.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < Parallel; ++i) {
            auto child = std::make_unique<QProcess>();
            // All children get the same home on purpose, so they write to the same defaults file.
            child->setProcessEnvironment(privateProgramEnvironment(root.filePath("home")));
            child->setProcessChannelMode(QProcess::MergedChannels);
            child->start(kExecutable, {QStringLiteral("--help")});
            runs.push_back(std::move(child));
        }
        for (const auto& child : runs) {
            // The waits are made in the order of starting, and a child that ended earlier returns
            // at once. The console is read only when a check fails, since gtest builds the message
            // only then.
            ASSERT_TRUE(child->waitForFinished(120000)) << child->readAll().toStdString();
            EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
        }
    }
    // Opened after the last child has ended, so it sees the final counts and not those of a moment
    // in between. The path lies in the shared home given to the children.
    const UserDefaults store(root.filePath("home/.config/Quillmere/Quillmere.defaults"));
    // If two runs read the same old count and each wrote back that count plus one, one launch
    // would be lost and the sum would fall below 16.
    EXPECT_EQ(store.integerForKey(WKLNumberOfLaunches), Parallel * Rounds);
    EXPECT_EQ(store.integerForKey(WKLNumberOfTerminates), Parallel * Rounds);
}

TEST(CommandLineExecutable, DebugFlagPrintsTheRunSteps)
{
    SampleRoot root;
    const Outcome outcome = root.run({"-f", kSample, "-r", "-d"});
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    // Each line is looked for by itself, so neither their order nor other lines between them
    // matter. The three pending loads match the three pages of the sample.
    for (const char* line : {"Command Line Mode:Debug:Processing 11 objects",
                             "Command Line Mode:Debug:Processing Source:Lighthouse pages",
                             "Command Line Mode:Debug:Pending Loads:3",
                             "Command Line Mode:Debug:Document Done:Success:YES - Done."})
        EXPECT_TRUE(outcome.console.contains(QString::fromLatin1(line)))
            << line << "\n"
            << outcome.console.toStdString();
    // The run's services ran, but no plug-in was loaded for a document without a plug-in box.
    EXPECT_TRUE(outcome.console.contains("INFO: 3 User Agents setting loaded."))
        << outcome.console.toStdString();
    // The search heeds upper and lower case, which is why "Loaded Plugin" and "plugin" both stand
    // here: neither would find the other.
    for (const char* line : {"Loaded Plugin", "plugin", "QUILSafariPlugin"})
        EXPECT_FALSE(outcome.console.contains(QString::fromLatin1(line)))
            << line << "\n"
            << outcome.console.toStdString();
}

// A document with one static text handed to the standard output, through a processor when
// one is given.
QByteArray printingDocument(const QString& text, const BoxPtr& processor = {})
{
    // Returns the document's bytes only; the caller writes them to a file. The text goes straight
    // to the standard output box when there is no processor, else by way of it.
    auto source =
        SampleDocument::placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                               QUILSourceObjTypeKeyStaticText, QStringLiteral("Text"), {0, 0});
    source->setSourceStaticText(text);
    auto out = SampleDocument::placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                                      QUILExportObjTypeKeyStdOut, QStringLiteral("Out"), {200, 0});
    // An empty pointer, the default, means a document of two boxes. The list of boxes must match
    // the links in either case, so each branch builds its own.
    if (!processor) {
        SampleDocument::connect(source, out);
        return DocumentFile::dataOfBoxes(BoxList{source, out});
    }
    // Two links make the chain from source to processor to output. The source is not linked to the
    // output as well, so text that appears on the console has passed the processor.
    SampleDocument::connect(source, processor);
    SampleDocument::connect(processor, out);
    return DocumentFile::dataOfBoxes(BoxList{source, processor, out});
}

BoxPtr entityDecoder()
{
    // Makes a new box at each call. printingDocument and pageThroughData link the box they are
    // given, so one decoder shared by two documents would be wired into both.
    auto decoder = SampleDocument::placed(std::make_shared<BoxProcessorObject>(),
                                          WCKObjTypeKeyProcessor, QUILProcessorTypeKeyHTMLEntities,
                                          QStringLiteral("Decode"), {100, 0});
    decoder->setHtmlEntitiesToFromSetting(HTMLEntitiesDecode);
    return decoder;
}

TEST(CommandLineExecutable, ADocumentThatNeedsTheDesktopRunsThroughItsModule)
{
    PrivateDefaults defaults;
    SampleRoot root;
    const QString path =
        root.writeFile(QStringLiteral("decode.quill"),
                       printingDocument(QStringLiteral("fish &amp; chips"), entityDecoder()));
    const Outcome outcome = root.run({"-f", path, "-r"});
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    // The source text reads "&amp;", so this match proves the decoding: text passed through
    // unchanged would still hold the entity and not contain these words.
    EXPECT_TRUE(outcome.console.contains("fish & chips")) << outcome.console.toStdString();
}

// A window launch needs a display and says so when it has none or cannot open it; a run never
// needs one, whatever platform Qt is told to use.
// The decoded text holds the page's characters only: the rendering's frame marks (table
// cells, a table's end) and the object character of an image stay out; the page's own
// U+FFFC and its no-break space stay in.
TEST(CommandLineExecutable, DecodedEntitiesHoldOnlyThePagesCharacters)
{
    PrivateDefaults defaults;
    SampleRoot root;
    // The page puts each case side by side: an entity, two table cells, an image between two
    // words, and a U+FFFC and a no-break space written as references.
    const QString page = root.writeFile(
        QStringLiteral("page.html"),
        QByteArray("<html><body><p>fish &amp; chips</p><table><tr><td>a</td><td>b</td></tr>"
                   "</table><p>see<img src=\"x.png\">here &#xFFFC;&nbsp;end</p></body></html>"));
    const QString path =
        root.writeFile(QStringLiteral("entities.quill"),
                       SampleDocument::pageThroughData(QUrl::fromLocalFile(page), entityDecoder(),
                                                       root.filePath(SampleDocument::OutputFolder),
                                                       QStringLiteral("decoded")));
    const Outcome outcome = root.run({"-f", path, "-r"});
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    // The name is not assumed; whatever single file the run wrote is taken. The check for exactly
    // one file also keeps first() from being called on an empty list.
    const QStringList written =
        QDir(root.filePath(SampleDocument::OutputFolder)).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << outcome.console.toStdString();
    const QString text = QString::fromUtf8(readAll(root.output(written.first())));
    // Two noncharacters that Qt's rich text documents use to mark where a frame begins and ends.
    // They are never part of a page's text.
    for (const char16_t internal : {u'\uFDD0', u'\uFDD1'})
        EXPECT_FALSE(text.contains(QChar(internal))) << text.toStdString();
    // The count tells the two sources of this character apart. Qt also puts U+FFFC in the place of
    // an image, so 2 would mean that the image's mark stayed in, and 0 that the page's own
    // character was lost with it.
    EXPECT_EQ(text.count(QChar(0xFFFC)), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("fish & chips"))) << text.toStdString();
    // Each cell ends with a line break of its own, so the contents of neighbouring cells do not
    // run together as "ab".
    EXPECT_TRUE(text.contains(QStringLiteral("a\nb\n"))) << text.toStdString();
    // With the image gone, "see" and "here" join without a gap. The space before "end" must still
    // be U+00A0; one turned into a plain space would not match.
    EXPECT_TRUE(text.contains(QStringLiteral("seehere \uFFFC\u00a0end"))) << text.toStdString();
}

TEST(CommandLineExecutable, OnlyAWindowLaunchNeedsADisplay)
{
    PrivateDefaults defaults;
    SampleRoot root;
    // This document needs the desktop module for its decoding, which makes it the harder case for
    // a run without a display: the module is loaded and still no display may be asked for.
    const QString decoding =
        root.writeFile(QStringLiteral("decode.quill"),
                       printingDocument(QStringLiteral("fish &amp; chips"), entityDecoder()));
    // A launch refused for want of a display must also show this way of running a document without
    // one.
    const QString howToRun = QStringLiteral("Quillmere -f DOCUMENT.quill -r");
    const struct
    {
        const char* name;
        QStringList arguments;
        // Added to the child's private environment. The rows expecting "no display found" leave it
        // empty, so they rely on that environment naming no display.
        QStringList environment;
        int exitCode;
        QString says;
    } cases[] = {
        {"no display", {}, {}, 2, "no display found"},
        {"a document to open without a display", {kSample}, {}, 2, "no display found"},
        {"Qt's platform option without a display",
         {"-platform", "xcb"},
         {},
         2,
         "could not be opened"},
        // No server answers this display (the private ones count up from 0).
        {"a display that is not there", {}, {"DISPLAY=:64999"}, 2, "could not be opened"},
        {"a run with Qt's platform option",
         {"-platform", "xcb", "-f", decoding, "-r"},
         {},
         0,
         "fish & chips"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = root.run(c.arguments, kExecutable, c.environment);
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.console.toStdString();
        EXPECT_TRUE(outcome.console.contains(c.says)) << outcome.console.toStdString();
        // Only the refused launches have to print the hint. The last row is a run that succeeds,
        // and nothing is asked of it here.
        if (c.exitCode == 2) {
            EXPECT_TRUE(outcome.console.contains(howToRun)) << outcome.console.toStdString();
        }
    }
}

// The libraries the dynamic loader opened for the child, by file name.
QStringList loadedLibraries(const QString& console)
{
    // Takes everything after "file=" up to the next white space. A trace entry such as
    // "file=/usr/lib/libQt6Core.so.6 [0];" gives the path without the bracket, and the file name
    // is then cut from it.
    static const QRegularExpression opened(QStringLiteral("file=(\\S+)"));
    QStringList names;
    for (auto match = opened.globalMatch(console); match.hasNext();)
        names << QFileInfo(match.next().captured(1)).fileName();
    // The loader mentions a library several times, for instance once for each library that needs
    // it, so the raw list repeats names.
    names.removeDuplicates();
    return names;
}

TEST(CommandLineExecutable, AHeadlessRunLoadsNeitherTheWindowCodeNorUnaskedPlugins)
{
    PrivateDefaults defaults;
    SampleRoot root;
    auto history = SampleDocument::placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                                          QStringLiteral("QUILSafariPlugin"),
                                          QStringLiteral("History"), {0, 0});
    auto out = SampleDocument::placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                                      QUILExportObjTypeKeyStdOut, QStringLiteral("Out"), {200, 0});
    SampleDocument::connect(history, out);
    // Each row runs one document and says which libraries must and which must not appear. The rows
    // differ in what the document needs: nothing special, a plug-in, or the desktop module.
    const struct
    {
        const char* name;
        QByteArray document;
        QStringList loaded;
        // A library in neither list is left open. The plug-in row does not mention Qt's Widgets
        // and Gui libraries, so it passes with or without them.
        QStringList notLoaded;
    } cases[] = {
        {"static text",
         printingDocument(QStringLiteral("hello\n")),
         {"libquillmere-core.so"},
         {"libquillmere-desktop.so", "libQt6Widgets.so.6", "libQt6Svg.so.6", "libQt6Gui.so.6",
          "libQUILSafariPlugin.so"}},
        {"a plug-in source",
         DocumentFile::dataOfBoxes(BoxList{history, out}),
         {"libQUILSafariPlugin.so"},
         {"libquillmere-desktop.so", "libQt6Svg.so.6"}},
        {"entities to decode",
         printingDocument(QStringLiteral("a &amp; b"), entityDecoder()),
         {"libquillmere-desktop.so", "libQt6Widgets.so.6"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root.writeFile(QStringLiteral("loads.quill"), c.document);
        // LD_DEBUG=files makes the dynamic loader print each file it handles. That trace arrives
        // in the same console text as the program's own lines.
        const Outcome outcome =
            root.run({"-f", path, "-r"}, kExecutable, {QStringLiteral("LD_DEBUG=files")});
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        // Run to its end (the history of this home folder may be missing: that is an error).
        EXPECT_TRUE(outcome.console.contains("processing of " + path)
                    || outcome.console.contains("processing " + path))
            << outcome.console.toStdString();
        const QStringList loaded = loadedLibraries(outcome.console);
        // Proves that the trace was there and was understood. Without it an empty list would
        // satisfy every "not loaded" check below.
        ASSERT_TRUE(loaded.contains("libQt6Core.so.6")) << outcome.console.toStdString();
        for (const QString& name : c.loaded)
            EXPECT_TRUE(loaded.contains(name)) << name.toStdString() << "\n"
                                               << loaded.join(u' ').toStdString();
        for (const QString& name : c.notLoaded)
            EXPECT_FALSE(loaded.contains(name)) << name.toStdString() << "\n"
                                                << loaded.join(u' ').toStdString();
    }
}

// The program alone in a folder of its own, with the desktop module missing, not a library,
// or a library without the entry: what needs no desktop still runs; the rest fails with one
// line and status 1.
TEST(CommandLineExecutable, WithoutAWorkingDesktopModuleOnlyTheWindowLaunchFails)
{
    PrivateDefaults defaults;
    SampleRoot root;
    // The copy sits in bin with lib/quillmere beside it, the layout from which the program finds
    // its libraries. The folder is made first because QFile::copy does not create it.
    const QString program = root.filePath(QStringLiteral("alone/bin/Quillmere"));
    QDir().mkpath(QFileInfo(program).path());
    ASSERT_TRUE(QFile::copy(kExecutable, program));
    // The core library goes along: the program finds it from where it lies.
    const QString core = root.filePath(QStringLiteral("alone/lib/quillmere/libquillmere-core.so"));
    QDir().mkpath(QFileInfo(core).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_MODULE_DIR "/libquillmere-core.so"), core));
    // No file is put here yet; each round of the loop decides what lies at this path. The same
    // string is part of the error line expected at the end.
    const QString module =
        root.filePath(QStringLiteral("alone/lib/quillmere/libquillmere-desktop.so"));
    const QString printing =
        root.writeFile(QStringLiteral("print.quill"), printingDocument(QStringLiteral("hello\n")));
    const QString decoding =
        root.writeFile(QStringLiteral("decode.quill"),
                       printingDocument(QStringLiteral("fish &amp; chips"), entityDecoder()));
    // Three ways in which the module can fail. Each has its own wording, so a message mixed up
    // between them is noticed. The last row uses a real library, a plug-in, that loads but lacks
    // the wanted function.
    const struct
    {
        const char* name;
        QByteArray module; // null: none
        QString says;
    } modules[] = {
        {"missing", QByteArray(), "is missing"},
        {"not a library", QByteArray("not a library\n"), "cannot be loaded: "},
        {"a library without the entry",
         readAll(QStringLiteral(
             QUILL_BINARY_DIR
             "/bin/PlugIns/QUILSafariPlugin.plugin/Contents/Linux/libQUILSafariPlugin.so")),
         "has no entry quillmere_desktop_main"},
    };
    for (const auto& m : modules) {
        SCOPED_TRACE(m.name);
        // Clears what the round before left behind. In the first round there is nothing to remove
        // and the call's false result does not matter.
        QFile::remove(module);
        if (!m.module.isNull()) {
            // Null data means no file at all. Data that is empty without being null would create a
            // file of no bytes, a case none of the rows stands for, so the test stops.
            ASSERT_FALSE(m.module.isEmpty());
            QDir().mkpath(QFileInfo(module).path());
            root.writeFile(QStringLiteral("alone/lib/quillmere/libquillmere-desktop.so"), m.module);
        }
        const Outcome help = root.run({"--help"}, program);
        EXPECT_EQ(help.exitCode, 0) << help.console.toStdString();
        EXPECT_TRUE(help.console.contains("Usage: Quillmere")) << help.console.toStdString();
        // Succeeds in all three states of the module, which shows that a broken one does no harm
        // to a document that does not use it.
        const Outcome printed = root.run({"-f", printing, "-r"}, program);
        EXPECT_EQ(printed.exitCode, 0) << printed.console.toStdString();
        EXPECT_TRUE(printed.console.contains("hello\n")) << printed.console.toStdString();
        // Two roads that lead to the desktop module: a document with a box that needs it, and
        // arguments that do not form a run and so ask for the window.
        for (const QStringList& arguments :
             {QStringList{"-f", decoding, "-r"}, QStringList{"a", "b"}}) {
            SCOPED_TRACE(arguments.join(u' ').toStdString());
            const Outcome failed = root.run(arguments, program);
            ASSERT_FALSE(failed.crashed) << failed.console.toStdString();
            // Status 1 and not 2, because the command line itself was in order.
            EXPECT_EQ(failed.exitCode, 1) << failed.console.toStdString();
            // The sanitizers' own notes aside, the one line says which module and why.
            QStringList lines = failed.console.split(u'\n', Qt::SkipEmptyParts);
            // Lines starting with "==" are dropped before counting. Empty lines are already gone,
            // so a final newline does not count as a line either.
            lines.removeIf(
                [](const QString& line) { return line.startsWith(QStringLiteral("==")); });
            ASSERT_EQ(lines.size(), 1) << failed.console.toStdString();
            // Only the start is compared, since for a file that is no library the loader's own
            // reason follows after "cannot be loaded: ".
            EXPECT_TRUE(
                lines.first().startsWith("Quillmere: the desktop module " + module + " " + m.says))
                << failed.console.toStdString();
        }
    }
}

TEST(CommandLineExecutable, ABoxThatFailsEndsTheRunWithStatusOne)
{
    PrivateDefaults defaults;
    SampleRoot root;
    // The folder named here is created nowhere, so the source fails while the run itself starts
    // normally. That gives status 1, where a refused document would give 2.
    auto source = SampleDocument::directorySource(QStringLiteral("Nothing here"),
                                                  QStringLiteral("no-such-folder"),
                                                  QStringLiteral("html"), {0, 0});
    QString path;
    const Outcome outcome = root.runIntoResults(source, QStringLiteral("failing.quill"), path);
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.console.toStdString();
    EXPECT_TRUE(outcome.console.contains("There were errors during processing of " + path))
        << outcome.console.toStdString();
}

// A server's fault text holding CR LF cannot write lines of its own on standard error: the
// run's console has no line at column 0 that the program did not write.
TEST(CommandLineExecutable, APeerCannotWriteLinesOfItsOwn)
{
    // The server must be running before its address is asked for, because the address is stored in
    // the document that the child reads.
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    // The line breaks are written as character references, which an XML parser turns into real CR
    // and LF. A bare CR in the envelope would be changed to LF by the parser and never reach the
    // message.
    server.addRoute(
        "/soap",
        soapResponse(soapFaultEnvelope("Server",
                                       "x&#13;&#10;ERROR: forged line&#13;&#10;Completed "
                                       "processing /fake.quill&#10;")));
    PrivateDefaults defaults;
    SampleRoot root;
    auto source = SampleDocument::placed(std::make_shared<BoxSourceObject>(), "Source",
                                         QUILSourceObjTypeKeySOAP, "Web", {0, 0});
    source->setSourceSOAPSettings({{"endpoint", server.url("/soap")}, {"methodname", "f"}});
    QString path;
    const Outcome outcome = root.runIntoResults(source, QStringLiteral("fault.quill"), path);
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 1) << outcome.console.toStdString();
    EXPECT_TRUE(outcome.console.contains(
        "ERROR: SOAP Fault:x\\u000D\\u000AERROR: forged line\\u000D\\u000ACompleted processing "
        "/fake.quill\n"))
        << outcome.console.toStdString();
    // Splitting at each line feed looks at the start of every console line. The forged words may
    // occur within a line, as they do above, but must not begin one.
    for (const QString& line : outcome.console.split(u'\n'))
        EXPECT_FALSE(line.startsWith("ERROR: forged")
                     || line.startsWith("Completed processing /fake"))
            << outcome.console.toStdString();
}

// Poppler, libsecret, libcanberra, libcurl and libcrypto come from the modules beside the
// program, loaded only by a run that needs one; the dynamic loader lists every file it opens.
TEST(CommandLineExecutable, OnlyARunThatReadsAPdfLoadsPoppler)
{
    PrivateDefaults defaults;
    SampleRoot root;
    root.writeFile(QStringLiteral("pdfs/doc.pdf"),
                   pdfWithText(QStringLiteral("Alpha"), QStringLiteral("Omega")));
    auto source = SampleDocument::directorySource(QStringLiteral("PDFs"),
                                                  root.filePath(QStringLiteral("pdfs")),
                                                  QStringLiteral("pdf"), {0, 0});
    // The export is given the name "pdf" and the ending ".txt", which makes the pdf.txt that is
    // read after the loop.
    auto text = SampleDocument::fileExport(
        QStringLiteral("Text"), root.filePath(SampleDocument::OutputFolder), QStringLiteral("pdf"),
        QStringLiteral(".txt"), true, {100, 0});
    SampleDocument::connect(source, text);
    const QString pdfDocument = root.writeFile(QStringLiteral("pdf.quill"),
                                               DocumentFile::dataOfBoxes(BoxList{source, text}));
    const struct
    {
        const char* name;
        QString document;
        // Serves as the expected answer for both the module and Poppler itself. The sample row
        // thus demands that they are absent and the PDF row that they are present.
        bool readsPdf;
    } cases[] = {
        {"the sample", kSample, false},
        {"a PDF", pdfDocument, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome =
            root.run({"-f", c.document, "-r"}, kExecutable, {QStringLiteral("LD_DEBUG=files")});
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
        EXPECT_EQ(outcome.console.contains(QStringLiteral(QUILL_MODULE_DIR "/pdf.so")), c.readsPdf);
        EXPECT_EQ(outcome.console.contains("libpoppler"), c.readsPdf);
        EXPECT_FALSE(outcome.console.contains("libsecret"));
        EXPECT_FALSE(outcome.console.contains("libcanberra"));
        // Checked for both documents, so even the run that does load a module must not bring in
        // those of other services.
        for (const char* unused : {"libcurl", "libcrypto", "libQt6Network"})
            EXPECT_FALSE(outcome.console.contains(unused)) << unused;
    }
    // Finding both words shows that the PDF's text was really extracted. A loaded module alone
    // would not prove that.
    const QByteArray pdfText = readAll(root.output(QStringLiteral("pdf.txt")));
    EXPECT_TRUE(pdfText.contains("Alpha") && pdfText.contains("Omega")) << pdfText.toStdString();
}

TEST(CommandLineExecutable, RewrittenSampleGivesTheSameOutputs)
{
    PrivateDefaults defaults;
    SampleRoot root;
    QString error;
    // The sample is decoded and encoded again in the test process. Comparing the outputs of two
    // runs, and not the bytes of the two documents, allows the archive to differ as long as it
    // works the same.
    const std::optional<BoxList> boxes = DocumentFile::boxesFromData(readAll(kSample), &error);
    ASSERT_TRUE(boxes) << error.toStdString();
    const QString rewritten =
        root.writeFile(QStringLiteral("rewritten.quill"), DocumentFile::dataOfBoxes(*boxes));

    const QStringList files = {"lighthouses.csv", "lighthouses.rdf", "report_0.html"};
    // The folder is emptied first, so a file missing from the second run cannot be replaced by the
    // one left from the first. The checks are EXPECTs because an ASSERT cannot be used in a
    // function that returns a value.
    auto outputsOf = [&](const QString& document) {
        root.clearOutput();
        const Outcome outcome = root.run({"-f", document, "-r"});
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
        QList<QByteArray> outputs;
        for (const QString& file : files)
            outputs << feedWithoutDate(readAll(root.output(file)));
        return outputs;
    };
    const QList<QByteArray> original = outputsOf(kSample);
    const QList<QByteArray> again = outputsOf(rewritten);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Two files that are both missing would read as equal empty data, so the first output must
        // hold something before the comparison means anything.
        EXPECT_FALSE(original[i].isEmpty()) << files[i].toStdString();
        EXPECT_EQ(original[i], again[i]) << files[i].toStdString();
    }
}

} // namespace
