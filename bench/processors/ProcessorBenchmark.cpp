// A processor chain (strip tags, find/replace, regular-expression match) on 20 MB of HTML,
// against the same work done by a pipeline of separate sed/grep processes giving the same
// matches; and one text worker over growing numbers of 10 KB data objects, to show the cost
// grows linearly. The chain matches bytes the way the C locale does, so the pipeline runs
// with LC_ALL=C too: in a UTF-8 locale sed and grep decode every character and are several
// times slower, which is not a cost of the work compared. Both sides report wall time and
// whole-process CPU (every thread of the chain's process; sh, sed and grep for the pipeline),
// and a summary prints the ratios of the medians.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include "bench/support/Measure.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/data/BoxDataObj.h"

namespace {

bench::Runs chainRuns;
bench::Runs pipelineRuns;

QString html(qsizetype bytes)
{
    QString page;
    page.reserve(bytes + 200);
    int n = 0;
    while (page.size() < bytes) {
        page += QStringLiteral("<tr><td class=\"c\">apple%1</td><td><b>x</b> y</td></tr>\n")
                    .arg(n % 1000);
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
    strip->runWorker();
    replace->setValueArray(strip->valueArray());
    replace->runWorker();
    match->setValueArray(replace->valueArray());
    match->runWorker();
    auto out = BoxDataObj::fromVariant(match->valueArray().value(0));
    return out ? out->boxDataObject().toList() : QVariantList();
}

// The same three steps as separate processes: sed, sed, then grep printing each match on its
// own line, read back into memory as the chain's result is.
QStringList pipelineMatches(const QString& inputPath)
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    shell.setProcessEnvironment(environment);
    // The benchmark's own fixed command line; no outside input reaches it.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("sed -E 's/<[^>]*>//g' \"$1\" | sed -E 's/apple/pear/g' | "
                                "grep -oE 'pear[0-9]+'"),
                 QStringLiteral("sh"), inputPath});
    shell.waitForFinished(-1);
    return QString::fromUtf8(shell.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

// Each round runs the chain, then the pipeline, so that the load of a shared machine, which
// changes from second to second, weighs on both alike. The time column is the whole round's;
// each side's medians are the counters and the summary.
void BM_ChainAndSedPipeline20MB(benchmark::State& state)
{
    const QString text = html(20 * 1024 * 1024);
    const HtmlFile file(text);
    {
        // Both sides must give the same matches for the timings to compare.
        QStringList chain;
        for (const QVariant& match : runChain(text))
            chain << match.toString();
        if (chain != pipelineMatches(file.path)) {
            state.SkipWithError("the chain and the sed pipeline disagree");
            return;
        }
    }
    qsizetype matches = 0;
    for (auto _ : state) {
        double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
        auto start = std::chrono::steady_clock::now();
        matches = runChain(text).size();
        chainRuns.add(bench::secondsSince(start), bench::cpuSeconds(RUSAGE_SELF) - cpuBefore);
        cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
        start = std::chrono::steady_clock::now();
        const qsizetype pipelineFound = pipelineMatches(file.path).size();
        pipelineRuns.add(bench::secondsSince(start),
                         bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
        if (pipelineFound != matches) {
            state.SkipWithError("the chain and the sed pipeline disagree");
            break;
        }
    }
    state.counters["matches"] = double(matches);
    state.counters["chain_ms"] = chainRuns.wall() * 1000;
    state.counters["pipeline_ms"] = pipelineRuns.wall() * 1000;
}

// Printed when the process ends, after both sides ran.
struct Summary
{
    ~Summary()
    {
        bench::printComparison("20 MB chain", chainRuns, "LC_ALL=C sed | sed | grep", pipelineRuns);
    }
} summary;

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
    replace->runWorker();
    for (auto _ : state) {
        replace->setValueArray(input);
        replace->runWorker();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ChainAndSedPipeline20MB)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(BM_TextWorkerOverDataObjects)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
