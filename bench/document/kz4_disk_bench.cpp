// What the user waits on: songs of 10 kB to the large song (15 tracks x 999 bars, about 41 MB),
// written by the program's own writer, opened from disk by a fresh process, and the large song
// saved to disk after a load; songs of exact sizes either side of the reader's heap block edges, and
// songs that are mostly lyrics. Wall time. The open is timed from process start to the song in
// memory (kz4_open_probe), beside a fresh `cat` of the same file; the reader's own MB/s is the
// file over the probe's in-process time. The peak is the whole process's resident peak, also as
// a multiple of the file size.
#include "LargeSong.h"
#include "ProbeBench.h"
#include "document/Kz4File.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kLargeBytes = 41'000'000;

const QTemporaryDir& scratch() {
    static const QTemporaryDir dir;
    return dir;
}

enum class Shape { AboutSize, ExactSize, TextHeavy };

// The song on disk, written once per run: of about `bytes` (the largest is the large song itself),
// of exactly `bytes`, or a one-megabyte song with `bytes` of lyrics.
const QString& songFile(int64_t bytes, Shape shape = Shape::AboutSize) {
    static std::map<std::pair<int64_t, Shape>, QString> files;
    auto it = files.find({bytes, shape});
    if (it == files.end()) {
        const QString p = scratch().filePath(QStringLiteral("song-%1-%2.kz4").arg(int(shape)).arg(bytes));
        const TabFile song = shape == Shape::ExactSize   ? kz4bench::makeDocumentOfExactSize(bytes)
                             : shape == Shape::TextHeavy ? kz4bench::makeTextHeavyDocument(bytes)
                             : bytes >= kLargeBytes      ? kz4bench::makeLargeDocument()
                                                         : kz4bench::makeDocumentOfSize(double(bytes));
        const QString error = document::saveTabFileToPath(p, song);
        const bool exact = shape != Shape::ExactSize || QFileInfo(p).size() == bytes;
        it = files.emplace(std::make_pair(bytes, shape), error.isEmpty() && exact ? p : QString()).first;
    }
    return it->second;
}

// Wall seconds of a fresh `cat` of the file into /dev/null; negative when it failed.
double catSeconds(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void openFromDisk(benchmark::State& state, Shape shape) {
    const QString& file = songFile(state.range(0), shape);
    if (file.isEmpty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    const double size = double(QFileInfo(file).size());
    // Another probe (an older build's, to compare) when KZ4_OPEN_PROBE names one.
    const char* other = std::getenv("KZ4_OPEN_PROBE");
    const benchprobe::ProbeFigures f =
        benchprobe::runProbes(state, other && *other ? other : KZ4_OPEN_PROBE, file.toStdString(),
                              "the probe could not open the song");
    if (!f.ok)
        return;
    std::vector<double> cats;
    for (int i = 0; i < 7; ++i)
        cats.push_back(catSeconds(file.toStdString()));
    std::sort(cats.begin(), cats.end());
    if (cats.front() <= 0 || f.inProcessMs <= 0) {
        state.SkipWithError("cat failed, or the probe took no time");
        return;
    }
    state.SetBytesProcessed(int64_t(double(state.iterations()) * size));
    state.counters["file_MB"] = size / 1e6;
    state.counters["reader_MB_s"] = size / 1e6 / (f.inProcessMs / 1e3);
    state.counters["in_process_ms"] = f.inProcessMs;
    if (f.cpuMs > 0) {
        state.counters["reader_cpu_ms"] = f.cpuMs;
        state.counters["reader_cpu_MB_s"] = size / 1e6 / (f.cpuMs / 1e3);
    }
    state.counters["cat_ms"] = cats[cats.size() / 2] * 1e3;
    state.counters["cat_MB_s"] = size / 1e6 / cats[cats.size() / 2];
    state.counters["peak_MB"] = f.peakBytes / 1e6;
    state.counters["peak_x_file"] = f.peakBytes / size;
    if (f.faults >= 0) {
        state.counters["page_faults"] = f.faults;
        state.counters["faults_per_MB"] = f.faults / (size / 1e6);
    }
}

void BM_OpenKz4FromDisk(benchmark::State& state) { openFromDisk(state, Shape::AboutSize); }
// Either side of each edge where the reader's heap stretch takes one more block (at 31 MiB, 62 MiB of
// stretch: files of 20,272,470 and 41,943,041 bytes) and of files of k x 31 MiB: no row may cost far
// more faults a megabyte than its neighbour one byte smaller.
void BM_OpenKz4AtBlockEdge(benchmark::State& state) { openFromDisk(state, Shape::ExactSize); }
// A megabyte of song with many megabytes of lyrics: the peak over the file is what a long line costs.
void BM_OpenTextHeavyKz4(benchmark::State& state) { openFromDisk(state, Shape::TextHeavy); }

void BM_SaveKz4ToDisk(benchmark::State& state) {
    const QString& file = songFile(kLargeBytes);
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

BENCHMARK(BM_OpenKz4FromDisk)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(8'000'000)
    ->Arg(kLargeBytes)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenKz4AtBlockEdge)
    ->Arg(20'272'469)
    ->Arg(20'272'470)
    ->Arg(32'505'856)
    ->Arg(32'505'857)
    ->Arg(41'943'040)
    ->Arg(41'943'041)
    ->Arg(65'011'712)
    ->Arg(65'011'713)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTextHeavyKz4)
    ->Arg(8'000'000)
    ->Arg(16'000'000)
    ->Arg(40'000'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKz4ToDisk)->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond);
