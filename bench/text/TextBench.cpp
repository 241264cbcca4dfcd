// Throughput of the text processor on large pages, against the floors it must keep:
// a bare regexec loop and sed -E for the regular expressions; 1 MB against 10 MB for the
// literal and HTML operations, whose times must grow linearly.
#include "toolkit/text/TextProcessor.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <regex.h>
#include <vector>

namespace {

const char* const kPattern = "item ([0-9]+)";

QString page(qsizetype bytes)
{
    const QString row = QStringLiteral("<tr><td>item %1</td><td>value <b>abc</b> &amp; more</td></tr>\n");
    QString text = QStringLiteral("<table>\n");
    text.reserve(bytes + 128);
    for (int i = 0; text.size() < bytes; ++i)
        text += row.arg(i);
    text += QStringLiteral("</table>\n");
    return text;
}

const QString& pageOf(qsizetype megabytes)
{
    static std::vector<QString> pages(11);
    QString& p = pages.at(size_t(megabytes));
    if (p.isEmpty())
        p = page(megabytes * 1000 * 1000);
    return p;
}

void BM_RegexMatchList(benchmark::State& state)
{
    const QString& text = pageOf(10);
    for (auto _ : state) {
        TextProcessor tp;
        auto result = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            text, QString::fromLatin1(kPattern), true, false, false);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RegexReplaceAll(benchmark::State& state)
{
    const QString& text = pageOf(10);
    for (auto _ : state) {
        QString result = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
            QString::fromLatin1(kPattern), QStringLiteral("ID-$1"), text, false, false);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The floor: regexec over a ready byte string, nothing collected.
void BM_BareRegexecLoop(benchmark::State& state)
{
    const QByteArray bytes = pageOf(10).toLatin1();
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    locale_t previous = uselocale(c);
    regex_t regex;
    regcomp(&regex, kPattern, REG_EXTENDED);
    for (auto _ : state) {
        qsizetype offset = 0;
        qsizetype count = 0;
        regmatch_t m[16];
        for (;;) {
            m[0].rm_so = 0;
            m[0].rm_eo = regoff_t(bytes.size() - offset);
            if (regexec(&regex, bytes.constData() + offset, 16, m, REG_STARTEND) != 0
                || m[0].rm_eo == m[0].rm_so)
                break;
            ++count;
            offset += m[0].rm_eo;
        }
        benchmark::DoNotOptimize(count);
    }
    regfree(&regex);
    uselocale(previous);
    freelocale(c);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// sed -E doing the same replacement, output read back through a pipe.
void BM_SedReplaceAll(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the page");
        return;
    }
    file.write(pageOf(10).toLatin1());
    file.close();
    const QByteArray command =
        "sed -E 's/item ([0-9]+)/ID-\\1/g' '" + path.toLocal8Bit() + "'";
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        FILE* pipe = popen(command.constData(), "r");
        size_t total = 0;
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            total += n;
        pclose(pipe);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * pageOf(10).size());
}

void BM_LiteralReplaceAll(benchmark::State& state)
{
    const QString& text = pageOf(state.range(0));
    TextProcessor tp;
    for (auto _ : state) {
        QString result = tp.doFindAndReplaceAllInNSStringWithString(QStringLiteral("<TD>"), text,
                                                                    QStringLiteral("<td class=x>"));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_TextBetween(benchmark::State& state)
{
    const QString& text = pageOf(state.range(0));
    TextProcessor tp;
    for (auto _ : state) {
        auto result = tp.doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
            text, QStringLiteral("<TD>"), QStringLiteral("</td>"), true, false, false);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_StripTags(benchmark::State& state)
{
    const QString& text = pageOf(state.range(0));
    TextProcessor tp;
    for (auto _ : state) {
        QString copy = text;
        tp.doStripTagsInPlace(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_HtmlTableToArray(benchmark::State& state)
{
    const QString& text = pageOf(state.range(0));
    TextProcessor tp;
    for (auto _ : state) {
        auto rows = tp.htmlTableToArray(text);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_RegexMatchList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRegexecLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SedReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiteralReplaceAll)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBetween)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripTags)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlTableToArray)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
