#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>

#include "engine/results/ResultsMan.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "tests/engine/reports/ReportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

using namespace reporttest;

namespace {

struct BasicFixture
{
    std::shared_ptr<BoxReportObject> report = reportBox(WCKReportObjTypeKeyBasic);
    std::shared_ptr<BoxBaseObj> input = inputBox(QStringLiteral("In"));

    BasicFixture() { connect(input, report); }

    QString reportFor(const QVariantList& delivery)
    {
        report->addResultFrom(QVariant(delivery), input->title());
        return report->doGenerateReport();
    }
};

struct BasicCase
{
    const char* name;
    QString header;
    QString footer;
    bool showSource;
    bool asLink;
    QString expected;
};

TEST(BasicReport, WholeTextForHeaderFooterAndSourceOptions)
{
    const QString sizeLine = QStringLiteral("5 Bytes of text data");
    const QString link =
        QStringLiteral("<a href=\"http://u.test/p\" target=\"_new\">http://u.test/p</a>");
    const QList<BasicCase> cases = {
        {"source as text", "H", "F", true, false,
         "H" + BR + BR + "http://u.test/p" + BR + sizeLine + "Tbody" + BR + "F" + BR},
        {"source as link", "H", "F", true, true,
         "H" + BR + BR + link + BR + sizeLine + "Tbody" + BR + "F" + BR},
        {"no source", "H", "F", false, true, "H" + BR + BR + "Tbody" + BR + "F" + BR},
        // An empty header adds nothing, an empty footer still ends with a break.
        {"empty header and footer", "", "", false, false, BR + "Tbody" + BR + BR},
        // Texts that look like addresses but carry no scheme and name no file stay text.
        {"host without scheme", "www.example.com/head.html", "index.html", false, false,
         "www.example.com/head.html" + BR + BR + "Tbody" + BR + "index.html" + BR},
        {"label with colon", "Report: daily", "mailto:nobody", false, false,
         "Report: daily" + BR + BR + "Tbody" + BR + "mailto:nobody" + BR},
        {"single word", "Header", "Footer", false, false,
         "Header" + BR + BR + "Tbody" + BR + "Footer" + BR},
    };
    for (const BasicCase& c : cases) {
        SCOPED_TRACE(c.name);
        BasicFixture f;
        f.report->setBoxReportBasicHeader(c.header);
        f.report->setBoxReportBasicFooter(c.footer);
        f.report->setBoxReportBasicShowSource(c.showSource);
        f.report->setBoxReportBasicShowSourceAsLink(c.asLink);
        EXPECT_EQ(f.reportFor({textObject("Tbody", "http://u.test/p")}), c.expected);
    }
}

TEST(BasicReport, SourceIsEscapedInsideTheHrefOnly)
{
    BasicFixture f;
    f.report->setBoxReportBasicShowSource(true);
    f.report->setBoxReportBasicShowSourceAsLink(true);
    const QString source = QStringLiteral("http://h.test/?a=1&b=\"><script>x</script>'");
    const QString text = f.reportFor({textObject("", source)});
    const QString expectedAnchor =
        "<a href=\"http://h.test/?a=1&amp;b=&quot;&gt;&lt;script&gt;x&lt;/script&gt;&#39;\" "
        "target=\"_new\">"
        + source + "</a>";
    EXPECT_EQ(text, BR + expectedAnchor + BR + "0 Bytes of text data" + BR + BR);
}

TEST(BasicReport, APasswordInTheSourceIsNeverShown)
{
    for (bool asLink : {false, true}) {
        SCOPED_TRACE(asLink);
        BasicFixture f;
        f.report->setBoxReportBasicShowSource(true);
        f.report->setBoxReportBasicShowSourceAsLink(asLink);
        const QString shown = QStringLiteral("http://bob@h.test/p");
        const QString expectedSource =
            asLink ? "<a href=\"" + shown + "\" target=\"_new\">" + shown + "</a>" : shown;
        EXPECT_EQ(f.reportFor({textObject("T", "http://bob:secret@h.test/p")}),
                  BR + expectedSource + BR + "1 Bytes of text data" + "T" + BR + BR);
    }
}

TEST(BasicReport, PayloadKinds)
{
    struct PayloadCase
    {
        const char* name;
        QVariant payload;
        QString body;
        QString diagnostic; // empty: no console line expected
    };
    const QList<PayloadCase> cases = {
        {"ascii bytes", QByteArray("raw text"), "raw text", ""},
        // Raw bytes read as the export reads them: UTF-8, else the default encoding (UTF-8
        // here too, so Latin-1 bytes decode in neither).
        {"utf-8 bytes", QByteArray("caf\xc3\xa9"), QStringLiteral("caf\u00e9"), ""},
        {"bytes in no encoding", QByteArray("caf\xe9"), "",
         "Unable to convert Raw Data into ASCII String"},
        {"list", listOf({"a", "b"}), "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>", ""},
        {"empty list", QVariantList(), "<table></table>", ""},
    };
    PrivateDefaults defaults;
    defaults.defaults().setIntegerForKey(StringEncodings::UTF8, WKLDefaultStringEncoding);
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        BasicFixture f;
        f.report->setBoxReportBasicShowSource(false);
        EXPECT_EQ(f.reportFor({dataObject(c.payload, "s")}), BR + c.body + BR + BR);
        if (!c.diagnostic.isEmpty()) {
            EXPECT_TRUE(console.contains(c.diagnostic));
            EXPECT_TRUE(console.contains("BoxReportObject:formatBDObj:ERROR:Can Convert To:"));
        }
    }
}

TEST(BasicReport, InputsInConnectionOrderWhateverTheDeliveryOrder)
{
    auto report = reportBox(WCKReportObjTypeKeyBasic);
    report->setBoxReportBasicShowSource(false);
    auto a = inputBox("A");
    auto b = inputBox("B");
    auto idle = inputBox("Idle");
    connect(a, report);
    connect(idle, report);
    connect(b, report);
    report->addResultFrom(QVariant(QVariantList{textObject("b1", "u")}), "B");
    report->addResultFrom(QVariant(QVariantList{textObject("a1", "u"), textObject("a2", "v")}),
                          "A");
    report->addResultFrom(QVariant(QVariantList{textObject("b2", "u")}), "B");

    const auto body = [](const QStringList& texts) {
        QString out; // the empty header adds nothing, the empty footer a break
        for (const QString& t : texts)
            out += BR + t + BR;
        return out + BR;
    };
    EXPECT_EQ(report->doGenerateReport(), body({"a1", "a2", "b1", "b2"}));

    // Reordering the inputs reorders the report.
    report->setInConnections({b, a, idle});
    EXPECT_EQ(report->doGenerateReport(), body({"b1", "b2", "a1", "a2"}));
}

TEST(BasicReport, HeaderAndFooterLoadedFromURLs)
{
    PrivateDefaults defaults;
    TempDir dir;
    const QString headerPath = dir.writeFile("head.html", QByteArray("<h1>Head</h1>"));
    const QString footerPath = dir.writeFile("foot.html", QByteArray("<p>Foot</p>"));
    // Read as any page is: UTF-8 when it is valid UTF-8, else the 8-bit default.
    const QString utf8 =
        dir.writeFile("utf8.html", QByteArray("<h1>Caf\xc3\xa9 \xc2\xa9 2026</h1>"));
    const QString latin1 = dir.writeFile("latin1.html", QByteArray("<h1>Caf\xe9 \xa9 2026</h1>"));
    const QString cafe = QStringLiteral("<h1>Caf\u00e9 \u00a9 2026</h1>");
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    server.addRoute("/head", HttpResponse::text(200, "<h1>Web head</h1>"));
    server.addRoute("/empty", HttpResponse::text(200, ""));
    // A web page is read in the charset its answer names when it declares none itself.
    server.addRoute("/quoted",
                    HttpResponse::text(200,
                                       "<h1>\x93"
                                       "Caf\xe9\x94 \x80 5</h1>",
                                       "text/html; charset=windows-1252"));

    struct UrlCase
    {
        const char* name;
        QString header;
        QString footer;
        QString expected;
        QString diagnostic;
    };
    const QString body = BR + "T" + BR;
    const QList<UrlCase> cases = {
        {"plain paths", headerPath, footerPath, "<h1>Head</h1>\n" + body + "<p>Foot</p>\n", ""},
        {"file URLs", QUrl::fromLocalFile(headerPath).toString(),
         QUrl::fromLocalFile(footerPath).toString(), "<h1>Head</h1>\n" + body + "<p>Foot</p>\n",
         ""},
        {"web header", server.url("/head"), "F", "<h1>Web head</h1>\n" + body + "F" + BR, ""},
        // A URL that yields nothing leaves only its line feed.
        {"empty web header", server.url("/empty"), "F", "\n" + body + "F" + BR,
         "Loaded Nil Data for Header from :" + server.url("/empty")},
        {"missing file footer", "H", "file:///nonexistent/quill/foot.html", "H" + BR + body + "\n",
         "Loaded Nil Data for Footer from:file:///nonexistent/quill/foot.html"},
        {"UTF-8 header", utf8, "F", cafe + "\n" + body + "F" + BR, ""},
        {"Latin-1 footer", "H", latin1, "H" + BR + body + cafe + "\n", ""},
        {"Windows-1252 web header", server.url("/quoted"), "F",
         QStringLiteral("<h1>\u201cCaf\u00e9\u201d \u20ac 5</h1>\n") + body + "F" + BR, ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        BasicFixture f;
        f.report->setBoxReportBasicShowSource(false);
        f.report->setBoxReportBasicHeader(c.header);
        f.report->setBoxReportBasicFooter(c.footer);
        EXPECT_EQ(f.reportFor({textObject("T", "u")}), c.expected);
        if (!c.diagnostic.isEmpty()) {
            EXPECT_TRUE(console.contains(c.diagnostic)) << console.lines().join('\n').toStdString();
        }
    }
}

TEST(ReportAddResult, KeepsOnlyListsOfDataObjects)
{
    ConsoleCapture console;
    auto report = reportBox(WCKReportObjTypeKeyBasic);
    report->addResult(QVariant(QVariantList{textObject("x", "u")}));
    report->addResult(QVariant(QVariantList()));
    ASSERT_EQ(report->valueArray().size(), 2);
    EXPECT_TRUE(console.lines().isEmpty());

    report->addResult(textObject("single", "u")); // ignored silently
    EXPECT_TRUE(console.lines().isEmpty());

    report->addResult(QVariant(QVariantList{textObject("x", "u"), QStringLiteral("loose")}));
    EXPECT_TRUE(console.contains("BoxReportObject:addResult:ERROR:can only operate on inResult "
                                 "array of BoxDataObjects"));
    report->addResult(QStringLiteral("text"));
    EXPECT_TRUE(console.contains("BoxReportObject:addResult:ERROR:can only add results of type "
                                 "Array of BoxDataObj:inResult class:"));
    EXPECT_EQ(report->valueArray().size(), 2);
}

} // namespace
