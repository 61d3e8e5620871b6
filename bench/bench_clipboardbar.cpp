// SPDX-License-Identifier: MIT
// The clipboard text bar with a 5 MB text (5 Mi UTF-16 characters, a line break every
// 60 or so):
//  - PrepareNewText: the work a new text costs on the preparer's thread: CR and LF become
//    code 127, the text is compared with the shown one, laid out and measured.
//  - ShowNewText: from the clipboard's result to the bar showing the text, through the
//    preparer's thread and back (wall time). Two different texts take turns.
//  - PaintSlid: drawing the label with the text slid to its middle, as every slide step
//    does.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. The user-interface
// thread's share of a change in the running program is measured by quillet_bench.sh.

#include "bars/clipboardlabel.h"
#include "bars/fonttextmetrics.h"
#include "bars/frmclipboardtext.h"
#include "rules/clipboardview.h"
#include "rules/textlayout.h"
#include "support/fakeclipboard.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>

namespace {

constexpr qsizetype TextSize = 5 * 1024 * 1024;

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

    bool show(const QString &text)
    {
        QSignalSpy sampled(&bar, &FrmClipboardText::sampled);
        clipboard.setFromOutside(text);
        while (bar.shownChange() != clipboard.change) {
            if (!sampled.wait(60000))
                return false;
        }
        return true;
    }
};

void PrepareNewText(benchmark::State &state)
{
    Bar b;
    TextLayouter layouter(
        std::make_unique<FontTextMetrics>(ClipboardLabel::textFont(b.label->font()).toString()));
    const QString texts[2] = {bigText(u'A'), bigText(u'B')};
    QString shown = texts[1];
    int turn = 0;
    double width = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString text = texts[turn];
        text.detach(); // as it comes from the clipboard: a text of its own
        turn ^= 1;
        state.ResumeTiming();
        const ClipboardSample sample = ClipboardView::prepareSample(
            shown, std::move(text), [&](const QString &t) { return layouter.layOut(t)->width(); });
        shown = sample.text;
        width = sample.width;
    }
    state.counters["width_px"] = width;
}

void ShowNewText(benchmark::State &state)
{
    Bar b;
    const QString texts[2] = {bigText(u'A'), bigText(u'B')};
    int turn = 0;
    for (auto _ : state) {
        if (!b.show(texts[turn])) {
            state.SkipWithError("the text was not shown");
            break;
        }
        turn ^= 1;
    }
    if (b.label->text().size() != TextSize)
        state.SkipWithError("the text was not taken");
    state.counters["width_px"] = b.label->textWidthPixels();
}

void PaintSlid(benchmark::State &state)
{
    Bar b;
    if (!b.show(bigText(u'A'))) {
        state.SkipWithError("the text was not shown");
        return;
    }
    b.label->setOffset(-b.bar.view().width() / 2);
    QImage img(b.label->size(), QImage::Format_RGB32);
    for (auto _ : state)
        b.label->render(&img);
    state.counters["chars_drawn"] = double(b.label->charactersLastDrawn());
}

} // namespace

BENCHMARK(PrepareNewText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);
BENCHMARK(ShowNewText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);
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
    return 0;
}
