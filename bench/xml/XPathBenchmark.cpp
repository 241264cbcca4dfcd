/*
 * Times the same XPath query over one generated HTML page in two ways: straight through libxml2,
 * and through XMLMan. The page is built once, on first use, and both benchmarks share it and the
 * expression. Each iteration parses the page anew, so parsing is part of both times, not just the
 * query.
 */
#include "toolkit/xml/XMLMan.h"

#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

// XPath over a 1 MB HTML page through XMLMan, against the floor of a bare libxml2 HTML
// parse and query taking the same string values.
namespace {
const QByteArray& page()
{
    static const QByteArray bytes = [] {
        QByteArray html = "<html><head><title>t</title></head><body><table>";
        // The size is tested before each row, so the page ends a little above 1 MiB.
        for (int row = 0; html.size() < 1024 * 1024; ++row) {
            html += "<tr><td class=\"n\">" + QByteArray::number(row) + "</td><td><a href=\"/item/"
                + QByteArray::number(row) + "\">Item " + QByteArray::number(row)
                + "</a> caf\xc3\xa9 &amp; more</td></tr>\n";
        }
        return html + "</table></body></html>";
    }();
    return bytes;
}

const char* const Expression = "//td[@class='n']";

void directLibxml2(benchmark::State& state)
{
    const QByteArray& bytes = page();
    for (auto _ : state) {
        htmlDocPtr doc = htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                        HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR
                                            | HTML_PARSE_NOWARNING);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        xmlXPathObjectPtr found =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(Expression), context);
        qsizetype total = 0;
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            xmlChar* value = xmlXPathCastNodeToString(found->nodesetval->nodeTab[i]);
            // Decoding to QString is counted in, so that this side also pays for turning each
            // value into text.
            total += QString::fromUtf8(reinterpret_cast<const char*>(value)).size();
            xmlFree(value);
        }
        benchmark::DoNotOptimize(total);
        // The result's node set points into the document, so it is freed before the document.
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void throughXMLMan(benchmark::State& state)
{
    const QString text = QString::fromUtf8(page());
    const QString expression = QString::fromLatin1(Expression);
    for (auto _ : state) {
        const auto result = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
            text, expression, 1, false, true);
        benchmark::DoNotOptimize(result->size());
    }
    // Counts the UTF-8 bytes, as the other benchmark does. text.size() would be smaller, because
    // the two bytes of "é" in each row become one character.
    state.SetBytesProcessed(int64_t(state.iterations()) * page().size());
}
} // namespace

BENCHMARK(directLibxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(throughXMLMan)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
