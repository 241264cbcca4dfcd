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

void BM_TextRunnerThroughCat(benchmark::State& state)
{
    const QString input = makeText();
    for (auto _ : state) {
        QString text = input;
        const double cpuBefore = bench::cpuSeconds(RUSAGE_SELF) + bench::cpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        TaskMan().runCommandWithArgsOnTextInPlace(QStringLiteral("/bin/cat"), {}, text);
        runnerRuns.add(bench::secondsSince(start), bench::cpuSeconds(RUSAGE_SELF)
                                                        + bench::cpuSeconds(RUSAGE_CHILDREN)
                                                        - cpuBefore);
        // cat gives back its input and the line feed the runner sends before closing; the
        // check is not the runner's work.
        state.PauseTiming();
        const bool intact = text.size() == input.size() + 1 && text.startsWith(input);
        state.ResumeTiming();
        if (!intact) {
            state.SkipWithError("cat did not give back its input");
            break;
        }
    }
    state.counters["cpu_user_sys_s"] = runnerRuns.cpu();
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// The same bytes through the shell's own commands, timed as whole processes.
void shellOnTheText(benchmark::State& state, const char* format, bench::Runs& runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(makeText().toLatin1());
    file.close();
    const QByteArray command = QByteArray(format).replace("FILE", "'" + path.toLocal8Bit() + "'");
    for (auto _ : state) {
        const double cpuBefore = bench::cpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.constData());
        runs.add(bench::secondsSince(start), bench::cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
        if (status != 0) {
            state.SkipWithError("the shell command failed");
            break;
        }
    }
    state.counters["cpu_user_sys_s"] = runs.cpu();
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ShellCatThroughCat(benchmark::State& state)
{
    shellOnTheText(state, "cat FILE | cat > /dev/null", catThroughCatRuns);
}

void BM_ShellCatToDevNull(benchmark::State& state)
{
    shellOnTheText(state, "cat FILE > /dev/null", catToDevNullRuns);
}

// Printed when the process ends, after every side ran.
struct Summary
{
    ~Summary()
    {
        if (runnerRuns.wall() <= 0 || catThroughCatRuns.wall() <= 0)
            return;
        std::printf("text runner through cat %.0f ms (CPU %.3f s), cat FILE | cat %.0f ms "
                    "(CPU %.3f s): runner/shell wall %.2f, CPU %.2f\n",
                    runnerRuns.wall() * 1000, runnerRuns.cpu(), catThroughCatRuns.wall() * 1000,
                    catThroughCatRuns.cpu(), runnerRuns.wall() / catThroughCatRuns.wall(),
                    runnerRuns.cpu() / catThroughCatRuns.cpu());
        if (catToDevNullRuns.wall() > 0)
            std::printf("floor, cat FILE > /dev/null (one process, no pipe): %.0f ms (CPU %.3f s)\n",
                        catToDevNullRuns.wall() * 1000, catToDevNullRuns.cpu());
    }
} summary;

// Fixed counts so that every side's median comes from the same number of runs. The work
// happens in child processes too: the cpu_user_sys_s counters count it.
BENCHMARK(BM_TextRunnerThroughCat)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();
BENCHMARK(BM_ShellCatThroughCat)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();
BENCHMARK(BM_ShellCatToDevNull)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();

} // namespace
