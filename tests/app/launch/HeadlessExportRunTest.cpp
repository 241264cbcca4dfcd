// Documents whose exports write files, rows and standard output, run headless through the
// command-line run; each output is read back by the reader of its kind.
#include "app/launch/CommandLineRun.h"

#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/workers/AppleScriptExportWorker.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"

#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMySQLServer.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using SampleDocument::connect;
using SampleDocument::placed;

std::shared_ptr<BoxSourceObject> staticText(const QString& title, const QString& text)
{
    auto box = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                      QUILSourceObjTypeKeyStaticText, title, {40, 40});
    box->setSourceStaticText(text);
    return box;
}

std::shared_ptr<BoxProcessorObject> findReplace(const QString& title, const QString& find,
                                                const QString& replace)
{
    auto box = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                      WCKProcessorTypeKeyFindReplace, title, {200, 40});
    box->setFindString(find);
    box->setReplaceString(replace);
    return box;
}

std::shared_ptr<BoxExportObject> exportBox(const QString& subtype, const QString& title)
{
    return placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport, subtype, title,
                  {360, 40});
}

std::shared_ptr<BoxProcessorObject> regex(const QString& title, const QString& pattern)
{
    auto box = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                      WCKProcessorTypeKeyRegex, title, {200, 40});
    box->setRegexString(pattern);
    box->setRegexExtended(true);
    return box;
}

// A single-entry MySQL export "Rows" into the table of the test server's database.
std::shared_ptr<BoxExportObject> singleEntryRows(const TestMySQLServer& server,
                                                 const QString& table)
{
    auto rows = exportBox(WCKExportObjTypeKeyMySQL, QStringLiteral("Rows"));
    rows->setExportMySQLDB(server.database);
    rows->setExportMySQLTable(table);
    rows->setExportMySQLSocket(server.socket);
    rows->setExportMySQLUser(server.user);
    rows->setExportMySQLPassword(server.password);
    rows->setExportMySQLEntryMethod(ExportMySQLSingleEntry);
    return rows;
}

// Standard output written on each pass (unbuffered) or at the end of the run.
std::shared_ptr<BoxExportObject> stdOut(const QString& title, bool buffered)
{
    auto box = exportBox(QUILExportObjTypeKeyStdOut, title);
    box->setQUILExportObjectSettings(
        {{QUILExportObjSettingsKeyMySQLQuoteValues, QStringLiteral("YES")},
         {QUILExportObjSettingsKeyStdOutBuffer,
          buffered ? QStringLiteral("YES") : QStringLiteral("NO")}});
    return box;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class HeadlessExportRun : public ::testing::Test
{
protected:
    // Writes the document and runs it as "Quillmere -f DOC -r" does; the exit status. With
    // `written`, what the run wrote to standard output (only the run's: a failure reported
    // later must still be seen).
    int run(const BoxList& boxes, QByteArray* written = nullptr)
    {
        const QString path =
            m_dir.writeFile(QStringLiteral("run.quill"), DocumentFile::dataOfBoxes(boxes));
        m_printed.clear();
        m_log.clear();
        std::optional<StdoutCapture> output;
        if (written)
            output.emplace();
        const int status =
            CommandLineRun::execute({"Quillmere", "-f", path, "-r"}, [this](const QString& line) {
                m_printed << line;
            }).value_or(-1);
        if (written)
            *written = output->bytes();
        return status;
    }
    std::string printed() const { return m_printed.join('\n').toStdString(); }

    PrivateDefaults m_defaults;
    ScopedKeychain m_keychain;
    TempDir m_dir;
    LogCapture m_log;
    QStringList m_printed;
};

// The single entry reads the values of the boxes feeding it once the run is over; a
// command-line run, which lets go of handed-on values, must keep those.
TEST_F(HeadlessExportRun, SingleEntryMySQLExportInsertsTheValuesItWasFed)
{
    const TestMySQLServer server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    UserDefaults& defaults = m_defaults.defaults();
    defaults.setObjectForKey(TestMySQLServer::client(), QUILPrefKeyMySQLClientLocation);
    defaults.setObjectForKey(QStringLiteral("YES"), WKLPrefKeyMySQLClientAvailable);
    struct Case
    {
        const char* name;
        bool throughProcessor; // the page also reaches the export through a find/replace
        QString columns;
        QString row;
    };
    const Case cases[] = {
        {"from the source", false, "`Page` TEXT", "harbour light\n"},
        {"from the source and a processor", true, "`Page` TEXT, `Lamp` TEXT",
         "harbour light\tharbour lamp\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.query("DROP TABLE IF EXISTS fed; CREATE TABLE fed (" + c.columns + ")");
        auto page = staticText(QStringLiteral("Page"), QStringLiteral("harbour light"));
        auto rows = singleEntryRows(server, QStringLiteral("fed"));
        BoxList boxes{page};
        connect(page, rows);
        if (c.throughProcessor) {
            auto lamp = findReplace(QStringLiteral("Lamp"), QStringLiteral("light"),
                                    QStringLiteral("lamp"));
            connect(page, lamp);
            connect(lamp, rows);
            boxes << lamp;
        }
        boxes << rows;

        EXPECT_EQ(run(boxes), CommandLineRun::Completed) << printed();
        EXPECT_FALSE(m_log.contains("had no values, inserting blank"));
        EXPECT_EQ(server.query("SELECT * FROM fed"), c.row);
    }
}

// A delivery that brings nothing has nothing to write in its pass: the earlier delivery's
// record is not written again, neither to standard output nor to a file of its own.
TEST_F(HeadlessExportRun, AnEmptyDeliveryWritesNothingInItsPass)
{
    struct Case
    {
        const char* name;
        // The boxes, in run order, that end in the box delivering nothing.
        std::function<BoxList()> nothing;
    };
    const Case cases[] = {
        {"a generator whose start is past its end",
         [] {
             auto none = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                                WCKSourceObjTypeKeyURLGenerator, QStringLiteral("B"), {40, 200});
             none->setUrlgenMethod(0);
             none->setUrlgenBaseURLField(QStringLiteral("http://127.0.0.1:9/p"));
             none->setUrlgenReplaceRangeString(QStringLiteral("{20, 1}"));
             none->setUrlgenStartField(QStringLiteral("5"));
             none->setUrlgenEndField(QStringLiteral("3"));
             return BoxList{none};
         }},
        {"a regular expression that matches nothing",
         [] {
             auto words = staticText(QStringLiteral("Words"), QStringLiteral("no digits"));
             auto none = regex(QStringLiteral("B"), QStringLiteral("[0-9]+"));
             connect(words, none);
             return BoxList{words, none};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.makeFolder(QString::fromLatin1(c.name));
        auto a = staticText(QStringLiteral("A"), QStringLiteral("A-data;"));
        const BoxList nothing = c.nothing();
        auto out = stdOut(QStringLiteral("Out"), false);
        auto files = SampleDocument::fileExport(QStringLiteral("Files"), folder, QString(),
                                                QStringLiteral(".txt"), false, {360, 200});
        files->setExportNameMethod(ExportNameFromProcPath);
        for (const BoxPtr& giver : {BoxPtr(a), nothing.last()}) {
            connect(giver, out);
            connect(giver, files);
        }
        const BoxList boxes = BoxList{a} + nothing + BoxList{out, files};

        QByteArray written;
        EXPECT_EQ(run(boxes, &written), CommandLineRun::Errors) << printed();
        EXPECT_EQ(written, "A-data;");
        EXPECT_EQ(filesIn(folder), QStringList{"A-_0.txt"});
        EXPECT_EQ(readAll(folder + "/A-_0.txt"), "A-data;");
        for (const char* title : {"Out", "Files"})
            EXPECT_TRUE(m_log.contains(QStringLiteral("Export Object (%1):Process:ERROR:There was "
                                                      "no input to process.")
                                           .arg(QLatin1String(title))));
    }
}

// A pass that fails keeps the export in error though a later pass succeeds: the run reports
// errors, and the later pass still writes.
TEST_F(HeadlessExportRun, AFailedPassFailsTheRunThoughALaterOneSucceeds)
{
    const QString folder = m_dir.makeFolder(QStringLiteral("out"));
    m_dir.writeFile(QStringLiteral("out/first.txt"), QByteArray("kept"));
    auto first = staticText(QStringLiteral("first"), QStringLiteral("one"));
    auto second = staticText(QStringLiteral("second"), QStringLiteral("two"));
    // Each file is named after its source, and one that is there already is kept.
    auto files = SampleDocument::fileExport(QStringLiteral("Files"), folder, QString(),
                                            QStringLiteral(".txt"), false, {360, 40});
    files->setExportNameMethod(ExportNameFromURLLastComponent);
    files->setExportOverwriteOK(false);
    connect(first, files);
    connect(second, files);

    EXPECT_EQ(run({first, second, files}), CommandLineRun::Errors) << printed();
    EXPECT_TRUE(m_printed.join('\n').contains("There were errors during processing of "));
    EXPECT_EQ(readAll(folder + "/first.txt"), "kept");
    EXPECT_EQ(readAll(folder + "/second.txt"), "two");
}

// A file export never given a folder refuses to write rather than write its files at the
// file-system root.
TEST_F(HeadlessExportRun, AFileExportWithoutAFolderWritesNothing)
{
    const QString name =
        QStringLiteral("quill-no-folder-%1").arg(QCoreApplication::applicationPid());
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "combined" : "a file per pass");
        const QString atRoot = u'/' + name + (combined ? ".txt" : "_0.txt");
        auto page = staticText(QStringLiteral("Page"), QStringLiteral("tide"));
        auto files = SampleDocument::fileExport(QStringLiteral("Files"), QString(), name,
                                                QStringLiteral(".txt"), combined, {360, 40});
        connect(page, files);

        EXPECT_EQ(run({page, files}), CommandLineRun::Errors) << printed();
        EXPECT_TRUE(m_log.contains("Export Object (Files):ERROR:No export folder is set"));
        EXPECT_FALSE(QFileInfo::exists(atRoot));
        QFile::remove(atRoot);
    }
}

// Standard output holds ASCII only: a character outside it is replaced, and the run says so
// once, whether the output is written on each pass or at the end.
TEST_F(HeadlessExportRun, LossyStandardOutputIsReportedOnce)
{
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        auto first = staticText(QStringLiteral("First"), QStringLiteral("caf\u00e9 "));
        auto second = staticText(QStringLiteral("Second"), QStringLiteral("na\u00efve"));
        auto out = stdOut(QStringLiteral("Out"), buffered);
        connect(first, out);
        connect(second, out);

        QByteArray written;
        EXPECT_EQ(run({first, second, out}, &written), CommandLineRun::Completed) << printed();
        EXPECT_EQ(written, "cafe naive");
        qsizetype reported = 0;
        for (const LogCapture::Line& line : m_log.prioritisedLines())
            if (line.text.startsWith("Export Object (Out):WARNING:Characters that ")) {
                EXPECT_EQ(line.priority, 4);
                ++reported;
            }
        EXPECT_EQ(reported, 1);
    }
}

// A watched page that has not changed is the ordinary "nothing new": the exports it feeds,
// directly or through a processor, per pass or at the end of the run, write and insert
// nothing, are not in error, and the run completes.
TEST_F(HeadlessExportRun, AnUnchangedPageIsNoErrorOfTheExport)
{
    const TestMySQLServer mysql;
    if (mysql.available()) {
        UserDefaults& defaults = m_defaults.defaults();
        defaults.setObjectForKey(TestMySQLServer::client(), QUILPrefKeyMySQLClientLocation);
        defaults.setObjectForKey(QStringLiteral("YES"), WKLPrefKeyMySQLClientAvailable);
        mysql.query("DROP TABLE IF EXISTS watched; CREATE TABLE watched (`Watch` TEXT)");
    }
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    HttpResponse page = HttpResponse::text(200, "tide table");
    page.addHeader("ETag", "\"v1\"");
    server.addRoute("/watch", page);
    for (const bool throughProcessor : {false, true}) {
        SCOPED_TRACE(throughProcessor ? "through a processor" : "straight from the source");
        auto watch = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                            QUILSourceObjTypeKeyLoadIfChanged, QStringLiteral("Watch"), {40, 40});
        watch->setSourceLoadIfChangedSettings({{QStringLiteral("url"), server.url("/watch")}});
        // A first load keeps the page's header and size in the box's watch record.
        watch->process();
        ASSERT_EQ(watch->valueArray().size(), 1);
        const QString folder = m_dir.makeFolder(throughProcessor ? "processed" : "straight");
        auto files =
            SampleDocument::fileExport(QStringLiteral("Files"), folder, QStringLiteral("tides"),
                                       QStringLiteral(".txt"), false, {360, 40});
        auto combined =
            SampleDocument::fileExport(QStringLiteral("Combined"), folder, QStringLiteral("all"),
                                       QStringLiteral(".csv"), true, {360, 140});
        BoxList exports{files, combined};
        if (mysql.available()) {
            // The single entry reads its inputs' values at the end of the run.
            exports << singleEntryRows(mysql, QStringLiteral("watched"));
        }
        BoxList boxes{watch};
        BoxPtr giver = watch;
        if (throughProcessor) {
            auto tidy =
                findReplace(QStringLiteral("Tidy"), QStringLiteral("tide"), QStringLiteral("Tide"));
            connect(watch, tidy);
            boxes << tidy;
            giver = tidy;
        }
        for (const BoxPtr& out : exports)
            connect(giver, out);
        boxes << exports;

        EXPECT_EQ(run(boxes), CommandLineRun::Completed) << printed();
        EXPECT_TRUE(m_log.contains("Source Object (Watch):Load If Changed:URL unchanged:"));
        EXPECT_FALSE(m_log.contains("There was no input to process."));
        EXPECT_FALSE(m_log.contains("There was no output data to write."));
        EXPECT_FALSE(m_log.contains("inserting blank"));
        EXPECT_TRUE(filesIn(folder).isEmpty());
        if (mysql.available()) {
            EXPECT_EQ(mysql.query("SELECT COUNT(*) FROM watched"), "0\n");
        }
    }
}

// An excerpt that cuts a character in half leaves a surrogate that UTF-8 cannot hold: the
// file is written lossily and says so, as every other lossy conversion does.
TEST_F(HeadlessExportRun, AHalfCharacterIsALossyConversion)
{
    const QString folder = m_dir.makeFolder(QStringLiteral("out"));
    auto page = staticText(QStringLiteral("Page"), QStringLiteral("a\U0001F600b"));
    auto cut = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                      WCKProcessorTypeKeyExcerpt, QStringLiteral("Cut"), {200, 40});
    cut->setExcerptType(0);
    cut->setExcerptStart(1);
    cut->setExcerptEnd(2);
    auto files = SampleDocument::fileExport(QStringLiteral("Files"), folder, QStringLiteral("cut"),
                                            QStringLiteral(".txt"), false, {360, 40});
    connect(page, cut);
    connect(cut, files);

    EXPECT_EQ(run({page, cut, files}), CommandLineRun::Completed) << printed();
    EXPECT_TRUE(m_log.contains("String cannot be converted to chosen encoding, expect lossy "
                               "conversion."));
    EXPECT_TRUE(m_log.contains("Export Object (Files):WARNING:Characters that "));
    EXPECT_EQ(readAll(folder + "/cut_0.txt"), "a?");
}

// The AppleScript export reads them at the end too: its script gets the texts.
TEST_F(HeadlessExportRun, AppleScriptExportFindsItsInputsAtTheEnd)
{
    auto page = staticText(QStringLiteral("Page"), QStringLiteral("harbour light"));
    auto lamp =
        findReplace(QStringLiteral("Lamp"), QStringLiteral("light"), QStringLiteral("lamp"));
    auto script = exportBox(QUILExportObjTypeKeyAppleScript, QStringLiteral("Script"));
    script->setExportAppleScript(QStringLiteral("say Page then Lamp"));
    connect(page, lamp);
    connect(page, script);
    connect(lamp, script);

    CommandLineRun::doProcessSetOfBoxObjectsWithDebug({page, lamp, script}, false,
                                                      [](const QString&) {});
    EXPECT_EQ(AppleScriptExportWorker::appleScriptWithInputs(*script),
              "say \"harbour light\" then \"harbour lamp\"");
}

} // namespace
