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

// The match list, the replacement and the bare loop all use this expression, while sedCommand
// spells it out again by hand. Change both together, or sed's output no longer equals the
// replacement's.
const char* const kPattern = "item ([0-9]+)";

// Rows are added while the text is shorter than `bytes`, so the page ends slightly above that
// size, by at most one row and the closing line; the 128 spare characters leave room for both. All
// of it is ASCII, so a character here is one byte after toLatin1.
QString page(qsizetype bytes)
{
    const QString row =
        QStringLiteral("<tr><td>item %1</td><td>value <b>abc</b> &amp; more</td></tr>\n");
    QString text = QStringLiteral("<table>\n");
    text.reserve(bytes + 128);
    for (int i = 0; text.size() < bytes; ++i)
        text += row.arg(i);
    text += QStringLiteral("</table>\n");
    return text;
}

// Pages of 0..10 MB, each made once.
template <QString (*Make)(qsizetype megabytes)>
const QString& cached(qsizetype megabytes)
{
    // Each instantiation has its own vector, so pages from different makers never mix. The vector
    // is not resized afterwards, which keeps the returned references valid, and at() throws for a
    // size above 10.
    static std::vector<QString> pages(11);
    QString& p = pages.at(size_t(megabytes));
    // An empty string means "not made yet". The makers add table tags even for 0 megabytes, so a
    // finished page is not mistaken for a missing one.
    if (p.isEmpty())
        p = Make(megabytes);
    return p;
}

QString plainPage(qsizetype megabytes)
{
    return page(megabytes * 1000 * 1000);
}

// A page of many tables where every row holds a small table of its own, as listings often do:
// the table parsers then have thousands of nested tables to pair, hide and restore.
QString nestedPage(qsizetype megabytes)
{
    // arg() fills both places marked %1 with the same row number, so the outer cell and the nested
    // table agree.
    const QString row =
        QStringLiteral("<tr><td>item %1</td><td><table "
                       "class=n><tr><td>%1</td><td>x</td></tr></table></td></tr>\n");
    const qsizetype bytes = megabytes * 1000 * 1000;
    QString text;
    text.reserve(bytes + 256);
    for (int i = 0; text.size() < bytes; ++i) {
        // A new outer table starts at every 200th row: row 0 only opens one, row 200 closes the
        // first and opens the second, and so on. nestedTable searches for exactly this seam, so
        // the two strings must stay alike.
        if (i % 200 == 0)
            text += i == 0 ? QStringLiteral("<table>\n") : QStringLiteral("</table>\n<table>\n");
        text += row.arg(i);
    }
    text += QStringLiteral("</table>\n");
    return text;
}

// One outer table holding a nested table in every row.
QString nestedTable(qsizetype megabytes)
{
    // The replacement works on a copy, as the cached page is shared with other benchmarks. Nested
    // tables end in "</table></td>", so they do not match the seam and stay whole; each seam
    // removed makes the text 17 characters shorter than the page it came from.
    return QString(cached<nestedPage>(megabytes))
        .replace(QStringLiteral("</table>\n<table>\n"), QString());
}

const QString& pageOf(qsizetype megabytes)
{
    return cached<plainPage>(megabytes);
}

// Answers an empty path when the file cannot be opened, which callers test for. The file is
// closed, and so flushed, when `file` goes out of scope, before sed opens it. `dir` must outlive
// the use of the path, since it deletes its contents when destroyed.
QString writePage(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(pageOf(10).toLatin1());
    return path;
}

QByteArray sedCommand(const QString& path)
{
    // The doubled backslash reaches sed as \1, the first group: "item 12" becomes "ID-12", as
    // "ID-$1" gives in the text processor.
    return "sed -E 's/item ([0-9]+)/ID-\\1/g' '" + path.toLocal8Bit() + "'";
}

// Reads until fread returns 0, so the writer can finish before the caller's pclose waits for it.
// The buffer's size is the largest chunk asked for and must not be zero.
QByteArray readAll(FILE* pipe, std::vector<char>& buffer)
{
    QByteArray out;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), qsizetype(n));
    return out;
}

void BM_RegexMatchList(benchmark::State& state)
{
    // Fetched before the loop, so making the page is not part of the measured time.
    const QString& text = pageOf(10);
    for (auto _ : state) {
        TextProcessor tp;
        auto result = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            text, QString::fromLatin1(kPattern), true, false, false);
        state.counters["matches"] = double(result ? result->size() : 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RegexReplaceAll(benchmark::State& state)
{
    const QString& text = pageOf(10);
    // The output must be sed's, or the race is not a fair one.
    QTemporaryDir dir;
    const QString path = writePage(dir);
    std::vector<char> buffer(1 << 20);
    // With no file there is no pipe and `expected` stays empty; the comparison below then fails
    // and the benchmark is skipped with an error. This whole check runs once, outside the timed
    // loop.
    FILE* pipe = path.isEmpty() ? nullptr : popen(sedCommand(path).constData(), "r");
    const QByteArray expected = pipe ? readAll(pipe, buffer) : QByteArray();
    if (pipe)
        pclose(pipe);
    if (TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
            QString::fromLatin1(kPattern), QStringLiteral("ID-$1"), text, false, false)
            .toLatin1()
        != expected) {
        state.SkipWithError("output differs from sed's");
        return;
    }
    for (auto _ : state) {
        QString result = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
            QString::fromLatin1(kPattern), QStringLiteral("ID-$1"), text, false, false);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// An expression that restarts regexec at every position of a text that never completes it:
// quadratic for regexec, one pass for RE2. Range: kilobytes of "a".
void BM_RegexHostilePattern(benchmark::State& state)
{
    // 16 gives 16,384 characters and 64 gives 65,536. There is no "b" in them, so the expression
    // cannot match. From the first size to the second, linear work grows about 4 times and
    // quadratic work about 16 times.
    const QString text(qsizetype(state.range(0)) * 1024, u'a');
    for (auto _ : state) {
        TextProcessor tp;
        auto result = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            text, QStringLiteral("(a|aa)*b$"), true, false, false);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The floor: regexec over a ready byte string, nothing collected, asking for as many
// sub-matches as the operation measured against it (1 for the match list, 16 for replace-all).
void BM_BareRegexecLoop(benchmark::State& state)
{
    // Must lie between 1 and 16: m[0] is always read, and `m` below has 16 entries.
    const size_t subMatches = size_t(state.range(0));
    const QByteArray bytes = pageOf(10).toLatin1();
    // The C locale is set for this thread only, and before regcomp, so the expression is compiled
    // and run under the same single-byte rules.
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    locale_t previous = uselocale(c);
    regex_t regex;
    regcomp(&regex, kPattern, REG_EXTENDED);
    for (auto _ : state) {
        qsizetype offset = 0;
        qsizetype count = 0;
        regmatch_t m[16];
        for (;;) {
            // REG_STARTEND reads the range to search from m[0], and regexec then overwrites it
            // with the match, so both ends are set again for every search.
            m[0].rm_so = 0;
            m[0].rm_eo = regoff_t(bytes.size() - offset);
            // An empty match also ends the loop, because it could leave the offset where it was
            // and repeat for ever.
            if (regexec(&regex, bytes.constData() + offset, subMatches, m, REG_STARTEND) != 0
                || m[0].rm_eo == m[0].rm_so)
                break;
            ++count;
            // rm_eo counts from the pointer passed in, hence the addition. In the first row "item
            // 0" covers 16 to 22, so the next search starts at offset 22, right behind the number.
            offset += m[0].rm_eo;
        }
        state.counters["matches"] = double(count);
        benchmark::DoNotOptimize(count);
    }
    regfree(&regex);
    // The earlier locale is put back before `c` is freed, as a locale still in use by a thread
    // must not be freed.
    uselocale(previous);
    freelocale(c);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// sed -E doing the same replacement, output read back through a pipe.
void BM_SedReplaceAll(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writePage(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the page");
        return;
    }
    const QByteArray command = sedCommand(path);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        // Starting the shell and sed is inside the timed loop, so each iteration pays for a new
        // process as well as for the replacement.
        FILE* pipe = popen(command.constData(), "r");
        const QByteArray out = readAll(pipe, buffer);
        pclose(pipe);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * pageOf(10).size());
}

// One operation over a page of state.range(0) megabytes; the linear ones run at 1 and 10.
template <const QString& (*Page)(qsizetype), typename Operation>
void overPage(benchmark::State& state, Operation operation)
{
    // `Page` hands out a cached text, so only the first benchmark to ask for a size builds it, and
    // that happens before timing starts. One TextProcessor serves all iterations.
    const QString& text = Page(state.range(0));
    TextProcessor tp;
    for (auto _ : state) {
        auto result = operation(tp, text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_LiteralReplaceAll(benchmark::State& state)
{
    overPage<pageOf>(state, [](TextProcessor& tp, const QString& text) {
        return tp.doFindAndReplaceAllInNSStringWithString(QStringLiteral("<TD>"), text,
                                                          QStringLiteral("<td class=x>"));
    });
}

void BM_TextBetween(benchmark::State& state)
{
    // The page writes its cells as "<td>" in lower case, so the upper-case start text finds them
    // only with case ignored, which the first flag asks for.
    overPage<pageOf>(state, [](TextProcessor& tp, const QString& text) {
        return tp
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                text, QStringLiteral("<TD>"), QStringLiteral("</td>"), true, false, false);
    });
}

void BM_StripTags(benchmark::State& state)
{
    overPage<pageOf>(state, [](TextProcessor& tp, const QString& text) {
        // The operation changes its argument, and the cached page must stay as it is for the next
        // iteration. QString shares its data until the first write, so the real copying falls
        // within the measured time.
        QString copy = text;
        tp.doStripTagsInPlace(copy);
        return copy;
    });
}

void BM_HtmlTableToArray(benchmark::State& state)
{
    overPage<pageOf>(
        state, [](TextProcessor& tp, const QString& text) { return tp.htmlTableToArray(text); });
}

void BM_HtmlNestedTableToArray(benchmark::State& state)
{
    // Uses the joined form, where one outer table holds all the rows, instead of nestedPage's many
    // tables of 200 rows.
    overPage<cached<nestedTable>>(
        state, [](TextProcessor& tp, const QString& text) { return tp.htmlTableToArray(text); });
}

void BM_ParseHtmlTables(benchmark::State& state)
{
    overPage<cached<nestedPage>>(
        state, [](TextProcessor& tp, const QString& text) { return tp.doParseHTMLTables(text); });
}

void BM_StackParseRows(benchmark::State& state)
{
    overPage<cached<nestedPage>>(state, [](TextProcessor& tp, const QString& text) {
        return tp.doStackParseThisTagInThisHTMLOmittingTheTag(QStringLiteral("TR"), text, false);
    });
}

void BM_RemoveTag(benchmark::State& state)
{
    overPage<cached<nestedPage>>(state, [](TextProcessor& tp, const QString& text) {
        return tp.removeTagFromThisHTMLOmittingTagContents(QStringLiteral("td"), text, false);
    });
}

} // namespace

BENCHMARK(BM_RegexMatchList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexHostilePattern)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRegexecLoop)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexReplaceAll)->Unit(benchmark::kMillisecond);
// Real time is used because sed works in another process, whose CPU time does not count as this
// one's.
BENCHMARK(BM_SedReplaceAll)->Unit(benchmark::kMillisecond)->UseRealTime();
// The arguments are megabytes. For an operation that grows linearly, the second time should be
// about ten times the first.
BENCHMARK(BM_LiteralReplaceAll)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBetween)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripTags)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlTableToArray)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlNestedTableToArray)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHtmlTables)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackParseRows)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveTag)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
