/*
 * Checks the source workers that turn settings into a list of URLs: from a list file, a numbered
 * or file-fed pattern, a directory tree and the anchors of a web page. The tests set fields on a
 * box, call the worker's urls() directly and read three things: the returned optional list, the
 * box's error flag and the captured log or console text. A missing list and an empty one are
 * different results, and which one a failure gives depends on the worker. The box is reused within
 * loops, so its error flag is cleared before each case. The last test alone goes through process()
 * and loads the links found.
 */
#include "engine/sources/BoxSourceObject.h"

#include <gtest/gtest.h>

#include "engine/sources/workers/DirectorySourceWorker.h"
#include "engine/sources/workers/LinksOnPageSourceWorker.h"
#include "engine/sources/workers/URLGeneratorSourceWorker.h"
#include "engine/sources/workers/URLListFileSourceWorker.h"
#include "engine/sources/BoxSourceDataObject.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/CutBodies.h"
#include "tests/support/HttpTestServer.h"
#include "toolkit/network/HttpTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"

namespace {

// Keeps order and repeats, so comparing the result with a QStringList checks both.
QStringList strings(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out << v.toString();
    return out;
}

// Sets no subtype, because the workers are called directly and not chosen by process(). The log
// and the console are captured apart, as some generator messages are looked for only on the
// console.
class URLFamily : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.setType(WCKObjTypeKeySource);
        box.setTitle("Src");
    }
    BoxSourceObject box;
    TempDir dir;
    LogCapture log;
    ConsoleCapture console;
};

// ---- URL List File ----

// The same list written in UTF-8 and in Latin-1: both read the line with the accented host
// as written, and both refuse it, since it has no ASCII form to escape.
TEST_F(URLFamily, ListFileTakesValidLinesAndCountsTheRest)
{
    // Newlines, "\r\n" and "<br>" all end an entry, which makes 11 pieces with the empty one after
    // the last newline: 6 used and 5 ignored. The space inside "x y" is kept, and the feed entry
    // comes back as http.
    const QString text = QStringLiteral("http://a.example/1\n"
                                        "http://a.example/2<br>https://b.example/x y\n"
                                        "short\n"
                                        "  http://lead.example/\n"
                                        "gopher:\n"
                                        "feed://f.example/rss\n"
                                        "http://b\u00e9.example/\n"
                                        "file:///tmp/z\r\n"
                                        "ftp://f.example/pub\n");
    const QByteArray encodings[] = {text.toUtf8(), text.toLatin1()};
    for (const QByteArray& bytes : encodings) {
        // The accented letter takes two bytes in UTF-8 and one in Latin-1, so the sizes differ by
        // one and tell which encoding failed.
        SCOPED_TRACE(bytes.size());
        log.clear();
        box.setHasError(false);
        box.setUrlListFilePath(dir.writeFile("list.txt", bytes));
        const auto urls = URLListFileSourceWorker().urls(box);
        ASSERT_TRUE(urls);
        EXPECT_EQ(strings(*urls),
                  (QStringList{"http://a.example/1", "http://a.example/2", "https://b.example/x y",
                               "http://f.example/rss", "file:///tmp/z", "ftp://f.example/pub"}));
        EXPECT_FALSE(box.hasError());
        // short, the two VAZ lines, the non-ASCII line and the final empty piece.
        EXPECT_TRUE(log.contains("Used 6 lines, ignored 5."));
        EXPECT_TRUE(log.contains("ignoring:   http://lead.example/"));
        EXPECT_TRUE(log.contains("ignoring: gopher:"));
        EXPECT_TRUE(log.contains(
            QStringLiteral("Ignorning invalid URL entry from file: http://b\u00e9.example/")));
        // Too short an entry is counted as ignored but not named in the log.
        EXPECT_FALSE(log.contains("short"));
    }
}

// A UTF-8 list names files by their real (UTF-8) names.
TEST_F(URLFamily, ListFileKeepsNonAsciiFilePaths)
{
    const QString path = dir.writeFile(QStringLiteral("caf\u00e9.txt"), QByteArray("x"));
    // The list has to be decoded as UTF-8: read as Latin-1, the two bytes of the accented letter
    // would become two characters and the path would no longer name the file.
    box.setUrlListFilePath(dir.writeFile("paths.txt", QString("file://" + path + "\n")));
    EXPECT_EQ(strings(*URLListFileSourceWorker().urls(box)), QStringList{"file://" + path});
}

TEST_F(URLFamily, ListFileThreeLinesReportsOneIgnored)
{
    // The newline after the third URL leaves an empty fourth piece, and that is the one ignored
    // entry reported below.
    box.setUrlListFilePath(
        dir.writeFile("l.txt", QByteArray("http://a/1\nhttp://a/2\nhttp://a/3\n")));
    ASSERT_EQ(URLListFileSourceWorker().urls(box)->size(), 3);
    EXPECT_TRUE(log.contains("Used 3 lines, ignored 1."));
}

TEST_F(URLFamily, ListFileReadsUTF16WithByteOrderMark)
{
    // The two bytes are the little-endian byte order mark. utf16() gives the units in the
    // machine's own order, so mark and text agree on a little-endian machine.
    QByteArray bytes("\xFF\xFE", 2);
    const QString text = QStringLiteral("http://u.example/16\n");
    // Length is given in bytes, two for each UTF-16 unit.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    box.setUrlListFilePath(dir.writeFile("u.txt", bytes));
    EXPECT_EQ(strings(*URLListFileSourceWorker().urls(box)), QStringList{"http://u.example/16"});
}

TEST_F(URLFamily, ListFileFailures)
{
    // A file that cannot be found gives no list at all. A readable file without a usable URL,
    // tested further down, gives an empty one; both set the error flag.
    box.setUrlListFilePath(dir.filePath("absent.txt"));
    EXPECT_FALSE(URLListFileSourceWorker().urls(box));
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(log.contains("absent.txt) not found."));

    // Cleared so that the flag checked at the end can only come from the second file.
    box.setHasError(false);
    box.setUrlListFilePath(dir.writeFile("bad.txt", QByteArray("nothing here\n")));
    const auto urls = URLListFileSourceWorker().urls(box);
    ASSERT_TRUE(urls);
    EXPECT_TRUE(urls->isEmpty());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(log.contains("did not contain a usable URL List."));
}

// ---- URL Generator ----

struct NumericCase
{
    const char* pattern;
    // Location and length of the part to replace, counted from 0: "{5, 3}" covers the XXX of
    // "page-XXX.html". A length of 0 replaces nothing and inserts at the location, so "{0, 0}"
    // turns "p.html" into "1p.html".
    const char* range;
    const char* start;
    const char* end;
    // Fills the number with zeros up to the length of the range: 9 in a range of 3 becomes 009. A
    // longer number is not cut, so 1000 stays 1000.
    bool pad;
    QStringList expected;
};

TEST_F(URLFamily, GeneratorNumericRanges)
{
    // The edge cases: the zeros go in front of the sign, so -3 in a width of 3 becomes "0-3". The
    // range ending at the largest signed 64-bit number must stop there, since one more step would
    // overflow. A start after the end gives an empty list.
    const NumericCase cases[] = {
        {"page-XXX.html",
         "{5, 3}",
         "9",
         "11",
         true,
         {"page-009.html", "page-010.html", "page-011.html"}},
        {"page-XXX.html",
         "{5, 3}",
         "9",
         "11",
         false,
         {"page-9.html", "page-10.html", "page-11.html"}},
        {"p.html", "{0, 0}", "1", "2", false, {"1p.html", "2p.html"}},
        {"a/XXX", "{2, 3}", "-3", "-3", true, {"a/0-3"}},
        {"a/XXX", "{2, 3}", "1000", "1000", true, {"a/1000"}},
        {"n=X",
         "{2, 1}",
         "9223372036854775806",
         "9223372036854775807",
         false,
         {"n=9223372036854775806", "n=9223372036854775807"}},
        {"p", "{0, 1}", "5", "3", false, {}},
    };
    for (const NumericCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.start + ".." + c.end);
        log.clear();
        box.setHasError(false);
        // Method 0 counts from start to end; method 1, used in the next test, takes its values
        // from a file.
        box.setUrlgenMethod(0);
        box.setUrlgenBaseURLField(c.pattern);
        box.setUrlgenReplaceRangeString(c.range);
        box.setUrlgenStartField(c.start);
        box.setUrlgenEndField(c.end);
        box.setUrlgenShouldPad(c.pad);
        const auto urls = URLGeneratorSourceWorker().urls(box);
        // Holds for the reversed range as well: it yields a list without entries, no error flag
        // and no "Returning no results." line.
        ASSERT_TRUE(urls);
        EXPECT_EQ(strings(*urls), c.expected);
        EXPECT_FALSE(box.hasError());
        EXPECT_FALSE(log.contains("Returning no results."));
    }
    // The console is not cleared inside the loop, so the message of the reversed range, 5 to 3,
    // can still be found here.
    EXPECT_TRUE(console.contains("START is after END!!!"));
}

TEST_F(URLFamily, GeneratorListFileValuesOneALine)
{
    box.setUrlgenMethod(1);
    box.setUrlgenBaseURLField("http://h/v=X;");
    box.setUrlgenReplaceRangeString("{11, 1}");
    box.setUrlgenShouldPad(true); // never applies to values
    box.setUrlgenFilePath(dir.writeFile("v.txt", QByteArray("a\r\n\nb\rc")));
    EXPECT_EQ(strings(*URLGeneratorSourceWorker().urls(box)),
              (QStringList{"http://h/v=a;", "http://h/v=;", "http://h/v=b;", "http://h/v=c;"}));
}

struct GeneratorFailure
{
    int method;
    const char* range;
    const char* start;
    const char* file; // "" none, "absent", "empty"
    // When this is empty the console is not checked for that case.
    const char* console;
};

TEST_F(URLFamily, GeneratorFailuresReturnNoList)
{
    // The pattern is "abcd", so "{3, 4}" would have to reach position 7 of 4 characters. With the
    // end fixed at 3, a start of -5000000 would ask for 5000004 URLs.
    const GeneratorFailure cases[] = {
        {0, "{0, 1}", "", "", "Both Start and End fields must be supplied!!!"},
        {0, "{3, 4}", "1", "", ""}, // range past the pattern's end
        {0, "{-1, 1}", "1", "", ""}, // negative location
        {0, "{0, 1}", "-5000000", "", ""}, // too many URLs
        {1, "{0, 1}", "", "", ""},
        {1, "{0, 1}", "", "absent", ""},
        {1, "{0, 1}", "", "empty", "urlgenFileArray count == 0!!!"},
        {7, "{0, 1}", "1", "", "UNKNOWN urlgenMethod:7"},
    };
    for (const GeneratorFailure& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " method " + std::to_string(c.method) + " " + c.file);
        log.clear();
        // Cleared for each case, or a message from an earlier case could satisfy a later check.
        console.clear();
        box.setHasError(false);
        box.setUrlgenMethod(c.method);
        box.setUrlgenBaseURLField("abcd");
        box.setUrlgenReplaceRangeString(c.range);
        box.setUrlgenStartField(c.start);
        box.setUrlgenEndField("3");
        // "absent" becomes a path in the temporary folder where no file is written, "empty" a file
        // of zero bytes, and no name leaves the path unset.
        const QString file = c.file;
        box.setUrlgenFilePath(file.isEmpty()          ? QString()
                                  : file == u"absent" ? dir.filePath("none")
                                                      : dir.writeFile("e.txt", QByteArray()));
        // These settings give no list at all, while a reversed range in the test above gives an
        // empty one. A caller can tell a failure from a range that merely has no members.
        EXPECT_FALSE(URLGeneratorSourceWorker().urls(box));
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(log.contains("URL Generator:Returning no results."));
        // Tests the first character, which is the terminating zero when no message is expected.
        if (*c.console) {
            EXPECT_TRUE(console.contains(c.console));
        }
    }
}

// ---- Directory of Files ----

class DirectorySource : public URLFamily
{
protected:
    void SetUp() override
    {
        // The base class has to run first: it sets the type and the title, and hiding its SetUp()
        // would otherwise skip that.
        URLFamily::SetUp();
        // Written out of alphabetical order, so the sorted lists expected below cannot come from
        // the order of creation.
        dir.writeFile("b.csv", QByteArray("b"));
        dir.writeFile("a.txt", QByteArray("a"));
        dir.writeFile("c.TXT", QByteArray("c"));
        dir.writeFile("noext", QByteArray("n"));
        dir.writeFile(".hidden/in.txt", QByteArray("i"));
        dir.writeFile(".hidden/.deep.txt", QByteArray("d"));
        dir.writeFile("sub/s.txt", QByteArray("s"));
        // A folder whose name ends like a text file, to show whether an entry is taken by its
        // extension or by its kind.
        dir.makeFolder("notes.txt");
        box.setDirlistPathStr(dir.path());
    }
    // Sets every filter option and clears the error flag, so one call does not depend on the one
    // before. Method 1 filters by the given types and method 0 takes any. value() throws when no
    // list is returned, which fails the test.
    QStringList run(bool subfolders, bool ignoreDots, int method, const QString& types)
    {
        box.setHasError(false);
        box.setDirlistSearchSubfolders(subfolders);
        box.setDirlistIgnoreDotfiles(ignoreDots);
        box.setDirlistFileTypesMethod(method);
        box.setDirlistAllowedFileTypes(types);
        return strings(DirectorySourceWorker().urls(box).value());
    }
    // Joins the path as it is, without percent escapes, in the form the worker returns.
    QString url(const QString& relative) const { return "file://" + dir.path() + "/" + relative; }
};

TEST_F(DirectorySource, TypeFiltersAndWalkOrder)
{
    // Types may have a space after the comma or a dot in front. Case counts: c.TXT is not taken
    // for "txt", as the log line checked at the end confirms.
    EXPECT_EQ(run(false, true, 1, "txt, csv"),
              (QStringList{url("a.txt"), url("b.csv"), url("notes.txt")}));
    // The trailing comma adds the empty type: entries without an extension match it, the
    // folder "sub" as well as the file (a matched type is taken whatever the entry is, as the
    // folder notes.txt is for "txt"; the loader then refuses the folder).
    EXPECT_EQ(run(false, true, 1, ".txt,"),
              (QStringList{url("a.txt"), url("noext"), url("notes.txt"), url("sub")}));
    // Ignoring dotfiles leaves out .hidden/.deep.txt, a file whose own name starts with a dot, but
    // the walk still enters the folder .hidden and finds in.txt.
    EXPECT_EQ(
        run(true, true, 1, "txt"),
        (QStringList{url(".hidden/in.txt"), url("a.txt"), url("notes.txt"), url("sub/s.txt")}));
    // With dotfiles allowed, .deep.txt joins the list and sorts before in.txt in the same folder.
    EXPECT_EQ(run(true, false, 1, "txt"),
              (QStringList{url(".hidden/.deep.txt"), url(".hidden/in.txt"), url("a.txt"),
                           url("notes.txt"), url("sub/s.txt")}));
    EXPECT_TRUE(
        log.contains("SKIPPING Unknown file type (type:NSFileTypeRegular extension:TXT) at c.TXT"));
    EXPECT_FALSE(box.hasError());
}

TEST_F(DirectorySource, AnyTypeTakesEveryFileButNoFolder)
{
    log.clear();
    // Here the folder notes.txt is missing from the result, although the "txt" filter above takes
    // it: without a type to match, the kind of the entry decides.
    EXPECT_EQ(run(true, true, 0, ""),
              (QStringList{url(".hidden/in.txt"), url("a.txt"), url("b.csv"), url("c.TXT"),
                           url("noext"), url("sub/s.txt")}));
    // One line for each file taken, so the count has to equal the six entries of the list and the
    // number in the next check.
    EXPECT_EQ(log.texts().filter("Adding any/unknown file type").size(), 6);
    EXPECT_TRUE(log.contains("Found 6 items in directory"));
}

TEST_F(DirectorySource, NothingFoundSetsError)
{
    // Once the spaces and the dot are taken away nothing is left to filter by, so no entry matches
    // and the worker reports an error with an empty list.
    EXPECT_TRUE(run(false, true, 1, " . ").isEmpty());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(log.contains("no types provided"));
    EXPECT_TRUE(log.contains("Check your file type restriction settings."));

    // A folder that does not exist gives an empty list too and not a missing one, otherwise
    // value() inside run() would throw.
    box.setDirlistPathStr(dir.filePath("missing"));
    EXPECT_TRUE(run(true, false, 0, "").isEmpty());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(log.contains("Found NO items in directory"));
}

// ---- Links on Page ----

class LinksOnPage : public URLFamily
{
protected:
    void SetUp() override
    {
        URLFamily::SetUp();
        ASSERT_TRUE(server.start());
        // Needed only where process() has to choose the worker, as in the last test; the others
        // call the worker themselves.
        box.setSubtype(WCKSourceObjTypeKeyLinksOnPage);
    }
    // The links of a page served at the path, read through the page's URL.
    std::optional<QVariantList> linksOf(const QByteArray& path, const QByteArray& html,
                                        const QString& pageURL = QString())
    {
        // The route must exist before the worker runs, because urls() fetches the page within the
        // call.
        server.addRoute(path, HttpResponse::text(200, html));
        // Leaving pageURL out uses the served path itself. Passing one lets a test ask for the
        // same page under a differently written address.
        box.setSourceLinksOnPageURL(pageURL.isNull() ? server.url(QString::fromLatin1(path))
                                                     : pageURL);
        return LinksOnPageSourceWorker().urls(box);
    }
    PrivateDefaults defaults;
    HttpTestServer server;
};

// Each anchor's href, however quoted, resolves against the page as RFC 3986 says.
TEST_F(LinksOnPage, LinksResolveAgainstThePage)
{
    // The page lies in /dir/, so "x.html" becomes /dir/x.html, "/y.html" starts again at the root,
    // and "../up.html" climbs out to /up.html. A link starting with "//" takes only the page's
    // scheme.
    const QString root = server.baseUrl();
    const auto links = linksOf(
        "/dir/page.html",
        "<p><a href=\"x.html\">x</a> <A HREF=\"/y.html\">y</A>\n"
        "<a href=\"./z/w.html\">z</a><a href=\"../up.html\">up</a>\n"
        "<a class=\"nav\" href=\"c.html\">not the first quoted value</a>\n"
        "<a title=\"x href=t.html\" href = 'single.html'>single</a><a href=\"\">empty</a>\n"
        "<a target=_top href=bare.html>unquoted</a><a href=\"//other.example/p.html\">net</a>\n"
        "<a name=\"top\">no link</a>\n"
        "<a href=\"mailto:me@example.org\">mail</a><a href=\"page.php?t=1:2\">colon</a>\n"
        "<a href=\"file:///etc/passwd\">local</a><a href=\"javascript:go()\">js</a>\n"
        "<a href=\"x.html\">again</a>\n"
        "<a href=\"https://abs.example/p\">1</a><a href=\"https://abs.example/p\">2</a></p>");
    ASSERT_TRUE(links);
    // The second "x.html" is dropped while the absolute address given twice stays twice, so the
    // order and the repeats here both matter. The empty href and the anchor without one add
    // nothing.
    EXPECT_EQ(strings(*links),
              (QStringList{root + "/dir/x.html", root + "/y.html", root + "/dir/z/w.html",
                           root + "/up.html", root + "/dir/c.html", root + "/dir/single.html",
                           root + "/dir/bare.html", "http://other.example/p.html",
                           root + "/dir/page.php?t=1:2", "https://abs.example/p",
                           "https://abs.example/p"}));
    EXPECT_FALSE(box.hasError());
    EXPECT_TRUE(log.contains("Didn't find a usable URL in <a name=\"top\">no link</a>"));
    EXPECT_FALSE(log.contains("VAZ:"));
    // These three are valid links that the worker does not load; each must leave its own log line
    // and stay out of the list.
    for (const char* scheme : {"mailto", "file", "javascript"}) {
        EXPECT_TRUE(log.contains(QStringLiteral("Links On Page:Unhandled protocol:") + scheme))
            << scheme;
    }
    // The colon in "page.php?t=1:2" comes after the question mark and so cannot end a scheme. The
    // link is relative and belongs in the list.
    EXPECT_FALSE(log.contains("Unhandled protocol:page.php"));
}

// An attribute's character references are decoded before the link is resolved, as an HTML
// reader decodes them; one it would not know stays as written.
TEST_F(LinksOnPage, CharacterReferencesInTheLinkAreDecoded)
{
    const QString root = server.baseUrl();
    const auto links =
        linksOf("/dir/page.html",
                "<a href=\"p?a=1&amp;b=2\">1</a><a href=\"q?a=1&#38;b=2&#x26;c=3\">2</a>"
                "<a href=\"https://abs.example/r?a=1&amp;b=2\">3</a>"
                "<a href=\"s?a=1&copy=2&b\">4</a>");
    ASSERT_TRUE(links);
    EXPECT_EQ(strings(*links),
              (QStringList{root + "/dir/p?a=1&b=2", root + "/dir/q?a=1&b=2&c=3",
                           "https://abs.example/r?a=1&b=2", root + "/dir/s?a=1&copy=2&b"}));
}

TEST_F(LinksOnPage, PagesWithoutAFileNameUseTheirHostOrFolder)
{
    const QString root = server.baseUrl();
    const QByteArray html = "<a href=\"x.html\">x</a>";
    // The page address has no slash after the host, and one must be put in before the link.
    EXPECT_EQ(strings(*linksOf("/", html, root)), QStringList{root + "/x.html"});
    // A path ending in a slash is itself the folder, so "dir" must not be dropped as if it were a
    // file name.
    EXPECT_EQ(strings(*linksOf("/dir/", html)), QStringList{root + "/dir/x.html"});
}

// An https page keeps its scheme (and its port) for relative and root-relative links.
TEST_F(LinksOnPage, HttpsPageLinksStayOnHttps)
{
    HttpTestServer tls(HttpTestServer::Tls);
    ASSERT_TRUE(tls.start());
    // The server signs its own certificate, which the client accepts only after it has been added
    // here, before the load.
    HttpSession::setExtraTrustedCertificates(HttpTestServer::selfSignedCertificatePem());
    tls.addRoute("/dir/page.html",
                 HttpResponse::text(200, "<a href=\"x.html\">x</a><a href=\"/y.html\">y</a>"));
    box.setSourceLinksOnPageURL(tls.url("/dir/page.html"));
    const auto links = LinksOnPageSourceWorker().urls(box);
    // The setting is shared by all sessions, so it is taken back before the first assertion that
    // could leave the test early.
    HttpSession::setExtraTrustedCertificates({});
    ASSERT_TRUE(links);
    EXPECT_EQ(strings(*links), (QStringList{tls.url("/dir/x.html"), tls.url("/y.html")}));
}

TEST_F(LinksOnPage, FailuresGiveNoList)
{
    struct Case
    {
        const char* name;
        QString pageURL;
        HttpResponse page;
        const char* line; // expected log fragment; "" for none
        bool error;
    };
    // Supplies an address that was real a moment ago: the URL is taken while the server runs, and
    // after stop() nothing answers there.
    HttpTestServer stopped;
    ASSERT_TRUE(stopped.start());
    const QString deadURL = stopped.url("/gone");
    stopped.stop();
    HttpResponse silent;
    silent.neverAnswer = true;
    const Case cases[] = {
        {"no URL", "", {}, "ERROR:Unable to make URL:", true},
        {"refused text", "http://bad host/", {}, "ERROR:Unable to make URL:http://bad host/", true},
        {"no server", deadURL, {}, "ERROR:Unable to load URL:", true},
        // The URL load time-out bounds the wait.
        {"no answer", server.url("/silent"), silent, "ERROR:Unable to load URL:", true},
        {"no anchors", server.url("/plain"), HttpResponse::text(200, "<p>none</p>"),
         "returned NO LINKS on page:", true},
        // An error answer is the server's complaint: its links are not the page's.
        {"error answer", server.url("/missing"),
         HttpResponse::text(404, "<a href=\"a.html\">a</a>"), "Reason:404 not found", true},
    };
    // One second, so the silent route fails soon instead of holding up the test for the normal
    // time-out.
    defaults.defaults().setObjectForKey(1, WKLPrefKeyURLLoadTimeout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        box.setHasError(false);
        const QUrl url(c.pageURL);
        // Registers the case's page under the path of its URL. For the stopped server this adds
        // "/gone" to the running one, which changes nothing, since the page URL still names the
        // other port.
        if (!url.path().isEmpty())
            server.addRoute(url.path().toLatin1(), c.page);
        box.setSourceLinksOnPageURL(c.pageURL);
        // No list is returned even where a page was read in full but had no anchors, unlike a list
        // file without usable lines.
        EXPECT_FALSE(LinksOnPageSourceWorker().urls(box));
        EXPECT_EQ(box.hasError(), c.error);
        if (*c.line) {
            EXPECT_TRUE(log.contains(c.line));
        } else {
            EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join("\n").toStdString();
        }
    }
}

// A page is read as any page is: its declared charset, else UTF-8 when it is valid UTF-8,
// else the default encoding; so an 8-bit page gives its links too.
TEST_F(LinksOnPage, EightBitPagesGiveTheirLinks)
{
    const QString root = server.baseUrl();
    const struct
    {
        const char* name;
        // In these literals a hexadecimal escape runs on through any hex digit that follows, so
        // the character after it must not be a digit or a letter from a to f.
        QByteArray html;
    } cases[] = {
        {"Latin-1", "<p>caf\xe9</p><a href=\"a.html\">a</a>"},
        {"Windows-1252", "<p>\x93quoted\x94</p><a href=\"a.html\">a</a>"},
        {"declared", "<meta charset=\"windows-1252\"><p>\x80</p><a href=\"a.html\">a</a>"},
        {"UTF-8", "<p>caf\xc3\xa9</p><a href=\"a.html\">a</a>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.setHasError(false);
        // A new path for each page, so that no case can be answered with the page of another.
        const QByteArray path = "/page" + QByteArray::number(++n) + ".html";
        EXPECT_EQ(linksOf(path, c.html), QVariantList{root + "/a.html"});
        EXPECT_FALSE(box.hasError());
    }
}

// A page is read as a page load reads it: in the charset its answer names, unless the page
// declares its own. Each link read back as a URL keeps its characters.
TEST_F(LinksOnPage, LinksAreReadInTheCharsetTheAnswerNames)
{
    // The expected paths show the decoding: in Windows-1252 the bytes 93 and 94 are curly quotes,
    // 80 is the euro sign and 97 a long dash. In the last case C3 A9 must become one accented
    // letter, as the page's own UTF-8 declaration says, and not the two characters the answer's
    // charset would give.
    const struct
    {
        const char* name;
        QByteArray contentType;
        int defaultEncoding; // 0: the registered one
        QByteArray html;
        QStringList paths;
    } cases[] = {
        {"Windows-1252 by the answer",
         "text/html; charset=windows-1252",
         0,
         "<p>\x93Links\x94</p><a href=\"/\x93quoted\x94-\x80.html\">\x93quoted\x94</a>"
         "<a href=\"http://example.org/na\xefve\x97\">na\xefve</a>",
         {QStringLiteral("/\u201cquoted\u201d-\u20ac.html"), QStringLiteral("/na\u00efve\u2014")}},
        // Read in the default encoding, these bytes would make other characters.
        {"Latin-1 by the answer",
         "text/html; charset=iso-8859-1",
         StringEncodings::ShiftJIS,
         "<a href=\"d\xe9tail.html\">d\xe9tail</a>",
         {QStringLiteral("/d\u00e9tail.html")}},
        {"the page's own charset first",
         "text/html; charset=windows-1252",
         0,
         "<meta charset=\"utf-8\"><a href=\"/caf\xc3\xa9.html\">caf\xc3\xa9</a>",
         {QStringLiteral("/caf\u00e9.html")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set or removed in each pass, so the Shift JIS default of the second case does not carry
        // over into the third.
        if (c.defaultEncoding != 0)
            defaults.defaults().setObjectForKey(c.defaultEncoding, WKLDefaultStringEncoding);
        else
            defaults.defaults().removeObjectForKey(WKLDefaultStringEncoding);
        box.setHasError(false);
        const QByteArray path = "/charset" + QByteArray::number(++n) + ".html";
        server.addRoute(path, HttpResponse::text(200, c.html, c.contentType));
        box.setSourceLinksOnPageURL(server.url(QString::fromLatin1(path)));
        const auto links = LinksOnPageSourceWorker().urls(box);
        ASSERT_TRUE(links);
        EXPECT_FALSE(box.hasError());
        QStringList paths;
        for (const QString& link : strings(*links)) {
            // Strict mode refuses characters that the tolerant parser would repair, so a link that
            // was not properly escaped is found here.
            const QUrl url(link, QUrl::StrictMode);
            EXPECT_TRUE(url.isValid()) << link.toStdString();
            // path() returns the characters with their percent escapes decoded, which lets the
            // result be compared with plain text.
            paths << url.path();
        }
        EXPECT_EQ(paths, c.paths);
    }
}

// A page that breaks off gives no links, not those of its front part.
TEST_F(LinksOnPage, CutPageGivesNoList)
{
    // Each path serves the page cut off in transfer. The worker must report the failed load and
    // also its own error, so both log lines are checked.
    for (const QByteArray& path : addCutBodyRoutes(server, "/links", "<a href=\"a.html\">a</a>")) {
        SCOPED_TRACE(path.toStdString());
        log.clear();
        box.setHasError(false);
        box.setSourceLinksOnPageURL(server.url(QString::fromLatin1(path)));
        EXPECT_FALSE(LinksOnPageSourceWorker().urls(box));
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(log.contains("A URL failed to load:" + server.url(QString::fromLatin1(path))));
        EXPECT_TRUE(log.contains("ERROR:Unable to load URL:"));
    }
}

// The run loads every link the page names.
TEST_F(LinksOnPage, RunLoadsTheLinks)
{
    // The two bodies differ, so the texts show that each link was loaded and that results keep the
    // order of the links on the page.
    server.addRoute("/a.html", HttpResponse::text(200, "A"));
    server.addRoute("/b.html", HttpResponse::text(200, "B"));
    server.addRoute("/index.html",
                    HttpResponse::text(200, "<a href=\"a.html\">a</a> <a href=\"/b.html\">b</a>"));
    box.setSourceLinksOnPageURL(server.url("/index.html"));
    // Two stages in one call: the index page is read for its links, then those links are loaded
    // like a URL list. The index page itself is not among the results.
    box.process();
    EXPECT_FALSE(box.hasError());
    ASSERT_EQ(box.valueArray().size(), 2);
    QStringList texts;
    for (const QVariant& value : box.valueArray())
        texts << BoxDataObj::fromVariant(value)->stringValue();
    EXPECT_EQ(texts, (QStringList{"A", "B"}));
}

} // namespace
