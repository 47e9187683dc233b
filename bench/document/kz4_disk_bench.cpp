// What the user waits on: the large song (15 tracks x 999 bars, about 41 MB, written by the
// program's own writer) opened from disk by a fresh process, and saved to disk after a load.
// Wall time. The open is timed from process start to the song in memory (kz4_open_probe); its
// peak is the whole process's resident peak, also as a multiple of the file size.
#include "LargeSong.h"
#include "ProbeBench.h"
#include "document/Kz4File.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QTemporaryDir& scratch() {
    static const QTemporaryDir dir;
    return dir;
}

// The song on disk, written once per run.
const QString& largeFile() {
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("large.kz4"));
        const QString error = document::saveTabFileToPath(p, kz4bench::makeLargeDocument());
        return error.isEmpty() ? p : QString();
    }();
    return path;
}

void BM_OpenKz4FromDisk(benchmark::State& state) {
    const QString& file = largeFile();
    if (file.isEmpty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    const double size = double(QFileInfo(file).size());
    const benchprobe::ProbeFigures f =
        benchprobe::runProbes(state, KZ4_OPEN_PROBE, file.toStdString(), "the probe could not open the song");
    if (!f.ok)
        return;
    state.SetBytesProcessed(int64_t(double(state.iterations()) * size));
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = f.peakBytes / 1e6;
    state.counters["peak_x_file"] = f.peakBytes / size;
    state.counters["in_process_ms"] = f.inProcessMs;
}

void BM_SaveKz4ToDisk(benchmark::State& state) {
    const QString& file = largeFile();
    document::ReadResult read = document::readTabFileFromPath(file);
    if (!read.ok()) {
        state.SkipWithError("the song could not be read");
        return;
    }
    const QString target = scratch().filePath(QStringLiteral("saved.kz4"));
    for (auto _ : state) {
        const QString error = document::saveTabFileToPath(target, read.file);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(target).size());
}

}  // namespace

BENCHMARK(BM_OpenKz4FromDisk)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKz4ToDisk)->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond);
