// 200 pages of 100 KB from the loopback server through a URL List source, against curl
// fetching the same URLs with 16 parallel transfers from the same server (a thread of this
// process serving from memory). After the runs it prints the ratio of the median wall times
// and the user+sys CPU seconds of the source's run (its thread) and of curl (the child).
// A third run waits for slow pages, to show what the wait's polling costs in CPU.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <vector>

#include "engine/sources/BoxSourceObject.h"
#include "tests/support/HttpTestServer.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/ProcessMemory.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

constexpr int PageCount = 200;
constexpr int PageBytes = 100 * 1024;
constexpr int SlowPageCount = 6;

HttpTestServer* server = nullptr;

struct Runs
{
    std::vector<double> wallSeconds;
    std::vector<double> cpuSeconds;
};
Runs sourceRuns;
Runs curlRuns;

QStringList pageUrls()
{
    QStringList urls;
    for (int i = 0; i < PageCount; ++i)
        urls << server->url(QStringLiteral("/page%1.txt").arg(i));
    return urls;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::unique_ptr<BoxSourceObject> urlListSourceOf(const QVariantList& urls)
{
    auto box = std::make_unique<BoxSourceObject>();
    box->setType(WCKObjTypeKeySource);
    box->setSubtype(WCKSourceObjTypeKeyURLList);
    box->setTitle(QStringLiteral("bench"));
    box->setUrlArray(urls);
    return box;
}

void urlListSource(benchmark::State& state)
{
    QVariantList urls;
    for (const QString& url : pageUrls())
        urls << url;
    qint64 bytes = 0;
    for (auto _ : state) {
        const std::unique_ptr<BoxSourceObject> source = urlListSourceOf(urls);
        BoxSourceObject& box = *source;
        const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
        const auto start = std::chrono::steady_clock::now();
        box.process();
        sourceRuns.wallSeconds.push_back(secondsSince(start));
        sourceRuns.cpuSeconds.push_back(cpuSeconds(RUSAGE_THREAD) - cpuBefore);
        if (box.hasError() || box.valueArray().size() != PageCount)
            state.SkipWithError("the source did not load every page");
        for (const QVariant& value : box.valueArray())
            bytes += BoxDataObj::fromVariant(value)->boxDataSize();
    }
    state.counters["cpu_user_sys_s"] = benchmark::Counter(median(sourceRuns.cpuSeconds));
    state.SetBytesProcessed(bytes);
}

void curlParallel(benchmark::State& state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    QStringList arguments = {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                             QStringLiteral("16"), QStringLiteral("-s")};
    for (const QString& url : pageUrls())
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
    for (auto _ : state) {
        QProcess process;
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        process.start(curl, arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            state.SkipWithError("curl failed");
        curlRuns.wallSeconds.push_back(secondsSince(start));
        curlRuns.cpuSeconds.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    }
    state.counters["cpu_user_sys_s"] = benchmark::Counter(median(curlRuns.cpuSeconds));
}

// Six pages answered after one second each: the run is nearly all wait, so its CPU time is
// what the polling itself costs.
void slowPagesWait(benchmark::State& state)
{
    QVariantList urls;
    for (int i = 0; i < SlowPageCount; ++i)
        urls << server->url(QStringLiteral("/slow%1.txt").arg(i));
    double cpu = 0;
    for (auto _ : state) {
        const std::unique_ptr<BoxSourceObject> source = urlListSourceOf(urls);
        BoxSourceObject& box = *source;
        const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
        box.process();
        cpu += cpuSeconds(RUSAGE_THREAD) - cpuBefore;
        if (box.hasError() || box.valueArray().size() != SlowPageCount)
            state.SkipWithError("the source did not load every page");
    }
    state.counters["cpu_user_sys_s"] = benchmark::Counter(cpu / double(state.iterations()));
}

BENCHMARK(urlListSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(curlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(slowPagesWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void printSummary()
{
    const double ours = median(sourceRuns.wallSeconds);
    const double theirs = median(curlRuns.wallSeconds);
    if (ours <= 0 || theirs <= 0)
        return;
    std::printf("URL List source %.0f ms (user+sys %.3f s), curl --parallel-max 16 %.0f ms "
                "(user+sys %.3f s): ratio %.2f (target at most 1.5)\n",
                ours * 1000, median(sourceRuns.cpuSeconds), theirs * 1000,
                median(curlRuns.cpuSeconds), ours / theirs);
    // The first run also pays for memory new to the process; later runs reuse it.
    std::printf("first URL List run %.0f ms: ratio %.2f\n", sourceRuns.wallSeconds.front() * 1000,
                sourceRuns.wallSeconds.front() / theirs);
}

} // namespace

int main(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory();   // as the application does
    QCoreApplication app(argc, argv);
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
    QTemporaryDir dir;
    UserDefaults::setPrivateStorePath(dir.filePath(QStringLiteral("defaults.ini")));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setIntegerForKey(600, WKLPrefKeySourceOverallTimeout);
    defaults.setIntegerForKey(180, WKLPrefKeyURLLoadTimeout);
    defaults.setDoubleForKey(0.0, QUILPrefKeyDelayBetweenURLLoads);

    HttpTestServer http;
    if (!http.start())
        return 1;
    server = &http;
    const QByteArray body(PageBytes, 'q');
    for (int i = 0; i < PageCount; ++i)
        http.addRoute(QStringLiteral("/page%1.txt").arg(i).toLatin1(),
                      HttpResponse::text(200, body, "text/plain; charset=utf-8"));
    HttpResponse slow = HttpResponse::text(200, "late", "text/plain");
    slow.delayBeforeMs = 1000;
    for (int i = 0; i < SlowPageCount; ++i)
        http.addRoute(QStringLiteral("/slow%1.txt").arg(i).toLatin1(), slow);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    server = nullptr;
    return 0;
}
