// SPDX-License-Identifier: MIT
// The clipboard text bar with a 5 MB text (5 Mi UTF-16 characters, a line break every
// 60 or so):
//  - TakeNewText: a tick that finds a new text on the clipboard: CR and LF become code
//    127, the text is compared with the shown one and laid out, its width measured.
//    Two different texts take turns, so every tick sees a new one.
//  - UnchangedTick: a tick while the clipboard has not changed since the last read. It
//    must not read the clipboard; the program checks and prints the count of reads.
//  - PaintSlid: drawing the label with the text slid to its middle, as every slide step
//    does.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "bars/clipboardlabel.h"
#include "bars/frmclipboardtext.h"
#include "support/fakeclipboard.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr qsizetype TextSize = 5 * 1024 * 1024;

// Ticks and clipboard reads of all UnchangedTick runs, printed at the end.
long long g_unchangedTicks = 0;
int g_unchangedReads = 0;

QString bigText(QChar first)
{
    QString line = QStringLiteral(
        "Quillet copies single fields of PAD files: Program_Name, versions & sizes.\r\n");
    QString text;
    text.reserve(TextSize + line.size());
    text += first;
    while (text.size() < TextSize)
        text += line;
    text.truncate(TextSize);
    return text;
}

struct Bar
{
    FakeClipboard clipboard;
    FrmClipboardText bar{clipboard};
    ClipboardLabel *label = bar.findChild<ClipboardLabel *>(QStringLiteral("lblClipboard"));
};

void TakeNewText(benchmark::State &state)
{
    Bar b;
    const QString texts[2] = {bigText(u'A'), bigText(u'B')};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.clipboard.setFromOutside(texts[turn]);
        turn ^= 1;
        state.ResumeTiming();
        b.bar.sampleClipboard();
    }
    if (b.label->text().size() != TextSize)
        state.SkipWithError("the text was not taken");
    state.counters["width_px"] = b.label->textWidthPixels();
}

void UnchangedTick(benchmark::State &state)
{
    Bar b;
    b.clipboard.setFromOutside(bigText(u'A'));
    b.bar.sampleClipboard();
    const int readsBefore = b.clipboard.reads;
    for (auto _ : state)
        b.bar.sampleClipboard();
    const int reads = b.clipboard.reads - readsBefore;
    state.counters["clipboard_reads"] = reads;
    g_unchangedTicks += state.iterations();
    g_unchangedReads += reads;
    if (reads != 0)
        state.SkipWithError("an unchanged clipboard was read");
}

void PaintSlid(benchmark::State &state)
{
    Bar b;
    b.clipboard.setFromOutside(bigText(u'A'));
    b.bar.sampleClipboard();
    b.label->setOffset(-b.bar.view().width() / 2);
    QImage img(b.label->size(), QImage::Format_RGB32);
    for (auto _ : state)
        b.label->render(&img);
    state.counters["chars_drawn"] = double(b.label->charactersLastDrawn());
}

} // namespace

BENCHMARK(TakeNewText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);
BENCHMARK(UnchangedTick)->Unit(benchmark::kNanosecond);
BENCHMARK(PaintSlid)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_unchangedTicks > 0) {
        std::printf("UnchangedTick: %lld ticks with an unchanged 5 MB text, %d clipboard reads\n",
                    g_unchangedTicks, g_unchangedReads);
    }
    return g_unchangedReads == 0 ? 0 : 1;
}
