// Reading and writing a large kz4 file: 15 tracks x 999 bars x 32 chords (about 12.5 million
// lines). Reports MB/s and the peak resident memory an operation adds, also as a multiple of the
// file size.
#include "document/Kz4File.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>

namespace {

// Keep freed memory in the heap between iterations so the steady-state figures measure the reader
// and writer, not the kernel handing the same pages out again; the first run's time is reported
// separately as cold_ms.
const bool kHeapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

TabFile makeLargeDocument() {
    std::mt19937 rng(7);
    TabFile f;
    f.Title = QStringLiteral("Large");
    f.Speed = 10;
    f.Tracks.resize(15);
    for (size_t t = 0; t < f.Tracks.size(); ++t) {
        Track& tr = f.Tracks[t];
        tr.Name = QStringLiteral("Track %1").arg(t);
        tr.Instrument = 24;
        tr.MIDIChannel = int16_t(t < 9 ? t : t + 1);
        tr.Tuning = {35, 40, 45, 50, 55, 59, 64};
        tr.Bars.resize(999);
        for (Bar& b : tr.Bars) {
            b.Beats = 4;
            b.BeatUnit = 4;
            b.Chords.resize(32);
            for (Chord& c : b.Chords) {
                c.Length = 1;
                for (int s = 1; s <= 6; ++s) {
                    if (rng() % 3 == 0) {
                        c.note(s).Fret = QString::number(rng() % 24);
                        c.note(s).Volume = int16_t(rng() % 7);
                    }
                }
                if (rng() % 50 == 0)
                    c.Text = QStringLiteral("t=120");
                if (rng() % 20 == 0)
                    c.note(1).Technique = QStringLiteral("8");
            }
        }
    }
    return f;
}

const TabFile& largeDocument() {
    static const TabFile doc = makeLargeDocument();
    return doc;
}

const QByteArray& largeFile() {
    static const QByteArray bytes = document::writeTabFile(largeDocument());
    return bytes;
}

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0)
            return std::stol(line.substr(k.size()));
    return -1;
}

// Peak resident memory added by one run of op, in bytes; -1 when the kernel cannot reset the peak.
struct Cold {
    double peak = 0;  // bytes
    double ms = 0;
};

template <typename Op>
Cold firstRun(Op op) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS");
    const bool reset = statusKb("VmHWM") <= before + 1024;
    const auto start = std::chrono::steady_clock::now();
    op();
    Cold c;
    c.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    c.peak = reset ? double(statusKb("VmHWM") - before) * 1024.0 : -1;
    return c;
}

void report(benchmark::State& state, const Cold& cold) {
    const double size = double(largeFile().size());
    const double peak = cold.peak;
    state.counters["cold_ms"] = cold.ms;
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / size;
}

void BM_WriteKz4(benchmark::State& state) {
    const TabFile& doc = largeDocument();
    largeFile();
    const Cold cold = firstRun([&] { benchmark::DoNotOptimize(document::writeTabFile(doc)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(document::writeTabFile(doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * largeFile().size());
    report(state, cold);
}

void BM_ReadKz4(benchmark::State& state) {
    const QByteArray& bytes = largeFile();
    // The peak includes the document read, which the reader must hold in any case.
    const Cold cold = firstRun([&] {
        auto r = document::readTabFile(bytes);
        if (!r.ok())
            state.SkipWithError("read failed");
    });
    for (auto _ : state) {
        auto r = document::readTabFile(bytes);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();  // freeing the document is not part of reading it
        r = document::ReadResult{};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    report(state, cold);
}

}  // namespace

BENCHMARK(BM_WriteKz4)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ReadKz4)->Unit(benchmark::kMillisecond)->Iterations(8);
