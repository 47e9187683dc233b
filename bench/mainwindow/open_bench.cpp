// File, Open of the large song (15 tracks x 999 bars, about 41 MB, written by the program's own
// writer) from disk, each time in a fresh process as the user's first open is:
// - BM_OpenInMainWindow: the main window shown, then the open until the view is repainted
//   (open_probe): the reader, the new document, the refresh and the paint.
// - BM_ReadKz4: the reader alone, from the file to the song in memory (kz4_open_probe).
// The time of an iteration is the open's own wall time in its process (not the process start);
// min, median and max of the runs and the rate in MB/s are counters. A run whose song did not
// open, or a figure that cannot be right (no time, a rate beyond what memory can copy), fails the
// benchmark. The window paints through QT_QPA_PLATFORM (offscreen when unset).
#include "LargeSong.h"
#include "ProbeRun.h"
#include "document/Kz4File.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

const QString& largeFile() {
    static const QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("large.kz4"));
        return document::saveTabFileToPath(p, kz4bench::makeLargeDocument()).isEmpty() ? p : QString();
    }();
    return path;
}

void freshOpens(benchmark::State& state, const char* probe) {
    const QString& file = largeFile();
    if (file.isEmpty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    const double size = double(QFileInfo(file).size());
    std::vector<double> ms;
    double peak = 0;
    for (auto _ : state) {
        const benchprobe::ProbeRun run = benchprobe::runProbe(probe, file.toStdString());
        // 20 GB/s is more than any memory here copies: such a figure is a broken measurement.
        if (!run.ok || !(run.inProcessMs > size / 20e6)) {
            state.SkipWithError(run.ok ? "the open's time cannot be right" : "the song did not open");
            return;
        }
        state.SetIterationTime(run.inProcessMs / 1000.0);
        ms.push_back(run.inProcessMs);
        peak = std::max(peak, run.peakBytes);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.SetBytesProcessed(int64_t(double(state.iterations()) * size));
    state.counters["file_MB"] = size / 1e6;
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = ms.back();
    state.counters["median_MB_per_s"] = size / 1e3 / median;
    state.counters["best_MB_per_s"] = size / 1e3 / ms.front();
    state.counters["peak_x_file"] = peak / size;
}

void BM_OpenInMainWindow(benchmark::State& state) { freshOpens(state, OPEN_PROBE); }
void BM_ReadKz4(benchmark::State& state) { freshOpens(state, KZ4_OPEN_PROBE); }

}  // namespace

BENCHMARK(BM_OpenInMainWindow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKz4)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
