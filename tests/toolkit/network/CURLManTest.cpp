/*
 * Checks how CURLMan turns a map of settings into a curl command line and runs it, and how
 * QUILAnalyst compares headers and takes URLs apart. The argument tests look at the built list or
 * credentials text directly, without running a transfer. The run tests call doCURL against a local
 * HttpTestServer, so the evidence is what the server received, what came back as output, and what
 * /proc shows while the server is still answering. A refused run shows as a null result together
 * with an empty request list.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <sys/stat.h>

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/network/CURLMan.h"
#include "toolkit/network/QUILAnalyst.h"

namespace {

// A form field as CURLMan takes it: a list of exactly two entries, name then value. The lists of
// one and three entries in the cases below are the malformed counterpart.
QVariantList pair(const QString& name, const QString& value)
{
    return {name, value};
}

TEST(CURLManArguments, SettingsBecomeArgumentsInOrder)
{
    PrivateDefaults defaults;
    const QString u = QStringLiteral("http://h/p");
    // The timeout that applies while no preference is set; it closes each expected list.
    const QStringList tail = {QStringLiteral("--max-time"), QStringLiteral("180")};
    // The order within a list is part of the expectation: -s first, the options from the settings
    // next, then --url and the timeout. DataReturned is given both as a number and as text, and
    // both must work. A cookie without an equals sign goes out as a header because curl reads such
    // a --cookie value as a file name. In the same way --form-string keeps a leading @ or < as
    // plain text, where --form would read a file.
    const struct
    {
        const char* name;
        QVariantMap settings;
        QStringList expected;
    } cases[] = {
        {"header only, following",
         {{"URL", u}, {"DataReturned", 1}, {"ShouldFollow", "YES"}},
         QStringList{"-s", "-I", "-L", "--url", u} + tail},
        {"header and body as text, not following",
         {{"URL", u}, {"DataReturned", "2"}, {"ShouldFollow", "NO"}},
         QStringList{"-s", "-i", "--url", u} + tail},
        {"agent, cookie pair, referer",
         {{"URL", u}, {"User-Agent", "Agent/1"}, {"Cookie", "a=b; c=d"}, {"Referer", "http://r/"}},
         QStringList{"-s", "--user-agent", "Agent/1", "--cookie", "a=b; c=d", "--referer",
                     "http://r/", "--url", u}
             + tail},
        {"cookie text without equals is a header, not a file",
         {{"URL", u}, {"Cookie", "/etc/passwd"}},
         QStringList{"-s", "--header", "Cookie: /etc/passwd", "--url", u} + tail},
        {"form fields posted as strings",
         {{"URL", u},
          {"POST", "YES"},
          {"FormData", QVariantList{pair("a", "@/etc/passwd"), pair("b", "<x")}}},
         QStringList{"-s", "--form-string", "a=@/etc/passwd", "--form-string", "b=<x", "--url", u}
             + tail},
        {"form fields as query, unescaped, on a URL with a query",
         {{"URL", u + "?x=1"},
          {"POST", "NO"},
          {"FormData", QVariantList{pair("a", "1 2"), pair("b", "&")}}},
         QStringList{"-s", "--url", u + "?x=1?a=1 2&b=&"} + tail},
        {"an entry that is not a pair is left out of a form",
         {{"URL", u},
          {"POST", "YES"},
          {"FormData", QVariantList{pair("a", "1"), QVariantList{"x", "y", "z"}, pair("b", "2")}}},
         QStringList{"-s", "--form-string", "a=1", "--form-string", "b=2", "--url", u} + tail},
        {"an entry that is not a pair is left out of a query",
         {{"URL", u},
          {"POST", "NO"},
          {"FormData", QVariantList{QVariantList{"x"}, pair("b", "2")}}},
         QStringList{"-s", "--url", u + "?b=2"} + tail},
        {"an agent that would add a header line is not sent",
         {{"URL", u}, {"User-Agent", "a\r\nX-Injected: 1"}},
         QStringList{"-s", "--url", u} + tail},
        {"an agent with a NUL is not sent",
         {{"URL", u}, {"User-Agent", QString::fromUtf8("a\0b", 3)}},
         QStringList{"-s", "--url", u} + tail},
        {"empty texts add nothing",
         {{"URL", u},
          {"User-Agent", ""},
          {"Cookie", ""},
          {"Referer", ""},
          {"FormData", QVariantList{}}},
         QStringList{"-s", "--url", u} + tail},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CURLMan::argumentsForSettings(c.settings, {}), c.expected) << c.name;

    // With a credentials file, -K and its path come straight after -s, ahead of what the settings
    // add. An empty path, as in the loop above, adds no -K at all.
    EXPECT_EQ(CURLMan::argumentsForSettings({{"URL", u}, {"DataReturned", 1}}, "/tmp/f"),
              QStringList({"-s", "-K", "/tmp/f", "-I", "--url", u}) + tail);
    defaults.defaults().setIntegerForKey(7, QStringLiteral("Pref Key URL Load Timeout"));
    // For a URL alone the list is -s, --url and the URL, so mid(3) leaves just the timeout pair,
    // which now carries 7 in place of 180.
    EXPECT_EQ(CURLMan::argumentsForSettings({{"URL", u}}, {}).mid(3),
              QStringList({"--max-time", "7"}));
}

TEST(CURLManArguments, CredentialsFileQuotesAndRefusesLineBreaks)
{
    // Inside a quoted value curl's config format uses the backslash as escape, so each quote and
    // each backslash gets one in front: p"w\x y is written as p\"w\\x y.
    EXPECT_EQ(CURLMan::credentialsConfigText("joe", "p\"w\\x y"),
              QStringLiteral("user = \"joe:p\\\"w\\\\x y\"\n"));
    // The colon stays even when the password is empty. Without it curl would see a user name alone
    // and prompt for the password.
    EXPECT_EQ(CURLMan::credentialsConfigText("joe", ""), QStringLiteral("user = \"joe:\"\n"));
    // A line break would end the user line and let the rest be read as a further option. The text
    // is refused as a whole, with a null string, whether the break is in the user or the password
    // and even when it is the last character.
    for (const auto& [user, password] :
         {std::pair{"jo\ne", "pw"}, std::pair{"joe", "p\rw"}, std::pair{"joe", "pw\n"}})
        EXPECT_TRUE(CURLMan::credentialsConfigText(user, password).isNull()) << password;
}

// What the server saw of the running curl while it answered.
struct RunObservation
{
    // Held for the whole of a scan, so the findings of two scans cannot mix.
    QMutex mutex;
    bool secretOnSomeCommandLine = false;
    // Stays empty until a curl process with a -K argument has been seen, which tells a real
    // finding from a scan that met no curl.
    QString configPath;
    unsigned configMode = 0;
    bool configOnDisk = false; // a file a killed program would leave behind
};

// Meant to be called from a request handler: the curl that sent the request is then still waiting
// for its answer, so its /proc entry exists. The secrets are looked for in the command line of
// every process it can read, the -K path only where the program name ends in curl.
void observeProcesses(RunObservation& seen, const QByteArrayList& secrets)
{
    QMutexLocker lock(&seen.mutex);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // An entry without a readable cmdline, such as a process that ended after the listing, is
        // passed over.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray cmdline = file.readAll();
        for (const QByteArray& secret : secrets)
            if (cmdline.contains(secret))
                seen.secretOnSomeCommandLine = true;
        // The kernel puts a NUL after each argument, so the split gives the argument list and the
        // config path is the element after -K.
        const QList<QByteArray> args = cmdline.split('\0');
        const qsizetype k = args.indexOf("-K");
        if (k >= 0 && k + 1 < args.size() && args.first().endsWith("curl")) {
            seen.configPath = QString::fromLocal8Bit(args.at(k + 1));
            // The path as curl itself resolves it.
            QByteArray path = args.at(k + 1);
            // /dev/fd leads to the descriptors of whichever process looks, which here would be the
            // test's own. The path is turned to those of the curl process: /dev/fd/5 in process
            // 812 becomes /proc/812/fd/5, as mid(8) drops the prefix.
            if (path.startsWith("/dev/fd/"))
                path = "/proc/" + pid.toLatin1() + "/fd/" + path.mid(8);
            struct stat info
            { };
            // stat follows the descriptor link to the object behind it. For a pipe S_ISREG is
            // false, so configOnDisk turns true only for a regular file.
            if (::stat(path.constData(), &info) == 0) {
                seen.configMode = info.st_mode & 07777;
                seen.configOnDisk = S_ISREG(info.st_mode);
            }
        }
    }
}

class CURLManRunTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running against a server that is not there.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // The server's URL with a user part ("carol:pw@") in front of the host.
    QString urlWithUser(const QString& path, const QString& userPart) const
    {
        QString url = server.url(path);
        return url.insert(url.indexOf(QLatin1String("://")) + 3, userPart + u'@');
    }

    PrivateDefaults defaults;
    HttpTestServer server;
};

// The password settings and a URL's own user part alike reach curl through the pipe, never
// through its argument list, which every local user can read while curl runs.
TEST_F(CURLManRunTest, CredentialsReachServerOnlyThroughPrivatePipe)
{
    // The secrets are fragments that look the same escaped or not: s3cr stops before the quote,
    // and rdzq follows the %40. They would be found on a command line in either spelling. The
    // expected credentials are in decoded form, so Pw%40rdzq from the URL must arrive as Pw@rdzq.
    const struct
    {
        const char* name;
        QString userPart; // in the URL; empty: none
        QString user;
        QString password; // null: no "Password" setting
        QByteArrayList secrets; // on no command line
        QByteArray expectedCredentials;
    } cases[] = {
        {"quoted password", {}, "joe", QStringLiteral("s3cr\"t\\#x"), {"s3cr"}, "joe:s3cr\"t\\#x"},
        {"empty password", {}, "joe", QString(), {"joe:"}, "joe:"},
        {"password in the URL",
         "carolqx:Pw%40rdzq",
         {},
         QString(),
         {"carolqx", "rdzq"},
         "carolqx:Pw@rdzq"},
        {"user alone in the URL", "carolqx", {}, QString(), {"carolqx"}, "carolqx:"},
        {"the settings win over the URL",
         "carolqx:urlpwzq",
         "joe",
         QStringLiteral("pw"),
         {"carolqx", "urlpwzq"},
         "joe:pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunObservation seen;
        // The scan comes before the response is returned, so curl cannot have finished yet.
        // Echoing the credentials lets one run show both that they arrived and which way they did
        // not take.
        server.addHandler("/private", [&seen, secrets = c.secrets](const HttpRequestRecord& r) {
            observeProcesses(seen, secrets);
            return HttpResponse::text(200, "creds:" + r.basicCredentials(), "text/plain");
        });
        QVariantMap settings{
            {"URL",
             c.userPart.isEmpty() ? server.url("/private") : urlWithUser("/private", c.userPart)}};
        if (!c.user.isEmpty())
            settings.insert("User", c.user);
        if (!c.password.isNull())
            settings.insert("Password", c.password);
        const QString output = CURLMan::doCURL(settings);
        EXPECT_EQ(output.toUtf8(), "creds:" + c.expectedCredentials);
        EXPECT_FALSE(seen.secretOnSomeCommandLine);
        // Without this check a scan that met no curl would leave the defaults in place, and the
        // two checks for false would pass without having seen anything.
        ASSERT_FALSE(seen.configPath.isEmpty());
        // 0600 is also the mode Linux gives an anonymous pipe.
        EXPECT_EQ(seen.configMode, 0600u);
        EXPECT_FALSE(seen.configOnDisk) << seen.configPath.toStdString();
    }
}

TEST_F(CURLManRunTest, RealRunsOfCurl)
{
    // Sends back method, target, cookie and body in one line, so the output shows what curl really
    // sent.
    server.addHandler("/echo", [](const HttpRequestRecord& r) {
        return HttpResponse::text(
            200, r.method + " " + r.target + " " + r.header("Cookie") + "|" + r.body, "text/plain");
    });
    server.addRoute("/moved", HttpResponse::redirect(302, "/echo"));

    // The answer must come from /echo, with the cookie kept across the redirect. Nothing follows
    // the bar because a GET here has no body.
    EXPECT_EQ(CURLMan::doCURL(
                  {{"URL", server.url("/moved")}, {"ShouldFollow", "YES"}, {"Cookie", "flavour"}}),
              QStringLiteral("GET /echo flavour|"));
    const QString posted =
        CURLMan::doCURL({{"URL", server.url("/echo")},
                         {"POST", "YES"},
                         {"FormData", QVariantList{pair("f", "@/etc/hostname")}}});
    // In a multipart body the value follows the blank line after the part's header. Had curl taken
    // the @ as a file marker, the file's contents would stand there instead.
    EXPECT_TRUE(posted.contains(QStringLiteral("name=\"f\"\r\n\r\n@/etc/hostname\r\n")))
        << posted.toStdString();
    const QString head = CURLMan::doCURL({{"URL", server.url("/echo")}, {"DataReturned", 1}});
    EXPECT_TRUE(head.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
    // The body of /echo would begin with the method and the target, so their absence shows that
    // only the header came back.
    EXPECT_FALSE(head.contains(QStringLiteral("HEAD /echo")));
}

TEST_F(CURLManRunTest, RefusedSettingsRunNothing)
{
    LogCapture log;
    ConsoleCapture console;
    // A Referer does not stand in for the missing URL.
    EXPECT_TRUE(CURLMan::doCURL({{"Referer", server.url("/x")}}).isNull());
    EXPECT_TRUE(CURLMan::doCURL({{"URL", server.url("/x")}, {"User", "joe"}, {"Password", "a\nb"}})
                    .isNull());
    EXPECT_TRUE(server.requests().isEmpty());
    // Of the two refused calls only one leaves a log line, and the check further down makes sure
    // that the password is not quoted in it.
    ASSERT_EQ(log.prioritisedLines().size(), 1);
    EXPECT_EQ(log.prioritisedLines().at(0).priority, 5);
    EXPECT_FALSE(log.contains(QStringLiteral("a\nb")));

    // Drops what the refused calls may have printed, so the texts checked below come from the next
    // call. Its output is ignored; only the console matters.
    console.clear();
    CURLMan::doCURL({{"URL", server.url("/x")}, {"HeaderLines", QVariantList{"X-A: 1"}}});
    EXPECT_TRUE(
        console.contains(QStringLiteral("CURLMan:doCURL:DEBUG:WARNING:HEADER LINES UNHANDLED")));
    EXPECT_TRUE(console.contains(QStringLiteral("doCURL:DEBUG:version unknown:")));
}

TEST(CURLManTls, UntrustedCertificateIsRefused)
{
    PrivateDefaults defaults;
    HttpTestServer server(HttpTestServer::Tls);
    ASSERT_TRUE(server.start());
    server.addRoute("/x", HttpResponse::text(200, "page"));
    EXPECT_FALSE(CURLMan::doCURL({{"URL", server.url("/x")}}).contains(QStringLiteral("page")));
    // curl checks the certificate before it sends the request, so a refusal must leave the server
    // without one. Missing output alone could have other causes.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(CURLManVersion, VersionIsTheSecondWordOfTheBanner)
{
    // The anchors allow the bare number only: 8.5 and 8.5.0 match, while "curl 8.5.0" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)?$"))
                    .match(CURLMan::getCurlVersion())
                    .hasMatch())
        << CURLMan::getCurlVersion().toStdString();
}

TEST(QUILAnalystHeaders, FieldsCompareByExactLine)
{
    const QString base = QStringLiteral("HTTP/1.1 200 OK\r\nETag: \"a\"\r\nContent-Length: 10\r\n"
                                        "Last-Modified: Mon, 01 Jan 2024\r\n");
    // The result names only the fields that changed, each with "NO", so an empty map means no
    // difference. Server and Date are not among the compared fields. Because whole lines count,
    // ETag against Etag is a change although the value is equal, and a header with two ETag lines
    // is reported as changed even against itself.
    const struct
    {
        const char* name;
        QString first;
        QString second;
        QVariantMap changed;
    } cases[] = {
        {"identical", base, base, {}},
        {"neither has the fields", QStringLiteral("Server: x\n"), QStringLiteral("Date: y\n"), {}},
        {"etag differs",
         base,
         QString(base).replace(QStringLiteral("\"a\""), QStringLiteral("\"b\"")),
         {{"ETag", "NO"}}},
        {"field name in other case",
         base,
         QString(base).replace(QStringLiteral("ETag"), QStringLiteral("Etag")),
         {{"ETag", "NO"}}},
        {"field missing on one side",
         base,
         QStringLiteral("ETag: \"a\"\r\n"),
         {{"Content-Length", "NO"}, {"Last-Modified", "NO"}}},
        {"repeated field",
         base + QStringLiteral("ETag: \"a\"\r\n"),
         base + QStringLiteral("ETag: \"a\"\r\n"),
         {{"ETag", "NO"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QUILAnalyst::compareHeaderWithHeader(c.first, c.second), c.changed) << c.name;
        // Swapping the sides must not alter the result, which matters most for a field that only
        // one of them has.
        EXPECT_EQ(QUILAnalyst::compareHeaderWithHeader(c.second, c.first), c.changed) << c.name;
    }
    // The call for a single field answers true for "unchanged", the opposite sense of the map's
    // entries. A name in lower case must not make two identical headers differ.
    EXPECT_TRUE(
        QUILAnalyst::compareHeaderFieldFromHeaderToHeader(QStringLiteral("etag"), base, base));
}

TEST(QUILAnalystURLs, AnalyzeURL)
{
    // A part that does not apply is left out of the map, not stored empty: readme has no
    // pathExtension, and a bare host has no path entries, with or without its final slash. The ftp
    // case gives neither host nor relativeParentPath. Text without a scheme and a null string both
    // give an empty map.
    const struct
    {
        QString url;
        QVariantMap parts;
    } cases[] = {
        {QStringLiteral("http://www.site.org/docs/a/page.html"),
         {{"host", "www.site.org"},
          {"protocol", "http"},
          {"lastPathComponent", "page.html"},
          {"pathExtension", "html"},
          {"url", "http://www.site.org/docs/a/page.html"},
          {"parentPath", "http://www.site.org/docs/a"},
          {"relativeParentPath", "/docs/a"}}},
        {QStringLiteral("https://www.site.org/docs/readme"),
         {{"host", "www.site.org"},
          {"protocol", "https"},
          {"lastPathComponent", "readme"},
          {"parentPath", "https://www.site.org/docs"},
          {"relativeParentPath", "/docs"}}},
        {QStringLiteral("http://www.site.org"), {{"host", "www.site.org"}, {"protocol", "http"}}},
        {QStringLiteral("http://www.site.org/"), {{"host", "www.site.org"}, {"protocol", "http"}}},
        {QStringLiteral("ftp://files.site.org/pub/x.tar"),
         {{"protocol", "ftp"},
          {"lastPathComponent", "x.tar"},
          {"pathExtension", "tar"},
          {"url", "ftp://files.site.org/pub/x.tar"},
          {"parentPath", "ftp://files.site.org/pub"}}},
        {QStringLiteral("/usr/share/x.html"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QUILAnalyst::analyzeURL(c.url), c.parts) << c.url.toStdString();
}

} // namespace
