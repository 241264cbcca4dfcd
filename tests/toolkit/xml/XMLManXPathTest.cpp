/*
 * Runs XPath expressions over small texts through XMLMan and compares the whole list of strings
 * that comes back. Two parameterised suites cover the string methods and the kinds of node, and
 * single tests cover tidying, failures and skipped nodes. A call that fails returns no value,
 * which the tests keep apart from an empty list. The failure tests also hold log and console
 * captures, because the wording and number of the reported lines are part of what is checked.
 */
#include "toolkit/xml/XMLMan.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
// Wraps the expected strings in the type XMLMan returns, so that one comparison covers count,
// order and content.
QVariantList strings(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out.append(s);
    return out;
}

// Built so that the methods differ visibly: the prefix is declared only on the parent, b stands
// before a with mixed quotes, and there are a comment, an empty element and escaped characters.
const QString ThreeItems = QStringLiteral("<list xmlns:p=\"urn:p\">"
                                          "<p:item b='2' a=\"1\">one<!--note--></p:item>"
                                          "<p:item a=\"3\"><e/></p:item>"
                                          "<p:item a=\"4\">x &amp; &lt;y&gt;</p:item>"
                                          "</list>");

struct MethodCase
{
    // The cases use 0, 1 and 2, and also 7, which is expected to give the same strings as 0.
    int method;
    QStringList expected;
};

class XPathStringMethods : public ::testing::TestWithParam<MethodCase>
{ };

TEST_P(XPathStringMethods, giveTheChosenStringOfEachOfThreeElements)
{
    const MethodCase& c = GetParam();
    // local-name() compares the name after the prefix, so the expression needs no binding for p.
    const auto result = XMLMan::arrayFromStringUsingXpathStringMethod(
        ThreeItems, QStringLiteral("//*[local-name()='item']"), c.method);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, strings(c.expected));
}

// Canonical XML sorts attributes, opens empty elements, carries the inherited namespace and
// keeps the comment; the XML text keeps the element as written.
INSTANTIATE_TEST_SUITE_P(
    Methods, XPathStringMethods,
    ::testing::Values(
        MethodCase{1, {"one", "", "x & <y>"}},
        MethodCase{2,
                   {"<p:item xmlns:p=\"urn:p\" a=\"1\" b=\"2\">one<!--note--></p:item>",
                    "<p:item xmlns:p=\"urn:p\" a=\"3\"><e></e></p:item>",
                    "<p:item xmlns:p=\"urn:p\" a=\"4\">x &amp; &lt;y&gt;</p:item>"}},
        MethodCase{0,
                   {"<p:item b=\"2\" a=\"1\">one<!--note--></p:item>",
                    "<p:item a=\"3\"><e/></p:item>", "<p:item a=\"4\">x &amp; &lt;y&gt;</p:item>"}},
        MethodCase{7,
                   {"<p:item b=\"2\" a=\"1\">one<!--note--></p:item>",
                    "<p:item a=\"3\"><e/></p:item>",
                    "<p:item a=\"4\">x &amp; &lt;y&gt;</p:item>"}}));

// One text, one expression and one method, with the full list expected. An empty list means the
// call succeeded and matched nothing, since the test first asserts that there is a value.
struct NodeCase
{
    // Becomes part of the test's name through the lambda at the end of the suite, so it has to be
    // unique and made of letters, digits or underscores.
    const char* name;
    QString text;
    QString xpath;
    int method;
    QStringList expected;
};

class XPathNodes : public ::testing::TestWithParam<NodeCase>
{ };

TEST_P(XPathNodes, giveExactStrings)
{
    const NodeCase& c = GetParam();
    const auto result = XMLMan::arrayFromStringUsingXpathStringMethod(c.text, c.xpath, c.method);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, strings(c.expected));
}

// Method 0 writes nodes as markup: id='1' comes back as id="1", and &w; stays a reference. Method
// 1 gives string values: "<a>  <b>t</b> </a>" yields two spaces, t and one space, so whitespace
// between elements is not dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, XPathNodes,
    ::testing::Values(
        NodeCase{"nothingMatchedIsEmpty", "<a><b/></a>", "//c", 0, {}},
        NodeCase{"attributesAsXml",
                 "<a><b id='1'/><b id='2'/></a>",
                 "//@id",
                 0,
                 {"id=\"1\"", "id=\"2\""}},
        NodeCase{"attributesAsValues", "<a><b id='1'/><b id='2'/></a>", "//@id", 1, {"1", "2"}},
        NodeCase{"textNodes", "<a>x<b/>y</a>", "/a/text()", 0, {"x", "y"}},
        NodeCase{"whitespaceKept", "<a>  <b>t</b> </a>", "/a", 1, {"  t "}},
        NodeCase{
            "cdataKept", "<a><b><![CDATA[x<y]]></b></a>", "//b", 0, {"<b><![CDATA[x<y]]></b>"}},
        NodeCase{"entitiesNotExpanded",
                 "<!DOCTYPE a [<!ENTITY w 'word'>]><a>&w;</a>",
                 "/a",
                 0,
                 {"<a>&w;</a>"}},
        NodeCase{
            "nonAsciiKept", "<a>caf\u00e9 \u65e5\u672c</a>", "/a", 1, {"caf\u00e9 \u65e5\u672c"}},
        // The text is already decoded: a declared charset must not decode it once more.
        NodeCase{"declaredEncodingIgnored",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\u00e9</a>",
                 "/a",
                 1,
                 {"caf\u00e9"}},
        NodeCase{
            "namespaceNode", "<a xmlns:q='urn:q'/>", "/a/namespace::q", 0, {"xmlns:q=\"urn:q\""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLManXPath, tidyHtmlReadsAPageAndWritesItsNodesAsXml)
{
    // The meta tag names iso-8859-1 although the text is already decoded, so obeying it could
    // garble the accented letter. The first p is never closed; the second one has to end it,
    // giving two paragraphs rather than one inside the other.
    const QString page = QStringLiteral(
        "<html><head><meta http-equiv='Content-Type' content='text/html; charset=iso-8859-1'>"
        "</head><body><p class=x>caf\u00e9<br><P>two</body></html>");
    const auto values = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
        page, QStringLiteral("//p"), 1, false, true);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, strings({"caf\u00e9", "two"}));
    const auto markup = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
        page, QStringLiteral("//p[1]"), 0, false, true);
    ASSERT_TRUE(markup.has_value());
    // Written as XML, the bare class value gains quotes, br is closed, and the p gets the end tag
    // the page left out.
    EXPECT_EQ(*markup, strings({"<p class=\"x\">caf\u00e9<br/></p>"}));
}

TEST(XMLManXPath, notWellFormedTextFailsWithoutTidyAndIsRepairedWithIt)
{
    // The b element is never closed. The same text is read three times: strictly, with XML tidying
    // and with HTML tidying.
    const QString broken = QStringLiteral("<a><b>kept</a>");
    {
        LogCapture log;
        ConsoleCapture console;
        EXPECT_FALSE(XMLMan::arrayFromStringUsingXpathStringMethod(broken, "//b", 1).has_value());
        // Asserted rather than expected, because at(0) below needs a line to be there.
        ASSERT_EQ(log.prioritisedLines().size(), 1);
        EXPECT_EQ(log.prioritisedLines().at(0).priority, 5);
        EXPECT_TRUE(log.prioritisedLines().at(0).text.startsWith(
            "During Xpath processing, encountered error making XML document from input:\n"));
        // The fixed opening is 75 characters with its line break, so passing 80 requires some text
        // after it.
        EXPECT_GT(log.prioritisedLines().at(0).text.size(), 80); // the parser's reason follows
        EXPECT_TRUE(console.contains(
            "XMLMan:arrayFromString:ERROR:unable to make xml document from input:error:"));
    }
    // Passing !html and html turns on exactly one kind of tidying in each round.
    for (const bool html : {false, true}) {
        LogCapture log;
        ConsoleCapture console;
        const auto result = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
            broken, "//b", 1, !html, html);
        ASSERT_TRUE(result.has_value()) << "html " << html;
        EXPECT_EQ(*result, strings({"kept"}));
        // A repaired text counts as a success: the warning goes to the console only and the log
        // stays empty.
        EXPECT_TRUE(log.lines().isEmpty());
        EXPECT_TRUE(console.contains(
            "XMLMan:arrayFromString:WARNING:created XMLDoc from input, but error not nil:"));
    }
}

TEST(XMLManXPath, badExpressionsFailWithTheGettingNodesLine)
{
    // The text is well formed, so each failure comes from the expression. Not all of these are
    // syntax errors: count(//a) is valid XPath but gives a number, which holds no nodes to list.
    for (const QString& expression : {QString(), QString(""), QStringLiteral("//*["),
                                      QStringLiteral("count(//a)"), QStringLiteral("//a/")}) {
        LogCapture log;
        ConsoleCapture console;
        EXPECT_FALSE(
            XMLMan::arrayFromStringUsingXpathStringMethod("<a/>", expression, 0).has_value())
            << expression.toStdString();
        ASSERT_EQ(log.prioritisedLines().size(), 1) << expression.toStdString();
        // The same priority as for a text that cannot be parsed; only the wording tells the two
        // failures apart.
        EXPECT_EQ(log.prioritisedLines().at(0).priority, 5);
        EXPECT_TRUE(log.prioritisedLines().at(0).text.startsWith(
            "During Xpath processing, encountered error getting nodes from XML document:\n"));
    }
}

// The line names what libxml2 found wrong, not an unknown error.
TEST(XMLManXPath, badExpressionsAreReportedWithTheLibrarysMessage)
{
    // The first expression is well formed but uses a prefix nothing declares; the other two break
    // off in the middle, one in a predicate and one in a string literal.
    const struct
    {
        const char* expression;
        const char* message;
    } cases[] = {
        {"//q:a", "Undefined namespace prefix"},
        {"//a[", "Invalid expression"},
        {"//a['x", "Unfinished literal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        LogCapture log;
        EXPECT_FALSE(XMLMan::arrayFromStringUsingXpathStringMethod(
                         "<a/>", QString::fromLatin1(c.expression), 0)
                         .has_value());
        ASSERT_EQ(log.prioritisedLines().size(), 1);
        const QString line = log.prioritisedLines().at(0).text;
        EXPECT_TRUE(line.contains(QLatin1String(c.message))) << line.toStdString();
        // Fails if the library's own message was lost and a generic one put in its place.
        EXPECT_FALSE(line.contains(QLatin1String("unknown error"))) << line.toStdString();
    }
}

TEST(XMLManXPath, nodeWithoutCanonicalFormIsSkippedWithAWarning)
{
    ConsoleCapture console;
    // The union matches a namespace node and an element. Method 0 can write a namespace node, as
    // the namespaceNode case shows, but method 2 has no form for it.
    const auto result = XMLMan::arrayFromStringUsingXpathStringMethod("<a xmlns:q='urn:q'><b/></a>",
                                                                      "/a/namespace::q | /a/b", 2);
    ASSERT_TRUE(result.has_value());
    // The skipped node leaves no gap, so two matches give one string and positions in the list
    // need not follow those of the matched nodes. The b element carries the declaration of q
    // inherited from its parent.
    EXPECT_EQ(*result, strings({"<b xmlns:q=\"urn:q\"></b>"}));
    EXPECT_TRUE(console.contains(
        "XMLMan:arrayFromString:WARNING:couldn't get method 2 string value for node:"));
}
} // namespace
