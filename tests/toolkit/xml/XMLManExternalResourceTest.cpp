/*
 * Plants one marker string in temporary files and behind a local HTTP route, then hands XMLMan
 * documents and stylesheets that point at them. A test passes when the marker is absent from the
 * output and, where HTTP addresses were used, the server has seen no request. Further tests cover
 * stylesheets that try to write files and entities that expand far beyond the size of their text.
 * The last test needs no fixture and does its work under a memory limit, so an expansion that is
 * not stopped early shows up as a failed run.
 */
#include "toolkit/xml/XMLMan.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// Outside text must never make the XML layer read local files or reach the network, whatever
// options the user chose.
namespace {
// Each planted resource carries this same text, so one contains() check on the output finds a leak
// by whichever route it came.
const QByteArray Secret = "TOPSECRET-4711";

class XmlExternalResources : public ::testing::Test
{
protected:
    // A failed ASSERT here ends the set-up and keeps the test body from running, so no test passes
    // merely because its bait was never planted. The server is started before the route is added
    // and before httpUrl() is asked for.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_secretPath = m_dir.writeFile("secret.txt", Secret);
        // Only this DTD declares the entity leak, so a document that uses &leak; can show the
        // marker only if the DTD was loaded.
        m_dir.writeFile("secret.dtd", QByteArray("<!ENTITY leak \"") + Secret + "\">");
        m_dir.writeFile("secret.xml", QByteArray("<s>") + Secret + "</s>");
        ASSERT_TRUE(m_server.start());
        m_server.addRoute("/x", HttpResponse::text(200, Secret));
    }

    QString fileUrl(const QString& name) const
    {
        return QStringLiteral("file://") + m_dir.filePath(name);
    }
    QString httpUrl() const { return m_server.url("/x"); }

    // Every string of every XPath string method and tidy choice, joined.
    QString allXPathOutput(const QString& text) const
    {
        QString out;
        // Three methods times three tidy pairs make nine calls for each text, so a leak in just
        // one way of parsing or writing out still reaches the joined string.
        for (int method : {0, 1, 2}) {
            for (auto [xml, html] : {std::pair{false, false}, {true, false}, {false, true}}) {
                const auto result = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
                    text, QStringLiteral("//node()"), method, xml, html);
                // A refused text has no value and adds nothing, so callers can test only for the
                // absence of the marker, not for success.
                if (result) {
                    for (const QVariant& s : *result)
                        out += s.toString();
                }
            }
        }
        return out;
    }

    static QString copyAll()
    {
        // The brackets tell an empty result from a failed one: a document without text gives "[]",
        // while a failed transformation gives a null string. Text output keeps markup and escaping
        // away from the marker.
        return QStringLiteral(
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:output method='text'/>"
            "<xsl:template match='/'>[<xsl:value-of select='.'/>]</xsl:template>"
            "</xsl:stylesheet>");
    }

    TempDir m_dir;
    // The bare path without a scheme, since a system identifier may be written either way and both
    // forms have to be refused.
    QString m_secretPath;
    HttpTestServer m_server;
};

TEST_F(XmlExternalResources, entitiesAndDtdsAreNeverLoadedForXPath)
{
    // The routes are general entities, a parameter entity that pulls in a DTD, an external DTD
    // subset and XInclude. The document with an empty r and an HTTP DTD refers to no entity, so
    // only the request list can show that its DTD was fetched.
    const QStringList documents = {
        QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"%1\">]><r>&x;</r>")
            .arg(fileUrl("secret.txt")),
        QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"%1\">]><r>&x;</r>").arg(m_secretPath),
        QStringLiteral("<!DOCTYPE r [<!ENTITY % p SYSTEM \"%1\"> %p;]><r>&leak;</r>")
            .arg(fileUrl("secret.dtd")),
        QStringLiteral("<!DOCTYPE r SYSTEM \"%1\"><r>&leak;</r>").arg(fileUrl("secret.dtd")),
        QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"%1\">]><r>&x;</r>").arg(httpUrl()),
        QStringLiteral("<!DOCTYPE r SYSTEM \"%1\"><r/>").arg(httpUrl()),
        QStringLiteral("<r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                       "<xi:include href='%1' parse='text'/></r>")
            .arg(fileUrl("secret.txt")),
    };
    ConsoleCapture console;
    LogCapture log;
    for (const QString& text : documents) {
        const QString out = allXPathOutput(text);
        EXPECT_FALSE(out.contains(QString::fromUtf8(Secret))) << text.toStdString();
    }
    // Catches a fetch whose answer was dropped, which the output alone would not reveal.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(XmlExternalResources, xsltWithoutOptionsReadsNoFileAndNoUrl)
{
    const QStringList documents = {
        QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"%1\">]><r>&x;</r>")
            .arg(fileUrl("secret.txt")),
        QStringLiteral("<r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                       "<xi:include href='%1' parse='text'/></r>")
            .arg(fileUrl("secret.txt")),
        QStringLiteral("<r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                       "<xi:include href='%1'/></r>")
            .arg(httpUrl()),
    };
    ConsoleCapture console;
    LogCapture log;
    for (const QString& text : documents) {
        const QString out = XMLMan::applyXSLTToXML(copyAll(), text);
        EXPECT_FALSE(out.contains(QString::fromUtf8(Secret))) << text.toStdString();
    }
    // document() and imports in the stylesheet go through the same guard.
    const QString readers =
        QStringLiteral(
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:output method='text'/><xsl:template match='/'>"
            "[<xsl:value-of select=\"document('%1')\"/>]"
            "[<xsl:value-of select=\"document('%2')\"/>]</xsl:template>"
            "</xsl:stylesheet>")
            .arg(fileUrl("secret.xml"), httpUrl());
    // Either a failed transformation or one with empty brackets passes here; only the marker is
    // ruled out.
    EXPECT_FALSE(XMLMan::applyXSLTToXML(readers, "<r/>").contains(QString::fromUtf8(Secret)));
    const QString importer =
        QStringLiteral(
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:import href='%1'/></xsl:stylesheet>")
            .arg(httpUrl());
    // A stylesheet whose import cannot be loaded has to fail as a whole, hence the stricter check
    // for null.
    EXPECT_TRUE(XMLMan::applyXSLTToXML(importer, "<r/>").isNull());
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(XmlExternalResources, validationAndXIncludeReadNothingOutsideThePage)
{
    const QVariantMap validate{{"NSXMLDocumentValidate", "YES"}};
    const QVariantMap xinclude{{"NSXMLDocumentXInclude", "YES"}};
    const QVariantMap both{{"NSXMLDocumentValidate", "YES"}, {"NSXMLDocumentXInclude", "YES"}};
    // With parse='text' the target is taken as plain characters, so secret.txt serves. The variant
    // without it needs a well-formed target, which is why secret.xml exists.
    const QString includeText = QStringLiteral("<r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                                               "<xi:include href='%1' parse='text'/></r>");
    const QString includeXml = QStringLiteral("<r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                                              "<xi:include href='%1'/></r>");
    // The inline DTD allows text in r, so the document would be valid if the entity were loaded; a
    // refusal cannot be put down to a missing element declaration.
    const QString entity = QStringLiteral("<!DOCTYPE r [<!ELEMENT r (#PCDATA)>"
                                          "<!ENTITY x SYSTEM \"%1\">]><r>&x;</r>");
    const QString externalDtd = QStringLiteral("<!DOCTYPE r SYSTEM \"%1\"><r>&leak;</r>");
    const struct
    {
        QVariantMap settings;
        QString document;
    } cases[] = {
        {validate, entity.arg(fileUrl("secret.txt"))},
        {validate, entity.arg(m_secretPath)},
        {validate, entity.arg(httpUrl())},
        {validate, externalDtd.arg(fileUrl("secret.dtd"))},
        {validate,
         QStringLiteral("<!DOCTYPE r [<!ENTITY % p SYSTEM \"%1\"> %p;]><r>&leak;</r>")
             .arg(fileUrl("secret.dtd"))},
        {validate, QStringLiteral("<!DOCTYPE r SYSTEM \"%1\"><r/>").arg(httpUrl())},
        {xinclude, includeText.arg(fileUrl("secret.txt"))},
        {xinclude, includeText.arg(m_secretPath)},
        {xinclude, includeXml.arg(fileUrl("secret.xml"))},
        {xinclude, includeText.arg(httpUrl())},
        {both, includeText.arg(fileUrl("secret.txt"))},
        {both, entity.arg(fileUrl("secret.txt"))},
    };
    ConsoleCapture console;
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        EXPECT_FALSE(XMLMan::applyXSLTToXMLWithSettings(copyAll(), c.document, c.settings)
                         .contains(QString::fromUtf8(Secret)));
    }
    EXPECT_TRUE(m_server.requests().isEmpty());

    // What the page holds itself still serves: its inline DTD validates and defines entities.
    const QString inline_ = QStringLiteral("<!DOCTYPE r [<!ELEMENT r (#PCDATA)>"
                                           "<!ENTITY x \"inside\">]><r>&x;</r>");
    // Guards against a hollow pass: the cases above would also succeed if validation refused every
    // document, so one with only inline declarations has to come through with its entity expanded.
    EXPECT_EQ(XMLMan::applyXSLTToXMLWithSettings(copyAll(), inline_, validate), "[inside]");
    const QString invalid = QStringLiteral("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r>text</r>");
    // The DTD declares r EMPTY but it holds text, so a null result proves that the setting really
    // turns validation on.
    EXPECT_TRUE(XMLMan::applyXSLTToXMLWithSettings(copyAll(), invalid, validate).isNull());
}

TEST_F(XmlExternalResources, stylesheetsCannotWriteFilesOrMakeFolders)
{
    // The folder "made" does not exist beforehand, so the second check below also catches a folder
    // created on the way to a write that was then refused.
    const QString target = m_dir.filePath("made/out.txt");
    // Listing exsl in extension-element-prefixes makes exsl:document an instruction; without it
    // the element would merely be copied to the result and the test would prove nothing.
    const QString writer =
        QStringLiteral(
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
            "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
            "<xsl:template match='/'><exsl:document href='%1' method='text'>x</exsl:document>"
            "<o/></xsl:template></xsl:stylesheet>")
            .arg(target);
    ConsoleCapture console;
    LogCapture log;
    XMLMan::applyXSLTToXML(writer, "<r/>");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("made")));
}

TEST_F(XmlExternalResources, nestedEntitiesDoNotExhaustMemory)
{
    QString entities = QStringLiteral("<!ENTITY a0 \"xxxxxxxxxx\">");
    // Each level refers ten times to the one before: a0 is 10 characters, a1 is 100, and a11 would
    // be 10 to the 12th. The text itself grows by only some tens of characters per level.
    for (int i = 1; i < 12; ++i)
        entities += QStringLiteral("<!ENTITY a%1 \"%2\">")
                        .arg(i)
                        .arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10));
    const QString bomb = QStringLiteral("<!DOCTYPE r [") + entities + "]><r>&a11;</r>";
    ConsoleCapture console;
    LogCapture log;
    const auto result = XMLMan::arrayFromStringUsingXpathStringMethod(bomb, "/r", 1);
    if (result) {
        // Both a refusal and a short answer are accepted. An empty list passes too, because
        // value(0) then gives an invalid variant whose string is empty.
        EXPECT_LT(result->value(0).toString().size(), 1000000);
    }
}

// One internal entity referenced many times: the document text stays small while its
// string values, canonical form and transformations would be huge.
QString repeatedEntity(int entityLength, int references, int padding = 0)
{
    // The three-argument arg() fills all places in one pass, so inserted text is never searched
    // for further place markers. The padding sits literally in its own element and enlarges the
    // text without adding to the expansion.
    return QStringLiteral("<!DOCTYPE r [<!ENTITY e \"%1\">]><r><p>%2</p>%3</r>")
        .arg(QString(entityLength, u'x'), QString(padding, u'y'),
             QStringLiteral("&e;").repeated(references));
}

struct ExpansionCase
{
    const char* name;
    int entityLength;
    int references;
    int padding;
    // Expected outcome for all three XPath methods and for the transformation alike.
    bool refused;
};

TEST(XmlEntityExpansion, isBoundedByTheSizeOfTheText)
{
    // The second and third cases expand the same 2000 x 600 = 1,200,000 characters. Only the
    // 320,000 characters of padding make the third acceptable, so the expanded size alone does not
    // decide.
    const ExpansionCase cases[] = {
        {"small expansion", 1000, 100, 0, false},
        {"1.2 MB from 4 KB", 2000, 600, 0, true},
        {"1.2 MB from 320 KB", 2000, 600, 320000, false},
        {"2.5 GB from 200 KB", 50000, 50000, 0, true},
    };
    // Gives the length instead of the text, so the result to compare is a short number even when
    // the document expands to megabytes.
    const QString copyAll = QStringLiteral(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='text'/>"
        "<xsl:template match='/'><xsl:value-of select='string-length(.)'/></xsl:template>"
        "</xsl:stylesheet>");
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = repeatedEntity(c.entityLength, c.references, c.padding);
        // Widened before multiplying, because 50000 x 50000 = 2,500,000,000 does not fit a 32-bit
        // int. The padding counts as well, since its element lies inside r.
        const QString expandedLength =
            QString::number(qint64(c.entityLength) * c.references + c.padding);
        // Any one of these would take gigabytes on the largest page without the bound.
        const MemoryLimitedRun run = MemoryLimitedRun::run(1024LL << 20, [&] {
            ConsoleCapture console;
            LogCapture log;
            bool ok = true;
            for (int method : {0, 1, 2}) {
                const auto strings = XMLMan::arrayFromStringUsingXpathStringMethod(
                    page, QStringLiteral("/r"), method);
                // A value has to be present exactly when the case is not refused.
                ok = ok && strings.has_value() != c.refused;
                // Only method 1 gives the plain string value, whose length is the expanded length;
                // the other two write markup around it.
                if (strings && method == 1)
                    ok = ok && strings->value(0).toString().size() == expandedLength.toLongLong();
            }
            ok = ok
                && log.contains("During Xpath processing, encountered error making XML "
                                "document from input")
                    == c.refused;
            // Without this, lines from the XPath calls could satisfy or spoil the check on the
            // transformation's own log below.
            log.clear();
            const QString transformed = XMLMan::applyXSLTToXML(copyAll, page);
            ok = ok && (c.refused ? transformed.isNull() : transformed == expandedLength);
            // Ties the refusal to the amplification bound, so a null result for some other reason
            // does not count.
            ok = ok && log.contains("Maximum entity amplification factor exceeded") == c.refused;
            return ok;
        });
        EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
    }
}
} // namespace
