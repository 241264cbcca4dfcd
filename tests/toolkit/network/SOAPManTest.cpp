#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/network/SOAPMan.h"

namespace {

QByteArray soapReply(const QByteArray& bodyContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<SOAP-ENV:Body>"
        + bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

QByteArray soapFault(const QByteArray& inner)
{
    return soapReply("<SOAP-ENV:Fault>" + inner + "</SOAP-ENV:Fault>");
}

QByteArray withoutDeclaration(const QByteArray& document)
{
    return document.mid(document.indexOf("?>") + 2);
}

const QByteArray SearchResult = soapReply(
    "<ns1:doGoogleSearchResponse xmlns:ns1=\"urn:GoogleSearch\"><return>"
    "<estimatedTotalResultsCount xsi:type=\"xsd:int\">2</estimatedTotalResultsCount>"
    "<resultElements xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"ns1:ResultElement[2]\">"
    "<item><URL>http://one.example/a?b=1</URL><title>One &amp; only</title></item>"
    "<item><URL>http://two.example/</URL><title>Two</title></item>"
    "</resultElements></return></ns1:doGoogleSearchResponse>");

class SOAPManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.addHandler("/rpc", [this](const HttpRequestRecord&) {
            return HttpResponse::text(m_status, m_reply, "text/xml");
        });
    }

    void reply(const QByteArray& document, int status = 200)
    {
        m_reply = document;
        m_status = status;
    }

    QVariantMap call(const QVariantMap& extra = {}) const
    {
        QVariantMap settings{{"endpoint", server.url("/rpc")}, {"methodname", "lookUp"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            settings.insert(it.key(), it.value());
        return settings;
    }

    QByteArray sentBody() const { return server.requests().value(0).body; }

    PrivateDefaults defaults;
    HttpTestServer server;
    LogCapture log;
    // Written before each call on the test thread, read by the server thread afterwards.
    QByteArray m_reply =
        soapReply("<m:lookUpResponse xmlns:m=\"urn:x\"><r>ok</r></m:lookUpResponse>");
    int m_status = 200;
};

TEST_F(SOAPManTest, MissingEndpointOrMethodIsLoggedAndNothingIsSent)
{
    EXPECT_TRUE(SOAPMan::stringFromSoapCallGeneral({}).isNull());
    EXPECT_EQ(
        log.prioritisedLines(),
        (QList<LogCapture::Line>{{4, QStringLiteral("No endpoint set in SOAP parameters.")}}));
    log.clear();
    EXPECT_TRUE(SOAPMan::stringFromSoapCallGeneral({{"endpoint", server.url("/rpc")}}).isNull());
    EXPECT_EQ(
        log.prioritisedLines(),
        (QList<LogCapture::Line>{{4, QStringLiteral("No method name set in SOAP parameters.")}}));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SOAPManTest, ProtocolChoosesTheRequestForm)
{
    const struct
    {
        QVariant protocol;
        QByteArray mustContain;
    } cases[] = {
        {QVariant(), "http://www.w3.org/2001/XMLSchema"},
        {0, "http://www.w3.org/2001/XMLSchema"},
        {3, "http://www.w3.org/2001/XMLSchema"},
        {1, "http://www.w3.org/1999/XMLSchema"},
        {QStringLiteral("1"), "http://www.w3.org/1999/XMLSchema"},
        {QStringLiteral("2"), "<methodCall><methodName>lookUp</methodName>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol.toString().toStdString());
        server.clearRequests();
        QVariantMap extra;
        if (c.protocol.isValid())
            extra.insert("protocol", c.protocol);
        SOAPMan::stringFromSoapCallGeneral(call(extra));
        EXPECT_TRUE(sentBody().contains(c.mustContain)) << sentBody().constData();
        EXPECT_EQ(sentBody().contains("Envelope"), !sentBody().contains("methodCall"));
    }
}

TEST_F(SOAPManTest, ParametersAreSentInOrderEscapedAndOnlyWithAnOrder)
{
    const QVariantMap parameters{{"zeta", "<a&b>"}, {"alpha", 7}, {"flag", true}};
    SOAPMan::stringFromSoapCallGeneral(
        call({{"parameters", parameters},
              {"parameterOrder", QStringList{"zeta", "alpha", "flag"}},
              {"namespace", "urn:Things"},
              {"action", "urn:Things#lookUp"}}));
    const QByteArray body = sentBody();
    EXPECT_TRUE(body.contains("<m:lookUp xmlns:m=\"urn:Things\">")) << body.constData();
    EXPECT_TRUE(body.contains("<zeta xsi:type=\"xsd:string\">&lt;a&amp;b&gt;</zeta>"));
    EXPECT_LT(body.indexOf("<zeta"), body.indexOf("<alpha xsi:type=\"xsd:int\">7</alpha>"));
    EXPECT_LT(body.indexOf("<alpha"), body.indexOf("<flag xsi:type=\"xsd:boolean\">true</flag>"));
    EXPECT_EQ(server.requests().value(0).header("SOAPAction"), QByteArray("urn:Things#lookUp"));
    EXPECT_TRUE(server.requests().value(0).header("Content-Type").startsWith("text/xml"));

    server.clearRequests();
    SOAPMan::stringFromSoapCallGeneral(call({{"parameters", parameters}, {"protocol", 2}}));
    EXPECT_FALSE(sentBody().contains("<param>")) << sentBody().constData();
    EXPECT_TRUE(server.requests().value(0).header("SOAPAction").isNull());

    server.clearRequests();
    SOAPMan::stringFromSoapCallGeneral(call(
        {{"parameters", parameters}, {"parameterOrder", QStringList{"zeta"}}, {"protocol", 2}}));
    EXPECT_TRUE(sentBody().contains(
        "<params><param><value><string>&lt;a&amp;b&gt;</string></value></param></params>"));

    server.clearRequests();
    EXPECT_TRUE(SOAPMan::stringFromSoapCallGeneral(call({{"parameters", QVariantMap{{"a b", 1}}},
                                                         {"parameterOrder", QStringList{"a b"}}}))
                    .isNull());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SOAPManTest, ResultsAsDocumentOrDescription)
{
    reply(SearchResult);
    EXPECT_EQ(SOAPMan::stringFromSoapCallGeneral(call()).toUtf8(), SearchResult);
    EXPECT_EQ(SOAPMan::stringFromSoapCallGeneral(call({{"resultstype", "0"}})).toUtf8(),
              SearchResult);
    EXPECT_EQ(SOAPMan::stringFromSoapCallGeneral(call({{"resultstype", 1}})),
              QStringLiteral("{\n"
                             "    estimatedTotalResultsCount = 2;\n"
                             "    resultElements = (\n"
                             "        {\n"
                             "            URL = \"http://one.example/a?b=1\";\n"
                             "            title = \"One & only\";\n"
                             "        },\n"
                             "        {\n"
                             "            URL = \"http://two.example/\";\n"
                             "            title = Two;\n"
                             "        }\n"
                             "    );\n"
                             "}"));

    reply("<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
          "<member><name>n</name><value><int>4</int></value></member>"
          "<member><name>list</name><value><array><data><value>x y</value>"
          "<value><boolean>1</boolean></value></data></array></value></member>"
          "</struct></value></param></params></methodResponse>");
    EXPECT_EQ(
        SOAPMan::stringFromSoapCallGeneral(call({{"protocol", 2}, {"resultstype", 1}})),
        QStringLiteral("{\n    list = (\n        \"x y\",\n        1\n    );\n    n = 4;\n}"));
}

TEST_F(SOAPManTest, FaultsLogTheirMessage)
{
    const struct
    {
        const char* name;
        int protocol;
        QByteArray document;
        QList<LogCapture::Line> logged;
    } cases[] = {
        {"detail with msg",
         0,
         soapFault("<faultcode>Server</faultcode><faultstring>general</faultstring>"
                   "<detail><msg>the real reason</msg></detail>"),
         {{5, QStringLiteral("SOAP Fault:the real reason")}}},
        {"detail without msg",
         0,
         soapFault("<faultcode>Server</faultcode><faultstring>general</faultstring>"
                   "<detail><other>x</other></detail>"),
         {{5, QStringLiteral("SOAP Fault:(null)")}}},
        {"fault string only",
         0,
         soapFault("<faultcode>Client</faultcode><faultstring>bad key</faultstring>"),
         {{5, QStringLiteral("SOAP Fault:bad key")}}},
        {"neither", 0, soapFault("<faultcode>Client</faultcode>"), {}},
        {"xml-rpc fault",
         2,
         "<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4"
         "</int></value></member><member><name>faultString</name><value><string>Too many"
         "</string></value></member></struct></value></fault></methodResponse>",
         {{5, QStringLiteral("SOAP Fault:Too many")}}},
        {"entity in a document type declaration is refused",
         0,
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
             + withoutDeclaration(soapReply("<m:r xmlns:m=\"u\"><v>&e;</v></m:r>")),
         {{5, QStringLiteral("SOAP Fault:The reply carries a document type declaration.")}}},
        {"no xml at all",
         0,
         "<html>oops",
         {{5, QStringLiteral("SOAP Fault:The reply is no XML document.")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.document, 500);
        log.clear();
        EXPECT_TRUE(
            SOAPMan::stringFromSoapCallGeneral(call({{"protocol", c.protocol}, {"resultstype", 1}}))
                .isNull());
        EXPECT_EQ(log.prioritisedLines(), c.logged);
    }
}

TEST_F(SOAPManTest, UnreachableEndpointIsAFaultWithoutCredentials)
{
    HttpTestServer closed;
    ASSERT_TRUE(closed.start());
    const QString endpoint = closed.urlWithUserInfo("/rpc", QStringLiteral("joe:hunter2"));
    closed.stop();
    EXPECT_TRUE(
        SOAPMan::stringFromSoapCallGeneral({{"endpoint", endpoint}, {"methodname", "m"}}).isNull());
    ASSERT_EQ(log.prioritisedLines().size(), 1);
    EXPECT_TRUE(log.prioritisedLines().at(0).text.startsWith(
        QStringLiteral("SOAP Fault:No reply from http://127.0.0.1:")));
    EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
}

TEST_F(SOAPManTest, SearchCallSendsFixedOrderAndNeverLogsTheKey)
{
    SOAPMan::setSearchServiceEndpoint(server.url("/rpc"));
    const QVariantMap parameters{{"oe", "utf-8"},          {"ie", "utf-8"},  {"lr", ""},
                                 {"safeSearch", false},    {"restrict", ""}, {"filter", true},
                                 {"maxResults", 10},       {"start", 0},     {"q", "cats"},
                                 {"key", "SECRET-KEY-123"}};
    reply(SearchResult);
    const QString description = SOAPMan::stringFromSoapCallForGoogleAPI(parameters);
    EXPECT_TRUE(description.contains(QStringLiteral("URL = \"http://two.example/\";")));
    const QByteArray body = sentBody();
    EXPECT_TRUE(body.contains("<m:doGoogleSearch xmlns:m=\"urn:GoogleSearch\">"));
    qsizetype previous = -1;
    for (const char* name : {"<key ", "<q ", "<start ", "<maxResults ", "<filter ", "<restrict ",
                             "<safeSearch ", "<lr ", "<ie ", "<oe "}) {
        const qsizetype at = body.indexOf(name);
        EXPECT_GT(at, previous) << name;
        previous = at;
    }

    reply(soapFault("<faultcode>SOAP-ENV:Server</faultcode>"
                    "<faultstring>Invalid authorization key: SECRET-KEY-123</faultstring>"),
          500);
    log.clear();
    ConsoleCapture console;
    EXPECT_TRUE(SOAPMan::stringFromSoapCallForGoogleAPI(parameters).isNull());
    EXPECT_EQ(log.prioritisedLines(),
              (QList<LogCapture::Line>{{5,
                                        QStringLiteral("SOAP Error:Result was Fault: "
                                                       "(SOAP-ENV:Server) Invalid authorization "
                                                       "key: SECRET-KEY-123")}}));
    EXPECT_FALSE(console.contains(QStringLiteral("SECRET-KEY-123")));
    SOAPMan::setSearchServiceEndpoint(QString());
}

TEST(SOAPManSelfTest, ReportsNotRun)
{
    ConsoleCapture console;
    SOAPMan::testSOAPMan();
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral("SOAPMan:testSOAPMan:runSOAPGeneralTest:NOT RUN")});
}

} // namespace
