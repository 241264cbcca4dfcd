// 64 MiB of text through `cat` with the text runner, against the shell doing the same round
// trip: `cat FILE | cat > /dev/null` is the headline peer.
//
// What each side does:
// - the runner: starts /bin/cat itself (no shell), encodes the text, writes it to cat's
//   input, reads all of cat's output back and decodes it into the same text;
// - `cat FILE | cat > /dev/null`: starts sh and two cats; the first reads the file (from the
//   page cache) into a pipe, the second reads the pipe and writes to /dev/null, which keeps
//   nothing. It does no encoding or decoding and holds no copy of the text.
// `cat FILE > /dev/null` is printed as well, as the floor of reading the bytes once; it skips
// the second process and the pipe, so it is not a fair peer.
// Wall time and CPU of the whole processes on both sides (this process and its cat for the
// runner; sh and the cats for the shell) are printed as medians when the process ends.
#include "toolkit/tasks/TaskMan.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/Measure.h"

namespace {

constexpr qsizetype kBytes = 64 * 1024 * 1024;

bench::Runs runnerRuns;
bench::Runs catThroughCatRuns;
bench::Runs catToDevNullRuns;

QString makeText()
{
    QByteArray line("the quick brown fox jumps over the lazy dog 0123456789\n");
    QByteArray data;
    data.reserve(kBytes);
    while (data.size() + line.size() <= kBytes)
        data.append(line);
    return QString::fromLatin1(data);
}

// The text once through the runner; an empty string when cat gave it back, else what went
// wrong.
std::string oneRunnerRun(const QString& input)
{
    QString text = input;
    const auto cpuNow = [] {
        return bench::cpuSeconds(RUSAGE_SELF) + bench::cpuSeconds(RUSAGE_CHILDREN);
    };
    const double cpuBefore = cpuNow();
    const auto start = std::chrono::steady_clock::now();
    TaskMan().runCommandWithArgsOnTextInPlace(QStringLiteral("/bin/cat"), {}, text);
    runnerRuns.add(bench::secondsSince(start), cpuNow() - cpuBefore);
    // cat gives back its input and the line feed the runner sends before closing.
    if (text.size() == input.size() + 1 && text.startsWith(input))
        return {};
    return "cat did not give back its input: " + std::to_string(text.size()) + " of "
        + std::to_string(input.size() + 1) + " characters came back";
}

// The shell command once, with FILE standing for the file's path; false when it failed.
bool oneShellRun(const QByteArray& format, const QString& path, bench::Runs& runs)
{
    const QByteArray command = QByteArray(format).replace("FILE", "'" + path.toLocal8Bit() + "'");
    const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.constData());
    runs.add(bench::secondsSince(start), bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    return status == 0;
}

// Each round runs every side once, one after the other, so that the load of a shared
// machine, which changes from second to second, weighs on all alike. The time column is the
// whole round's; each side's medians are the counters and the summary.
void BM_RunnerAndShellThroughCat(benchmark::State& state)
{
    const QString input = makeText();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(input.toLatin1());
    file.close();
    for (auto _ : state) {
        if (const std::string wrong = oneRunnerRun(input); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
        if (!oneShellRun("cat FILE | cat > /dev/null", path, catThroughCatRuns)
            || !oneShellRun("cat FILE > /dev/null", path, catToDevNullRuns)) {
            state.SkipWithError("the shell command failed");
            break;
        }
    }
    state.counters["runner_ms"] = runnerRuns.wall() * 1000;
    state.counters["cat_cat_ms"] = catThroughCatRuns.wall() * 1000;
    state.counters["cat_ms"] = catToDevNullRuns.wall() * 1000;
}

// Printed when the process ends, after every side ran.
struct Summary
{
    ~Summary()
    {
        bench::printComparison("text runner through cat", runnerRuns, "cat FILE | cat",
                               catThroughCatRuns);
        if (catToDevNullRuns.wall() > 0)
            std::printf(
                "floor, cat FILE > /dev/null (one process, no pipe): %.0f ms (CPU %.3f s)\n",
                catToDevNullRuns.wall() * 1000, catToDevNullRuns.cpu());
    }
} summary;

BENCHMARK(BM_RunnerAndShellThroughCat)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11)
    ->UseRealTime();

} // namespace
