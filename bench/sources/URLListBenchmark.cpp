// 200 pages of 100 KB from a loopback server through a URL List source, against curl fetching
// the same URLs with 16 parallel transfers into files. The server runs in a child process of
// its own, so that the CPU counted for either side is that side's whole process and nothing
// of the server's.
//
// Two comparisons, reported apart:
// - cold: a fresh process per run on both sides (this program doing one URL List run, against
//   one curl), start-up included on both sides;
// - warm: later runs in one process (network manager and memory already in use), against
//   curl with its start-up taken out (the median of a curl fetching one empty page).
// Every run's page bodies are checked against the pages served, on both sides, outside the
// timed part. The sides take turns within each round, so that a shared machine's changing
// load weighs on all of them alike.
// A last run waits for slow pages, to show what the wait's polling costs in CPU.
//
// Modes of the executable: no mode runs the benchmarks; "--serve" serves the pages and prints
// its base URL, until its standard input closes; "--one-run BASE" does one URL List run over
// BASE's pages and exits with 0 only when every body is right.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/Measure.h"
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

QString baseUrl; // the page server's, as it printed it

bench::Runs coldSource;
bench::Runs coldStartUp; // the same processes up to the start of their run
bench::Runs warmSource;
bench::Runs curlWhole;
bench::Runs curlStartUp;
double firstInProcessRun = 0;

QString pagePath(int page)
{
    return QStringLiteral("/page%1.txt").arg(page);
}

// Each page's own lines, so that a body given for the wrong page or cut short shows.
const QByteArray& pageBody(int page)
{
    static const std::vector<QByteArray> bodies = [] {
        std::vector<QByteArray> made;
        for (int i = 0; i < PageCount; ++i) {
            QByteArray body;
            body.reserve(PageBytes + 100);
            for (int line = 0; body.size() < PageBytes; ++line)
                body.append("page ")
                    .append(QByteArray::number(i))
                    .append(" line ")
                    .append(QByteArray::number(line))
                    .append(": the quick brown fox jumps over the lazy dog\n");
            body.truncate(PageBytes);
            made.push_back(body);
        }
        return made;
    }();
    return bodies[size_t(page)];
}

// The page a URL or file name ends in, or -1.
int pageOf(const QString& name)
{
    const qsizetype at = name.lastIndexOf(QLatin1String("/page"));
    if (at < 0 || !name.endsWith(QLatin1String(".txt")))
        return -1;
    bool ok = false;
    const int page = name.mid(at + 5, name.size() - at - 9).toInt(&ok);
    return ok && page >= 0 && page < PageCount ? page : -1;
}

// True when the bodies are those of every page exactly once.
bool bodiesAreThePages(const std::vector<std::pair<QString, QByteArray>>& bodies)
{
    if (bodies.size() != size_t(PageCount))
        return false;
    std::vector<bool> seen(PageCount, false);
    for (const auto& [name, body] : bodies) {
        const int page = pageOf(name);
        if (page < 0 || seen[size_t(page)] || body != pageBody(page))
            return false;
        seen[size_t(page)] = true;
    }
    return true;
}

QStringList pageUrls()
{
    QStringList urls;
    for (int i = 0; i < PageCount; ++i)
        urls << baseUrl + pagePath(i);
    return urls;
}

std::unique_ptr<BoxSourceObject> urlListSourceOf(const QStringList& urls)
{
    QVariantList list;
    for (const QString& url : urls)
        list << url;
    auto box = std::make_unique<BoxSourceObject>();
    box->setType(WCKObjTypeKeySource);
    box->setSubtype(WCKSourceObjTypeKeyURLList);
    box->setTitle(QStringLiteral("bench"));
    box->setUrlArray(list);
    return box;
}

// True when the box's run gave the body of every page.
bool gaveEveryPage(const BoxSourceObject& box)
{
    std::vector<std::pair<QString, QByteArray>> bodies;
    for (const QVariant& value : box.valueArray())
        if (const std::shared_ptr<BoxDataObj> data = BoxDataObj::fromVariant(value))
            bodies.emplace_back(data->boxSourceURL(), data->stringValue().toUtf8());
    return !box.hasError() && bodiesAreThePages(bodies);
}

// One URL List run over every page; true when it gave every page's body. mark is called just
// before the run and just after it, before the check.
bool runSourceOverThePages(const std::function<void()>& mark = [] {})
{
    const std::unique_ptr<BoxSourceObject> box = urlListSourceOf(pageUrls());
    mark();
    box->process();
    mark();
    return gaveEveryPage(*box);
}

// A fresh process of this program doing one run: the whole process is timed and its CPU
// counted, as curl's is, from its start to the end of its run. The child prints the monotonic
// clock (shared by every process) and its own CPU seconds when its run begins and when it
// ends, so that the body check it does afterwards, which curl's side does not pay for, stays
// out, and the start-up before the run can be told apart. False when a body was wrong.
bool oneColdSourceRun()
{
    const auto clockAt = [](const QByteArray& count) {
        return std::chrono::steady_clock::time_point{
            std::chrono::steady_clock::duration(count.toLongLong())};
    };
    QProcess process;
    const auto start = std::chrono::steady_clock::now();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one-run"), baseUrl});
    const bool done = process.waitForFinished(120000);
    const QList<QByteArray> marks = process.readAllStandardOutput().simplified().split(' ');
    if (marks.size() != 4)
        return false;
    coldSource.add(std::chrono::duration<double>(clockAt(marks[2]) - start).count(),
                   marks[3].toDouble());
    coldStartUp.add(std::chrono::duration<double>(clockAt(marks[0]) - start).count(),
                    marks[1].toDouble());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A run in this process, after the first: the network manager is set up and the process's
// memory is reused. CPU is this whole process's (the server is elsewhere).
bool oneWarmSourceRun()
{
    const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<BoxSourceObject> box = urlListSourceOf(pageUrls());
    box->process();
    warmSource.add(bench::secondsSince(start), bench::cpuSeconds(RUSAGE_SELF) - cpuBefore);
    return gaveEveryPage(*box);
}

// Runs curl with the arguments once, timed as a whole process; false when it failed.
bool runCurl(const QString& curl, const QStringList& arguments, bench::Runs& runs)
{
    QProcess process;
    const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    process.start(curl, arguments);
    const bool done = process.waitForFinished(120000);
    runs.add(bench::secondsSince(start), bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// curl fetching every page into a file of a fresh folder, as a user scripting it would; the
// files are read back and checked after the clock stops.
bool oneCurlRun(const QString& curl, bench::Runs& runs = curlWhole)
{
    QTemporaryDir folder;
    QStringList arguments = {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                             QStringLiteral("16"), QStringLiteral("-s"), QStringLiteral("--fail")};
    for (int i = 0; i < PageCount; ++i)
        arguments << QStringLiteral("-o") << folder.path() + pagePath(i) << baseUrl + pagePath(i);
    if (!runCurl(curl, arguments, runs))
        return false;
    std::vector<std::pair<QString, QByteArray>> bodies;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bodies.emplace_back(QLatin1Char('/') + name, file.readAll());
    }
    return bodiesAreThePages(bodies);
}

// What curl costs before and around its transfers: one process fetching one empty page.
bool oneCurlStartUp(const QString& curl)
{
    return runCurl(curl,
                   {QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("-o"),
                    QStringLiteral("/dev/null"), baseUrl + QStringLiteral("/empty")},
                   curlStartUp);
}

// Each round runs every side once, one after the other, so that the load of a shared
// machine, which changes from second to second, weighs on all sides alike. The time column is
// the whole round's; each side's medians are the counters and the summary.
void sideBySide(benchmark::State& state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    // The server's own first answers (its memory, its connections) would weigh on whichever
    // side asked first: one untimed curl run takes them.
    bench::Runs serverWarmUp;
    if (!oneCurlRun(curl, serverWarmUp)) {
        state.SkipWithError("curl did not give every page's body");
        return;
    }
    const auto firstStart = std::chrono::steady_clock::now();
    if (!runSourceOverThePages()) {
        state.SkipWithError("the source did not give every page's body");
        return;
    }
    firstInProcessRun = bench::secondsSince(firstStart);
    for (auto _ : state) {
        if (!oneColdSourceRun() || !oneWarmSourceRun()) {
            state.SkipWithError("the source did not give every page's body");
            break;
        }
        if (!oneCurlRun(curl) || !oneCurlStartUp(curl)) {
            state.SkipWithError("curl did not give every page's body");
            break;
        }
    }
    state.counters["cold_ms"] = coldSource.wall() * 1000;
    state.counters["warm_ms"] = warmSource.wall() * 1000;
    state.counters["curl_ms"] = curlWhole.wall() * 1000;
    state.counters["curl_start_ms"] = curlStartUp.wall() * 1000;
}

// Six pages answered after one second each: the run is nearly all wait, so its CPU time is
// what the polling itself costs (the whole process's).
void slowPagesWait(benchmark::State& state)
{
    QStringList urls;
    for (int i = 0; i < SlowPageCount; ++i)
        urls << baseUrl + QStringLiteral("/slow%1.txt").arg(i);
    double cpu = 0;
    for (auto _ : state) {
        const std::unique_ptr<BoxSourceObject> box = urlListSourceOf(urls);
        const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF);
        box->process();
        cpu += bench::cpuSeconds(RUSAGE_SELF) - cpuBefore;
        if (box->hasError() || box->valueArray().size() != SlowPageCount)
            state.SkipWithError("the source did not load every page");
    }
    state.counters["cpu_user_sys_s"] = benchmark::Counter(cpu / double(state.iterations()));
}

BENCHMARK(sideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(slowPagesWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void printSummary()
{
    const double curlWall = curlWhole.wall();
    if (curlWall <= 0)
        return;
    std::printf("curl --parallel-max 16, whole process: %.0f ms, CPU %.3f s; its start-up "
                "(one empty page): %.0f ms, CPU %.3f s\n",
                curlWall * 1000, curlWhole.cpu(), curlStartUp.wall() * 1000, curlStartUp.cpu());
    if (coldSource.wall() > 0)
        std::printf("cold, whole processes on both sides: URL List %.0f ms, CPU %.3f s: "
                    "ratio %.2f, CPU ratio %.2f\n",
                    coldSource.wall() * 1000, coldSource.cpu(), coldSource.wall() / curlWall,
                    coldSource.cpu() / curlWhole.cpu());
    if (coldStartUp.wall() > 0)
        std::printf("  of which the URL List process's start-up before its run: %.0f ms, "
                    "CPU %.3f s\n",
                    coldStartUp.wall() * 1000, coldStartUp.cpu());
    const double curlWorkWall = curlWall - curlStartUp.wall();
    const double curlWorkCpu = curlWhole.cpu() - curlStartUp.cpu();
    if (warmSource.wall() > 0 && curlWorkWall > 0 && curlWorkCpu > 0)
        std::printf("warm, against curl without its start-up (%.0f ms, CPU %.3f s): URL List "
                    "%.0f ms, CPU %.3f s: ratio %.2f, CPU ratio %.2f\n",
                    curlWorkWall * 1000, curlWorkCpu, warmSource.wall() * 1000, warmSource.cpu(),
                    warmSource.wall() / curlWorkWall, warmSource.cpu() / curlWorkCpu);
    if (firstInProcessRun > 0 && curlWorkWall > 0)
        std::printf("first URL List run in an already started process: %.0f ms: ratio %.2f "
                    "against curl without its start-up\n",
                    firstInProcessRun * 1000, firstInProcessRun / curlWorkWall);
}

void useBenchDefaults(const QTemporaryDir& dir)
{
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
    UserDefaults::setPrivateStorePath(dir.filePath(QStringLiteral("defaults.ini")));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setIntegerForKey(600, WKLPrefKeySourceOverallTimeout);
    defaults.setIntegerForKey(180, WKLPrefKeyURLLoadTimeout);
    defaults.setDoubleForKey(0.0, QUILPrefKeyDelayBetweenURLLoads);
}

int serve()
{
    HttpTestServer http;
    if (!http.start())
        return 1;
    for (int i = 0; i < PageCount; ++i)
        http.addRoute(pagePath(i).toLatin1(),
                      HttpResponse::text(200, pageBody(i), "text/plain; charset=utf-8"));
    http.addRoute("/empty", HttpResponse::text(200, QByteArray(), "text/plain"));
    HttpResponse slow = HttpResponse::text(200, "late", "text/plain");
    slow.delayBeforeMs = 1000;
    for (int i = 0; i < SlowPageCount; ++i)
        http.addRoute(QStringLiteral("/slow%1.txt").arg(i).toLatin1(), slow);
    std::printf("%s\n", qPrintable(http.baseUrl()));
    std::fflush(stdout);
    // The server answers on its own thread; this one only waits for the end of its input.
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessMemory::reuseFreedMemory(); // as the application does
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    QTemporaryDir dir;
    useBenchDefaults(dir);
    if (argc == 3 && std::strcmp(argv[1], "--one-run") == 0) {
        baseUrl = QString::fromLocal8Bit(argv[2]);
        return runSourceOverThePages([] {
            std::printf(
                "%lld %.6f\n",
                static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()),
                bench::cpuSeconds(RUSAGE_SELF));
            std::fflush(stdout);
        })
            ? 0
            : 1;
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(30000) || !server.canReadLine()) {
        std::fprintf(stderr, "the page server did not start\n");
        return 1;
    }
    baseUrl = QString::fromLatin1(server.readLine()).trimmed();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}
