#include "toolkit/tasks/TaskMan.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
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
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// The same bytes piped by the shell: `cat file > /dev/null`.
void BM_ShellCatToDevNull(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(makeText().toLatin1());
    file.close();
    const QByteArray command = "cat '" + path.toLocal8Bit() + "' > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.constData()));
    state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_TextRunnerThroughCat)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ShellCatToDevNull)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
