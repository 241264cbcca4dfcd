#include "engine/sources/BoxSourceObject.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "engine/sources/workers/GoogleSearchSourceWorker.h"
#include "engine/sources/workers/SOAPSourceWorker.h"
#include "engine/sources/workers/YubNubSourceWorker.h"
#include "engine/sources/BoxSourceDataObject.h"
#include "tests/engine/sources/SourceTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/SoapTestEnvelopes.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/network/SOAPMan.h"

namespace {

// Distinctive enough that a plain substring search of log lines, console output or archive bytes
// shows whether the key got there.
const QString SearchKey = QStringLiteral("s3cr3t-search-key");

// The text of the first element of that name in a request body; null when there is none.
QString sentValue(const QByteArray& body, const QString& name)
{
    // Attributes are skipped by [^>]*, and [^<]* stops at the next tag, so only elements holding
    // plain text match. For name "start", <start xsi:type="xsd:int">20</start> gives "20".
    // Entities are not decoded: an ampersand comes back as &amp;.
    const QRegularExpression pattern(QStringLiteral("<%1[^>]*>([^<]*)</%1>").arg(name));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(body));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Uses value() and not at(), so an index past the end passes an invalid QVariant to fromVariant()
// and does not trip an assertion. Tests still check the size first.
std::shared_ptr<BoxDataObj> objectAt(const BoxSourceObject& box, qsizetype i)
{
    return BoxDataObj::fromVariant(box.valueArray().value(i));
}

// GoogleTest builds a new fixture for each test, so the box, defaults, server and captures start
// fresh. Only the static settings of Locksmith and SOAPMan outlive it, and those are what TearDown
// resets.
class WebServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Locksmith::setSecretStore(&store);
        // The server has to run before url() is asked for its address below. If it fails to start,
        // the assertion leaves SetUp and GoogleTest skips the test body but still calls TearDown.
        ASSERT_TRUE(server.start());
        SOAPMan::setSearchServiceEndpoint(server.url("/search/beta2"));
        defaults.defaults().setObjectForKey(server.url("/parser/parse"),
                                            QUILPrefKeyWebCommandParserURL);
        box.setType(WCKObjTypeKeySource);
        // The title is part of the expected log lines ("Source Object \"Web\":...") and is the
        // source URL of kept search text, so changing it breaks many expectations.
        box.setTitle("Web");
        box.setMyDocument(&document);
    }
    // The store and the server are members of the fixture and die with it. Without this reset the
    // static settings would still refer to them when the next test begins.
    void TearDown() override
    {
        SOAPMan::setSearchServiceEndpoint({});
        Locksmith::setSecretStore(nullptr);
    }
    // Fills in a complete search. A result type of 1 keeps the text of the replies as data; 0
    // treats the results as URLs whose pages are to be loaded. Filter, safe search, restriction
    // and language are left alone, so a test that needs them sets them itself.
    void searchBox(int maxResults, int resultType, int start = 0)
    {
        box.setSubtype(WCKSourceObjTypeKeyGoogleSearch);
        box.setGoogleKey(SearchKey);
        box.setGoogleQuery("quill pens");
        box.setGoogleStartIndex(start);
        box.setGoogleMaxResults(maxResults);
        box.setGoogleResultType(resultType);
    }
    // Priority and whole text must both match, not a part of the line. Lines pile up during a
    // test, so one that repeats a run calls log.clear() first to avoid finding an earlier line.
    bool logged(int priority, const QString& text) const
    {
        return log.lines().contains(LogCapture::Line{priority, text});
    }
    // Compares the path without its query string and keeps the order of arrival, which lets tests
    // match the n-th request to the n-th expected call.
    QList<HttpRequestRecord> requestsTo(const QByteArray& path) const
    {
        QList<HttpRequestRecord> out;
        for (const HttpRequestRecord& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    qint64 storedInteger(const QString& key) const
    {
        return defaults.defaults().integerForKey(key);
    }

    // Members are destroyed in reverse order, so the box goes before the document whose address it
    // was given. Keep box declared after document, store and server.
    PrivateDefaults defaults;
    InMemorySecretStore store;
    HttpTestServer server;
    FakeDocument document;
    BoxSourceObject box;
    LogCapture log;
    ConsoleCapture console;
};

// ---- Search API ----

TEST_F(WebServices, SearchWithoutKeyOrQueryFailsWithoutACall)
{
    // The key is checked before the query: with both missing, the expected line is the one about
    // the key.
    const struct
    {
        QString key, query, line;
    } cases[] = {
        {"", "q",
         "Source Object \"Web\":Google SOAP API Query:ERROR:No Google Key, can't perform queries "
         "without it!"},
        {"", "",
         "Source Object \"Web\":Google SOAP API Query:ERROR:No Google Key, can't perform queries "
         "without it!"},
        {"k", "", "Source Object \"Web\":Google SOAP API Query:ERROR:No Query Set!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Each case gets its own store, so no key saved by an earlier case or by the fixture can
        // stand in for the missing one. It has to be installed before setGoogleKey() is called.
        InMemorySecretStore empty;
        Locksmith::setSecretStore(&empty);
        BoxSourceObject fresh;
        fresh.setTitle("Web");
        fresh.setGoogleKey(c.key);
        fresh.setGoogleQuery(c.query);
        log.clear();
        GoogleSearchSourceWorker().start(fresh);
        EXPECT_TRUE(fresh.hasError());
        EXPECT_TRUE(logged(5, c.line));
        EXPECT_TRUE(fresh.valueArray().isEmpty());
    }
    // The store of the last case no longer exists here, so the fixture's store must be back in
    // place before anything looks up a secret.
    Locksmith::setSecretStore(&store);
    EXPECT_TRUE(server.requests().isEmpty());
    // The lifetime counter counts calls made, so a search refused beforehand leaves it at zero.
    EXPECT_EQ(storedInteger(WKLPrefKeyGoogleQueriesLifetimeCount), 0);
}

// One call asks for at most ten results, so the worker advances the start index by ten and gives
// the last call the remainder. For 25 results from index 5 that is (5, 10), (15, 10) and (25, 5);
// an exact multiple such as 30 adds no empty call.
TEST_F(WebServices, SearchSplitsResultCountIntoCallsOfTen)
{
    server.addRoute("/search/beta2", soapResponse(searchResultEnvelope({"http://r.example/"})));
    const struct
    {
        int maxResults;
        QList<QPair<int, int>> calls; // start, count
    } cases[] = {
        {10, {{5, 10}}},
        {3, {{5, 3}}},
        {11, {{5, 10}, {15, 1}}},
        {25, {{5, 10}, {15, 10}, {25, 5}}},
        {30, {{5, 10}, {15, 10}, {25, 10}}},
    };
    // The defaults persist from case to case, so the expected counter is a running sum: 1, 2, 4, 7
    // and 10 after the five cases.
    qint64 lifetime = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxResults);
        server.clearRequests();
        // The same box serves all cases, and without this the object of the previous case would
        // still be there when the size is checked.
        box.valueArray().clear();
        searchBox(c.maxResults, 1, 5);
        GoogleSearchSourceWorker().start(box);
        const QList<HttpRequestRecord> sent = requestsTo("/search/beta2");
        ASSERT_EQ(sent.size(), c.calls.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sentValue(sent[i].body, "start").toInt(), c.calls[i].first);
            EXPECT_EQ(sentValue(sent[i].body, "maxResults").toInt(), c.calls[i].second);
        }
        lifetime += c.calls.size();
        EXPECT_EQ(storedInteger(WKLPrefKeyGoogleQueriesLifetimeCount), lifetime);

        // Kept text: one string for one call, a list of the texts for several.
        ASSERT_EQ(box.valueArray().size(), 1);
        const auto object = objectAt(box, 0);
        EXPECT_EQ(object->boxSourceURL(), "Web");
        EXPECT_EQ(object->boxDataType(), 1);
        if (c.calls.size() == 1) {
            EXPECT_TRUE(
                object->boxDataObject().toString().contains("URL = \"http://r.example/\";"));
        } else {
            const QVariantList texts = object->boxDataObject().toList();
            ASSERT_EQ(texts.size(), c.calls.size());
            // The upper bound in the log line is start plus count: the case of 11 results logs "15
            // through 16", the case of 25 logs "15 through 25".
            EXPECT_TRUE(logged(1,
                               QString("Source Object \"Web\":doing Google searches 15 through %1")
                                   .arg(15 + c.calls[1].second)));
        }
    }
    EXPECT_FALSE(box.hasError());
}

TEST_F(WebServices, SearchRequestCarriesTheTenParametersAndTheKeyIsNeverLogged)
{
    server.addRoute("/search/beta2", soapResponse(searchResultEnvelope({})));
    searchBox(10, 1, 20);
    box.setGoogleFilter(false);
    box.setGoogleSafeSearch(true);
    box.setGoogleRestrict("countryUK");
    box.setGoogleLanguage("lang_en");
    GoogleSearchSourceWorker().start(box);
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray body = server.requests().at(0).body;
    EXPECT_TRUE(body.contains("<m:doGoogleSearch xmlns:m=\"urn:GoogleSearch\">"))
        << body.constData();
    // The elements must appear in exactly this sequence, so each search below starts where the
    // previous name was found.
    const QStringList order = {"key",      "q",          "start", "maxResults", "filter",
                               "restrict", "safeSearch", "lr",    "ie",         "oe"};
    qsizetype at = 0;
    for (const QString& name : order) {
        // The trailing space ends the name, so "<q " cannot match a longer name, and it relies on
        // each element having an attribute. A missing element gives -1, which fails the check; the
        // next search then starts at the last byte, so the names after it fail too.
        const qsizetype next = body.indexOf("<" + name.toUtf8() + " ", at);
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    EXPECT_EQ(sentValue(body, "key"), SearchKey);
    EXPECT_EQ(sentValue(body, "q"), "quill pens");
    EXPECT_TRUE(body.contains("<filter xsi:type=\"xsd:boolean\">false</filter>"));
    EXPECT_TRUE(body.contains("<safeSearch xsi:type=\"xsd:boolean\">true</safeSearch>"));
    EXPECT_TRUE(body.contains("<start xsi:type=\"xsd:int\">20</start>"));
    EXPECT_EQ(sentValue(body, "restrict"), "countryUK");
    EXPECT_EQ(sentValue(body, "lr"), "lang_en");
    // The test never sets an encoding; both values are supplied by the worker.
    EXPECT_EQ(sentValue(body, "ie"), "latin1");
    EXPECT_EQ(sentValue(body, "oe"), "latin1");

    // A count above ten is cut down before it is sent.
    GoogleSearchSourceWorker::query(box, 0, 50);
    EXPECT_EQ(sentValue(server.requests().at(1).body, "maxResults"), "10");
    EXPECT_TRUE(logged(4, "Max resuts limited to 10"));

    // Runs last so that it covers the lines of both calls, in the log as well as on the console.
    for (const QString& text : log.texts())
        EXPECT_FALSE(text.contains(SearchKey)) << text.toStdString();
    for (const QString& line : console.lines())
        EXPECT_FALSE(line.contains(SearchKey)) << line.toStdString();
}

// A web reply may name local files, and those must not be opened. Of four results only the two
// http ones are loaded, in their original order, and each refused one is logged.
TEST_F(WebServices, SearchResultUrlsLoadThroughTheRunAndOnlyWebUrlsAreUsed)
{
    server.addRoute("/page1", HttpResponse::text(200, "first page"));
    server.addRoute("/page2", HttpResponse::text(200, "second page"));
    const QString base = server.baseUrl();
    server.addRoute("/search/beta2",
                    soapResponse(searchResultEnvelope(
                        {base + "/page1", "file:///etc/passwd", "/etc/hosts", base + "/page2"})));
    searchBox(10, 0);
    // process() and not start(): the worker only gathers the URLs, and the pages are fetched in
    // the rest of the run.
    box.process();
    ASSERT_EQ(box.valueArray().size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<BoxSourceDataObject>(objectAt(box, 0))->stringValue(),
              "first page");
    EXPECT_EQ(std::dynamic_pointer_cast<BoxSourceDataObject>(objectAt(box, 1))->stringValue(),
              "second page");
    EXPECT_FALSE(box.hasError());
    // The count is taken after refusal: four results came back, two are reported.
    EXPECT_TRUE(logged(1, "Source Object \"Web\":Google API SOAP Query returned 2 URLs."));
    for (const char* refused : {"file:///etc/passwd", "/etc/hosts"})
        EXPECT_TRUE(logged(4,
                           QString("Source Object \"Web\":Google API SOAP Query:Refused a result "
                                   "URL that is not http or https:%1")
                               .arg(refused)));
}

TEST_F(WebServices, SeveralSearchCallsCollectTheirUrlsIntoOneLoad)
{
    // Each call answers a page named after its start index.
    const QString base = server.baseUrl();
    server.addHandler("/search/beta2", [base](const HttpRequestRecord& request) {
        const QString start = sentValue(request.body, "start");
        return soapResponse(searchResultEnvelope({base + "/p" + start}));
    });
    server.addHandler("/p0",
                      [](const HttpRequestRecord&) { return HttpResponse::text(200, "zero"); });
    server.addHandler("/p10",
                      [](const HttpRequestRecord&) { return HttpResponse::text(200, "ten"); });
    // Fifteen results need two calls, with start 0 and start 10, so the handler answers with /p0
    // and then /p10. Both pages must end up in one load, in call order.
    searchBox(15, 0);
    box.process();
    ASSERT_EQ(box.valueArray().size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<BoxSourceDataObject>(objectAt(box, 0))->stringValue(),
              "zero");
    EXPECT_EQ(std::dynamic_pointer_cast<BoxSourceDataObject>(objectAt(box, 1))->stringValue(),
              "ten");
    EXPECT_TRUE(
        logged(1, "Source Object \"Web\":Google SOAP API Query:Used 2 Queries and added 2 URLs."));
}

// A SOAP fault in a search is logged but does not set the error flag, unlike a missing key or
// query. The call still counts, since it was made.
TEST_F(WebServices, SearchFaultLogsCountsAndLeavesNothing)
{
    server.addRoute(
        "/search/beta2",
        soapResponse(soapFaultEnvelope("SOAP-ENV:Server", "Invalid authorization key")));
    searchBox(10, 1);
    GoogleSearchSourceWorker().start(box);
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_FALSE(box.hasError());
    EXPECT_TRUE(
        logged(5, "SOAP Error:Result was Fault: (SOAP-ENV:Server) Invalid authorization key"));
    EXPECT_TRUE(logged(5, "Nothing was returned from a SOAP query."));
    EXPECT_TRUE(logged(5, "Source Object \"Web\":Google API query result was nil."));
    EXPECT_EQ(storedInteger(WKLPrefKeyGoogleQueriesLifetimeCount), 1);

    // In several calls a failed call is skipped and the others still count.
    log.clear();
    searchBox(20, 1);
    GoogleSearchSourceWorker().start(box);
    EXPECT_TRUE(logged(
        5, "BoxSourceObject:doSubprocessGoogleSearch:ERROR:thisSoapResult == NIL!!!:(null)"));
    // One call from the first run plus two for twenty results makes three, although all of them
    // failed.
    EXPECT_EQ(storedInteger(WKLPrefKeyGoogleQueriesLifetimeCount), 3);
    // With several calls the list object is added even when no call gave a text, so the box holds
    // one empty list. The single failed call above left the box with nothing.
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_TRUE(objectAt(box, 0)->boxDataObject().toList().isEmpty());
}

TEST_F(WebServices, DailyCountStartsAgainOnAnotherCalendarDay)
{
    // The stored form is written in the C locale whatever the user's language.
    const QLocale previous;
    // A German default makes any formatting or parsing that follows the user's locale show up as a
    // failed expectation.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime now = QDateTime::currentDateTime();
    const auto stamp = [](const QDateTime& t) {
        return QLocale::c().toString(t, "MM/dd/yy hh:mm AP");
    };
    // Every case starts from a count of 4, so 5 means the worker counted on and 1 means it started
    // again. A missing or unreadable date counts on. "same day last year" shares month and day
    // with today, so it fails if the year is not compared.
    const struct
    {
        const char* name;
        QVariant lastDate;
        qint64 expected;
    } cases[] = {
        {"never", QVariant(), 5},
        {"today", stamp(now), 5},
        {"yesterday", stamp(now.addDays(-1)), 1},
        {"same day last year", stamp(now.addYears(-1)), 1},
        {"unreadable", QStringLiteral("sometime"), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid variant stands for no stored date. The key must be removed then, because the
        // date written in the previous case is still in the defaults.
        if (c.lastDate.isValid())
            defaults.defaults().setObjectForKey(c.lastDate, WKLPrefKeyGoogleQueryLastDate);
        else
            defaults.defaults().removeObjectForKey(WKLPrefKeyGoogleQueryLastDate);
        defaults.defaults().setIntegerForKey(4, WKLPrefKeyGoogleQueriesDailyCount);
        log.clear();
        GoogleSearchSourceWorker::countQueryToday();
        EXPECT_EQ(storedInteger(WKLPrefKeyGoogleQueriesDailyCount), c.expected);
        EXPECT_TRUE(logged(2, QString("Today's Google Query Count:%1").arg(c.expected)));
        const QString stored = defaults.defaults().stringForKey(WKLPrefKeyGoogleQueryLastDate);
        EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d (AM|PM)$")
                        .match(stored)
                        .hasMatch())
            << stored.toStdString();
        // A second call on the same day counts on.
        GoogleSearchSourceWorker::countQueryToday();
        EXPECT_EQ(storedInteger(WKLPrefKeyGoogleQueriesDailyCount), c.expected + 1);
    }
    // The default locale is process-wide. The loop uses only EXPECT checks, which do not return
    // early, so this line is reached even after a failure.
    QLocale::setDefault(previous);
}

// ---- SOAP ----

TEST_F(WebServices, SoapSendsParametersInOrderWithNullsAndDropsUnnamedOnes)
{
    const QByteArray reply =
        soapEnvelope("<m:lookUpResponse xmlns:m=\"urn:Things\"><r>found</r></m:lookUpResponse>");
    server.addRoute("/soap", soapResponse(reply));
    // The four parameters cover the cases: text that needs escaping, a name without a value, a
    // value without a name, and a number. The nameless one must vanish without disturbing the
    // order of the rest.
    const QVariantMap stored{
        {"endpoint", server.url("/soap")},
        {"methodname", "lookUp"},
        {"namespace", "urn:Things"},
        {"action", "urn:Things#lookUp"},
        {"parameters",
         QVariantList{QVariantMap{{"name", "first"}, {"value", "one & two"}},
                      QVariantMap{{"name", "gap"}}, QVariantMap{{"value", "orphan"}},
                      QVariantMap{{"name", "count"}, {"value", 3}}}}};
    box.setSubtype(QUILSourceObjTypeKeySOAP);
    box.setSourceSOAPSettings(stored);
    SOAPSourceWorker().start(box);

    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequestRecord request = server.requests().at(0);
    EXPECT_EQ(request.header("SOAPAction"), "urn:Things#lookUp");
    const QByteArray body = request.body;
    const qsizetype first = body.indexOf("<first ");
    const qsizetype gap = body.indexOf("<gap xsi:nil=\"true\"/>");
    const qsizetype count = body.indexOf("<count ");
    // Since first is at least 0 and each later position must be greater, this checks order and
    // presence together: a missing element has position -1 and fails.
    EXPECT_TRUE(first >= 0 && gap > first && count > gap) << body.constData();
    EXPECT_TRUE(body.contains("one &amp; two"));
    EXPECT_FALSE(body.contains("orphan"));
    EXPECT_TRUE(logged(1, "Source Object(Web):SOAP Source:Inserted NULL for argument named gap"));
    EXPECT_TRUE(logged(
        4, "Source Object(Web):SOAP Source:Skipped unnamed/null parameter with value orphan"));

    ASSERT_EQ(box.valueArray().size(), 1);
    // No result type is set, so the whole envelope is kept as text, not just the value inside it.
    EXPECT_EQ(objectAt(box, 0)->boxDataObject().toString(), QString::fromUtf8(reply));
    EXPECT_EQ(objectAt(box, 0)->boxSourceURL(), server.url("/soap"));
    EXPECT_EQ(objectAt(box, 0)->boxDataType(), 1);
    EXPECT_FALSE(box.hasError());
    // The run fills in nulls and drops a parameter for the request only; the stored settings must
    // stay as they were.
    EXPECT_EQ(box.sourceSOAPSettings(), stored);
}

// Any reply that yields no payload leaves the box empty, sets the error flag and logs the
// endpoint. The raw setting does not let an empty or non-XML body through.
TEST_F(WebServices, SoapRepliesAndFailures)
{
    const QByteArray ok = soapEnvelope("<m:fResponse xmlns:m=\"urn:x\"><r>42</r></m:fResponse>");
    const QByteArray rpc =
        "<?xml version=\"1.0\"?><methodResponse><params><param><value>"
        "<struct><member><name>answer</name><value><int>42</int></value></member>"
        "</struct></value></param></params></methodResponse>";
    const struct
    {
        const char* name;
        HttpResponse reply;
        int protocol;
        int resultsType;
        // The test is isNull() and not isEmpty(), so {} in a row means that no object at all is
        // expected.
        QString payload; // null: no result
        QString line; // expected log line besides the worker's own
    } cases[] = {
        {"raw reply", soapResponse(ok), 0, 0, QString::fromUtf8(ok), {}},
        {"decoded XML-RPC", soapResponse(rpc), 2, 1, "{\n    answer = 42;\n}", {}},
        {"fault with detail",
         soapResponse(soapFaultEnvelope("Client", "bad", "no such thing")),
         0,
         0,
         {},
         "SOAP Fault:no such thing"},
        {"empty reply", HttpResponse::text(200, ""), 0, 0, {}, {}},
        {"not XML", HttpResponse::text(500, "<html>oops"), 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Registering the same path again replaces the reply of the previous case.
        server.addRoute("/soap", c.reply);
        BoxSourceObject fresh;
        fresh.setTitle("Web");
        fresh.setSourceSOAPSettings({{"endpoint", server.url("/soap")},
                                     {"methodname", "f"},
                                     {"protocol", c.protocol},
                                     {"resultstype", c.resultsType}});
        log.clear();
        SOAPSourceWorker().start(fresh);
        if (c.payload.isNull()) {
            EXPECT_TRUE(fresh.valueArray().isEmpty());
            EXPECT_TRUE(fresh.hasError());
            EXPECT_TRUE(logged(5,
                               "Source Object(Web):SOAP Source:Got no result from endpoint "
                                   + server.url("/soap")));
        } else {
            ASSERT_EQ(fresh.valueArray().size(), 1);
            EXPECT_EQ(objectAt(fresh, 0)->boxDataObject().toString(), c.payload);
            EXPECT_FALSE(fresh.hasError());
        }
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(logged(5, c.line));
        }
    }
}

TEST_F(WebServices, SoapWithoutEndpointSendsNothing)
{
    box.setSourceSOAPSettings({{"methodname", "f"}});
    SOAPSourceWorker().start(box);
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(logged(4, "No endpoint set in SOAP parameters."));
    // The endpoint is appended to this text, so with none set the line ends in a space that
    // belongs to the expected string.
    EXPECT_TRUE(logged(5, "Source Object(Web):SOAP Source:Got no result from endpoint "));
    EXPECT_TRUE(server.requests().isEmpty());
}

// ---- Web command ----

TEST_F(WebServices, WebCommandIsOneEscapedQueryValueAndFollowsRedirects)
{
    server.addRoute("/parser/parse", HttpResponse::redirect(302, "/landing"));
    server.addRoute("/landing", HttpResponse::text(200, "landing page"));
    // Holds the characters that would change the meaning of a query string if sent as they are.
    // "%41" looks like an escape already, so its percent sign must become %25, giving %2541;
    // otherwise the server would read the letter A.
    const QString command = "g quill & ink #1 + 50% %41";
    box.setSubtype(QUILSourceObjTypeKeyYubNub);
    box.setSourceYubNubCommand(command);
    YubNubSourceWorker().start(box);

    const QList<HttpRequestRecord> sent = requestsTo("/parser/parse");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target,
              "/parser/parse?command=g%20quill%20%26%20ink%20%231%20%2B%2050%25%20%2541");
    EXPECT_FALSE(sent[0].header("User-Agent").isEmpty());
    EXPECT_EQ(requestsTo("/landing").size(), 1);

    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(objectAt(box, 0)->boxDataObject().toString(), "landing page");
    EXPECT_EQ(objectAt(box, 0)->boxSourceURL(), "YubNub Command: " + command);
    EXPECT_FALSE(box.hasError());
    // Twelve bytes is the length of "landing page", so the size logged is that of the final page,
    // not of the redirect.
    EXPECT_TRUE(
        logged(1, "Source Object (Web):YubNub:Loaded 12 bytes from YubNub command:" + command));
}

TEST_F(WebServices, WebCommandServiceIsChosenInTheUserDefaults)
{
    server.addRoute("/other/parse", HttpResponse::text(200, "other service"));
    // Replaces the address set in SetUp. The service name set next changes the label of the result
    // too, from "YubNub Command: " to "Otherhub Command: ".
    defaults.defaults().setObjectForKey(server.url("/other/parse"), QUILPrefKeyWebCommandParserURL);
    defaults.defaults().setObjectForKey("Otherhub", QUILPrefKeyWebCommandServiceName);
    box.setSourceYubNubCommand("wp ink");
    YubNubSourceWorker().start(box);
    ASSERT_EQ(requestsTo("/other/parse").size(), 1);
    EXPECT_TRUE(requestsTo("/parser/parse").isEmpty());
    ASSERT_EQ(box.valueArray().size(), 1);
    EXPECT_EQ(objectAt(box, 0)->boxSourceURL(), "Otherhub Command: wp ink");
}

// A successful status with an empty body counts as a failure. The log line has the same wording as
// for a loaded page, but priority 4 instead of 1.
TEST_F(WebServices, WebCommandWithoutOutputIsAnError)
{
    server.addRoute("/parser/parse", HttpResponse::text(200, ""));
    box.setSourceYubNubCommand("ls");
    YubNubSourceWorker().start(box);
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(logged(4, "Source Object (Web):YubNub:Loaded 0 bytes from YubNub command:ls"));
    // Shows that the request was really made, which separates this error from a command that is
    // never sent.
    EXPECT_EQ(requestsTo("/parser/parse").size(), 1);
}

// A command with a letter outside ASCII sets the error flag before any request goes out. The
// escape in the literal keeps the source independent of the file encoding.
TEST_F(WebServices, WebCommandThatCannotBeEscapedIsNotSent)
{
    box.setSourceYubNubCommand(QStringLiteral("g caf\u00e9"));
    YubNubSourceWorker().start(box);
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// ---- Archive ----

TEST_F(WebServices, EachSubtypeRoundTripsThroughTheArchive)
{
    // Applies the common type and title, then lets fill set the fields of one subtype. A new
    // subtype needs only another entry in the array below.
    const auto make = [](const QString& subtype,
                         const std::function<void(BoxSourceObject&)>& fill) {
        auto source = std::make_shared<BoxSourceObject>();
        source->setType(WCKObjTypeKeySource);
        source->setTitle("Archived");
        source->setSubtype(subtype);
        fill(*source);
        return source;
    };
    const std::shared_ptr<BoxSourceObject> boxes[] = {
        make(WCKSourceObjTypeKeyGoogleSearch,
             [](BoxSourceObject& b) {
                 b.setGoogleKey(SearchKey);
                 b.setGoogleQuery("ink");
                 // The search values are picked to be recognisable after loading; 25 and the false
                 // filter are read back one by one at the end of the test.
                 b.setGoogleStartIndex(30);
                 b.setGoogleMaxResults(25);
                 b.setGoogleFilter(false);
                 b.setGoogleSafeSearch(true);
                 b.setGoogleRestrict("countryUK");
                 b.setGoogleLanguage("lang_de");
                 b.setGoogleResultType(0);
             }),
        make(QUILSourceObjTypeKeySOAP,
             [](BoxSourceObject& b) {
                 // Nothing is started in this test, so the endpoint is only data and is never
                 // contacted.
                 b.setSourceSOAPSettings(
                     {{"endpoint", "http://127.0.0.1:9/soap"},
                      {"methodname", "f"},
                      {"protocol", 2},
                      {"resultstype", 1},
                      {"parameters", QVariantList{QVariantMap{{"name", "a"}, {"value", 7}}}}});
             }),
        make(QUILSourceObjTypeKeyYubNub,
             [](BoxSourceObject& b) { b.setSourceYubNubCommand("g ink"); }),
    };
    for (const auto& original : boxes) {
        SCOPED_TRACE(original->subtype().toStdString());
        // The pointer is converted to BoxPtr first, so the variant holds that type and not a
        // pointer to the derived class. The cast after loading then proves that the concrete class
        // was restored.
        const QByteArray data =
            Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(original)));
        EXPECT_FALSE(data.contains(SearchKey.toUtf8()));
        const auto back = std::dynamic_pointer_cast<BoxSourceObject>(
            Unarchiver::unarchiveArchivableObjectWithData(data));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->settings(), original->settings());
    }
    // The box is archived afresh because the loop keeps none of its results, and single values are
    // to be checked here.
    const auto search =
        std::dynamic_pointer_cast<BoxSourceObject>(Unarchiver::unarchiveArchivableObjectWithData(
            Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(boxes[0])))));
    // The loop found no plain copy of the key in the archive, yet the loaded box must still return
    // it. The fixture's secret store has to remain installed up to this point.
    EXPECT_EQ(search->googleKey(), SearchKey);
    // The flag is held as the text "NO", not as a boolean, while the result count stays a number.
    EXPECT_EQ(search->settings()->value("googleFilter"), "NO");
    EXPECT_EQ(search->settings()->value("googleMaxResults"), 25);
}

} // namespace
