// A processor chain (strip tags, find/replace, regular-expression match) on 20 MB of HTML,
// against the same work done by a pipeline of separate sed/grep processes giving the same
// matches; and one text worker over growing numbers of 10 KB data objects, to show the cost
// grows linearly.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/data/BoxDataObj.h"

namespace {

QString html(qsizetype bytes)
{
    QString page;
    page.reserve(bytes + 200);
    int n = 0;
    while (page.size() < bytes) {
        page += QStringLiteral("<tr><td class=\"c\">apple%1</td><td><b>x</b> y</td></tr>\n").arg(n % 1000);
        ++n;
    }
    return page;
}

std::shared_ptr<BoxProcessorObject> box(const QString& subtype)
{
    auto b = BoxProcessorObject::create();
    b->setTitle(subtype);
    b->setType(QStringLiteral("Processor"));
    b->setSubtype(subtype);
    b->setIsEnabled(true);
    return b;
}

QVariantList runChain(const QString& text)
{
    auto strip = box(QStringLiteral("Strip"));
    strip->setStripTags(true);
    auto replace = box(QStringLiteral("Find/Replace"));
    replace->setFindString(QStringLiteral("apple"));
    replace->setReplaceString(QStringLiteral("pear"));
    auto match = box(QStringLiteral("REGEX"));
    match->setRegexString(QStringLiteral("pear[0-9]+"));
    strip->setValueArray({BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(
        text, BoxDataObj::KindSource, QStringLiteral("file:///bench")))});
    strip->doSubprocessUsingTPOnDataObjs();
    replace->setValueArray(strip->valueArray());
    replace->doSubprocessUsingTPOnDataObjs();
    match->setValueArray(replace->valueArray());
    match->doSubprocessUsingTPOnDataObjs();
    auto out = BoxDataObj::fromVariant(match->valueArray().value(0));
    return out ? out->boxDataObject().toList() : QVariantList();
}

// The same three steps as separate processes: sed, sed, then grep printing each match on its
// own line, read back into memory as the chain's result is.
QStringList pipelineMatches(const QString& inputPath)
{
    QProcess shell;
    // The benchmark's own fixed command line; no outside input reaches it.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("sed -E 's/<[^>]*>//g' \"$1\" | sed -E 's/apple/pear/g' | "
                                "grep -oE 'pear[0-9]+'"),
                 QStringLiteral("sh"), inputPath});
    shell.waitForFinished(-1);
    return QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                   Qt::SkipEmptyParts);
}

struct HtmlFile
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("in.html"));
    explicit HtmlFile(const QString& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }
};

void BM_ProcessorChain20MB(benchmark::State& state)
{
    const QString text = html(20 * 1024 * 1024);
    {
        // Both sides must give the same matches for the timings to compare.
        const HtmlFile file(text);
        QStringList chain;
        for (const QVariant& match : runChain(text))
            chain << match.toString();
        if (chain != pipelineMatches(file.path)) {
            state.SkipWithError("the chain and the sed pipeline disagree");
            return;
        }
    }
    qsizetype matches = 0;
    for (auto _ : state)
        matches = runChain(text).size();
    state.counters["matches"] = double(matches);
}

void BM_SedPipeline20MB(benchmark::State& state)
{
    const HtmlFile file(html(20 * 1024 * 1024));
    qsizetype matches = 0;
    for (auto _ : state)
        matches = pipelineMatches(file.path).size();
    state.counters["matches"] = double(matches);
}

void BM_TextWorkerOverDataObjects(benchmark::State& state)
{
    const QString tenKB = html(10 * 1024);
    QVariantList input;
    for (int i = 0; i < state.range(0); ++i)
        input << BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(
            tenKB, BoxDataObj::KindSource, QStringLiteral("file:///bench")));
    auto replace = box(QStringLiteral("Find/Replace"));
    replace->setFindString(QStringLiteral("apple"));
    replace->setReplaceString(QStringLiteral("pear"));
    // One untimed pass first: otherwise the largest size, timed once, pays alone for the
    // process's first touch of its output memory while the smaller ones reuse theirs, which
    // looks like a cost growing faster than the count.
    replace->setValueArray(input);
    replace->doSubprocessUsingTPOnDataObjs();
    for (auto _ : state) {
        replace->setValueArray(input);
        replace->doSubprocessUsingTPOnDataObjs();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ProcessorChain20MB)->Unit(benchmark::kMillisecond)->Iterations(3);
// The work happens in child processes: only wall-clock time means anything here.
BENCHMARK(BM_SedPipeline20MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TextWorkerOverDataObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
