// An element path over tidied HTML is answered while the page is read; every answer, log
// line and console line must be what the whole tree gives.
#include "toolkit/xml/HtmlElementPath.h"
#include "toolkit/xml/XMLMan.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Answer
{
    std::optional<QVariantList> values;
    QStringList log;
    QStringList console;
};

Answer answer(const QByteArray& page, const QString& xpath, int method, bool html = true,
              bool tidyXML = false)
{
    const LogCapture log;
    const ConsoleCapture console;
    Answer a;
    a.values = XMLMan::arrayFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(page, xpath, method,
                                                                          tidyXML, html);
    a.log = log.texts();
    a.console = console.lines();
    return a;
}

// The streamed answer, its log lines and its console lines are what the same nodes asked of
// the tree give: a parenthesised path is never streamed.
void expectStreamedAnswerIsTheTrees(const QByteArray& page, const QString& xpath, int method,
                                    bool html, bool tidyXML = false)
{
    const Answer fromTree = answer(page, u'(' + xpath + u')', method, html, tidyXML);
    const Answer streamed = answer(page, xpath, method, html, tidyXML);
    EXPECT_EQ(streamed.values, fromTree.values);
    EXPECT_EQ(streamed.log, fromTree.log);
    EXPECT_EQ(streamed.console, fromTree.console);
}

struct Page
{
    const char* name;
    QByteArray html;
};

// Pages the HTML reader has to repair in every way it knows.
const Page kPages[] = {
    {"implied",
     "text first<td>a1<td>a2<tr><td>b&amp;1</td><p>in<p>two<table><tr><td>x"
     "<table><td>deep</table></table><li>one<li>two &eacute;&#x263A;&nbsp;</ul>"},
    {"declared",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><meta charset="
     "\"iso-8859-1\"><title>caf\xc3\xa9 \xf0\x9f\x98\x80</title><script>if (a < b) "
     "document.write('<td>no</td>')</script><style>td { x: y }</style></head>\n<body>\n "
     "<table>\n <tr> <td> s\xc3\xa9 </td>\n<td></td></tr>\n</table>\n<div> <b> </b> "
     "</div>\n</body></html>\n"},
    {"nested",
     "<html><body><div>a<div>b<div>c</div>d<p>e</div>f</div><div><div></div></div>"
     "<b><i>x</b>y</i><font><table><tr><td><div>z</div><td><table><tr><td>n</td>"
     "</tr></table></td></tr></table></font>"},
    {"after the root",
     "<!-- before --><html><body><table><tr><td>in</td></tr></table></body>"
     "</html><!-- after -->tail text<p>later</p><td>cell</td>"},
    {"broken",
     "<HTML><Body BGCOLOR=red><TABLE><TR><TD xml:lang=\"en\" id=a>one</TD><td id=a "
     "class='x>two</td></tr></table>< not a tag </td></td>x<b>\x01</b><html "
     "lang=fr><body id=b><p>misplaced</p><td"},
    {"rows",
     "<html><head><title>t</title></head><body><table><thead><tr><th>h</th></tr>"
     "</thead>"
         + QByteArray("<tr><td>harbour</td><td>tide <b>x</b></td></tr>\n").repeated(50)
         + "<tfoot><tr><td>end</td></tr></tfoot></table><dl><dt>t<dd>d</dl><select>"
           "<option>o1<option>o2</select><br><img src=x><p>last</body></html>"},
};

const char* const kPaths[] = {
    "//td", "//tr/td", "//table//td", "/html/body/table/tr/td", "//div", "//div//div", "//div/*",
    "//p",  "//*",     "/html",       "/html/body/*",           "//li",  "//TD",       "//script",
};

TEST(XMLManStreamedPath, AnswersWhatTheWholeTreeGives)
{
    for (const Page& page : kPages) {
        for (const char* path : kPaths) {
            for (const int method : {0, 1, 2}) {
                SCOPED_TRACE(std::string(page.name) + " " + path + " " + std::to_string(method));
                const QString xpath = QString::fromLatin1(path);
                ASSERT_TRUE(HtmlElementPath::compile(xpath).has_value());
                // The same nodes, asked of the tree: a parenthesised path is no element path.
                const Answer fromTree = answer(page.html, u'(' + xpath + u')', method);
                const Answer streamed = answer(page.html, xpath, method);
                ASSERT_TRUE(fromTree.values.has_value());
                ASSERT_TRUE(streamed.values.has_value());
                EXPECT_EQ(*streamed.values, *fromTree.values);
                EXPECT_EQ(streamed.log, fromTree.log);
                EXPECT_EQ(streamed.console, fromTree.console);
            }
        }
    }
}

// Read as XML, names in a namespace are none of the path's names, entities the text declares
// are measured on the whole tree, and a text that is not well-formed gives nothing.
TEST(XMLManStreamedPath, AnswersWhatTheWholeTreeGivesForXML)
{
    const Page pages[] = {
        {"namespaces",
         "<r xmlns:a=\"urn:a\"><a:td>pre</a:td><td>plain</td><t xmlns=\"urn:d\"><td>dflt</td>"
         "</t><x><td>two<td>in</td></td><a:x><td>under</td></a:x></x></r>"},
        {"declared entities", "<!DOCTYPE r [<!ENTITY e \"ee\">]><r><td>&e;&e;</td><x/></r>"},
        {"marked sections",
         "<?xml version=\"1.0\"?>\n<!-- c --><r>\n <td><![CDATA[<x>]]></td><?pi x?>\n"
         "<td>a<!--k-->b &amp; &#x263A;</td>\n <x> <td> s </td> </x></r>\n<!-- after -->"},
        {"not well-formed", "<r><td>a</td><x><td>b</x></r>"},
    };
    const char* const paths[] = {"//td", "/r/td", "//*", "/*", "//x//td", "/r/*", "//x/*"};
    for (const Page& page : pages) {
        for (const char* path : paths) {
            for (const int method : {0, 1, 2}) {
                for (const bool tidyXML : {false, true}) {
                    SCOPED_TRACE(std::string(page.name) + " " + path + " " + std::to_string(method)
                                 + (tidyXML ? " tidied" : ""));
                    expectStreamedAnswerIsTheTrees(page.html, QString::fromLatin1(path), method,
                                                   false, tidyXML);
                }
            }
        }
    }
}

// Predicates, text() and attribute steps and unions are answered while the page is read
// too, on HTML and on XML, tidied or not: every answer, log line and console line is what
// the whole tree gives, a predicate that fails to evaluate included.
TEST(XMLManStreamedPath, StreamableExpressionsAnswerWhatTheWholeTreeGives)
{
    const Page attributed = {
        "attributes",
        "<html><body><a href=\"x.html\" id=a1>one</a><p id=p1 class=c>t<a href='y'>two</a> "
        "tail<b>b</b>end</p><a name=n>none</a><table><tr id=r1><td id=a>one</td><td "
        "title=\"t\">two</td></tr><tr><td>one</td><td>x<b>y</b>z</td></tr></table></body></html>"};
    const char* const htmlPaths[] = {
        "//td[1]",
        "//tr[2]/td",
        "//table[1]//td[2]",
        "//tr/td[2]/text()",
        "//td/text()",
        "//text()",
        "//p//text()",
        "//a/@href",
        "//@id",
        "//td/@*",
        "//*[@id]",
        "//td[@id='a']",
        "//td[.='one']",
        "//td[contains(., 'a')]",
        "//tr[td='one']",
        "//td[normalize-space()='two']",
        "//td | //th",
        "//p | //li/text() | //a/@href",
        "//div[div]",
        "//div[p][1]",
        "//*[position()=2]",
        "//td[b]/text()",
        "//td[string-length(.) > 2][2]",
        "//b/text() | //i",
        "//a[starts-with(@href, 'x')]/text()",
        "//a[.='two']/@href",
        "//tr[@id][1]/td[2]",
        "//body/*[3]",
        "//td[contains(.)]",
    };
    for (const Page& page : kPages) {
        for (const Page& each : {page, attributed}) {
            for (const char* path : htmlPaths) {
                for (const int method : {0, 1, 2}) {
                    SCOPED_TRACE(std::string(each.name) + " " + path + " "
                                 + std::to_string(method));
                    const QString xpath = QString::fromLatin1(path);
                    ASSERT_TRUE(HtmlElementPath::compileStreamable(xpath).has_value());
                    expectStreamedAnswerIsTheTrees(each.html, xpath, method, true);
                }
            }
        }
    }
    const Page xmlPages[] = {
        {"namespaces",
         "<r xmlns:a=\"urn:a\"><a:td a:k=\"1\" k=\"2\">pre</a:td><td k=\"3\">plain</td><t "
         "xmlns=\"urn:d\"><td>dflt</td></t><x><td>two<td>in</td></td><a:x><td>under</td>"
         "</a:x></x></r>"},
        {"marked sections",
         "<?xml version=\"1.0\"?>\n<!-- c --><r>\n <td><![CDATA[<x>]]></td><?pi x?>\n"
         "<td>a<!--k-->b &amp; &#x263A;</td>\n <x> <td k='v'> s </td> </x></r>\n<!-- after -->"},
        {"not well-formed", "<r><td>a</td><x k='1'><td>b</x></r>"},
        {"left open", "<r><td>a</td><x k='1'><td>b"},
    };
    const char* const xmlPaths[] = {"//td/text()",    "//text()",  "//@*",        "//@k",
                                    "//td[1]",        "//x/td[2]", "//*[td]",     "//td[.='in']",
                                    "//*[@k]/text()", "//r/*[2]",  "//td | //@k", "//x//@k"};
    for (const Page& page : xmlPages) {
        for (const char* path : xmlPaths) {
            for (const int method : {0, 1, 2}) {
                for (const bool tidyXML : {false, true}) {
                    SCOPED_TRACE(std::string(page.name) + " " + path + " " + std::to_string(method)
                                 + (tidyXML ? " tidied" : ""));
                    const QString xpath = QString::fromLatin1(path);
                    ASSERT_TRUE(HtmlElementPath::compileStreamable(xpath).has_value());
                    expectStreamedAnswerIsTheTrees(page.html, xpath, method, false, tidyXML);
                }
            }
        }
    }
}

// Expressions that look outside an element and its subtree, or that this reader does not
// know, are left to the whole tree.
TEST(XMLManStreamedPath, ExpressionsThatLookOutsideTheElementAreNotStreamed)
{
    for (const char* path :
         {"//td[last()]", "//td[../th]", "//td[//th]", "//td[$x]", "//td[id('a')]",
          "//td[following-sibling::td]", "//td[a:b]", "//tr[td='x']/td", "//td[.='x']//text()",
          "//td[f(.)]", "//td[1", "//td[']", "//@id/..", "//text()/b", "/text()", "//td |",
          "| //td", "//td[count(//tr)]"})
        EXPECT_FALSE(HtmlElementPath::compileStreamable(QString::fromLatin1(path)).has_value())
            << path;
}

// An expression that gives no node set fails as it did, on HTML and on XML alike, with the
// document read but none of its tree kept; a text that gives no document says so first.
TEST(XMLManStreamedPath, AnExpressionGivingNoNodeSetFailsWithoutTheTree)
{
    const QString notNodes = QStringLiteral(
        "During Xpath processing, encountered error getting nodes from XML document:\nthe "
        "XPath result is not a node set");
    for (const char* path : {"count(//td)", "string(//td)", "1 + 1", "//td = 'a'"}) {
        for (const bool html : {true, false}) {
            SCOPED_TRACE(std::string(path) + (html ? " HTML" : " XML"));
            const Answer a =
                answer("<r><td>a</td><td>b</td></r>", QString::fromLatin1(path), 1, html);
            EXPECT_FALSE(a.values.has_value());
            EXPECT_EQ(a.log, QStringList{notNodes});
        }
    }
    const Answer broken = answer("<r><td>", QStringLiteral("count(//td)"), 1, false);
    EXPECT_FALSE(broken.values.has_value());
    ASSERT_EQ(broken.log.size(), 1);
    EXPECT_TRUE(broken.log.first().startsWith(
        QStringLiteral("During Xpath processing, encountered error making XML document")))
        << broken.log.first().toStdString();
}

TEST(XMLManStreamedPath, OnlyPathsOfElementStepsFromTheRootAreStreamed)
{
    for (const char* path : {"//td", "/html/body", "//a//*", "/*", "//h1.x-y_z", "//text"})
        EXPECT_TRUE(HtmlElementPath::compile(QString::fromLatin1(path)).has_value()) << path;
    for (const char* path :
         {"",      "td",      "./td",   ".//td",    "/",        "//",         "///td",
          "//td/", "//td[1]", "//@id",  "//td/@id", "//text()", "//td|//th",  "(//td)",
          " //td", "//td ",   "//x:td", "//1td",    "//*td",    "/child::td", "//td/.."})
        EXPECT_FALSE(HtmlElementPath::compile(QString::fromLatin1(path)).has_value()) << path;
    EXPECT_FALSE(HtmlElementPath::compile(QStringLiteral(u"//caf\u00e9")).has_value());
    EXPECT_FALSE(HtmlElementPath::compile(QStringLiteral("/a").repeated(64)).has_value());
    EXPECT_TRUE(HtmlElementPath::compile(QStringLiteral("/a").repeated(63)).has_value());
}

// The page's tree is never held whole, nor a string of its own per cell: what the query
// holds at its peak is its cells' characters and their table. The tree alone took some
// thirty times the page, a list of separately made strings five.
TEST(XMLManStreamedPath, ALargeTableCostsItsCellsAndLittleMore)
{
    if (!MemoryLimitedRun::heapPeakSeen())
        GTEST_SKIP() << "the allocator's peak is seen only under the sanitizer";
    const QByteArray row = "<tr><td>harbour</td><td>tide</td><td>lantern</td><td>gull</td></tr>\n";
    const int rows = (2 << 20) / int(row.size());
    const QByteArray page = "<!DOCTYPE html>\n<html><head><title>Large</title></head><body>\n"
                            "<table>\n"
        + row.repeated(rows) + "</table>\n</body></html>\n";
    const MemoryLimitedRun run = MemoryLimitedRun::run(1LL << 30, [&] {
        const long long start = MemoryLimitedRun::heapBytesInUse();
        MemoryLimitedRun::resetHeapPeak();
        const auto values = XMLMan::tableFromUtf8UsingXpathStringMethodTidyXMLTidyHTML(
            page, QStringLiteral("//td"), 1, false, true);
        const long long held = MemoryLimitedRun::heapPeakBytes() - start;
        const bool right = values && values->size() == rows * 4
            && values->textAt(1) == QStringLiteral("tide")
            && values->textAt(values->size() - 1) == QStringLiteral("gull");
        // At most a list element (32 bytes) and the characters with their ending 0 for each
        // cell, and room for the parser's own buffers.
        const long long cells = rows * 4LL;
        const long long characters = rows * 22LL;
        const long long bound = cells * 32 + (characters + cells) * 2 + page.size() / 4;
        if (!right || held > bound)
            std::fprintf(stderr, "page %lld bytes, %lld cells: held %lld, bound %lld\n",
                         (long long)page.size(), cells, held, bound);
        return right && held <= bound;
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
}

} // namespace
