// Reading a large kz3 song: 15 tracks (one of them drums) of 200 and 800 bars, ghost chords on and
// off; and File, Import of a 12 MB song from disk by a fresh process (kz3_open_probe), with the
// memory the import took as a multiple of the file; and the refusal of a 1 GiB file of zeros.
#include "ProbeBench.h"
#include "document/Kz4File.h"
#include "import/kz3/Kz3Reader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

// Every `every`th column of the fretted tracks holds a chord; the rest are empty cells.
std::string bigSong(int tracks, int bars, int every = 8) {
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
                    s += (c % every == 0) ? std::to_string((c + k) % 12) + "\r\n" : "\r\n";
            }
    return s;
}

// Second argument: bars; time and memory should grow in step with the file.
void BM_ReadKz3(benchmark::State& state) {
    const std::string bytes = bigSong(15, int(state.range(1)));
    const kz3::GhostChordOptions options{state.range(0) != 0, 3};
    for (auto _ : state) {
        kz3::ReadResult r = kz3::ReadKz3(bytes, options);
        benchmark::DoNotOptimize(r.song);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadKz3)->ArgsProduct({{0, 1}, {200, 800}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefuseHostileHeader(benchmark::State& state) {
    // Valid headers and tunings, then far too few cells for 15 tracks of 32767 bars.
    std::string bytes = "a\r\nb\r\n0\r\n280\r\n\r\n0\r\n15\r\n0\r\n0\r\n32767\r\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "1\r";
    for (auto _ : state)
        benchmark::DoNotOptimize(kz3::ReadKz3(bytes, {}).ok());
}
BENCHMARK(BM_RefuseHostileHeader)->UseRealTime();

// Argument: a chord in every nth column (8: mostly empty cells, 1: every cell written).
void BM_ImportKz3FromDisk(benchmark::State& state) {
    static const QTemporaryDir dir;
    const int every = int(state.range(0));
    const std::string bytes = bigSong(15, every == 1 ? 1000 : 1900, every);
    const QString path = dir.filePath(QStringLiteral("big%1.kz3").arg(every));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        state.SkipWithError("the song could not be written");
        return;
    }
    file.close();
    const benchprobe::ProbeFigures f = benchprobe::runProbes(state, KZ3_OPEN_PROBE, path.toStdString(),
                                                             "the probe could not import the song");
    if (!f.ok)
        return;
    const double size = double(bytes.size());
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = f.peakBytes / 1e6;
    // What the import itself took, without the program it runs in.
    state.counters["import_x_file"] = f.ownBytes / size;
}
BENCHMARK(BM_ImportKz3FromDisk)
    ->Arg(8)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// File, Import of a file of zeros one byte under the size limit (sparse: the disk holds none of
// it): refused for a line longer than any song holds, as fast and in as little memory as the kz4
// reader refuses it. The figures are of a fresh process, as the user waits on it.
void BM_RefuseSparseKz3(benchmark::State& state) {
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zeros.kz3"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(document::kMaxTabFileBytes - 1)) {
        state.SkipWithError("the file could not be made");
        return;
    }
    file.close();
    const benchprobe::ProbeFigures f = benchprobe::runProbes(state, KZ3_REFUSE_PROBE, path.toStdString(),
                                                             "the probe did not refuse the file");
    if (!f.ok)
        return;
    state.counters["peak_MB"] = f.peakBytes / 1e6;
    state.counters["refusal_MB"] = f.ownBytes / 1e6;
    state.counters["in_process_ms"] = f.inProcessMs;
}
BENCHMARK(BM_RefuseSparseKz3)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
