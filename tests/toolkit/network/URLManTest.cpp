#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QUrl>

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/StandInNetwork.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/network/HttpTransfer.h"
#include "toolkit/network/Reachability.h"
#include "toolkit/network/URLMan.h"

namespace {

QByteArray text(const QString& s)
{
    return s.toUtf8();
}

class URLManHttpTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    QUrl url(const QString& target) const { return QUrl(server.url(target)); }

    PrivateDefaults defaults;
    HttpTestServer server;
};

TEST_F(URLManHttpTest, HeaderBlockPrecedesBodyInReceivedOrder)
{
    HttpResponse page = HttpResponse::text(200, "hello", "text/plain");
    page.addHeader("ETag", "\"v1\"").addHeader("X-Zeta", "last");
    server.addRoute("/page", page);
    server.addRoute("/empty", HttpResponse::text(200, "", "text/plain"));

    EXPECT_EQ(URLMan::getURLWithHeader(url("/page"), true),
              QByteArray("Content-Type: text/plain\nETag: \"v1\"\nX-Zeta: last\n"
                         "Content-Length: 5\n\nhello"));
    EXPECT_EQ(URLMan::getURLWithHeader(url("/empty"), true),
              QByteArray("Content-Type: text/plain\nContent-Length: 0\n\n"));
    EXPECT_EQ(URLMan::loadURL(url("/page")), QByteArray("hello"));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), QByteArray("Quillmere"));
    EXPECT_EQ(server.requests().at(0).method, QByteArray("GET"));
}

TEST_F(URLManHttpTest, ErrorPageIsAnOrdinaryBody)
{
    server.addRoute("/missing", HttpResponse::text(404, "<h1>gone</h1>"));
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(url("/missing"), false, true),
              QByteArray("<h1>gone</h1>"));
}

TEST_F(URLManHttpTest, BrokenTransferKeepsBytesAndAppendsReadFailure)
{
    HttpResponse cut = HttpResponse::text(200, QByteArray(4000, 'x'), "text/plain");
    cut.cutBodyAfter = 1500;
    server.addRoute("/cut", cut);

    const QByteArray inlined = URLMan::getURLWithHeaderShouldInlineErrors(url("/cut"), true, true);
    const QString expectedText =
        QStringLiteral("HTTP Error loading while loading %1 : (Error:104 Domain:1 "
                       "StreamStatus:7)\nHeader:{\n    \"Content-Length\" = 4000;\n"
                       "    \"Content-Type\" = \"text/plain\";\n}")
            .arg(server.url("/cut"));
    EXPECT_EQ(inlined, QByteArray(1500, 'x') + text(expectedText));
    EXPECT_EQ(URLMan::getURLWithHeader(url("/cut"), true), QByteArray(1500, 'x'));
}

// What was read of a failed load still comes back, but the caller learns that it failed: a
// cut body is never the whole page. A reply ending short of its length without any error
// from Qt fails the same way.
TEST_F(URLManHttpTest, FailedLoadsSayWhy)
{
    HttpResponse cut = HttpResponse::text(200, QByteArray(4000, 'x'), "text/plain");
    cut.cutBodyAfter = 1500;
    server.addRoute("/cut", cut);
    server.addRoute("/whole", HttpResponse::text(200, "whole", "text/plain"));
    QString failure = QStringLiteral("not reset");
    EXPECT_EQ(URLMan::loadURL(url("/whole"), &failure), QByteArray("whole"));
    EXPECT_TRUE(failure.isNull());
    EXPECT_EQ(URLMan::loadURL(url("/cut"), &failure), QByteArray(1500, 'x'));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(URLMan::postDataToURLWithHeader("a=b", url("/cut"), false, &failure),
              QByteArray(1500, 'x'));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(URLMan::loadURL(QUrl(), &failure).isNull());
    EXPECT_FALSE(failure.isEmpty());

    StandInNetwork network([](const HttpTransfer::Request&) {
        return StandInNetwork::Reply{200, {{"Content-Length", "4000"}}, QByteArray(100, 's')};
    });
    const QString shortBody = QStringLiteral("The connection closed after 100 of 4000 bytes.");
    const QUrl page("http://stand.in/page");
    EXPECT_EQ(URLMan::loadURL(page, &failure), QByteArray(100, 's'));
    EXPECT_EQ(failure, shortBody);
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(page, false, true),
              QByteArray(100, 's')
                  + text(QStringLiteral("HTTP Error loading while loading http://stand.in/page : "
                                        "(Error:104 Domain:1 StreamStatus:7)\nHeader:{\n"
                                        "    \"Content-Length\" = 4000;\n}")));
    EXPECT_EQ(URLMan::postDataToURLWithHeader("a=b", page, false, &failure), QByteArray(100, 's'));
    EXPECT_EQ(failure, shortBody);
}

TEST_F(URLManHttpTest, RequestThatCannotBeMade)
{
    EXPECT_TRUE(URLMan::getURLWithHeaderShouldInlineErrors(QUrl(), true, false).isNull());
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(QUrl(), true, true),
              QByteArray("ERROR:loading URL:\n(DEBUG myRequest == NULL)"));
    EXPECT_EQ(URLMan::postDataToURLWithHeader("a=b", QUrl(), true), QByteArray(""));
}

TEST_F(URLManHttpTest, RefusedConnectionIsAnOpenFailure)
{
    HttpTestServer closed;
    ASSERT_TRUE(closed.start());
    const QString address = closed.url("/x");
    closed.stop();
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(QUrl(address), true, true),
              text(QStringLiteral("Error while opening %1 : (Error:111 Domain:1)\n"
                                  "CFReadStreamOpen")
                       .arg(address)));
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(QUrl(address), true, false),
              QByteArray(""));
    EXPECT_EQ(URLMan::postDataToURLWithHeader("a=b", QUrl(address), true), QByteArray(""));
    // A redirect that leads there fails to open as well, although its first request went out.
    server.addRoute("/to-closed", HttpResponse::redirect(302, address.toUtf8()));
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(url("/to-closed"), true, true),
              text(QStringLiteral("Error while opening %1 : (Error:111 Domain:1)\n"
                                  "CFReadStreamOpen")
                       .arg(server.url("/to-closed"))));
}

TEST_F(URLManHttpTest, ReadFailureBeforeAnyHeaderIsNotAnOpenFailure)
{
    HttpResponse hangUp;
    hangUp.closeWithoutAnswer = true;
    server.addRoute("/hang-up", hangUp);
    server.addRoute("/moved", HttpResponse::redirect(302, "/hang-up"));
    for (const char* target : {"/hang-up", "/moved"}) {
        SCOPED_TRACE(target);
        ConsoleCapture console;
        const QByteArray inlined =
            URLMan::getURLWithHeaderShouldInlineErrors(url(target), true, true);
        const QString expected = QStringLiteral("HTTP Error while loading %1 : (Error:104 "
                                                "Domain:1 StreamStatus:7)\nTypeRef for Header "
                                                "was NULL")
                                     .arg(server.url(target));
        EXPECT_EQ(inlined, text(expected)) << inlined.constData();
        EXPECT_TRUE(console.contains(
            "URLMan:getURL:CFReadStream:HTTP ERROR:error:104 domain:1 streamStatus:7 "
            "(TYPEREF FOR HEADER DICT WAS NIL/NULL)"));
        EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(url(target), true, false),
                  QByteArray(""));
    }
}

TEST(URLManTls, UntrustedCertificateGivesBadCertificateTextWithoutCredentials)
{
    PrivateDefaults defaults;
    HttpTestServer server(HttpTestServer::Tls);
    ASSERT_TRUE(server.start());
    server.addRoute("/x", HttpResponse::text(200, "secret page"));
    const QUrl withUser(server.urlWithUserInfo("/x", QStringLiteral("joe:hunter2")));
    // A trust store of its own, which a machine without a CA bundle has as well: without
    // one the library refuses before it sees the certificate.
    HttpSession::setExtraTrustedCertificates(HttpTestServer::unrelatedCertificatePem());
    const auto restore = qScopeGuard([] { HttpSession::setExtraTrustedCertificates({}); });

    EXPECT_EQ(
        URLMan::getURLWithHeaderShouldInlineErrors(withUser, true, true),
        text(QStringLiteral("Error while opening %1 : (Bad Certificate)\n").arg(server.url("/x"))));
    EXPECT_TRUE(server.requests().isEmpty());
}

struct CredentialCase
{
    const char* name;
    QString userInfo;
    bool redirectElsewhere; // false: redirect on the same server
    QByteArray firstCredentials;
    QByteArray secondCredentials;
};

TEST_F(URLManHttpTest, CredentialsGoOnlyToTheirOwnHost)
{
    HttpTestServer other;
    ASSERT_TRUE(other.start());
    other.addRoute("/land", HttpResponse::text(200, "other"));
    server.addRoute("/land", HttpResponse::text(200, "same"));
    server.addRoute("/away", HttpResponse::redirect(302, other.url("/land").toUtf8()));
    server.addRoute("/near", HttpResponse::redirect(301, "/land"));

    const CredentialCase cases[] = {
        {"user and password, same host", QStringLiteral("joe:pa%3Ass"), false, "joe:pa:ss",
         "joe:pa:ss"},
        {"user and password, other host", QStringLiteral("joe:pass"), true, "joe:pass", {}},
        {"user without password", QStringLiteral("joe"), false, {}, {}},
        {"user with empty password", QStringLiteral("joe:"), false, {}, {}},
    };
    for (const CredentialCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        other.clearRequests();
        const QString target =
            c.redirectElsewhere ? QStringLiteral("/away") : QStringLiteral("/near");
        const QByteArray body = URLMan::loadURL(QUrl(server.urlWithUserInfo(target, c.userInfo)));
        EXPECT_EQ(body, c.redirectElsewhere ? QByteArray("other") : QByteArray("same"));
        QList<HttpRequestRecord> seen = server.requests() + other.requests();
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen.at(0).basicCredentials(), c.firstCredentials);
        EXPECT_EQ(seen.at(1).basicCredentials(), c.secondCredentials);
    }
}

TEST_F(URLManHttpTest, PostSendsFormFieldsInOrderAndFollowsSeeOther)
{
    server.addHandler("/form", [](const HttpRequestRecord& r) {
        return HttpResponse::text(200, "got " + r.body, "text/plain");
    });
    server.addRoute("/moved", HttpResponse::redirect(303, "/result"));
    server.addRoute("/result", HttpResponse::text(200, "done", "text/plain"));

    EXPECT_EQ(URLMan::postDataToURLWithHeader("a=1&b=2", url("/form"), false),
              QByteArray("got a=1&b=2"));
    const HttpRequestRecord post = server.requests().at(0);
    EXPECT_EQ(post.method, QByteArray("POST"));
    EXPECT_EQ(post.header("User-Agent"),
              StringTable::localizedString(QStringLiteral("QUILUserAgent")).toUtf8());
    EXPECT_EQ(post.header("Content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(post.header("Content-Length"), QByteArray("7"));
    QStringList order;
    for (const auto& field : post.headers)
        order << QString::fromLatin1(field.first).toLower();
    EXPECT_LT(order.indexOf(QStringLiteral("user-agent")),
              order.indexOf(QStringLiteral("connection")));
    EXPECT_LT(order.indexOf(QStringLiteral("connection")),
              order.indexOf(QStringLiteral("content-type")));

    server.clearRequests();
    EXPECT_EQ(URLMan::postDataToURLWithHeader("x=y", url("/moved"), true),
              QByteArray("Content-Type: text/plain\nContent-Length: 4\n\ndone"));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(1).method, QByteArray("GET"));
    EXPECT_TRUE(server.requests().at(1).body.isEmpty());
}

// A POST answered by 307 or 308 is sent again as the same POST; 301, 302 and 303 turn it into
// a GET without a body, as browsers do.
TEST_F(URLManHttpTest, RedirectedPostKeepsItsMethodOnlyFor307And308)
{
    struct Case
    {
        int status;
        const char* method;
        const char* body;
    };
    const Case cases[] = {
        {301, "GET", ""},         {302, "GET", ""},         {303, "GET", ""},
        {307, "POST", "a=1&b=2"}, {308, "POST", "a=1&b=2"},
    };
    server.addHandler("/result", [](const HttpRequestRecord& r) {
        return HttpResponse::text(200, r.method + " " + r.body, "text/plain");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QByteArray path = "/moved" + QByteArray::number(c.status);
        server.addRoute(path, HttpResponse::redirect(c.status, "/result"));
        server.clearRequests();
        EXPECT_EQ(URLMan::postDataToURLWithHeader("a=1&b=2", url(QString::fromLatin1(path)), false),
                  QByteArray(c.method) + " " + c.body);
        ASSERT_EQ(server.requests().size(), 2);
        const HttpRequestRecord again = server.requests().at(1);
        EXPECT_EQ(again.method, QByteArray(c.method));
        EXPECT_EQ(again.body, QByteArray(c.body));
        EXPECT_EQ(again.header("Content-Length").isNull(), qstrcmp(c.method, "GET") == 0);
    }
}

// Fifty redirects in a row are followed to the page, as by the page loads of a source; one
// more is a failed load, not the last redirect taken for the page.
TEST_F(URLManHttpTest, RedirectChainsAreFollowedUpToTheLimit)
{
    constexpr int Allowed = 50;
    for (int hop = 0; hop <= Allowed; ++hop) {
        server.addRoute("/hop" + QByteArray::number(hop),
                        HttpResponse::redirect(302, "/hop" + QByteArray::number(hop + 1)));
    }
    server.addRoute("/hop" + QByteArray::number(Allowed + 1),
                    HttpResponse::text(200, "landed", "text/plain"));
    QString failure;
    EXPECT_EQ(URLMan::loadURL(url("/hop1"), &failure), QByteArray("landed"));
    EXPECT_TRUE(failure.isNull()) << failure.toStdString();

    server.clearRequests();
    EXPECT_TRUE(URLMan::loadURL(url("/hop0"), &failure).isEmpty());
    EXPECT_FALSE(failure.isNull());
    EXPECT_EQ(server.requests().size(), Allowed + 1);
}

// The header block of a load that went through a redirect holds the final answer's fields
// only: nothing of the redirect, such as its Location, is left over.
TEST_F(URLManHttpTest, HeaderAfterARedirectIsTheFinalAnswersOnly)
{
    HttpResponse moved = HttpResponse::redirect(302, "/final");
    moved.addHeader("X-Hop", "first");
    server.addRoute("/moved", moved);
    server.addRoute("/final", HttpResponse::text(200, "end", "text/plain"));
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post);
        const QByteArray data = post ? URLMan::postDataToURLWithHeader("a=1", url("/moved"), true)
                                     : URLMan::getURLWithHeader(url("/moved"), true);
        EXPECT_EQ(data, QByteArray("Content-Type: text/plain\nContent-Length: 3\n\nend"));
    }
}

TEST_F(URLManHttpTest, TimeOutBoundsSilentAndSlowServers)
{
    defaults.defaults().setIntegerForKey(1, WKLPrefKeyURLLoadTimeout);
    HttpResponse never;
    never.neverAnswer = true;
    server.addRoute("/never", never);
    HttpResponse slow = HttpResponse::text(200, QByteArray(2000, 's'), "text/plain");
    slow.chunkBytes = 100;
    slow.chunkDelayMs = 300;
    server.addRoute("/slow", slow);

    ConsoleCapture console;
    QElapsedTimer clock;
    clock.start();
    // The request went out: the silent server fails the read, not the open.
    EXPECT_EQ(URLMan::getURLWithHeaderShouldInlineErrors(url("/never"), true, true),
              text(QStringLiteral("HTTP Error while loading %1 : (Error:110 Domain:1 "
                                  "StreamStatus:7)\nTypeRef for Header was NULL")
                       .arg(server.url("/never"))));
    // Ended by the one-second limit itself, which says so.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_TRUE(
        console.contains(QStringLiteral("URLMan:getURL:ERROR:time-out after 1 seconds loading %1")
                             .arg(server.url("/never"))))
        << console.lines().join(QLatin1Char('\n')).toStdString();

    const QByteArray partial = URLMan::getURLWithHeaderShouldInlineErrors(url("/slow"), true, true);
    EXPECT_TRUE(partial.startsWith("sss"));
    EXPECT_TRUE(partial.contains("HTTP Error loading while loading")) << partial.constData();
    EXPECT_TRUE(partial.contains("(Error:110 Domain:1 StreamStatus:7)"));
    EXPECT_LT(partial.count('s'), 2000);
}

TEST(URLManUtilities, ValidateURL)
{
    TempDir dir;
    const QString file = dir.writeFile(QStringLiteral("page one.html"), QByteArray("x"));
    const QString folder = dir.makeFolder(QStringLiteral("sub"));
    dir.writeFile(QStringLiteral("a%2xb.txt"), QByteArray("x"));
    dir.writeFile(QStringLiteral("ayb.txt"), QByteArray("x"));
    const struct
    {
        QString url;
        bool valid;
    } cases[] = {
        {QStringLiteral("https://example.org/a"), true},
        {QStringLiteral("http://example.org/a b"), true},
        {QStringLiteral("ftp://example.org/"), true},
        {QStringLiteral("HTTPS://example.org/a"), false},
        {QStringLiteral("gopher://example.org/"), false},
        {QStringLiteral("file://") + file, true},
        {QStringLiteral("file://") + QString(file).replace(u' ', QStringLiteral("%20")), true},
        {QStringLiteral("file://") + folder, false},
        {QStringLiteral("file://") + dir.filePath(QStringLiteral("none.html")), false},
        // "%2x" is no escape: the file of that very name, not one called "axb.txt".
        {QStringLiteral("file://") + dir.filePath(QStringLiteral("a%2xb.txt")), true},
        {QStringLiteral("file://") + dir.filePath(QStringLiteral("a%2yb.txt")), false},
        {QStringLiteral("caf\u00e9://x"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLMan::validateURL(c.url), c.valid) << c.url.toStdString();
    EXPECT_FALSE(URLMan::validURL(QString()));
    EXPECT_TRUE(URLMan::validURL(QStringLiteral("http://x/a b")));
}

TEST(URLManUtilities, ArgumentValuePairs)
{
    const struct
    {
        QString pair;
        QString arg;
        QString val;
    } cases[] = {
        {QStringLiteral("q=cats"), QStringLiteral("q"), QStringLiteral("cats")},
        {QStringLiteral("q="), QStringLiteral("q"), QStringLiteral("")},
        {QStringLiteral("=v"), QStringLiteral(""), QStringLiteral("v")},
        {QStringLiteral("a=b=c"), QString(), QString()},
        {QStringLiteral("plain"), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair.toStdString());
        EXPECT_EQ(URLMan::argFromArgValPair(c.pair), c.arg);
        EXPECT_EQ(URLMan::argFromArgValPair(c.pair).isNull(), c.arg.isNull());
        EXPECT_EQ(URLMan::valFromArgValPair(c.pair), c.val);
        EXPECT_EQ(URLMan::valFromArgValPair(c.pair).isNull(), c.val.isNull());
    }
    EXPECT_EQ(URLMan::argValPairFromArray({QStringLiteral("a b"), QStringLiteral("&")}),
              QStringLiteral("a b=&"));
    ConsoleCapture console;
    const QString none = URLMan::argValPairFromArray({1, 2, 3});
    EXPECT_TRUE(none.isEmpty() && !none.isNull());
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral(
                  "URLMan:argValPairFromArray:DEBUG:ERROR:inArrayPair NOT AN ARRAY PAIR")});
}

TEST(URLManUtilities, PercentEscapes)
{
    const struct
    {
        QString plain;
        QString escaped;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("a%20b")},
        {QStringLiteral("100%"), QStringLiteral("100%25")},
        {QStringLiteral("http://h/p?q=1&r=a+b#f"), QStringLiteral("http://h/p?q=1&r=a+b#f")},
        {QStringLiteral("<\"{|}\\^`[]>"), QStringLiteral("%3C%22%7B%7C%7D%5C%5E%60%5B%5D%3E")},
        {QStringLiteral("tab\there"), QStringLiteral("tab%09here")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(URLMan::stringByAddingPercentEscapes(c.plain), c.escaped);
        EXPECT_EQ(URLMan::stringByReplacingPercentEscapes(c.escaped), c.plain);
    }
    EXPECT_TRUE(URLMan::stringByAddingPercentEscapes(QStringLiteral("caf\u00e9")).isNull());
    EXPECT_EQ(URLMan::stringByReplacingPercentEscapes(QStringLiteral("caf%C3%A9%2541")),
              QStringLiteral("caf\u00e9%41"));
    EXPECT_TRUE(URLMan::stringByReplacingPercentEscapes(QStringLiteral("%FF")).isNull());

    // An escape already written stays, so escaping twice changes nothing; a "%" that no two
    // hex digits follow is no escape, in either direction.
    const struct
    {
        QString given;
        QString escaped;
        QString unescaped;
    } written[] = {
        {QStringLiteral("http://h/search?q=a%20b"), QStringLiteral("http://h/search?q=a%20b"),
         QStringLiteral("http://h/search?q=a b")},
        {QStringLiteral("/files/a%2Fb"), QStringLiteral("/files/a%2Fb"),
         QStringLiteral("/files/a/b")},
        {QStringLiteral("/files/a%2fb%c3%a9"), QStringLiteral("/files/a%2fb%c3%a9"),
         QStringLiteral("/files/a/b\u00e9")},
        {QStringLiteral("/caf%C3%A9 x"), QStringLiteral("/caf%C3%A9%20x"),
         QStringLiteral("/caf\u00e9 x")},
        {QStringLiteral("a%2xb.txt"), QStringLiteral("a%252xb.txt"), QStringLiteral("a%2xb.txt")},
        {QStringLiteral("%%41%4"), QStringLiteral("%25%41%254"), QStringLiteral("%A%4")},
        {QStringLiteral("50% off"), QStringLiteral("50%25%20off"), QStringLiteral("50% off")},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(URLMan::stringByAddingPercentEscapes(c.given), c.escaped);
        EXPECT_EQ(URLMan::stringByAddingPercentEscapes(c.escaped), c.escaped);
        EXPECT_EQ(URLMan::stringByReplacingPercentEscapes(c.given), c.unescaped);
    }
    EXPECT_EQ(URLMan::stringByReplacingPercentEscapes(QStringLiteral("\U0001F600%20%e6%97%a5")),
              QStringLiteral("\U0001F600 \u65e5"));
}

TEST(URLManUtilities, FixedAddresses)
{
    EXPECT_EQ(URLMan::getBackupServer(2), URLMan::getBackupServer(-7));
    EXPECT_NE(URLMan::getBackupServer(0), URLMan::getBackupServer(1));
    EXPECT_FALSE(URLMan::getTestProxyGatewayAddress(1).isEmpty());
    ConsoleCapture console;
    EXPECT_TRUE(URLMan::getTestProxyGatewayAddress(2).isNull());
    EXPECT_TRUE(
        console.contains(QStringLiteral("URLMan:getTestProxyGatewayAddress:IP Address NOT Set")));
}

TEST(Reachability, LocalHostsAreReachableAndTheTestHostIsInjectable)
{
    EXPECT_EQ(HowAmIReachingHost("127.0.0.1"), 2);
    EXPECT_EQ(HowAmIReachingHost("localhost"), 2);
    EXPECT_EQ(HowAmIReachingHost(""), 0);
    EXPECT_EQ(HowAmIReachingHost(nullptr), 0);

    const QString previous = connectivityTestHost();
    setConnectivityTestHost(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(ConnectivityApproved());
    setConnectivityTestHost(QStringLiteral("not a host name"));
    EXPECT_FALSE(ConnectivityApproved());
    setConnectivityTestHost(previous);
}

} // namespace
