// SPDX-License-Identifier: MIT
// One save of the six settings rows: six WritePrivateProfileStringA calls, each of which
// replaces the whole file (a temporary file, fsync, rename, fsync of the folder), against
// one writeProfileValues call that replaces it once. Every round changes all six values, as
// a save after a drag of both bars would. A third run saves rows the file already holds:
// the closing right after a settled save.
//
// The files go to a temporary folder in QUILLET_BENCH_DIR, or in the current folder: run it
// on the disk that would hold Quillet.ini (a tmpfs makes fsync free). Times are wall-clock,
// since a save mostly waits for the disk. After the runs the program prints how many times
// cheaper the batch is (the medians when --benchmark_repetitions is given).

#include "platform/profile.h"

#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

QString iniPath(const char *name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// The six rows of a save, all of them different in each round.
QList<ProfileValue> sixRows(qint64 round)
{
    const QByteArray n = QByteArray::number(round % 100000);
    const bool odd = round % 2 != 0;
    return {
        {"Position Left", "LocalPadsForm", "1" + n},
        {"Position Top", "LocalPadsForm", "2" + n},
        {"Position Left", "ClipboardTextForm", "3" + n},
        {"Position Top", "ClipboardTextForm", "4" + n + ".5"},
        {"Form Status", "ClipboardTextFormVisible", odd ? "True" : "False"},
        {"Docking Status", "DockForms", odd ? "False" : "True"},
    };
}

void bmSixSingleWrites(benchmark::State &state)
{
    const QString ini = iniPath("single.ini");
    qint64 round = 0;
    for (auto _ : state) {
        for (const ProfileValue &row : sixRows(++round)) {
            if (!WritePrivateProfileStringA(row.section, row.key, row.value, ini))
                state.SkipWithError("a write failed");
        }
    }
}

void bmOneBatch(benchmark::State &state)
{
    const QString ini = iniPath("batch.ini");
    qint64 round = 0;
    for (auto _ : state) {
        if (!writeProfileValues(sixRows(++round), ini))
            state.SkipWithError("the write failed");
    }
}

void bmBatchUnchanged(benchmark::State &state)
{
    const QString ini = iniPath("unchanged.ini");
    const QList<ProfileValue> rows = sixRows(7);
    writeProfileValues(rows, ini);
    for (auto _ : state) {
        if (!writeProfileValues(rows, ini))
            state.SkipWithError("the write failed");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QString base = qEnvironmentVariableIsSet("QUILLET_BENCH_DIR")
                             ? qEnvironmentVariable("QUILLET_BENCH_DIR")
                             : QDir::currentPath();
    g_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/bench-settingssave-XXXXXX"));
    if (!g_dir->isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    std::printf("Files in %s\n", qPrintable(g_dir->path()));

    benchmark::RegisterBenchmark("save/six single writes", bmSixSingleWrites)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save/one batch", bmOneBatch)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save/one batch, file unchanged", bmBatchUnchanged)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double single = reporter.seconds("save/six single writes");
    const double batch = reporter.seconds("save/one batch");
    if (single > 0 && batch > 0)
        std::printf("A save of six rows: %.2f ms as six writes, %.2f ms as one batch: %.1fx "
                    "cheaper (target >= 4)\n",
                    single * 1e3, batch * 1e3, single / batch);
    g_dir.reset();
    return 0;
}
