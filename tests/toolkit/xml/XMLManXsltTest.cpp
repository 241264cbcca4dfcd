/*
 * Exercises XMLMan's XSLT entry points by running small stylesheets over short documents and
 * comparing the returned text, the log and the console output. Parameterised tables cover
 * successful output, the HTML repair setting and failures; single tests cover XML repair, DTD
 * validation, reuse of one XMLMan::Transformation and the self test. Failure is expected to show
 * as a null QString together with a log line, so the tests open a LogCapture before the call they
 * judge. The inline stylesheets are built by one helper, and several tests share a stylesheet that
 * lists name elements.
 */
#include "toolkit/xml/XMLMan.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/scripting/SelfTestFailure.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {
// Puts output and body, in that order, inside an xsl:stylesheet element. Neither is escaped, so
// both must already be markup that can stand at the top level of a stylesheet: output takes
// xsl:output or similar, body the templates.
QString stylesheet(const QString& body, const QString& output = QString())
{
    return QStringLiteral("<xsl:stylesheet version=\"1.0\" "
                          "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">")
        + output + body + QStringLiteral("</xsl:stylesheet>");
}

// The //name path finds name elements at any depth, in document order, and wraps the text of each
// in an n element. A document without name elements still gives a names element, so its result is
// not null.
const QString ListNames =
    stylesheet("<xsl:template match='/'><names><xsl:for-each select='//name'>"
               "<n><xsl:value-of select='.'/></n></xsl:for-each></names></xsl:template>");

// One row of the output table: xslt applied to xml must give exactly expected. GoogleTest uses
// name as the test's suffix, so it must be unique within the table and hold only letters, digits
// and underscores.
struct OutputCase
{
    const char* name;
    QString xslt;
    QString xml;
    QString expected;
};

class XsltOutputs : public ::testing::TestWithParam<OutputCase>
{ };

// Compares the whole text, including declaration and line ends, and requires that a successful
// call logs nothing.
TEST_P(XsltOutputs, giveTheWholeResultText)
{
    const OutputCase& c = GetParam();
    ConsoleCapture console;
    LogCapture log;
    EXPECT_EQ(XMLMan::applyXSLTToXML(c.xslt, c.xml), c.expected);
    EXPECT_TRUE(log.lines().isEmpty());
}

// The rows differ mainly in their xsl:output. XML output starts with a declaration and escapes
// again, so "b &amp; c" comes back as "b &amp; c", while text output turns "a&lt;b" into "a<b".
// The ISO-8859-1 row changes only the declaration: the QString still holds the character itself.
// HTML output has no declaration and leaves br unclosed. In the EXSLT row, str:padding(3, "-")
// gives "---", and its prefix is declared on the instruction that uses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, XsltOutputs,
    ::testing::Values(
        OutputCase{"xmlDocumentHasDeclarationThenElement", ListNames,
                   "<r><name>a</name><x><name>b &amp; c</name></x></r>",
                   "<?xml version=\"1.0\"?><names><n>a</n><n>b &amp; c</n></names>"},
        OutputCase{"nonAsciiPassesThrough", ListNames, "<r><name>\u00e9</name></r>",
                   "<?xml version=\"1.0\"?><names><n>\u00e9</n></names>"},
        OutputCase{"outputEncodingShown",
                   stylesheet("<xsl:template match='/'><o><xsl:value-of select='r'/></o>"
                              "</xsl:template>",
                              "<xsl:output encoding='ISO-8859-1'/>"),
                   "<r>\u00e9</r>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><o>\u00e9</o>"},
        OutputCase{"textOutputIsRawUtf8",
                   stylesheet("<xsl:template match='/'><xsl:for-each select='//name'>"
                              "<xsl:value-of select='.'/>;</xsl:for-each></xsl:template>",
                              "<xsl:output method='text'/>"),
                   "<r><name>a&lt;b</name><name>\u65e5</name></r>", "a<b;\u65e5;"},
        OutputCase{"emptyTextOutputIsEmptyNotNull",
                   stylesheet("<xsl:template match='/'/>", "<xsl:output method='text'/>"), "<r/>",
                   ""},
        OutputCase{"htmlOutputIsRaw",
                   stylesheet("<xsl:template match='/'><html><body><br/>"
                              "<xsl:value-of select='r'/></body></html></xsl:template>",
                              "<xsl:output method='html'/>"),
                   "<r>t</r>", "<html><body>\n<br>t</body></html>\n"},
        OutputCase{"exsltIsAvailable",
                   stylesheet("<xsl:template match='/'><o><xsl:value-of "
                              "select='str:padding(3, \"-\")' "
                              "xmlns:str='http://exslt.org/strings'/></o></xsl:template>"),
                   "<r/>", "<?xml version=\"1.0\"?><o>---</o>"}),
    [](const auto& info) { return std::string(info.param.name); });

// One set of settings, and whether the malformed page is transformed under it. When succeeds is
// false the test expects a null result and one logged conversion error.
struct SettingsCase
{
    const char* name;
    QVariantMap settings;
    bool succeeds;
};

class XsltTidySettings : public ::testing::TestWithParam<SettingsCase>
{ };

// Only the string "YES" turns an option on.
TEST_P(XsltTidySettings, decideWhetherHtmlIsRepaired)
{
    const SettingsCase& c = GetParam();
    // Not well-formed XML, since br and both p elements are never closed, so a plain XML read must
    // fail. An HTML reader closes the first p when the second opens, which makes count(//p) equal
    // 2.
    const QString page = QStringLiteral("<html><body><p>one<br><p>two</body></html>");
    LogCapture log;
    ConsoleCapture console;
    const QString result = XMLMan::applyXSLTToXMLWithSettings(
        stylesheet("<xsl:template match='/'><xsl:value-of select='count(//p)'/>"
                   "</xsl:template>",
                   "<xsl:output method='text'/>"),
        page, c.settings);
    if (c.succeeds) {
        EXPECT_EQ(result, "2");
        return;
    }
    EXPECT_TRUE(result.isNull());
    // ASSERT rather than EXPECT, because the following checks index the first line and must not
    // run on an empty list.
    ASSERT_EQ(log.prioritisedLines().size(), 1);
    EXPECT_EQ(log.prioritisedLines().at(0).priority, 5);
    EXPECT_TRUE(log.prioritisedLines().at(0).text.startsWith(
        "XSLT Processor Error when converting incoming text to XML Document:"));
}

// The number 1, the boolean true and the lowercase "yes" must all behave like no setting at all,
// so a caller has to pass the exact string.
INSTANTIATE_TEST_SUITE_P(
    Cases, XsltTidySettings,
    ::testing::Values(SettingsCase{"none", {}, false},
                      SettingsCase{"tidyHtmlYes", {{"NSXMLDocumentTidyHTML", "YES"}}, true},
                      SettingsCase{"tidyHtmlNo", {{"NSXMLDocumentTidyHTML", "NO"}}, false},
                      SettingsCase{"tidyHtmlNumber", {{"NSXMLDocumentTidyHTML", 1}}, false},
                      SettingsCase{"tidyHtmlBool", {{"NSXMLDocumentTidyHTML", true}}, false},
                      SettingsCase{"tidyHtmlLowercase", {{"NSXMLDocumentTidyHTML", "yes"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The HTML reader's reports on elements it does not know (HTML5's header, nav, section,
// article) are warnings: the page is transformed, as an XPath query reads it.
TEST(XMLManXslt, tidyHtmlReadsHtml5Pages)
{
    const QString page = QStringLiteral(
        "<html><body><header>h</header><nav>n</nav><section><article><p>one</p></article>"
        "<article><p>two</p></article></section></body></html>");
    LogCapture log;
    ConsoleCapture console;
    // Each article contributes the text of its own p child and a semicolon, hence "one;two;". That
    // shows the unknown elements kept their nesting, not just their text.
    EXPECT_EQ(XMLMan::applyXSLTToXMLWithSettings(
                  stylesheet("<xsl:template match='/'><xsl:for-each select='//article'>"
                             "<xsl:value-of select='p'/>;</xsl:for-each></xsl:template>",
                             "<xsl:output method='text'/>"),
                  page, {{"NSXMLDocumentTidyHTML", "YES"}}),
              "one;two;");
    // The two captures are checked for opposite things: the reader's report must reach the console
    // as a warning, yet leave no prioritised line in the log.
    EXPECT_TRUE(log.prioritisedLines().isEmpty()) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(
        console.contains("XMLMan:applyXSLT:WARNING:created XMLDoc from input, but error not nil:"));
}

TEST(XMLManXslt, tidyXmlRepairsButAReportedRepairStillFails)
{
    // A parse that needed repairs comes with an error report, which the transformation
    // refuses to work from; a clean document goes through with the same settings.
    const QVariantMap tidyXml{{"NSXMLDocumentTidyXML", "YES"}};
    LogCapture log;
    // The name element lacks its end tag, so the reader has something to repair and report.
    EXPECT_TRUE(XMLMan::applyXSLTToXMLWithSettings(ListNames, "<r><name>a</r>", tidyXml).isNull());
    EXPECT_TRUE(log.contains("XSLT Processor Error when converting incoming text"));
    EXPECT_EQ(XMLMan::applyXSLTToXMLWithSettings(ListNames, "<r><name>a</name></r>", tidyXml),
              "<?xml version=\"1.0\"?><names><n>a</n></names>");
}

// Tries the validation setting with a matching document, a non-matching one, and one whose DTD
// lies in a separate file.
TEST(XMLManXslt, validationUsesTheInlineDtdOnly)
{
    // Allows r to hold any number of name elements with text in them. A document with an other
    // element is therefore well-formed but invalid, which separates validation errors from parse
    // errors.
    const QString head = QStringLiteral("<!DOCTYPE r [<!ELEMENT r (name)*>"
                                        "<!ELEMENT name (#PCDATA)>]>");
    const QVariantMap validate{{"NSXMLDocumentValidate", "YES"}};
    EXPECT_EQ(
        XMLMan::applyXSLTToXMLWithSettings(ListNames, head + "<r><name>a</name></r>", validate),
        "<?xml version=\"1.0\"?><names><n>a</n></names>");
    LogCapture log;
    EXPECT_TRUE(
        XMLMan::applyXSLTToXMLWithSettings(ListNames, head + "<r><other/></r>", validate).isNull());
    EXPECT_TRUE(log.contains("XSLT Processor Error when converting incoming text"));
    // Without the option the same invalid document is transformed.
    EXPECT_FALSE(XMLMan::applyXSLTToXML(ListNames, head + "<r><other/></r>").isNull());

    // A DTD in a local file is not read: there is nothing to validate against.
    TempDir dir;
    // These are the same declarations as in the inline DTD, and the document below satisfies them.
    // If the file were read the call would succeed, so a null result shows that it was not.
    const QString dtd = dir.writeFile("r.dtd",
                                      QByteArray("<!ELEMENT r (name)*>"
                                                 "<!ELEMENT name (#PCDATA)>"));
    const QString fileHead = QStringLiteral("<!DOCTYPE r SYSTEM \"file://%1\">").arg(dtd);
    // Drops the line left by the invalid inline document; otherwise the check below would find
    // that old message and pass whatever this call logs.
    log.clear();
    EXPECT_TRUE(
        XMLMan::applyXSLTToXMLWithSettings(ListNames, fileHead + "<r><name>a</name></r>", validate)
            .isNull());
    EXPECT_TRUE(log.contains("XSLT Processor Error when converting incoming text"));
}

// One failing call. logStart is the fixed beginning of the expected log line and tells input that
// could not be read from trouble with the stylesheet.
struct FailureCase
{
    const char* name;
    QString xslt;
    QString xml;
    QString logStart;
};

class XsltFailures : public ::testing::TestWithParam<FailureCase>
{ };

// Each failure must give null and exactly one prioritised line, even if the parser finds several
// errors in the same text.
TEST_P(XsltFailures, answerNullWithOneLogLine)
{
    const FailureCase& c = GetParam();
    LogCapture log;
    ConsoleCapture console;
    EXPECT_TRUE(XMLMan::applyXSLTToXML(c.xslt, c.xml).isNull());
    ASSERT_EQ(log.prioritisedLines().size(), 1) << log.texts().join("|").toStdString();
    EXPECT_EQ(log.prioritisedLines().at(0).priority, 5);
    EXPECT_TRUE(log.prioritisedLines().at(0).text.startsWith(c.logStart))
        << log.prioritisedLines().at(0).text.toStdString();
    // The line must be longer than its fixed beginning, so that the message carries some detail
    // about the failure.
    EXPECT_GT(log.prioritisedLines().at(0).text.size(), c.logStart.size());
}

// The first two rows break the input and keep a good stylesheet; the others keep the input at a
// well-formed "<r/>", so the stylesheet must be what fails. The terminate row is well-formed and
// stops itself through xsl:message, and it is reported under the same beginning as a stylesheet
// that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, XsltFailures,
    ::testing::Values(
        FailureCase{"inputNotXml", ListNames, "<r>", "XSLT Processor Error when converting"},
        FailureCase{"emptyInput", ListNames, "", "XSLT Processor Error when converting"},
        FailureCase{"missingSelect",
                    stylesheet("<xsl:template match='/'><xsl:value-of/>"
                               "</xsl:template>"),
                    "<r/>", "XSLT Error:"},
        FailureCase{"notAStylesheet", "<html/>", "<r/>", "XSLT Error:"},
        FailureCase{"stylesheetNotXml", "<xsl:stylesheet", "<r/>", "XSLT Error:"},
        FailureCase{"badExpression",
                    stylesheet("<xsl:template match='/'>"
                               "<xsl:value-of select='//['/></xsl:template>"),
                    "<r/>", "XSLT Error:"},
        FailureCase{"terminate",
                    stylesheet("<xsl:template match='/'>"
                               "<xsl:message terminate='yes'>stop</xsl:message>"
                               "</xsl:template>"),
                    "<r/>", "XSLT Error:"}),
    [](const auto& info) { return std::string(info.param.name); });

// One transformation over many texts gives, logs and writes for each text what a lone call
// gives, logs and writes, also around a text that fails and with a stylesheet whose reading
// reports something each time.
TEST(XMLManXslt, aTransformationOfManyTextsActsAsLoneCallsDo)
{
    // The strip-space element lacks its required elements attribute, which gives the reader
    // something to report while the template stays usable. It counts name elements, so the texts
    // below should give 1, null, 2 and 0.
    const QString reporting = stylesheet("<xsl:strip-space/><xsl:template match='/'><o>"
                                         "<xsl:value-of select='count(//name)'/></o>"
                                         "</xsl:template>");
    const QString failing = stylesheet("<xsl:template match='/'><xsl:value-of/></xsl:template>");
    // The unclosed "<r>" stands second, so that good texts run both before and after a failure and
    // would show any state it left behind.
    const QStringList texts{"<r><name>a</name></r>", "<r>", "<r><name>b</name><name>c</name></r>",
                            "<r/>"};
    // Everything observable from one run over all texts, gathered so that the two ways of calling
    // can be compared field by field.
    struct Outcome
    {
        QStringList results;
        QList<LogCapture::Line> log;
        QStringList console;
    };
    // Opens fresh captures for each run, so the lines belong to that run alone, and copies them
    // out before the captures go out of scope.
    const auto outcome = [&](const std::function<QString(const QString&)>& transform) {
        LogCapture log;
        ConsoleCapture console;
        Outcome made;
        for (const QString& text : texts)
            made.results << transform(text);
        made.log = log.lines();
        made.console = console.lines();
        return made;
    };
    for (const QString& xslt : {ListNames, reporting, failing}) {
        const Outcome alone =
            outcome([&](const QString& text) { return XMLMan::applyXSLTToXML(xslt, text); });
        // Constructed before outcome opens its captures, so anything reported here would be
        // missing from together. The comparison holds only if apply itself produces the reports,
        // once for each text, as the lone calls do.
        XMLMan::Transformation transformation(xslt, {});
        const Outcome together =
            outcome([&](const QString& text) { return transformation.apply(text); });
        EXPECT_EQ(together.results, alone.results) << xslt.toStdString();
        // QString compares a null string equal to an empty one, so the list comparison above can't
        // tell failure from empty output; nullness needs its own check.
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_EQ(together.results.at(i).isNull(), alone.results.at(i).isNull()) << i;
        EXPECT_EQ(together.log, alone.log) << xslt.toStdString();
        EXPECT_EQ(together.console, alone.console) << xslt.toStdString();
    }
}

// Pages read into a thread's arena and dropped after each transformation: what the tree
// frees while it is transformed (stripped blanks), what its reading grows (a long text),
// keeps beside it (IDs, entities) or reports (repairs) gives the same results page after
// page and on a thread of its own.
TEST(XMLManXslt, pagesReadOneAfterAnotherGiveTheirOwnResults)
{
    // One page with the settings and stylesheet to use on it. Each case puts a different demand on
    // the memory that holds the tree.
    struct PageCase
    {
        const char* name;
        QVariantMap settings;
        QString xslt;
        QString page;
        QString expected;
    };
    const QVariantMap html{{"NSXMLDocumentTidyHTML", "YES"}};
    const QString text = QStringLiteral("<xsl:output method='text'/>");
    // Long enough that the text has to grow while it is read; string-length must then report all
    // 300000 characters.
    const QString longText(300000, u'x');
    // In the first case the div holds two p elements with blanks around them; once the blanks are
    // stripped, node() counts 2. The second has an element unknown to the HTML reader beside an id
    // that id('k') must find. The last runs without settings and refers twice to an entity from
    // its own DTD, giving "ent-ent".
    const PageCase cases[] = {
        {"strippedBlanks", html,
         stylesheet("<xsl:strip-space elements='*'/><xsl:template match='/'>"
                    "<xsl:value-of select='count(//div/node())'/></xsl:template>",
                    text),
         "<html><body><div> <p>a</p> <p>b</p> </div></body></html>", "2"},
        {"idsAndRepairs", html,
         stylesheet("<xsl:template match='/'><xsl:value-of select=\"id('k')\"/></xsl:template>",
                    text),
         "<html><body><header>h</header><p id='k'>found</p></body></html>", "found"},
        {"longText", html,
         stylesheet("<xsl:template match='/'><xsl:value-of select='string-length(//pre)'/>"
                    "</xsl:template>",
                    text),
         "<html><body><pre>" + longText + "</pre></body></html>", "300000"},
        {"xmlEntity",
         {},
         stylesheet("<xsl:template match='/'><xsl:value-of select='r'/></xsl:template>", text),
         "<!DOCTYPE r [<!ENTITY e \"ent\">]><r>&e;-&e;</r>",
         "ent-ent"},
    };
    // Keeps one Transformation per case and applies it three times in a row, so a page is read
    // right after the previous one was dropped. Four cases give twelve results, in table order.
    const auto transformAll = [&] {
        QStringList results;
        for (const PageCase& c : cases) {
            XMLMan::Transformation transformation(c.xslt, c.settings);
            for (int round = 0; round < 3; ++round)
                results << transformation.apply(c.page);
        }
        return results;
    };
    // Repeats each expected text three times, which must match the number of rounds in
    // transformAll.
    QStringList expected;
    for (const PageCase& c : cases)
        expected << c.expected << c.expected << c.expected;
    ConsoleCapture console;
    LogCapture log;
    EXPECT_EQ(transformAll(), expected);
    QStringList onThread;
    std::thread other([&] { onThread = transformAll(); });
    // The join must come before onThread is read, and before the locals that the thread uses by
    // reference go away.
    other.join();
    EXPECT_EQ(onThread, expected);
    // Checked last, so that it covers the runs on both threads.
    EXPECT_TRUE(log.prioritisedLines().isEmpty()) << log.texts().join('\n').toStdString();
}

// The whole console output must be this single PASS line, so an extra warning from the self test
// also fails here.
TEST(XMLManXslt, selfTestPassesWithTheShippedStylesheet)
{
    ConsoleCapture console;
    EXPECT_NO_THROW(XMLMan::testXMLMan());
    EXPECT_EQ(console.lines(), QStringList{"XMLMan:testXMLMan:XSLT:PASS"});
}

// Swaps in a stylesheet that answers 7 where the self test expects 2, to show that a wrong result
// is raised and not passed over.
TEST(XMLManXslt, selfTestThrowsOnAWrongResult)
{
    TempDir dir;
    dir.writeFile("Test_XSLT.xslt",
                  stylesheet("<xsl:template match='/'><out>7</out></xsl:template>").toUtf8());
    // The resource directory is set through a static function and outlives this test, so the old
    // value is kept and put back for later tests.
    const QString previous = StringTable::resourceDirectory();
    StringTable::setResourceDirectory(dir.path());
    ConsoleCapture console;
    try {
        XMLMan::testXMLMan();
        // Reached only if the self test returned normally, which would mean the wrong result went
        // unnoticed.
        ADD_FAILURE() << "no failure raised";
    } catch (const SelfTestFailure& failure) {
        // The reason gives the actual result first and the expected one second, each on a line of
        // its own after "\r\n".
        EXPECT_EQ(failure.reason(),
                  "XMLMan:testXMLMan:XSLT:\r\n<?xml version=\"1.0\"?><out>7</out>"
                  "\r\n<?xml version=\"1.0\"?><out>2</out>");
    }
    StringTable::setResourceDirectory(previous);
    EXPECT_FALSE(console.contains(":PASS"));
}
} // namespace
