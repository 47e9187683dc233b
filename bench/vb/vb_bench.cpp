/*
 * Times the native line format on 100000 lines: reading each line and passing it through
 * vb::fromCp1252, writing lines back out, and vb::IsNumeric over a few fret texts.
 */
#include "platform/vb/Vb.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A native file is one short value per line; a large song has some hundred thousand lines.
std::string sampleFile(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
        // Every seventh line (i = 0, 7, 14, …) is the text line with bytes above 0x7F, and the
        // rest are numbers from 0 to 29, each ending in CR LF.
        s += (i % 7 == 0) ? "Caf\xE9 \x80 t=120" : std::to_string(i % 30);
        s += "\r\n";
    }
    return s;
}

void BM_ReadLinesAsText(benchmark::State &state) {
    const std::string data = sampleFile(int(state.range(0)));
    for (auto _ : state) {
        vb::LineReader r(data);
        std::string_view line;
        qsizetype total = 0;
        while (r.next(line))
            total += vb::fromCp1252(line).size();
        benchmark::DoNotOptimize(total);
    }
    // Counts the whole input once per iteration, so the result is reported as throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ReadLinesAsText)->Arg(100000)->UseRealTime();

void BM_WriteLines(benchmark::State &state) {
    // Cycles through a number, a non-ASCII text and an empty string.
    const QString texts[] = {QStringLiteral("12"), QString::fromUtf8("Caf\u00e9 \u20ac t=120"), QString()};
    for (auto _ : state) {
        vb::LineWriter w;
        for (int i = 0; i < state.range(0); ++i)
            w.line(texts[i % 3]);
        benchmark::DoNotOptimize(w.bytes().size());
    }
}
BENCHMARK(BM_WriteLines)->Arg(100000)->UseRealTime();

void BM_IsNumericFretTexts(benchmark::State &state) {
    const QString texts[] = {QStringLiteral("12"), QStringLiteral(""), QStringLiteral("X"),
                             QStringLiteral("D35"), QStringLiteral(" 29 ")};
    for (auto _ : state) {
        int n = 0;
        for (const QString &t : texts)
            n += vb::IsNumeric(t);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_IsNumericFretTexts)->UseRealTime();

} // namespace
