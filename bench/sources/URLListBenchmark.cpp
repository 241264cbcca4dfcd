// 200 pages of 100 KB from the loopback server through a URL List source, against curl
// fetching the same URLs with 16 parallel transfers. Counters: the main thread's user+sys
// CPU seconds during the source's run (the server runs in a thread of its own).
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "tests/support/HttpTestServer.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

constexpr int PageCount = 200;
constexpr int PageBytes = 100 * 1024;

HttpTestServer* server = nullptr;

QStringList pageUrls()
{
    QStringList urls;
    for (int i = 0; i < PageCount; ++i)
        urls << server->url(QStringLiteral("/page%1.txt").arg(i));
    return urls;
}

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void urlListSource(benchmark::State& state)
{
    QVariantList urls;
    for (const QString& url : pageUrls())
        urls << url;
    double cpu = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        BoxSourceObject box;
        box.setType(WCKObjTypeKeySource);
        box.setSubtype(WCKSourceObjTypeKeyURLList);
        box.setTitle(QStringLiteral("bench"));
        box.setUrlArray(urls);
        const double before = threadCpuSeconds();
        box.process();
        cpu += threadCpuSeconds() - before;
        if (box.hasError() || box.valueArray().size() != PageCount)
            state.SkipWithError("the source did not load every page");
        for (const QVariant& value : box.valueArray())
            bytes += BoxDataObj::fromVariant(value)->boxDataSize();
    }
    state.counters["cpu_user_sys_s"] = benchmark::Counter(cpu / double(state.iterations()));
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
        process.start(curl, arguments);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
}

BENCHMARK(urlListSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(curlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server = nullptr;
    return 0;
}
