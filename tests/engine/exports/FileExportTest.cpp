#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

#include "engine/exports/workers/FileExportWorker.h"
#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/text/TextTable.h"

namespace {

std::shared_ptr<BoxExportObject> fileBox(const TempDir& dir, const QString& ext, int outputMethod)
{
    auto box = makeExportBox(WCKExportObjTypeKeyFile);
    box->setExportPathStr(dir.path());
    box->setExportNameMethod(1);
    box->setExportExtensionStr(ext);
    box->setExportFileOutputMethod(outputMethod);
    box->setExportEncodingMethod(3);
    return box;
}

void expectWellFormedXml(const QString& path)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    ASSERT_TRUE(lint.waitForFinished(20000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

const QVariantList k2D{QVariant(strings({"a", "b"})), QVariant(strings({"c", "d"}))};

struct PerPassCase
{
    const char* name;
    QString ext;
    QVariant payload;
    QByteArray expected; // null: nothing written and hasError
};

TEST(FileExport, PerPassTextByExtensionAndPayload)
{
    const QList<PerPassCase> cases = {
        {"string as it came", ".txt", "x\ny", "x\ny"},
        {"string, unknown extension", ".dat", "x", "x"},
        {"1-D one item per line", ".txt", strings({"a", "b"}), "a\nb\n"},
        {"1-D no extension", "", strings({"a", "b"}), "a\nb\n"},
        {"1-D on one csv line", ".csv", strings({"a", "b"}), "a,b\n"},
        {"2-D every cell on a line", ".txt", k2D, "a\nb\nc\nd\n"},
        {"2-D csv rows", ".csv", k2D, "a,b\nc,d\n"},
        {"raw bytes as UTF-8, line ends unified", ".csv", QByteArray("x\r\ny\xc3\xa9"),
         "x\ny\xc3\xa9"},
        {"2-D refused as RSS", ".rdf", k2D, QByteArray()},
        {"1-D refused for an unknown extension", ".dat", strings({"a"}), QByteArray()},
        {"2-D refused for an unknown extension", ".dat", k2D, QByteArray()},
    };
    for (const PerPassCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults defaults;
        TempDir dir;
        auto box = fileBox(dir, c.ext, 0);
        deliver(*box, "Src", {dataObject(c.payload)});
        const QByteArray written = dir.readFile("Feed_0" + c.ext);
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(box->hasError(), c.expected.isNull());
    }
}

// A list held as one table of texts is written straight from it, in pieces, and must come
// out as the list itself does: line ends cut between pieces, texts outside Latin-1, a prepended
// header and every line-end method included.
TEST(FileExport, AListHeldAsOneTableIsWrittenAsTheList)
{
    // Longer than a piece, one character apart: a piece ends inside a CR LF in one of them.
    const QString lineEnds = QStringLiteral("\r\n").repeated(40000);
    const QStringList texts{u"one\r\ntwo<BR>\n"_qs, lineEnds, u"y"_qs + lineEnds,
                            u"\u20ac caf\u00e9\r"_qs};
    TextTable list;
    TextTable rows(TextTable::Shape::Rows);
    for (const QString& text : texts) {
        list.append(text);
        rows.append(text);
        rows.append(u"x"_qs);
        rows.endRow();
    }
    // What the list gives, its text unified whole; every text holds a line break, so that
    // between commas it stands in double quotes.
    const auto expectedOf = [&](bool isRows, const QString& delimiter, const QString& lineEnd,
                                bool prepend) {
        QString text =
            prepend ? lineEnd + QString(60, u'-') + lineEnd + u"Src-"_qs + lineEnd : QString();
        for (const QString& cell : texts) {
            const QString each = delimiter == u","_qs ? u'"' + cell + u'"' : cell;
            text += isRows ? each + delimiter + u"x"_qs + lineEnd : each + delimiter;
        }
        if (!isRows)
            text = text.chopped(delimiter.size()) + lineEnd;
        return TextProcessor::unifyLinefeedsTo(text, lineEnd).toUtf8();
    };
    const QVariant shapes[] = {QVariant::fromValue(list), QVariant::fromValue(rows)};
    PrivateDefaults defaults;
    for (const QVariant& held : shapes) {
        const QVariant plain = BoxDataObj::fromVariant(dataObject(held))->boxDataObject();
        for (const QString& ext : {u".txt"_qs, u".csv"_qs}) {
            for (const int lineEnds : {1, 2, 3}) {
                for (const bool prepend : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                     .arg(ext)
                                     .arg(lineEnds)
                                     .arg(prepend)
                                     .toStdString());
                    QByteArray written[2];
                    for (int i = 0; i < 2; ++i) {
                        TempDir dir;
                        auto box = fileBox(dir, ext, 0);
                        box->setExportReturnMethod(lineEnds);
                        box->setExportPrependInfo(prepend);
                        deliver(*box, "Src", {dataObject(i == 0 ? held : plain)});
                        written[i] = dir.readFile("Feed_0" + ext);
                    }
                    const QString lineEnd = lineEnds == 1 ? u"\n"_qs
                        : lineEnds == 2                   ? u"\r\n"_qs
                                                          : u"<BR>\n"_qs;
                    EXPECT_EQ(written[0],
                              expectedOf(held.value<TextTable>().shape() == TextTable::Shape::Rows,
                                         ext == u".txt"_qs ? lineEnd : u","_qs, lineEnd, prepend));
                    EXPECT_EQ(written[0], written[1]);
                }
            }
        }
    }
}

// A list of tables held as one table of texts meets the export as its list does: refused, with
// the same log lines and nothing written, while a table has a row; written as rows of nothing
// when none has one.
TEST(FileExport, TablesHeldAsOneTableAreExportedAsTheirList)
{
    TextTable withRows(TextTable::Shape::Tables);
    withRows.append(u"a"_qs);
    withRows.append(u"b"_qs);
    withRows.endRow();
    withRows.endTable();
    withRows.endTable();
    withRows.endRow();
    withRows.append(u"\u20ac"_qs);
    withRows.endRow();
    withRows.endTable();
    TextTable rowless(TextTable::Shape::Tables);
    rowless.endTable();
    rowless.endTable();
    ASSERT_EQ(
        withRows.toList(),
        QVariantList(
            {QVariant(QVariantList{QVariant(strings({"a", "b"}))}), QVariant(QVariantList()),
             QVariant(QVariantList{QVariant(QVariantList()), QVariant(strings({"\u20ac"}))})}));
    for (const TextTable& table : {withRows, rowless}) {
        const QVariant held = QVariant::fromValue(table);
        const QVariant plain = QVariant(table.toList());
        for (const QString& ext : {u".txt"_qs, u".csv"_qs, u".html"_qs, u".xml"_qs, u".rdf"_qs}) {
            SCOPED_TRACE(
                QStringLiteral("%1 rows, %2").arg(table.rowCount()).arg(ext).toStdString());
            QByteArray written[2];
            QStringList log[2];
            bool error[2];
            for (int i = 0; i < 2; ++i) {
                // Fresh defaults each time: the log counts the files written.
                const PrivateDefaults defaults;
                TempDir dir;
                auto box = fileBox(dir, ext, 0);
                LogCapture capture;
                deliver(*box, "Src", {dataObject(i == 0 ? held : plain)});
                written[i] = dir.readFile("Feed_0" + ext);
                log[i] = capture.texts();
                log[i].replaceInStrings(dir.path(), u"DIR"_qs);
                error[i] = box->hasError();
            }
            EXPECT_EQ(written[0], written[1]);
            EXPECT_EQ(log[0].join(u'\n').toStdString(), log[1].join(u'\n').toStdString());
            EXPECT_EQ(error[0], error[1]);
            if (table.rowCount() > 0) {
                EXPECT_TRUE(written[0].isNull() && error[0]);
            }
        }
    }
}

TEST(FileExport, PerPassHtmlAndXmlWrapTheirArrays)
{
    const QByteArray table2D =
        "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";
    const QByteArray table1D = "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>";
    const QByteArray xml1D = "<array>\n<element>a</element>\n<element>b</element>\n</array>\n";
    const QByteArray xml2D =
        "<array>\n<array>\n<element>a</element>\n<element>b</element>\n</array>\n"
        "<array>\n<element>c</element>\n<element>d</element>\n</array>\n</array>\n";
    const QList<PerPassCase> cases = {
        {"2-D html table", ".html", k2D, table2D},
        {"2-D htm table", ".htm", k2D, table2D},
        {"1-D html table", ".html", strings({"a", "b"}), table1D},
        {"2-D xml", ".xml", k2D, xml2D},
        {"1-D xml", ".xml", strings({"a", "b"}), xml1D},
    };
    PrivateDefaults defaults;
    for (const PerPassCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto box = fileBox(dir, c.ext, 0);
        deliver(*box, "Src", {dataObject(c.payload)});
        EXPECT_EQ(dir.readFile("Feed_0" + c.ext), c.expected);
        EXPECT_FALSE(box->hasError());
    }
}

TEST(FileExport, PerPassFilesAreNumberedThroughTheRun)
{
    PrivateDefaults defaults;
    TempDir dir;
    auto box = fileBox(dir, ".txt", 0);
    box->handleDocumentDidStartProcessing();
    deliver(*box, "Src", {dataObject("one"), dataObject("two")});
    deliver(*box, "Src", {dataObject("three")});
    EXPECT_EQ(dir.readFile("Feed_0.txt"), "one");
    EXPECT_EQ(dir.readFile("Feed_1.txt"), "two");
    EXPECT_EQ(dir.readFile("Feed_2.txt"), "three");
    EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyExportFileLifetimeCount), 3);
}

TEST(FileExport, PrependInfoHeaderPerExtension)
{
    PrivateDefaults defaults;
    for (const auto& [ext, rule] : {std::pair{QString(".txt"), QByteArray(60, '-')},
                                    std::pair{QString(".html"), QByteArray("<hr>")}}) {
        TempDir dir;
        auto box = fileBox(dir, ext, 0);
        box->setExportPrependInfo(true);
        deliver(*box, "Src", {dataObject("body")});
        EXPECT_EQ(dir.readFile("Feed_0" + ext), "\n" + rule + "\nSrc-\nbody");
    }
}

TEST(FileExport, NameFromSourceUrlRefusesNamesThatLeaveTheFolder)
{
    struct Case
    {
        QString url;
        QString file;
    };
    const QList<Case> cases = {
        {"http://example.org/dir/page", "page.txt"},
        {"http://example.org/dir/", "dir.txt"},
        {"http://example.org/..", QString()},
        {"http://example.org/.", QString()},
        {"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        PrivateDefaults defaults;
        LogCapture log;
        TempDir dir;
        auto box = fileBox(dir, ".txt", 0);
        box->setExportNameMethod(3);
        deliver(*box, "Src", {dataObject("body", c.url)});
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_EQ(files, c.file.isNull() ? QStringList() : QStringList{c.file});
        EXPECT_EQ(box->hasError(), c.file.isNull());
        EXPECT_FALSE(QFile::exists(dir.path() + "/...txt"));
        EXPECT_FALSE(QFile::exists(QFileInfo(dir.path()).dir().filePath(".txt")));
    }
}

TEST(FileExport, OverwriteAndAppendRules)
{
    struct Case
    {
        bool exists;
        bool overwrite;
        bool append;
        QByteArray result;
        bool ok;
    };
    const QList<Case> cases = {
        {false, false, false, "new", true},  {true, false, false, "old", false},
        {true, false, true, "oldnew", true}, {true, true, false, "new", true},
        {true, true, true, "new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.exists << c.overwrite << c.append);
        PrivateDefaults defaults;
        LogCapture log;
        TempDir dir;
        auto box = fileBox(dir, ".txt", 1);
        box->setExportOverwriteOK(c.overwrite);
        box->setExportShouldAppend(c.append);
        if (c.exists)
            dir.writeFile("out.txt", QByteArray("old"));
        EXPECT_EQ(FileExportWorker::doHandleActualExport(*box, dir.filePath("out.txt"), "new"),
                  c.ok);
        EXPECT_EQ(dir.readFile("out.txt"), c.result);
        EXPECT_EQ(log.contains("file exists at path and Overwrite NOT ok"), !c.ok);
    }
}

TEST(FileExport, AppendAddsOnlyTheNewBytes)
{
    PrivateDefaults defaults;
    TempDir dir;
    auto box = fileBox(dir, ".txt", 1);
    box->setExportShouldAppend(true);
    box->setExportEncodingMethod(4); // Latin 1
    const QByteArray old("caf\xe9\x80\xff", 6); // not valid as text in any reading
    dir.writeFile("out.txt", old);
    ASSERT_TRUE(FileExportWorker::doHandleActualExport(*box, dir.filePath("out.txt"),
                                                       QStringLiteral("\u00e9")));
    EXPECT_EQ(dir.readFile("out.txt"), old + "\xe9");

    box->setExportEncodingMethod(1); // UTF-16: the byte-order mark stays at the start only
    dir.writeFile("u.txt", QByteArray());
    box->setExportOverwriteOK(true);
    ASSERT_TRUE(FileExportWorker::doHandleActualExport(*box, dir.filePath("u.txt"), "a"));
    box->setExportOverwriteOK(false);
    const QByteArray first = dir.readFile("u.txt");
    ASSERT_TRUE(FileExportWorker::doHandleActualExport(*box, dir.filePath("u.txt"), "b"));
    const QByteArray both = dir.readFile("u.txt");
    EXPECT_EQ(both.size(), first.size() + 2);
}

TEST(FileExport, EncodingsAreByteExact)
{
    struct Case
    {
        int method;
        QString text;
        QByteArray bytes;
        bool lossyWarning;
        bool consoleWarning;
    };
    const QList<Case> cases = {
        {0, "caf\u00e9", "cafe", true, false},
        {2, "caf\u00e9\u20ac", "caf\xe9\x80", false, false},
        {3, "caf\u00e9", "caf\xc3\xa9", false, false},
        {4, "caf\u00e9", "caf\xe9", false, false},
        {5, "plain", "plain", false, true},
        {6, "\u0416", "\xc6", false, false},
        {7, "\u3042", "\x82\xa0", false, false},
        {8, "\u3042", "\xa4\xa2", false, false},
        {9, "\u00e9", "\xc3\xa9", false, false},
        {42, "x", "x", false, true},
        // Long texts are written in pieces: a surrogate pair across the first piece's end
        // stays whole, and every encoding's bytes are those of the whole text.
        {3, QString(65535, u'a') + QString::fromUcs4(U"\U0001F600") + u'b',
         QByteArray(65535, 'a') + "\xf0\x9f\x98\x80" + 'b', false, false},
        {0, QString(140000, u'x') + u'y', QByteArray(140000, 'x') + 'y', false, false},
        {4, QString(70000, u'\u00e9'), QByteArray(70000, '\xe9'), false, false},
        {0, QString(70000, u'x') + u'\u00e9', QByteArray(70000, 'x') + 'e', true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        PrivateDefaults defaults;
        LogCapture log;
        ConsoleCapture console;
        TempDir dir;
        auto box = fileBox(dir, ".txt", 1);
        box->setExportEncodingMethod(c.method);
        ASSERT_TRUE(FileExportWorker::doHandleActualExport(*box, dir.filePath("e.txt"), c.text));
        EXPECT_EQ(dir.readFile("e.txt"), c.bytes);
        EXPECT_EQ(
            log.contains("String cannot be converted to chosen encoding, expect lossy conversion."),
            c.lossyWarning);
        EXPECT_EQ(console.contains("exportEncodingMethod UNKNOWN"), c.consoleWarning);
    }
}

TEST(FileExport, WriterRefusesMissingPathOrText)
{
    PrivateDefaults defaults;
    TempDir dir;
    LogCapture log;
    auto box = fileBox(dir, ".txt", 1);
    EXPECT_FALSE(FileExportWorker::doHandleActualExport(*box, QString(), "x"));
    EXPECT_TRUE(log.contains("Export Object(Feed):ERROR:File path was nil."));
    EXPECT_FALSE(FileExportWorker::doHandleActualExport(*box, dir.filePath("a"), QString()));
    EXPECT_FALSE(FileExportWorker::doHandleActualExport(*box, dir.filePath("a"), ""));
    EXPECT_TRUE(log.contains("Export Object (Feed):Handle Export:ERROR:No string data."));
    EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyExportFileLifetimeCount), 0);
}

TEST(FileExport, CombinedCsvPutsInputsInColumns)
{
    PrivateDefaults defaults;
    TempDir dir;
    auto box = fileBox(dir, ".csv", 1);
    box->setExportNameMethod(2);
    box->setExportNameStr("all");
    box->handleDocumentDidStartProcessing();
    deliver(*box, "A", {dataObject(strings({"a", "b", "c"}))});
    deliver(*box, "B", {dataObject(strings({"a", "b", "c"}))});
    box->handleDocumentDidEndProcessing();
    EXPECT_EQ(dir.readFile("all.csv"), "a,a\nb,b\nc,c\n");
    EXPECT_FALSE(box->hasError());
}

TEST(FileExport, CombinedFailures)
{
    PrivateDefaults defaults;
    for (const char* ext : {".htm", ".xml"}) {
        TempDir dir;
        LogCapture log;
        auto box = fileBox(dir, ext, 1);
        deliver(*box, "A", {dataObject(strings({"a"}))});
        box->handleDocumentDidEndProcessing();
        EXPECT_TRUE(log.contains(
            "Export Object (Feed):Export Combined File:FAILED:There was no output data to write."));
        EXPECT_TRUE(box->hasError());
    }
    TempDir dir;
    LogCapture log;
    auto empty = fileBox(dir, ".txt", 1);
    empty->handleDocumentDidStartProcessing();
    empty->handleDocumentDidEndProcessing();
    EXPECT_TRUE(log.contains("Export Object (Feed):Files:Combined:ERROR:Unbalanced inputs, try "
                             "using uncombined export."));
    EXPECT_TRUE(empty->hasError());
}

TEST(FileExport, DisabledCombinedBoxStillWritesAtTheEnd)
{
    PrivateDefaults defaults;
    TempDir dir;
    auto box = fileBox(dir, ".txt", 1);
    box->setIsEnabled(false);
    box->addResultFrom(QVariantList{dataObject(strings({"a", "b"}))}, "A");
    box->process();
    box->handleDocumentDidEndProcessing();
    EXPECT_EQ(dir.readFile("Feed.txt"), "a\nb\n");
}

TEST(FileExport, AFailedAppendIsUndoneAndReported)
{
    // A file-size limit stands in for a full disk: the write stops part-way.
    PrivateDefaults defaults;
    TempDir dir;
    auto box = fileBox(dir, ".txt", 1);
    box->setExportShouldAppend(true);
    const QByteArray old("first line\nsecond line\nthird line\n");
    dir.writeFile("out.txt", old);
    const QString big = QString(40000, u'x') + u'\n';
    LogCapture log;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 32768;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool ok = FileExportWorker::doHandleActualExport(*box, dir.filePath("out.txt"), big);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dir.readFile("out.txt"), old);
    bool reported = false;
    for (const auto& line : log.prioritisedLines())
        reported |= line.priority == 5 && line.text.contains("Appending to")
            && line.text.contains("cut back to its earlier 34 bytes");
    EXPECT_TRUE(reported) << log.texts().join('\n').toStdString();
    // A later append that fits goes on from the intact file.
    ASSERT_TRUE(
        FileExportWorker::doHandleActualExport(*box, dir.filePath("out.txt"), "fourth line\n"));
    EXPECT_EQ(dir.readFile("out.txt"), old + "fourth line\n");
}

TEST(FileExport, APasswordInTheSourceUrlLeavesNoTraceInFeedsOrFileNames)
{
    const QString url = QStringLiteral("http://bob:secret@example.org/dir/page");
    struct Case
    {
        const char* name;
        QString ext;
        int outputMethod, nameMethod;
        QVariant payload;
    };
    const QList<Case> cases = {
        {"feed per pass", ".rdf", 0, 1, QVariant(strings({"a", "b"}))},
        {"feed of a string", ".rdf", 0, 1, QVariant("text")},
        {"combined feed", ".rdf", 1, 1, QVariant(strings({"a"}))},
        {"named after the URL", ".txt", 0, 3, QVariant("text")},
        {"mirrored", ".txt", 0, 4, QVariant("text")},
        {"mirrored, combined", ".txt", 1, 4, QVariant("text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults defaults;
        TempDir dir;
        auto box = fileBox(dir, c.ext, c.outputMethod);
        box->setExportNameMethod(c.nameMethod);
        box->handleDocumentDidStartProcessing();
        deliver(*box, "A", {dataObject(c.payload, url)});
        box->handleDocumentDidEndProcessing();
        EXPECT_FALSE(box->hasError());
        int files = 0;
        QDirIterator all(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            ++files;
            EXPECT_FALSE(path.contains("secret")) << path.toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray body = file.readAll();
            EXPECT_FALSE(body.contains("secret")) << body.toStdString();
            if (c.ext == ".rdf") {
                EXPECT_TRUE(body.contains("<link>http://bob@example.org/dir/page</link>"))
                    << body.toStdString();
            }
        }
        EXPECT_EQ(files, 1);
    }
}

TEST(FileExport, EveryFeedIsWellFormed)
{
    PrivateDefaults defaults;
    const QString hostile = QStringLiteral("<b>&amp; \"q\" \u00e9</b> ]]> \x01");
    { // combined, two sources
        TempDir dir;
        auto box = fileBox(dir, ".rdf", 1);
        box->handleDocumentDidStartProcessing();
        deliver(*box, "A", {dataObject(hostile, "http://one/"), dataObject("two", "http://two/")});
        box->handleDocumentDidEndProcessing();
        const QByteArray feed = dir.readFile("Feed.rdf");
        ASSERT_FALSE(feed.isEmpty());
        EXPECT_TRUE(feed.contains("<pubDate>"));
        EXPECT_EQ(feed.count("<item>"), 2);
        EXPECT_LT(feed.indexOf("&lt;b&gt;"), feed.indexOf("two"));
        expectWellFormedXml(dir.filePath("Feed.rdf"));
    }
    { // combined, one source, one string
        TempDir dir;
        auto box = fileBox(dir, ".rdf", 1);
        deliver(*box, "A", {dataObject(strings({hostile}))});
        box->handleDocumentDidEndProcessing();
        ASSERT_TRUE(QFile::exists(dir.filePath("Feed.rdf")));
        expectWellFormedXml(dir.filePath("Feed.rdf"));
    }
    for (const QVariant& payload :
         {QVariant(hostile), QVariant(strings({hostile, "b"}))}) { // per pass
        TempDir dir;
        auto box = fileBox(dir, ".rdf", 0);
        deliver(*box, "A", {dataObject(payload)});
        ASSERT_TRUE(QFile::exists(dir.filePath("Feed_0.rdf")));
        expectWellFormedXml(dir.filePath("Feed_0.rdf"));
    }
}

} // namespace

namespace {

TEST(FileExport, MirroredUrlFilesCountOnlyWhenCombined)
{
    for (int outputMethod : {1, 0}) {
        SCOPED_TRACE(outputMethod);
        PrivateDefaults defaults;
        TempDir dir;
        auto box = fileBox(dir, ".txt", outputMethod);
        box->setExportNameMethod(4);
        box->handleDocumentDidStartProcessing();
        deliver(*box, "A", {dataObject(strings({"x"}), "http://example.org/dir/page.html")});
        box->handleDocumentDidEndProcessing();
        EXPECT_FALSE(box->hasError());
        EXPECT_TRUE(dir.readFile("example.org/dir/page.html").contains("x"));
        EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyExportFileLifetimeCount),
                  outputMethod == 1 ? 1 : 0);
        EXPECT_EQ(box->exportFileOutputProcessCount(), outputMethod == 1 ? 0 : 1);
    }
}

} // namespace
