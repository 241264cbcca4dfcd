#include "toolkit/tasks/TaskMan.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

constexpr qsizetype kBytes = 64 * 1024 * 1024;

QString makeText()
{
    QByteArray line("the quick brown fox jumps over the lazy dog 0123456789\n");
    QByteArray data;
    data.reserve(kBytes);
    while (data.size() + line.size() <= kBytes)
        data.append(line);
    return QString::fromLatin1(data);
}

// 64 MiB of text through `cat` with the text runner.
void BM_TextRunnerThroughCat(benchmark::State& state)
{
    const QString input = makeText();
    for (auto _ : state) {
        QString text = input;
        TaskMan().runCommandWithArgsOnTextInPlace(QStringLiteral("/bin/cat"), {}, text);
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
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// The same bytes read by the shell's own commands: `cat file > /dev/null` is the floor the
// runner is measured against; `cat file | cat > /dev/null` adds the round trip through one
// more process and pipe that the runner cannot avoid.
void shellOnTheText(benchmark::State& state, const char* format)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(makeText().toLatin1());
    file.close();
    const QByteArray command = QByteArray(format).replace("FILE", "'" + path.toLocal8Bit() + "'");
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.constData()));
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ShellCatToDevNull(benchmark::State& state)
{
    shellOnTheText(state, "cat FILE > /dev/null");
}

void BM_ShellCatThroughCat(benchmark::State& state)
{
    shellOnTheText(state, "cat FILE | cat > /dev/null");
}

BENCHMARK(BM_TextRunnerThroughCat)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// The work happens in child processes: only wall-clock time means anything here.
BENCHMARK(BM_ShellCatToDevNull)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ShellCatThroughCat)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
