// What the user waits on: the large song (15 tracks x 999 bars, about 41 MB, written by the
// program's own writer) opened from disk by a fresh process, and saved to disk after a load.
// Wall time. The open is timed from process start to the song in memory (kz4_open_probe); its
// peak is the whole process's resident peak, also as a multiple of the file size.
#include "LargeSong.h"
#include "document/Kz4File.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

extern char** environ;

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

struct ProbeRun {
    bool ok = false;
    double wallSeconds = 0;
    double inProcessMs = 0;
    double peakBytes = 0;
};

ProbeRun runProbe(const QString& file) {
    ProbeRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string probe = KZ4_OPEN_PROBE;
    const std::string arg = file.toStdString();
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[64] = {};
    const ssize_t n = read(out[0], text, sizeof text - 1);
    close(out[0]);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n > 0;
    long peakKb = -1;
    run.ok = run.ok && std::sscanf(text, "%lf %ld", &run.inProcessMs, &peakKb) == 2 && peakKb > 0;
    run.peakBytes = double(peakKb) * 1024.0;
    return run;
}

void BM_OpenKz4FromDisk(benchmark::State& state) {
    const QString& file = largeFile();
    if (file.isEmpty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    const double size = double(QFileInfo(file).size());
    double peak = 0;
    double inProcess = 0;
    for (auto _ : state) {
        const ProbeRun run = runProbe(file);
        if (!run.ok) {
            state.SkipWithError("the probe could not open the song");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        peak = std::max(peak, run.peakBytes);
        inProcess += run.inProcessMs;
    }
    state.SetBytesProcessed(int64_t(double(state.iterations()) * size));
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / size;
    state.counters["in_process_ms"] = inProcess / double(state.iterations());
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
