// Headless runs of documents whose sources fetch from the loopback HTTP server: what the
// server was asked for, and the text the run wrote, read back as UTF-8.
#include "app/launch/CommandLineRun.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace SampleDocument;

// Turns a source box, with or without a working box after it, into a document on disk, runs that
// document and hands back the texts it wrote. Tests compare these texts, and where it matters the
// requests the server saw, as sorted lists, so neither depends on the order of fetching.
class FetchedTextRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done in SetUp() rather than a constructor so that a server that fails to start ends the
        // test at once.
        ASSERT_TRUE(m_server.start());
        // Every page says which target it was asked for.
        m_server.setFallback([](const HttpRequestRecord& request) {
            return HttpResponse::text(200, "asked for " + request.target, "text/plain");
        });
    }

    // The boxes get the same title and place whatever their subtype; the test then sets what that
    // subtype reads.
    static std::shared_ptr<BoxSourceObject> source(const QString& subtype)
    {
        return placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource, subtype,
                      QStringLiteral("Pages"), {40, 40});
    }

    // Runs source (→ work) → a UTF-8 text file per data object through the command-line run.
    // The texts written, sorted, each read back as UTF-8 without its line end.
    QStringList run(const BoxPtr& from, const BoxPtr& work = {},
                    int expectedStatus = CommandLineRun::Completed)
    {
        // A folder per run ("out1", "out2" and so on) keeps the files of an earlier row out of the
        // list read below, since the tests call run() in a loop.
        const QString out = m_dir.makeFolder(QStringLiteral("out%1").arg(++m_runs));
        const BoxPtr text = fileExport(QStringLiteral("Text"), out, QStringLiteral("page"),
                                       QStringLiteral(".txt"), false, {360, 40});
        // The boxes are listed in the order the data takes: source, work if there is one, export.
        BoxList boxes{from};
        if (work) {
            connect(from, work);
            connect(work, text);
            boxes << work;
        } else {
            connect(from, text);
        }
        boxes << text;
        // The connections have to be made by now, because the run sees only what is in this file.
        // Each test thereby also covers that the settings of its boxes survive being saved and
        // loaded.
        const QString document =
            m_dir.writeFile(QStringLiteral("run.quill"), DocumentFile::dataOfBoxes(boxes));
        QStringList printed;
        // The run may return no status at all; that compares unequal to every expected number and
        // so fails the check below.
        const std::optional<int> status = CommandLineRun::execute(
            {QStringLiteral("Quillmere"), QStringLiteral("-f"), document, QStringLiteral("-r")},
            [&printed](const QString& line) { printed << line; });
        // What the run printed is added to the failure message, as it is otherwise lost.
        EXPECT_EQ(status, expectedStatus) << printed.join(u'\n').toStdString();
        QStringList texts;
        for (const QString& name : QDir(out).entryList(QDir::Files)) {
            QFile file(out + u'/' + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            // A new decoder for each file, since it keeps state between calls. It reports bytes
            // that are not valid UTF-8, which a plain conversion would quietly replace.
            QStringDecoder utf8(QStringDecoder::Utf8);
            QString read = utf8.decode(file.readAll());
            EXPECT_FALSE(utf8.hasError()) << name.toStdString();
            // Takes off one line end only, so a text that ends in two would still show the extra
            // one.
            if (read.endsWith(u'\n'))
                read.chop(1);
            texts << read;
        }
        // Sorted by content, not by file name, so expected lists have to be written in that order
        // as well.
        texts.sort();
        return texts;
    }

    // The request targets the server received, sorted.
    QStringList targets() const
    {
        // Latin-1 maps each byte to one character, so the target is compared exactly as it came
        // over the wire.
        QStringList received;
        for (const HttpRequestRecord& request : m_server.requests())
            received << QString::fromLatin1(request.target);
        received.sort();
        return received;
    }

    PrivateDefaults m_defaults;
    TempDir m_dir;
    HttpTestServer m_server;
    // Numbers the output folders and is raised before use, so the first one is "out1".
    int m_runs = 0;
};

// An escape already written in a URL (as a browser copies it) is sent as it stands; only
// what cannot stand in a URL is escaped, a blank among them. Every way of listing URLs agrees.
TEST_F(FetchedTextRun, URLsAreRequestedWithTheEscapesTheyHold)
{
    // The three targets that already hold escapes must arrive unchanged: "%20" must not become
    // "%2520", nor "%2F" a slash. Only the blank in "/two words" is escaped. The second list is
    // the same four targets in sorted order, as targets() returns them.
    const QStringList written = {QStringLiteral("/search?q=a%20b"), QStringLiteral("/files/a%2Fb"),
                                 QStringLiteral("/caf%C3%A9"), QStringLiteral("/two words")};
    const QStringList requested = {QStringLiteral("/caf%C3%A9"), QStringLiteral("/files/a%2Fb"),
                                   QStringLiteral("/search?q=a%20b"),
                                   QStringLiteral("/two%20words")};
    // The same URLs prepared once as values for the list box and once as the lines of a file.
    QVariantList urls;
    QStringList lines;
    for (const QString& target : written) {
        urls << m_server.url(target);
        lines << m_server.url(target);
    }
    const QString listFile =
        m_dir.writeFile(QStringLiteral("urls.txt"), lines.join(u'\n').toUtf8() + '\n');
    // Holds the targets without the server's address, because the generator puts each value into a
    // base URL.
    const QString valueFile =
        m_dir.writeFile(QStringLiteral("values.txt"), written.join(u'\n').toUtf8() + '\n');
    const QString base = m_server.baseUrl();

    const struct
    {
        const char* name;
        // A function rather than a finished box, so that each box is built only when its row runs.
        std::function<BoxPtr()> make;
    } cases[] = {
        {"URL List",
         [&] {
             auto box = source(WCKSourceObjTypeKeyURLList);
             box->setUrlArray(urls);
             return box;
         }},
        {"URL List File",
         [&] {
             auto box = source(WCKSourceObjTypeKeyURLListFile);
             box->setUrlListFilePath(listFile);
             return box;
         }},
        {"URL Generator",
         [&] {
             auto box = source(WCKSourceObjTypeKeyURLGenerator);
             box->setUrlgenMethod(UrlgenFromFile);
             box->setUrlgenFilePath(valueFile);
             box->setUrlgenBaseURLField(base + u'*');
             // The range covers the asterisk appended to the base: with a base of 22 characters
             // the asterisk is at index 22, which gives "{22, 1}". Each line of the value file
             // replaces it, so the result is the base followed by the target.
             box->setUrlgenReplaceRangeString(QStringLiteral("{%1, 1}").arg(base.size()));
             return box;
         }},
    };
    // All answers start with the same words, so they stay in the sorted order of the targets.
    QStringList answers;
    for (const QString& target : requested)
        answers << QStringLiteral("asked for ") + target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the rows and keeps its requests, so those of the row before have
        // to go first.
        m_server.clearRequests();
        const QStringList texts = run(c.make());
        EXPECT_EQ(targets(), requested);
        EXPECT_EQ(texts, answers);
    }
}

// A page or file read into text, exported as UTF-8: the charset it declares in either meta
// form and in any case; UTF-8 that declares nothing as UTF-8; 8-bit text that declares
// nothing, and declared charsets, as before.
TEST_F(FetchedTextRun, PagesAndFilesAreReadInTheirOwnCharacterSet)
{
    // Mixes two-byte and three-byte sequences, so reading it as 8-bit text would give a different
    // and longer string.
    const QByteArray utf8 = "caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac";
    const QString text = QString::fromUtf8(utf8);
    const QByteArray html5 = "<meta charset=\"utf-8\">";
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so the row
    // using this tag shows which of the two was applied.
    const QByteArray windows = "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=Windows-1252\">";
    // Put before bytes that are also valid UTF-8: the declaration has to win, so C3 A9 becomes two
    // characters and not one accented letter.
    const QByteArray latin1 = "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                              "charset=iso-8859-1\">";
    const struct
    {
        const char* name;
        QByteArray bytes;
        // The meta tag is part of the text that is read, so the rows that declare a charset expect
        // it in front.
        QString expected;
    } cases[] = {
        {"UTF-8 declaring nothing", utf8, text},
        {"UTF-8 declared in the HTML5 form", html5 + utf8, QString::fromUtf8(html5) + text},
        {"a charset named in capitals", windows + "caf\xe9 \x80",
         QString::fromUtf8(windows) + u"caf\u00e9 \u20ac"_qs},
        {"8-bit text declaring nothing", "caf\xe9", u"caf\u00e9"_qs},
        {"ASCII declaring nothing", "plain text", u"plain text"_qs},
        {"UTF-8 bytes declared Latin-1", latin1 + "caf\xc3\xa9",
         QString::fromUtf8(latin1) + u"caf\u00c3\u00a9"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.addRoute("/page", HttpResponse::text(200, c.bytes));
        auto box = source(WCKSourceObjTypeKeyURLList);
        // The same bytes are given once by URL and once as a path on disk, so both ways of reading
        // must yield the same text.
        box->setUrlArray({m_server.url(QStringLiteral("/page")),
                          m_dir.writeFile(QStringLiteral("page.html"), c.bytes)});
        // One text per entry of the list, hence the expected value twice.
        EXPECT_EQ(run(box), (QStringList{c.expected, c.expected}));
    }
}

// Regular expressions with characters beyond Latin-1 match exactly those characters, in the
// match list and in find/replace alike; ranges go by code point and case by Unicode's rules.
TEST_F(FetchedTextRun, RegularExpressionsMatchCharactersBeyondLatin1)
{
    const auto processor = [](const QString& subtype) {
        return placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor, subtype,
                      QStringLiteral("Work"), {200, 40});
    };
    // Each row names the page, the box that works on it and the texts expected in the output
    // files.
    const struct
    {
        const char* name;
        QString page;
        std::function<BoxPtr()> work;
        QStringList expected;
    } cases[] = {
        {"REGEX",
         u"\u4e2d\u6587 and \u65e5\u672c"_qs,
         [&] {
             auto box = processor(WCKProcessorTypeKeyRegex);
             // The page holds two different pairs of characters beyond Latin-1, so a matcher that
             // could not tell them apart would return the first pair too.
             box->setRegexString(u"\u65e5\u672c"_qs);
             box->setRegexExtended(true);
             return box;
         },
         {u"\u65e5\u672c"_qs}},
        {"Find/Replace",
         u"\u043d\u0435\u0442 \u0434\u0430"_qs,
         [&] {
             auto box = processor(WCKProcessorTypeKeyFindReplace);
             box->setFindString(u"\u0434\u0430"_qs);
             box->setReplaceString(QStringLiteral("yes"));
             // Makes the find string an expression, so that this row goes through the matcher as
             // the REGEX rows do.
             box->setFindReplaceShouldUseRegex(true);
             return box;
         },
         {u"\u043d\u0435\u0442 yes"_qs}},
        {"REGEX with a range beyond ASCII",
         u"\u0433\u0434\u0435 \u043c\u044b \u2019"_qs,
         [&] {
             auto box = processor(WCKProcessorTypeKeyRegex);
             // The range runs from U+0430 to U+044F. The two words lie within it, while the blank
             // and U+2019 do not. Both matches belong to one page, so they come out as a single
             // text with a line break between them.
             box->setRegexString(u"[\u0430-\u044f]+"_qs);
             box->setRegexExtended(true);
             return box;
         },
         {u"\u0433\u0434\u0435\n\u043c\u044b"_qs}},
        {"Find/Replace ignoring the case of a Latin-1 letter",
         u"caf\u00e9 Caf\u00c9"_qs,
         [&] {
             auto box = processor(WCKProcessorTypeKeyFindReplace);
             // The page has this word with a small and with a capital accented letter, and both
             // must be replaced. Folding the case of ASCII letters alone would miss the first.
             box->setFindString(u"CAF\u00c9"_qs);
             box->setReplaceString(QStringLiteral("tea"));
             box->setFindReplaceShouldUseRegex(true); // which ignores case
             return box;
         },
         {u"tea tea"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The charset is stated in the header, so that this test does not depend on how undeclared
        // text is read.
        m_server.addRoute("/page",
                          HttpResponse::text(200, c.page.toUtf8(), "text/plain; charset=utf-8"));
        auto box = source(WCKSourceObjTypeKeyURLList);
        box->setUrlArray({m_server.url(QStringLiteral("/page"))});
        EXPECT_EQ(run(box, c.work()), c.expected);
    }
}

// A user's expression that regexec would crash on ends the step with its error (REGEX fails
// the run, Find/Replace replaces nothing), and the run goes on; back-references regexec can
// match still give their matches.
TEST_F(FetchedTextRun, RegularExpressionsRegexecCrashesOnDoNotEndTheRun)
{
    // Builds the box alone; its expression is set in each row.
    const auto processor = [](const QString& subtype) {
        return placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor, subtype,
                      QStringLiteral("Work"), {200, 40});
    };
    const QString page = u"xaab abba"_qs;
    // The reason the log must give when an expression is turned down; the rows below say whether
    // it is expected.
    const QString refused = u"failed to compile because: Back reference under a "
                            u"repetition is not supported"_qs;
    const struct
    {
        const char* name;
        std::function<BoxPtr()> work;
        int status;
        QStringList expected;
        // False for the last row, which checks that ordinary back-references are not turned down
        // along with the others.
        bool refused;
    } cases[] = {
        {"REGEX",
         [&] {
             auto box = processor(WCKProcessorTypeKeyRegex);
             // The back-reference \1 stands under two repetitions, + and *. The expression is
             // turned down when it is compiled, so nothing is matched, no file is written and the
             // run ends with Errors.
             box->setRegexString(u"(a*)\\1+*"_qs);
             box->setRegexExtended(true);
             return box;
         },
         CommandLineRun::Errors,
         {},
         true},
        {"Find/Replace",
         [&] {
             auto box = processor(WCKProcessorTypeKeyFindReplace);
             // Turned down for the same reason, but here the page passes through as it came and
             // the run completes. The "<$1>" set below must therefore not show up in the output.
             box->setFindString(u"[^\\n]{1,3}(a*)**\\1+*"_qs);
             box->setReplaceString(QStringLiteral("<$1>"));
             box->setFindReplaceShouldUseRegex(true);
             return box;
         },
         CommandLineRun::Completed,
         {page},
         true},
        {"REGEX with a back-reference regexec matches",
         [&] {
             auto box = processor(WCKProcessorTypeKeyRegex);
             // Finds a letter followed by itself. In "xaab abba" that is "aa" in the first word
             // and "bb" in the second; the other letters have no equal neighbour left.
             box->setRegexString(u"(a|b)\\1"_qs);
             box->setRegexExtended(true);
             return box;
         },
         CommandLineRun::Completed,
         {u"aa\nbb"_qs},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.addRoute("/page", HttpResponse::text(200, page.toUtf8(), "text/plain"));
        auto box = source(WCKSourceObjTypeKeyURLList);
        box->setUrlArray({m_server.url(QStringLiteral("/page"))});
        // A capture for each row, so that a message from an earlier one cannot satisfy the check
        // on this one.
        LogCapture log;
        // The expected status differs by row, so it is passed on; an empty list means that the
        // failed run left no text file.
        EXPECT_EQ(run(box, c.work(), c.status), c.expected);
        EXPECT_EQ(log.contains(refused), c.refused);
    }
}

} // namespace
