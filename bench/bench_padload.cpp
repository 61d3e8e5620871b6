// SPDX-License-Identifier: MIT
// Loading a 16 MB PAD file (the largest that loads) into the PAD bar, as a choice in the
// drop-down list does: the file is read, becomes PadText, and the bar shows its name and
// updates the grab buttons' tooltips. Everything runs on the GUI thread, so the time of one
// load is the time the bars stand still.
//
// Memory: before each load the peak resident size is reset (/proc/self/clear_refs); after
// it, the peak's growth over the resident size before the load is the memory the load
// needed at its height. The first load runs in a fresh process with nothing loaded before;
// the program prints its figures and their ratio to the file's size at the end.
//
// Side by side, a file of the same size whose long description is made to be costly to
// decode: CDATA openings that are never closed, "&#" runs, "&" runs and references that
// never end. Its load must take the time of the plain one, within 2 times: every piece of
// per-load work (the lookup, the counts of the tooltips and the limit marks) is linear in
// the file's size. The program prints the ratio of the two medians at the end.
//
// LoadPad16MBThreeLanguages loads a file of the same size that describes its program in
// three languages, the last one chosen, so that every description is looked up in its
// block, and every PAD check runs on every load.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "bars/frmlocalpads.h"
#include "pad/localpads.h"
#include "pad/padfields.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr qint64 FileSize = LocalPads::MaxPadFileSize;

// A PAD file of exactly FileSize bytes: the usual fields first, then one long description
// of Windows-1252 text, as a file padded by mistake (a log pasted in, say) would have, or
// of the pathological text.
QByteArray bigPad(bool pathological = false)
{
    QByteArray head = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n<XML_DIZ_INFO>\r\n"
                      "<Company_Info><Company_Name>Quill Works</Company_Name>\r\n"
                      "<Company_WebSite_URL>https://quill.example</Company_WebSite_URL>\r\n"
                      "</Company_Info>\r\n<Program_Info><Program_Name>Big Tool</Program_Name>\r\n"
                      "<Program_Version>2.0</Program_Version>\r\n"
                      "<Program_Release_Month>03</Program_Release_Month>\r\n"
                      "<Program_Release_Day>14</Program_Release_Day>\r\n"
                      "<Program_Release_Year>2025</Program_Release_Year>\r\n"
                      "</Program_Info>\r\n<Char_Desc_2000>";
    const QByteArray tail = "</Char_Desc_2000>\r\n</XML_DIZ_INFO>\r\n";
    const QByteArray line = pathological
                                ? QByteArrayLiteral("<![CDATA[&#&#&#x&#12345&&&&am&#65;&amp")
                                : QByteArrayLiteral("Caf\xe9 entry: notes \x93quoted\x94, sizes & "
                                                    "versions, one line of a long text.\r\n");
    QByteArray pad;
    pad.reserve(FileSize);
    pad += head;
    while (pad.size() + line.size() + tail.size() <= FileSize)
        pad += line;
    pad += QByteArray(FileSize - pad.size() - tail.size(), ' ');
    pad += tail;
    return pad;
}

// A PAD file of exactly FileSize bytes in three languages, each block with every
// description and a long 2000 description of a third of the file.
QByteArray threeLanguagePad()
{
    QByteArray pad = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<XML_DIZ_INFO>\r\n"
                     "<Company_Info><Company_Name>Quill Works</Company_Name>\r\n"
                     "<Company_WebSite_URL>https://quill.example/</Company_WebSite_URL>\r\n"
                     "<Author_Email>pad@quill.example</Author_Email></Company_Info>\r\n"
                     "<Program_Info><Program_Name>Big Tool</Program_Name>\r\n"
                     "<Program_Version>2.0</Program_Version>\r\n"
                     "<Program_Release_Month>03</Program_Release_Month>\r\n"
                     "<Program_Release_Day>14</Program_Release_Day>\r\n"
                     "<Program_Release_Year>2025</Program_Release_Year>\r\n"
                     "<File_Size_Bytes>1843200</File_Size_Bytes><File_Size_K>1800</File_Size_K>"
                     "<File_Size_MB>1.76</File_Size_MB></Program_Info>\r\n"
                     "<Program_Descriptions>\r\n";
    const QByteArray tail = "</Program_Descriptions>\r\n</XML_DIZ_INFO>\r\n";
    const QByteArray line = "Caf\xC3\xA9 entry \xF0\x9F\x98\x80: sizes &amp; versions, "
                            "one line of a long text.\r\n";
    const qint64 block = (FileSize - pad.size() - tail.size()) / 3;
    for (const QByteArray language : {"English", "German", "French"}) {
        const qint64 end = pad.size() + block;
        pad += "<" + language +
               "><Keywords>tool, big</Keywords>"
               "<Char_Desc_45>A big tool &amp; more</Char_Desc_45>"
               "<Char_Desc_80>A big tool</Char_Desc_80><Char_Desc_250>A big tool</Char_Desc_250>"
               "<Char_Desc_450>A big tool</Char_Desc_450><Char_Desc_2000>";
        const QByteArray close = "</Char_Desc_2000></" + language + ">\r\n";
        while (pad.size() + line.size() + close.size() <= end)
            pad += line;
        pad += QByteArray(end - pad.size() - close.size(), ' ');
        pad += close;
    }
    pad += QByteArray(FileSize - pad.size() - tail.size(), ' ');
    pad += tail;
    return pad;
}

qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak of the resident size; false where the system does not allow it.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Bar
{
    QTemporaryDir dir;
    FakeDesktop desktop{dir.path()};
    FakeClipboard clipboard;
    PadFields pad;
    LocalPads localPads{desktop};
    FrmLocalPADs bar{clipboard, pad, localPads};
    bool ready = false;

    explicit Bar(const QByteArray &content = bigPad())
    {
        QDir(dir.path()).mkdir(LocalPads::FolderName);
        QFile file(localPads.filePath(QStringLiteral("big.xml")));
        ready = file.open(QIODevice::WriteOnly) && file.write(content) == FileSize;
        file.close();
        bar.LoadLocalPadList();
    }

    // Loads the file as a choice in the list does; true when it loaded.
    bool load()
    {
        bar.LoadPad(0);
        return pad.PadText().size() == FileSize && desktop.messages.isEmpty();
    }
};

// The first load of the process, measured before the benchmarks run.
struct FirstLoad
{
    qint64 rssBeforeKiB = -1;
    qint64 peakKiB = -1;
    qint64 rssAfterKiB = -1;
    bool peakReset = false;
    bool loaded = false;
} g_first;

double g_worstGrowthKiB = 0;

// Made in main, after the first load, and gone before the app.
std::unique_ptr<Bar> g_bar;
std::unique_ptr<Bar> g_pathologicalBar;
std::unique_ptr<Bar> g_threeLanguages;

// The time of each load, for the medians of the two files compared at the end: the CPU
// time of the thread that loads (what the load costs the GUI thread, whatever else the
// machine runs), and the wall-clock time.
struct LoadTimes
{
    std::vector<double> cpuMs;
    std::vector<double> wallMs;
};
LoadTimes g_plain;
LoadTimes g_pathological;
LoadTimes g_languages;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void loadPad(benchmark::State &state, Bar &b, LoadTimes &times)
{
    if (!b.ready) {
        state.SkipWithError("could not write the PAD file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 before = statusKiB("VmRSS");
        const bool reset = resetPeak();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuMs();
        const bool loaded = b.load();
        times.cpuMs.push_back(threadCpuMs() - startCpu);
        times.wallMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!loaded) {
            state.SkipWithError("the file did not load");
            return;
        }
        state.PauseTiming();
        if (reset)
            g_worstGrowthKiB = std::max(g_worstGrowthKiB, double(statusKiB("VmHWM") - before));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
    state.counters["peak_growth_MB"] = g_worstGrowthKiB / 1024.0;
}

void LoadPad16MB(benchmark::State &state)
{
    loadPad(state, *g_bar, g_plain);
}

void LoadPad16MBPathological(benchmark::State &state)
{
    loadPad(state, *g_pathologicalBar, g_pathological);
}

void LoadPad16MBThreeLanguages(benchmark::State &state)
{
    if (g_threeLanguages->pad.languageName() != QStringLiteral("French")) {
        state.SkipWithError("the file is not read in its third language");
        return;
    }
    loadPad(state, *g_threeLanguages, g_languages);
}

void measureFirstLoad()
{
    Bar b;
    if (!b.ready)
        return;
    g_first.rssBeforeKiB = statusKiB("VmRSS");
    g_first.peakReset = resetPeak();
    g_first.loaded = b.load();
    g_first.peakKiB = statusKiB("VmHWM");
    g_first.rssAfterKiB = statusKiB("VmRSS");
}

} // namespace

BENCHMARK(LoadPad16MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);
BENCHMARK(LoadPad16MBPathological)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);
BENCHMARK(LoadPad16MBThreeLanguages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    measureFirstLoad();
    g_bar = std::make_unique<Bar>();
    g_pathologicalBar = std::make_unique<Bar>(bigPad(true));
    g_threeLanguages = std::make_unique<Bar>(threeLanguagePad());
    g_threeLanguages->pad.setLanguage(QStringLiteral("French"));
    g_threeLanguages->load();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bar.reset();
    g_pathologicalBar.reset();
    g_threeLanguages.reset();

    const double mb = double(FileSize) / (1024 * 1024);
    if (!g_first.loaded) {
        std::printf("First load: the file did not load\n");
        return 1;
    }
    const double growth = double(g_first.peakKiB - g_first.rssBeforeKiB) / 1024;
    std::printf("First load of a %.0f MB PAD file: resident %.1f MB before, peak %.1f MB%s, "
                "%.1f MB after\n",
                mb, double(g_first.rssBeforeKiB) / 1024, double(g_first.peakKiB) / 1024,
                g_first.peakReset ? "" : " (whole process: the peak could not be reset)",
                double(g_first.rssAfterKiB) / 1024);
    std::printf("Peak growth of the first load: %.1f MB = %.2f x the file's size\n", growth,
                growth / mb);
    if (g_worstGrowthKiB > 0) {
        std::printf("Peak growth of a load over a loaded file, worst of the runs: %.1f MB = "
                    "%.2f x the file's size\n",
                    g_worstGrowthKiB / 1024, g_worstGrowthKiB / 1024 / mb);
    }
    if (!g_plain.cpuMs.empty() && !g_pathological.cpuMs.empty()) {
        const double cpu = median(g_pathological.cpuMs) / median(g_plain.cpuMs);
        const double wall = median(g_pathological.wallMs) / median(g_plain.wallMs);
        std::printf("Load of the pathological file against the plain one, medians of the "
                    "loading thread's CPU time: %.1f ms against %.1f ms = %.2f x (at most 2 x); "
                    "wall clock: %.1f ms against %.1f ms = %.2f x\n",
                    median(g_pathological.cpuMs), median(g_plain.cpuMs), cpu,
                    median(g_pathological.wallMs), median(g_plain.wallMs), wall);
    }
    return 0;
}
