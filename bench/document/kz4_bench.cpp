// The kz4 reader and writer on their own: a large song (about 12.5 million lines) from and to
// memory, with the heap kept warm. Wall time; the first run's time is reported as cold_ms. What
// the user waits on, a file on disk opened by a fresh process (with its memory peak) and a save
// to disk, is kz4_disk_bench.
#include "LargeSong.h"
#include "document/Kz4File.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>

namespace {

// Keep freed memory in the heap between iterations so the steady-state figures measure the reader
// and writer, not the kernel handing the same pages out again.
const bool kHeapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

const TabFile& largeDocument() {
    static const TabFile doc = kz4bench::makeLargeDocument();
    return doc;
}

const QByteArray& largeFile() {
    static const QByteArray bytes = document::writeTabFile(largeDocument());
    return bytes;
}

template <typename Op> void reportFirstRun(benchmark::State& state, Op op) {
    const auto start = std::chrono::steady_clock::now();
    op();
    state.counters["cold_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["file_MB"] = double(largeFile().size()) / 1e6;
}

void BM_WriteKz4(benchmark::State& state) {
    const TabFile& doc = largeDocument();
    largeFile();
    reportFirstRun(state, [&] { benchmark::DoNotOptimize(document::writeTabFile(doc)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(document::writeTabFile(doc));
    state.SetBytesProcessed(int64_t(state.iterations()) * largeFile().size());
}

void BM_ReadKz4(benchmark::State& state) {
    const QByteArray& bytes = largeFile();
    reportFirstRun(state, [&] {
        if (!document::readTabFile(bytes).ok())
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
}

}  // namespace

BENCHMARK(BM_WriteKz4)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_ReadKz4)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
