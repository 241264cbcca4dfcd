/*
 * Drives the Load If Changed, Expert URL and curl workers of a source box against a local HTTP
 * server, then checks what they leave behind: data objects in the box, its error mark, log and
 * console lines, and the requests the server recorded. A test adds routes and configures the box,
 * the traces of the last run are cleared, and the worker's start() is called on the box; one test
 * goes through process() instead. Clearing leaves the box's settings and the routes alone, so
 * state can be carried from one run to the next on purpose. The last test needs no network and
 * sends box settings through the archive and back.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QDateTime>

#include <functional>

#include <gtest/gtest.h>

#include "engine/sources/workers/CURLSourceWorker.h"
#include "engine/sources/workers/ExpertURLSourceWorker.h"
#include "engine/sources/workers/LoadIfChangedSourceWorker.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/CutBodies.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"

namespace {

// GoogleTest builds a new fixture for each test, so the box, server, secret store and captures
// start fresh; within one test they are shared by its runs and must be cleared with resetRun().
class HttpSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Locksmith is given the address of a fixture member, so TearDown has to take it back
        // before the fixture is destroyed.
        Locksmith::setSecretStore(&store);
        box.setType(WCKObjTypeKeySource);
        // The title shows up in the log lines the tests look for, such as "Source Object (Src)".
        box.setTitle("Src");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
        server.addEchoRoute("/echo");
    }
    // Runs before the members are destroyed; without it Locksmith would keep a pointer to a dead
    // store into the next test.
    void TearDown() override { Locksmith::setSecretStore(nullptr); }

    // The data objects the last worker call left, in order.
    QList<std::shared_ptr<BoxDataObj>> objects() const
    {
        QList<std::shared_ptr<BoxDataObj>> out;
        // Order is kept and nothing is filtered out. Callers check that the box holds something
        // before they take at(0).
        for (const QVariant& value : box.valueArray())
            out << BoxDataObj::fromVariant(value);
        return out;
    }
    // Clears results and traces only. Settings, preferences and routes stay, so a test may
    // configure the box first, and after the run the first recorded request belongs to that run.
    void resetRun()
    {
        box.setValueArray({});
        box.setHasError(false);
        log.clear();
        console.clear();
        server.clearRequests();
    }
    // A server address where nothing listens any more.
    static QString deadURL(const QString& target)
    {
        // The server takes an address, the URL is built from it, and the destructor then frees it
        // as the function returns. EXPECT is used because ASSERT needs a function that returns
        // void.
        HttpTestServer stopped;
        EXPECT_TRUE(stopped.start());
        return stopped.url(target);
    }

    // Tests switch the inline-errors preference through this, either as a bool or as the text YES
    // or NO.
    PrivateDefaults defaults;
    // Empty unless a test adds an item, so a password found in it is one the test itself put
    // there.
    InMemorySecretStore store;
    HttpTestServer server;
    // One box serves every run of a test. Settings made for one case are still there in the next
    // unless that case sets them again.
    BoxSourceObject box;
    LogCapture log;
    ConsoleCapture console;
};

// ---- Load If Changed ----

class LoadIfChanged : public HttpSources
{
protected:
    // Puts a page at /watch, in place of the one served before. Without a length the
    // Content-Length field is left out and closing the connection ends the body, so two bodies of
    // different size can come with the same fields. Last-Modified is fixed; the tag is what a
    // caller changes to signal a new page.
    void serve(const QByteArray& body, const QByteArray& etag, bool withLength = true)
    {
        HttpResponse page = HttpResponse::text(200, body);
        page.addHeader("ETag", etag).addHeader("Last-Modified", "Mon, 01 Jan 2024 10:00:00 GMT");
        page.addContentLength = withLength;
        page.closeAfter = !withLength;
        server.addRoute("/watch", page);
    }
    // One check; the body of the object it appended, or a null string when none.
    QString check()
    {
        // Removes what the last check appended but not the saved record, which is what lets one
        // check be compared with the one before it.
        resetRun();
        // The worker both reads and rewrites the record kept in the box's settings, so the order
        // of checks in a test matters.
        LoadIfChangedSourceWorker().start(box);
        if (box.valueArray().isEmpty())
            return QString();
        EXPECT_EQ(box.valueArray().size(), 1);
        return objects().at(0)->stringValue();
    }
    QVariantMap record() const { return box.sourceLoadIfChangedSettings(); }
};

// Each check starts from the record the previous one left, so these steps can't be reordered or
// dropped singly.
TEST_F(LoadIfChanged, LoadsOnlyWhenTheHeaderOrTheBodyLengthChanges)
{
    // The record holds a URL only. With no saved header to compare with, the first check has to
    // load.
    box.setSourceLoadIfChangedSettings({{"url", server.url("/watch")}});
    serve("hello", "\"v1\"");

    EXPECT_EQ(check(), "hello");
    EXPECT_TRUE(log.contains("Source Object (Src):Load if Changed:No saved header info found"));
    EXPECT_TRUE(log.contains("Loaded 5 bytes from changed URL:" + server.url("/watch")));
    const auto object = objects().at(0);
    EXPECT_EQ(object->boxDataType(), 1);
    EXPECT_EQ(object->boxSourceURL(), server.url("/watch"));
    // The header is saved as text with its status line, its CRLF line ends and the empty line that
    // closes it; the size of the body is kept beside it.
    const QString header = record().value("header").toString();
    EXPECT_TRUE(header.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(header.endsWith("\r\n\r\n"));
    EXPECT_TRUE(header.contains("ETag: \"v1\"\r\n"));
    EXPECT_EQ(record().value("bodysize").toInt(), 5);
    EXPECT_TRUE(record().value("lastcheck").toDateTime().isValid());

    // Nothing changed: nothing appended, the record (its check time too) as it was.
    const QVariantMap before = record();
    EXPECT_TRUE(check().isNull());
    EXPECT_TRUE(log.contains("Load If Changed:URL unchanged:" + server.url("/watch")));
    EXPECT_EQ(record(), before);
    EXPECT_FALSE(box.hasError());

    // A new validator loads, even with the same body.
    serve("hello", "\"v2\"");
    EXPECT_EQ(check(), "hello");
    // A header is on record by now, so this load comes from comparing and not from the first-time
    // path.
    EXPECT_FALSE(log.contains("No saved header info found"));

    // Same fields (no Content-Length either time), another body length: loads.
    serve("hello", "\"v3\"", false);
    // This load also saves a header with tag v3 and no length field. The next page then differs
    // from the record in body size alone, 5 against 12.
    EXPECT_EQ(check(), "hello");
    serve("hello, world", "\"v3\"", false);
    EXPECT_EQ(check(), "hello, world");
    // The record takes the new size, 12 for "hello, world", which the next page of equal length is
    // measured against.
    EXPECT_EQ(record().value("bodysize").toInt(), 12);
    // Same fields and length: counted as unchanged.
    serve("HELLO, WORLD", "\"v3\"", false);
    EXPECT_TRUE(check().isNull());
}

// The page body is read one character per byte, so a changed UTF-8 page arrives whole.
// The body is read as any page is, so a UTF-8 page arrives as its characters, and its size
// counts them.
TEST_F(LoadIfChanged, NonAsciiPageIsLoadedNotLost)
{
    box.setSourceLoadIfChangedSettings({{"url", server.url("/watch")}});
    const QString text = QStringLiteral("caf\u00e9 \u2603");
    serve(text.toUtf8(), "\"u1\"");
    EXPECT_EQ(check(), text);
    // The text has 6 characters but takes 9 bytes in UTF-8: four of one byte, two for the accented
    // letter and three for the snowman. The record must say 6.
    EXPECT_EQ(record().value("bodysize").toInt(), text.size());
    serve(text.toUtf8(), "\"u1\"");
    // The size has to be counted the same way when saved and when compared; 6 against 9 would load
    // the same page again.
    EXPECT_TRUE(check().isNull());
}

// An error answer says nothing about the page watched: the box fails, the record stays, and
// the error page goes on only when errors are wanted inline.
TEST_F(LoadIfChanged, ErrorAnswersFailAndKeepTheRecord)
{
    server.addRoute("/watch", HttpResponse::text(404, "<h1>gone</h1>"));
    for (const bool inline_ : {false, true}) {
        SCOPED_TRACE(inline_ ? "inline errors" : "no inline errors");
        defaults.defaults().setBoolForKey(inline_, WKLPrefKeyInlineErrorMessages);
        // The saved header "old" matches no real answer, so going by the header alone this would
        // count as a changed page. The status has to be looked at first.
        const QVariantMap before{{"url", server.url("/watch")}, {"header", "old"}, {"bodysize", 9}};
        box.setSourceLoadIfChangedSettings(before);
        EXPECT_EQ(check(), inline_ ? QStringLiteral("<h1>gone</h1>") : QString());
        EXPECT_TRUE(box.hasError());
        // The reason is the status code followed by its phrase in lower case.
        EXPECT_TRUE(
            log.contains("A URL failed to load:" + server.url("/watch") + " Reason:404 not found"));
        // Were the error answer saved, the next good answer would look changed even if the page
        // was the same as before.
        EXPECT_EQ(record(), before);
    }
}

// The first check writes a complete record and the size is then taken out of it. Header and page
// still match, so the missing size is the one thing that can cause the second load.
TEST_F(LoadIfChanged, OldRecordWithoutBodySizeForcesALoad)
{
    serve("x", "\"v1\"");
    box.setSourceLoadIfChangedSettings({{"url", server.url("/watch")}});
    check();
    QVariantMap old = record();
    old.remove("bodysize");
    box.setSourceLoadIfChangedSettings(old);
    EXPECT_EQ(check(), "x");
    EXPECT_TRUE(console.contains("No old content length? (forcing update)"));
}

TEST_F(LoadIfChanged, FailedFetchesAppendNothingAndMarkTheBox)
{
    HttpResponse headerOnly;
    // The lines end in LF alone, so there is no CRLF CRLF to mark the end of the header, although
    // the declared 3 bytes do arrive.
    headerOnly.rawBytes = "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc";
    server.addRoute("/lf", headerOnly);
    HttpResponse empty = HttpResponse::text(200, "");
    server.addRoute("/empty", empty);
    struct Case
    {
        const char* name;
        QString url;
        const char* console;
        // An empty body appends nothing but is only warned about; the other cases here mark the
        // box as failed.
        bool error;
        // Tells whether the record is saved although nothing was appended: once an answer has
        // arrived it is, with size 0, while without a URL or a reply it stays untouched.
        bool recordRewritten;
    };
    const Case cases[] = {
        {"no URL", "", "doSubprocessLoadIfChanged:ERROR:No URL set.", true, false},
        {"no server", deadURL("/gone"), "ERROR:getting header for site", true, false},
        {"no empty line after the header", server.url("/lf"), "no endOfHeaderRange found", true,
         true},
        {"empty body", server.url("/empty"), "WARNING:Result body was zero-length.", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither "old" nor 99 can come from the routes used here, so a rewritten record is easy
        // to tell from a kept one.
        const QVariantMap start{{"url", c.url}, {"header", "old"}, {"bodysize", 99}};
        box.setSourceLoadIfChangedSettings(start);
        EXPECT_TRUE(check().isNull());
        EXPECT_TRUE(console.contains(c.console));
        EXPECT_EQ(box.hasError(), c.error);
        if (c.recordRewritten) {
            EXPECT_EQ(record().value("bodysize").toInt(), 0);
        } else {
            EXPECT_EQ(record(), start);
        }
    }
    // Repeats the LF reply from a record with no header. As the end of the header isn't found, the
    // header reads back as empty text.
    box.setSourceLoadIfChangedSettings({{"url", server.url("/lf")}});
    check();
    EXPECT_EQ(record().value("header").toString(), "");
}

TEST_F(LoadIfChanged, RunHandsThePageOn)
{
    serve("page", "\"r\"");
    // process() picks the worker by subtype, a step the other tests pass by because they call the
    // worker directly.
    box.setSubtype(QUILSourceObjTypeKeyLoadIfChanged);
    box.setSourceLoadIfChangedSettings({{"url", server.url("/watch")}});
    box.process();
    EXPECT_FALSE(box.hasError());
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(objects().at(0)->stringValue(), "page");
}

// ---- Expert URL ----

class ExpertURL : public HttpSources
{
protected:
    // Clears the last run before it sets the new values, so one call followed by start() is a
    // complete run. Every argument setting is replaced, which keeps one case from leaking into the
    // next.
    void configure(const QString& url, const QString& method, const QVariantList& args,
                   bool withHeader = false)
    {
        resetRun();
        box.setExpertURLString(url);
        box.setExpertURLMethod(method);
        box.setExpertURLArgs(args);
        box.setExpertURLIncludeResultHeader(withHeader);
    }
};

TEST_F(ExpertURL, GetAppendsArgumentsToTheQuery)
{
    struct Case
    {
        const char* target;
        const char* sent;
    };
    // The first argument is joined with "?" when the URL has no query and with "&" when it has
    // one: /echo becomes /echo?a=1&b=two, and /echo?x=0 becomes /echo?x=0&a=1&b=two.
    const Case cases[] = {{"/echo", "/echo?a=1&b=two"}, {"/echo?x=0", "/echo?x=0&a=1&b=two"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Rows left empty are no arguments.
        configure(server.url(c.target), "GET", {"", "a=1", "", "b=two", ""});
        ExpertURLSourceWorker().start(box);
        ASSERT_EQ(box.valueArray().size(), 1);
        const auto object = objects().at(0);
        // The echo route answers with the request line it received, so the start of the data shows
        // the target as it was sent.
        EXPECT_TRUE(
            object->boxDataObject().toByteArray().startsWith(QByteArray("GET ") + c.sent + "\n"));
        // The object is named by the full URL with the arguments in it, not by the URL as
        // configured.
        EXPECT_EQ(object->boxSourceURL(), server.url(c.sent));
        EXPECT_EQ(object->boxDataType(), 1);
        EXPECT_FALSE(box.hasError());
    }
}

TEST_F(ExpertURL, HeaderBlockComesFirstWhenAskedFor)
{
    configure(server.url("/echo"), "GET", {}, true);
    ExpertURLSourceWorker().start(box);
    ASSERT_EQ(box.valueArray().size(), 1);
    const QByteArray data = objects().at(0)->boxDataObject().toByteArray();
    // The block starts with a field and not with a status line, and its lines end in LF. An empty
    // line parts it from the body.
    EXPECT_TRUE(data.startsWith("Content-Type: text/plain\n")) << data.constData();
    EXPECT_TRUE(data.contains("\n\nGET /echo\n"));
}

TEST_F(ExpertURL, PostSendsTheArgumentsAsTheBody)
{
    configure(server.url("/echo"), "POST", {"user=me", "", "token=s3cret", ""});
    ExpertURLSourceWorker().start(box);
    ASSERT_EQ(box.valueArray().size(), 1);
    const HttpRequestRecord request = server.requests().value(0);
    EXPECT_EQ(request.method, "POST");
    // With POST the arguments stay out of the target and of the object's source URL; empty rows
    // are dropped before the rest are joined with "&".
    EXPECT_EQ(request.target, "/echo");
    EXPECT_EQ(request.body, "user=me&token=s3cret");
    EXPECT_EQ(request.header("Content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(objects().at(0)->boxSourceURL(), server.url("/echo"));
    // The arguments may hold secrets, so their values must not turn up in what the worker prints
    // or logs.
    EXPECT_FALSE(console.contains("s3cret"));
    EXPECT_FALSE(log.contains("s3cret"));
}

// The data object names the URL without user information, and without a port when the URL
// has none (a refused connection still gives data with inline errors on).
TEST_F(ExpertURL, SourceURLIsRebuiltFromTheRequestParts)
{
    configure(server.urlWithUserInfo("/echo", "u:pw"), "GET", {"q=1"});
    ExpertURLSourceWorker().start(box);
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(objects().at(0)->boxSourceURL(), server.url("/echo?q=1"));
    // The user information is still used: it goes out as Basic credentials and is missing only
    // from the object's URL.
    EXPECT_EQ(server.requests().value(0).basicCredentials(), "u:pw");

    defaults.defaults().setObjectForKey("YES", WKLPrefKeyInlineErrorMessages);
    // The URL names no port, so the rebuilt one must not gain one either. The check is about the
    // name of the object and needs no page to be loaded.
    configure("http://127.0.0.1/none", "GET", {"q=1"});
    ExpertURLSourceWorker().start(box);
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(objects().at(0)->boxSourceURL(), "http://127.0.0.1/none?q=1");
}

// The edit sheet keeps the password of a URL's user in the keyring, not in the URL text.
TEST_F(ExpertURL, AUserWithoutAPasswordSendsTheKeyringsOne)
{
    // The item is stored with port 0 and no path, yet it must be found for a URL with the test
    // server's port and the path /echo.
    ASSERT_TRUE(Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
        "kept", "u", "127.0.0.1", "label", QString(), Locksmith::ProtocolHTTP, 0));
    // The URL holds the user "u" alone, so the password in the credentials checked below can only
    // come from the store.
    configure(server.urlWithUserInfo("/echo", "u"), "GET", {});
    ExpertURLSourceWorker().start(box);
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(server.requests().value(0).basicCredentials(), "u:kept");
    EXPECT_EQ(objects().at(0)->boxSourceURL(), server.url("/echo"));
    EXPECT_FALSE(log.contains("kept"));
    EXPECT_FALSE(console.contains("kept"));
}

TEST_F(ExpertURL, FailuresAreReportedAndMarkTheBox)
{
    struct Case
    {
        const char* name;
        QString url;
        const char* method;
        QVariantList args;
        // Each of these must be printed, not just one of them.
        QStringList console;
    };
    const QString dead = deadURL("/gone");
    // Arguments change where a failure shows. PUT with arguments fails while the URL is being
    // built, so the later checks of that URL complain as well; PUT without arguments gets as far
    // as loading and is refused there. Empty rows count as no arguments, so a POST with only those
    // has nothing to send.
    const Case cases[] = {
        {"no URL", "", "GET", {}, {"couldn't make partial URL into NSURL:"}},
        {"bad URL", "http://bad host/", "GET", {}, {"couldn't make partial URL into NSURL:"}},
        {"unknown method with arguments",
         server.url("/echo"),
         "PUT",
         {"a=1"},
         {"urlStringToLoad:UNKNOWN METHOD:PUT", "urlStringToLoad nil or zero-length",
          "urlStringToLoad is not a valid NSURL:"}},
        {"unknown method", server.url("/echo"), "PUT", {}, {"ERROR:loading:UNKNOWN METHOD:PUT"}},
        {"post without arguments",
         server.url("/echo"),
         "POST",
         {},
         {"no expertURLArgsString to post!"}},
        {"post with empty rows only",
         server.url("/echo"),
         "POST",
         {"", ""},
         {"no expertURLArgsString to post!"}},
        {"arguments that make no URL",
         server.url("/echo"),
         "GET",
         {"a=b c"},
         {"urlStringToLoad is not a valid NSURL:"}},
        {"get without reply", dead, "GET", {}, {"loading:GET:resultData == NIL"}},
        {"post without reply", dead, "POST", {"a=1"}, {"loading:POST:resultData == nil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.url, c.method, c.args);
        ExpertURLSourceWorker().start(box);
        EXPECT_TRUE(box.valueArray().isEmpty());
        EXPECT_TRUE(box.hasError());
        for (const QString& line : c.console) {
            EXPECT_TRUE(console.contains("BoxSourceObject:doSubprocessExpertURL:ERROR:")
                        && console.contains(line))
                << line.toStdString();
        }
        // Holds for the dead address too, as that one belongs to a server already stopped. The
        // other cases end before a request is made.
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// A body that breaks off fails the source as a URL list's load does: without inline errors
// nothing goes on, with them only what arrived followed by the error text.
TEST_F(ExpertURL, CutBodiesFailTheSource)
{
    // The helper adds its routes under /page and returns their paths, so the loops below cover
    // whatever kinds of cut body it offers.
    const QList<QByteArray> paths = addCutBodyRoutes(server, "/page", "<p>front</p>");
    for (const char* method : {"GET", "POST"}) {
        for (bool inlineErrors : {false, true}) {
            defaults.defaults().setObjectForKey(inlineErrors ? "YES" : "NO",
                                                WKLPrefKeyInlineErrorMessages);
            for (const QByteArray& path : paths) {
                SCOPED_TRACE(
                    (method + (' ' + path) + (inlineErrors ? " inline" : "")).toStdString());
                const bool get = qstrcmp(method, "GET") == 0;
                const QString url = server.url(QString::fromLatin1(path));
                configure(url, method, {"a=1"});
                ExpertURLSourceWorker().start(box);
                EXPECT_TRUE(box.hasError());
                // The argument is part of the URL for GET and goes in the body for POST, so the
                // log names a different URL for each.
                const QString shown = get ? url + "?a=1" : url;
                EXPECT_TRUE(log.contains("Source Object \"Src\":A URL failed to load:" + shown
                                         + " Reason:"))
                    << log.texts().join("\n").toStdString();
                // Only a GET with inline errors leaves an object. A POST leaves none in either
                // mode.
                if (!inlineErrors || !get) {
                    EXPECT_TRUE(box.valueArray().isEmpty());
                    continue;
                }
                ASSERT_EQ(box.valueArray().size(), 1);
                EXPECT_TRUE(objects().at(0)->boxDataObject().toByteArray().contains(
                    "HTTP Error loading while loading " + shown.toUtf8()));
            }
        }
    }
}

// ---- curl ----

class CurlSource : public HttpSources
{
protected:
    void SetUp() override
    {
        // The base must go first: it starts the server whose address the next line uses.
        HttpSources::SetUp();
        box.setSourceCURLURL(server.url("/echo"));
        box.setSourceCURLUserAgent("QuillTest/1");
    }
    // Returns a null string when the worker appended nothing, which tests take as "no output".
    // Settings made before the call stay in force for later calls.
    QString run()
    {
        resetRun();
        CURLSourceWorker().start(box);
        return box.valueArray().isEmpty() ? QString() : objects().at(0)->stringValue();
    }
};

TEST_F(CurlSource, QueryFormAndRequestFields)
{
    // Each row is a name and value pair. With no form method set they join the query, giving
    // ?a=1&b=two.
    box.setSourceCURLFormData({QVariantList{"a", "1"}, QVariantList{"b", "two"}});
    box.setSourceCURLCookie("k=v");
    box.setSourceCURLReferer("http://ref.example/");
    const QString output = run();
    EXPECT_TRUE(output.startsWith("GET /echo?a=1&b=two\n")) << output.toStdString();
    const HttpRequestRecord request = server.requests().value(0);
    EXPECT_EQ(request.header("User-Agent"), "QuillTest/1");
    EXPECT_EQ(request.header("Cookie"), "k=v");
    EXPECT_EQ(request.header("Referer"), "http://ref.example/");
    const auto object = objects().at(0);
    // Unlike the Expert URL source, the object and the log line name the URL as configured,
    // without the form data.
    EXPECT_EQ(object->boxSourceURL(), server.url("/echo"));
    EXPECT_EQ(object->boxDataType(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("CURL:Loaded %1 bytes from %2")
                                 .arg(object->boxDataSize())
                                 .arg(server.url("/echo"))));
    EXPECT_FALSE(box.hasError());
}

// Form values go as literal strings: "@path" never makes curl send a local file.
TEST_F(CurlSource, PostFormSendsValuesLiterally)
{
    // Method 1 sends the rows as a multipart POST instead of a query.
    box.setSourceCURLWhichFormMethod(1);
    // The pair is wrapped in a QVariant so that it stays one row; a lone inner list in braces
    // could be taken as the whole list.
    box.setSourceCURLFormData({QVariant(QVariantList{"f", "@/etc/hostname"})});
    EXPECT_FALSE(run().isNull());
    const HttpRequestRecord request = server.requests().value(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data"));
    // In a multipart body a value follows the empty line after its part's header. Finding
    // "@/etc/hostname" there shows the text itself was sent, not the contents of that path.
    EXPECT_TRUE(request.body.contains("name=\"f\"\r\n\r\n@/etc/hostname\r\n"))
        << request.body.constData();
}

TEST_F(CurlSource, WhatDataReturnedAndRedirects)
{
    server.addRoute("/moved", HttpResponse::redirect(302, server.url("/echo").toLatin1()));
    struct Case
    {
        const char* target;
        int dataReturned;
        bool follow;
        const char* starts; // "" for no output
    };
    // 0 asks for the body, 1 for the header and 2 for both. A redirect that isn't followed has its
    // own 302 header to give with 2, which counts as a result, but with 0 there is nothing to pass
    // on and the run fails.
    const Case cases[] = {
        {"/echo", 0, true, "GET /echo\n"},
        {"/echo", 1, true, "HTTP/1.1 200 OK\r\n"},
        {"/echo", 2, true, "HTTP/1.1 200 OK\r\n"},
        {"/moved", 0, true, "GET /echo\n"},
        {"/moved", 2, false, "HTTP/1.1 302 Found\r\n"},
        {"/moved", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.dataReturned));
        // The three settings outlive a run, so each case sets them all.
        box.setSourceCURLURL(server.url(c.target));
        box.setSourceCURLWhatDataReturned(c.dataReturned);
        box.setSourceCURLShouldFollow(c.follow);
        const QString output = run();
        if (*c.starts) {
            EXPECT_TRUE(output.startsWith(c.starts)) << output.toStdString();
            EXPECT_FALSE(box.hasError());
        } else {
            EXPECT_TRUE(output.isNull());
            EXPECT_TRUE(box.hasError());
            EXPECT_TRUE(log.contains("CURL:Error loading URL " + server.url(c.target) + "."));
        }
        if (c.dataReturned == 1) {
            EXPECT_FALSE(output.contains("GET /echo"));
        }
        // With both parts asked for, the body must come straight after the empty line that ends
        // the header.
        if (c.dataReturned == 2 && c.follow) {
            EXPECT_TRUE(output.contains("\r\n\r\nGET /echo\n"));
        }
    }
}

// An answer outside 2xx fails the box; its body goes on only when errors are wanted inline.
TEST_F(CurlSource, ErrorAnswersFailTheBox)
{
    server.addRoute("/missing", HttpResponse::text(404, "<h1>gone</h1>"));
    server.addRoute("/broken", HttpResponse::text(503, "<h1>later</h1>"));
    const struct
    {
        const char* path;
        const char* reason;
        const char* body;
    } answers[] = {{"/missing", "404 not found", "<h1>gone</h1>"},
                   {"/broken", "503 service unavailable", "<h1>later</h1>"}};
    for (const bool inline_ : {false, true}) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(a.path) + (inline_ ? " inline" : ""));
            defaults.defaults().setBoolForKey(inline_, WKLPrefKeyInlineErrorMessages);
            box.setSourceCURLURL(server.url(a.path));
            // The status alone decides the failure; the preference only decides whether the error
            // page is passed on.
            EXPECT_EQ(run(), inline_ ? QString(a.body) : QString());
            EXPECT_TRUE(box.hasError());
            EXPECT_TRUE(
                log.contains("A URL failed to load:" + server.url(a.path) + " Reason:" + a.reason));
        }
    }
}

// The body is read as any page is: the charset the answer names, else UTF-8 when it is valid
// UTF-8; the header blocks stay the ASCII they are.
TEST_F(CurlSource, BodyIsDecodedAsAPageIs)
{
    const QString text = QStringLiteral("caf\u00e9 \u65e5\u672c");
    server.addRoute("/utf8", HttpResponse::text(200, text.toUtf8(), "text/plain"));
    // The single byte E9 is not valid UTF-8, so the accented letter comes out right only if the
    // named charset is used. The /utf8 route names no charset and relies on the bytes being valid
    // UTF-8.
    server.addRoute(
        "/latin1",
        HttpResponse::text(200, QByteArray("caf\xe9"), "text/plain; charset=iso-8859-1"));
    server.addRoute("/moved", HttpResponse::redirect(302, server.url("/utf8").toLatin1()));
    const struct
    {
        const char* path;
        int dataReturned;
        QString body;
    } cases[] = {
        {"/utf8", 0, text},
        {"/utf8", 2, text},
        {"/latin1", 0, QStringLiteral("caf\u00e9")},
        {"/latin1", 2, QStringLiteral("caf\u00e9")},
        {"/moved", 2, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.dataReturned));
        box.setSourceCURLURL(server.url(c.path));
        box.setSourceCURLWhatDataReturned(c.dataReturned);
        box.setSourceCURLShouldFollow(true);
        const QString output = run();
        // Compares the end because with 2 the header text stands before the body. For /moved this
        // also shows that the text of the final page is the one decoded.
        EXPECT_TRUE(output.endsWith(c.body)) << output.toStdString();
        if (c.dataReturned == 2) {
            EXPECT_TRUE(output.startsWith("HTTP/1.1 ")) << output.toStdString();
        }
        EXPECT_FALSE(box.hasError());
    }
}

// A line break in a header value never becomes a header line of the user's choosing: the
// value is not sent, the request still is.
TEST_F(CurlSource, HeaderValuesWithLineBreaksAreNotSent)
{
    // Sent as it is, this value would end its own header line and start a second one named
    // X-Injected.
    const QString injected = QStringLiteral("x=1\r\nX-Injected: yes");
    const struct
    {
        // Also the word the log message uses for the field.
        const char* name;
        std::function<void(BoxSourceObject&, const QString&)> set;
        const char* header;
    } cases[] = {
        {"user agent", [](BoxSourceObject& b, const QString& v) { b.setSourceCURLUserAgent(v); },
         "User-Agent"},
        {"cookie", [](BoxSourceObject& b, const QString& v) { b.setSourceCURLCookie(v); },
         "Cookie"},
        {"referer", [](BoxSourceObject& b, const QString& v) { b.setSourceCURLReferer(v); },
         "Referer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(box, injected);
        EXPECT_FALSE(run().isNull());
        // resetRun() keeps settings, so the value is taken out here; otherwise the next case would
        // run with two bad fields.
        c.set(box, QString());
        // Stops the test if no request arrived, since first() needs a list that isn't empty.
        ASSERT_EQ(server.requests().size(), 1);
        const HttpRequestRecord request = server.requests().first();
        EXPECT_TRUE(request.header("X-Injected").isNull());
        // The part before the line break must be missing too: the whole value is dropped, not cut
        // short at the break.
        EXPECT_FALSE(request.header(c.header).contains("x=1"));
        EXPECT_TRUE(log.contains(QStringLiteral("The CURL %1 holds control characters and was "
                                                "not sent.")
                                     .arg(QLatin1String(c.name))));
    }
}

TEST_F(CurlSource, UserWithoutPasswordNeverRunsCurl)
{
    box.setSourceCURLUser("someone");
    // The check comes before the transfer, so the box fails and the server sees no request at all.
    EXPECT_TRUE(run().isNull());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(log.contains("CURL configured with username but no password"));
    EXPECT_TRUE(log.contains("when using a username, a password must also be specified."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CurlSource, StoredPasswordReachesTheServerOnly)
{
    box.setSourceCURLUser("someone");
    // The quote and the space would show up as a changed password if the value were not quoted
    // correctly on its way to curl.
    box.setSourceCURLPassword("pa\"ss word");
    const QString output = run();
    EXPECT_FALSE(output.isNull());
    EXPECT_EQ(server.requests().value(0).basicCredentials(), "someone:pa\"ss word");
    EXPECT_FALSE(log.contains("pa\"ss word"));
    EXPECT_FALSE(console.contains("pa\"ss word"));
}

TEST_F(CurlSource, NoServerMarksTheBox)
{
    // Replaces the working address from SetUp with one where the connection is refused.
    box.setSourceCURLURL(deadURL("/gone"));
    EXPECT_TRUE(run().isNull());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(log.contains("CURL:Error loading URL"));
}

// ---- Cut bodies through curl ----

// A body that breaks off before its declared length or its last chunk, or a length far past
// what is sent, is refused by both curl sources as by the others: nothing goes on, the box
// is marked, and a page-changed record keeps its last state.
TEST_F(HttpSources, CurlSourcesRefuseCutBodies)
{
    const QByteArray page = "<p>front</p>";
    // Adds routes with false lengths and compressed bodies to the cut ones used in the Expert URL
    // test.
    const QList<QByteArray> paths = addCutBodyRoutes(server, "/page", page)
        + addCutLengthAndCompressedRoutes(server, "/page", page);
    for (const QByteArray& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString url = server.url(QString::fromLatin1(path));
        resetRun();
        box.setSourceCURLURL(url);
        CURLSourceWorker().start(box);
        EXPECT_TRUE(box.valueArray().isEmpty());
        EXPECT_TRUE(box.hasError());
        // A declared length past the size limit is refused as too large before it is read.
        EXPECT_TRUE(log.contains("curl: the transfer of " + url + " failed")
                    || log.contains("The data from URL " + url + " is larger than the limit"))
            << log.texts().join("\n").toStdString();

        // Both workers use the same box and log, so without this the failure of the first would
        // satisfy the checks on the second.
        resetRun();
        // The old header would make a complete page count as changed, so an unchanged record shows
        // that the cut body was refused and not merely judged the same.
        const QVariantMap before{{"url", url}, {"header", "old"}, {"bodysize", 99}};
        box.setSourceLoadIfChangedSettings(before);
        LoadIfChangedSourceWorker().start(box);
        EXPECT_TRUE(box.valueArray().isEmpty());
        EXPECT_TRUE(box.hasError());
        EXPECT_EQ(box.sourceLoadIfChangedSettings(), before);
    }
}

// ---- Archive ----

// A box of each of these subtypes keeps its settings, in their value forms, through the
// document archive.
TEST_F(HttpSources, EachSubtypeRoundTripsThroughTheArchive)
{
    // A whole second, so the comparison can't fail over a fraction lost in the archive.
    const QDateTime checked = QDateTime::fromSecsSinceEpoch(1700000000);
    // Values are written in the form settings() gives back: switches as YES or NO, choices as
    // numbers, form rows as nested lists. Any other form would fail the exact comparison below.
    const QVariantMap cases[] = {
        {{"subtype", WCKSourceObjTypeKeyLinksOnPage}, {"sourceLinksOnPageURL", "http://h/p.html"}},
        {{"subtype", QUILSourceObjTypeKeyLoadIfChanged},
         {"sourceLoadIfChangedSettings",
          QVariantMap{{"url", "http://h/w"},
                      {"header", "HTTP/1.1 200 OK\r\nETag: \"1\"\r\n\r\n"},
                      {"lastcheck", checked},
                      {"bodysize", 42}}}},
        {{"subtype", WCKSourceObjTypeKeyExpertURL},
         {"expertURLString", "http://h/e"},
         {"expertURLMethod", "POST"},
         {"expertURLArgs", QVariantList{"a=1", "b=2"}},
         {"expertURLHeaderParts", QVariantMap{{"X-One", "1"}}},
         {"expertURLIncludeResultHeader", "YES"}},
        {{"subtype", WCKSourceObjTypeKeyCURL},
         {"sourceCURLURL", "http://h/c"},
         {"sourceCURLUser", "u"},
         {"sourceCURLPassword", ""},
         {"sourceCURLWhatDataReturned", 2},
         {"sourceCURLShouldFollow", "NO"},
         {"sourceCURLUserAgent", "UA"},
         {"sourceCURLCookie", "k=v"},
         {"sourceCURLReferer", "http://r/"},
         {"sourceCURLHeaderLines", QVariantList{"X-A: 1"}},
         {"sourceCURLWhichFormMethod", 1},
         {"sourceCURLFormData", QVariantList{QVariant(QVariantList{"n", "v"})}}},
    };
    // Taken by copy, since the shared keys are added to each map.
    for (QVariantMap settings : cases) {
        SCOPED_TRACE(settings.value("subtype").toString().toStdString());
        settings.insert("title", "Archived");
        settings.insert("type", WCKObjTypeKeySource);
        settings.insert("baseSettingsDict", QVariantMap{{"sourceURLListUserAgent", "Quillmere"}});
        auto original = std::make_shared<BoxSourceObject>();
        original->configureFromSettings(settings);
        // Checks the settings before archiving, so a fault in reading or writing settings isn't
        // taken for one in the archive.
        ASSERT_EQ(*original->settings(), settings);
        // The root goes in as the base pointer type; the cast on the way back shows that the
        // archive restored the actual class.
        const QByteArray data =
            Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(original)));
        const auto back = std::dynamic_pointer_cast<BoxSourceObject>(
            Unarchiver::unarchiveArchivableObjectWithData(data));
        // The cast gives null for a failed read or another class, and the next line dereferences
        // the result.
        ASSERT_TRUE(back);
        EXPECT_EQ(*back->settings(), settings);
    }
}

} // namespace
