// Reading a large kz3 song: 15 tracks (one of them drums) of 200 and 800 bars, ghost chords on and off.
#include "import/kz3/Kz3Reader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string bigSong(int tracks, int bars) {
    std::string s = "Big\r\nBand\r\nTrue\r\n280\r\n\r\n0\r\n" + std::to_string(tracks) + "\r\n0\r\n0\r\n" +
                    std::to_string(bars) + "\r\n";
    for (int i = 0; i < tracks; ++i)
        s += "T\r\n0\r\n" + std::string(i == tracks - 1 ? "False" : "True") + "\r\n24\r\n";
    for (int i = 0; i < tracks * 6; ++i)
        s += "13\r\n";
    const int columns = 32 * (bars - 2) + 31;
    for (int c = 0; c < columns; ++c)
        for (int m = 0; m < tracks; ++m)
            for (int k = 1; k <= 6; ++k) {
                if (m == tracks - 1)
                    s += (c % 4 == 0 && k == 1) ? "36\r\n" : "\r\n";
                else
                    s += (c % 8 == 0) ? std::to_string((c + k) % 12) + "\r\n" : "\r\n";
            }
    return s;
}

// Second argument: bars; time and memory should grow in step with the file.
void BM_ReadKz3(benchmark::State &state) {
    const std::string bytes = bigSong(15, int(state.range(1)));
    const kz3::GhostChordOptions options{state.range(0) != 0, 3};
    for (auto _ : state) {
        kz3::ReadResult r = kz3::ReadKz3(bytes, options);
        benchmark::DoNotOptimize(r.song);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadKz3)->ArgsProduct({{0, 1}, {200, 800}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefuseHostileHeader(benchmark::State &state) {
    // Valid headers and tunings, then far too few cells for 15 tracks of 32767 bars.
    std::string bytes = "a\r\nb\r\n0\r\n280\r\n\r\n0\r\n15\r\n0\r\n0\r\n32767\r\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "1\r";
    for (auto _ : state)
        benchmark::DoNotOptimize(kz3::ReadKz3(bytes, {}).ok());
}
BENCHMARK(BM_RefuseHostileHeader)->UseRealTime();

} // namespace
