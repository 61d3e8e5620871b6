// SPDX-License-Identifier: MIT
// Field lookup speed: GetPadTag against a plain memmem for the opening tag over the same
// bytes, on a PAD file of ordinary size and on a very large one. The field sought stands
// near the end of each text, so both have to read nearly all of it.
//
// After the runs the program prints GetPadTag's throughput as a share of memmem's (the
// medians when --benchmark_repetitions is given).

#include "pad/padfields.h"

#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstdio>
#include <map>
#include <string>
#include <string.h>

namespace {

const char *const Field = "Program_OS_Support";
const char *const OpenTag = "<Program_OS_Support>";

// One language section of a PAD file, with the mixed-case tags and entity-laden text of
// real files, and tag names that share endings with the field sought.
QByteArray languageSection(int n)
{
    QByteArray s;
    s += "    <Lang_" + QByteArray::number(n) + ">\r\n";
    s += "      <Keywords>notes, outline, tree, writer, text, editor, fold</Keywords>\r\n";
    s += "      <Char_Desc_45>Outline notes that fold away</Char_Desc_45>\r\n";
    s += "      <Char_Desc_80>Keep notes in a tree &amp; fold branches you do not need "
         "now</Char_Desc_80>\r\n";
    s += "      <Char_Desc_250>Write notes as a tree. Fold what you do not need, search what "
         "you do, and move branches with the mouse or the keys. Exports to text &amp; "
         "HTML.</Char_Desc_250>\r\n";
    s += "      <Char_Desc_450>";
    for (int i = 0; i < 5; ++i)
        s += "Each note is a leaf; branches carry any number of leaves. ";
    s += "</Char_Desc_450>\r\n";
    s += "      <Char_Desc_2000>";
    for (int i = 0; i < 25; ++i)
        s += "A longer description that runs on, as the long ones do in real files. ";
    s += "</Char_Desc_2000>\r\n";
    s += "      <Old_Program_OS_Support_Note>none</Old_Program_OS_Support_Note>\r\n";
    s += "    </Lang_" + QByteArray::number(n) + ">\r\n";
    return s;
}

QByteArray padText(qsizetype size)
{
    QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<XML_DIZ_INFO>\r\n"
                   "  <Company_Info>\r\n    <Company_Name>Bench Works</Company_Name>\r\n"
                   "  </Company_Info>\r\n  <Program_Descriptions>\r\n";
    const QByteArray tail = "  </Program_Descriptions>\r\n  <Program_Info>\r\n"
                            "    <Program_OS_Support>Linux,Win10,Win11</Program_OS_Support>\r\n"
                            "  </Program_Info>\r\n</XML_DIZ_INFO>\r\n";
    for (int n = 0; s.size() + tail.size() < size; ++n)
        s += languageSection(n);
    return s + tail;
}

const QByteArray &text25k()
{
    static const QByteArray t = padText(25 * 1024);
    return t;
}

const QByteArray &text4m()
{
    static const QByteArray t = padText(4 * 1024 * 1024);
    return t;
}

void bmGetPadTag(benchmark::State &state, const QByteArray &text)
{
    PadFields pad;
    pad.setPadText(text); // once per text, as when a file is loaded
    if (pad.GetPadTag(Field) != "Linux,Win10,Win11") {
        state.SkipWithError("field not found");
        return;
    }
    for (auto _ : state) {
        QByteArray value = pad.GetPadTag(Field);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void bmMemmem(benchmark::State &state, const QByteArray &text)
{
    const size_t needleLen = strlen(OpenTag);
    for (auto _ : state) {
        const void *hit = memmem(text.constData(), size_t(text.size()), OpenTag, needleLen);
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void bmSetPadText(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        PadFields pad;
        pad.setPadText(text);
        benchmark::DoNotOptimize(pad);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("GetPadTag/25KB", bmGetPadTag, text25k());
    benchmark::RegisterBenchmark("memmem/25KB", bmMemmem, text25k());
    benchmark::RegisterBenchmark("GetPadTag/4MB", bmGetPadTag, text4m());
    benchmark::RegisterBenchmark("memmem/4MB", bmMemmem, text4m());
    benchmark::RegisterBenchmark("setPadText/4MB", bmSetPadText, text4m());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char *size : {"25KB", "4MB"}) {
        const double ours = reporter.counter(std::string("GetPadTag/") + size, "bytes_per_second");
        const double base = reporter.counter(std::string("memmem/") + size, "bytes_per_second");
        if (ours <= 0 || base <= 0)
            continue;
        std::printf("%-5s GetPadTag %8.1f MB/s  memmem %8.1f MB/s  ratio %.2f%s\n", size,
                    ours / 1e6, base / 1e6, ours / base,
                    std::string(size) == "4MB" ? " (target >= 0.33)" : "");
    }
    return 0;
}
