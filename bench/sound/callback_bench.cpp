// How long the built-in synth's output thread takes over each of its periods (128 frames,
// 2.9 ms) with FluidR3_GM whose pages were dropped from the cache first: from Play through the
// first strum of eight instruments (the song's, told when it opened, and one a tool plays that
// nobody told of), and the same after an options visit (close, open, the song told again).
// Played through the "live-file" driver, which asks for each period in real time through the
// same callback a sound card's driver calls. Counters: max and p99 of a period's own time per
// phase, in ms, against the period's length, and the most CPU time the thread itself spent in a
// period (the wall time includes being preempted on a busy machine); it fails when periods are
// missing, and when a period took over half its length.

#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FailingMain.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace pm = platform::midi;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kPeriodMs = 128 * 1000.0 / 44100;

// Filled on the output's thread without allocating.
std::array<int64_t, 1 << 16> g_durations{};
std::array<int64_t, 1 << 16> g_cpu{};  // the thread's own CPU time in the period: no preemption
std::atomic<size_t> g_count{0};
thread_local Clock::time_point t_begin;
thread_local int64_t t_cpuBegin = 0;

int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void observe(bool begins) {
    if (begins) {
        t_cpuBegin = threadCpuNs();
        t_begin = Clock::now();
        return;
    }
    // A period already under way when the observer was set has no beginning.
    if (t_begin == Clock::time_point{})
        return;
    const size_t i = g_count.load(std::memory_order_relaxed);
    if (i < g_durations.size()) {
        g_durations[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t_begin).count();
        g_cpu[i] = threadCpuNs() - t_cpuBegin;
        g_count.store(i + 1, std::memory_order_release);
    }
    t_begin = {};
}

void dropFromCache() {
    const int fd = ::open(kFont, O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

struct Figures {
    double maxMs = 0;
    double p99Ms = 0;
    double cpuMaxMs = 0;
    size_t periods = 0;
};

Figures figuresOf(size_t from, size_t to) {
    std::vector<int64_t> d(g_durations.begin() + from, g_durations.begin() + to);
    Figures f;
    f.periods = d.size();
    if (d.empty())
        return f;
    std::sort(d.begin(), d.end());
    f.maxMs = d.back() / 1e6;
    f.p99Ms = d[std::min(d.size() - 1, d.size() * 99 / 100)] / 1e6;
    f.cpuMaxMs = *std::max_element(g_cpu.begin() + from, g_cpu.begin() + to) / 1e6;
    return f;
}

// The song's eight tracks, each on its own channel with its own instrument; channel 7 is a tool's
// instrument nobody told of.
const std::vector<pm::ProgramUse> kSong = {{0, 128, 24}, {1, 128, 25}, {2, 128, 27}, {3, 128, 29},
                                           {4, 128, 33}, {5, 128, 40}, {6, 128, 48}};
constexpr int kToolProgram = 73;

// Play: the cut of every channel, then each track's first strum a beat apart, as the timer's
// ticks send them, each with its due time.
void play(pm::OutputPort& port) {
    const Clock::time_point start = Clock::now() + 20ms;
    for (int ch = 0; ch < 9; ++ch) {
        port.send({0xB0 + ch, 120, 0});
        port.send({0xB0 + ch, 123, 0});
    }
    for (int track = 0; track < 8; ++track) {
        const Clock::time_point due = start + track * 120ms;
        std::this_thread::sleep_until(due);
        const pm::DueScope scope(due);
        const int program = track < 7 ? kSong[size_t(track)].program : kToolProgram;
        port.send({0xB0 + track, 0, 0});
        port.send({0xC0 + track, program, 0});
        for (int note : {40, 47, 52, 56, 59, 64})
            port.send({0x90 + track, note, 110});
    }
    std::this_thread::sleep_for(300ms);
}

void BM_OutputPeriodWithAColdFluidR3(benchmark::State& state) {
    if (!QFileInfo(QString::fromLatin1(kFont)).isFile()) {
        state.SkipWithError("FluidR3_GM.sf2 is not installed");
        return;
    }
    QTemporaryDir dir;
    const pm::FluidSynthOptions options{QString::fromLatin1(kFont), QStringLiteral("live-file"),
                                        dir.filePath(QStringLiteral("out.wav")), {}};
    Figures atPlay, afterReopen;
    for (auto _ : state) {
        dropFromCache();
        std::unique_ptr<pm::OutputPort> port;
        if (pm::FluidSynthDevice::open(port, options) != pm::MMSYSERR_NOERROR ||
            !pm::FluidSynthDevice::waitUntilReady()) {
            state.SkipWithError("the built-in synthesizer did not start");
            return;
        }
        // The song opens: its instruments are told.
        if (auto load = port->usePrograms("song", kSong))
            load();
        dropFromCache();
        g_count = 0;
        pm::FluidSynthDevice::setPeriodObserver(&observe);
        const auto begin = Clock::now();
        play(*port);
        const size_t played = g_count.load();
        const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();

        // An options visit: the device closes and opens again, and the song is told again.
        dropFromCache();
        port->close();
        if (pm::FluidSynthDevice::open(port, options) != pm::MMSYSERR_NOERROR) {
            state.SkipWithError("the reopening failed");
            return;
        }
        if (auto load = port->usePrograms("song", kSong))
            load();
        const size_t reopened = g_count.load();
        play(*port);
        const size_t end = g_count.load();
        pm::FluidSynthDevice::setPeriodObserver(nullptr);
        port->close();

        // The worst of the runs; only the first reads every preset from a cold cache.
        const auto worst = [](Figures& into, const Figures& f) {
            into.maxMs = std::max(into.maxMs, f.maxMs);
            into.p99Ms = std::max(into.p99Ms, f.p99Ms);
            into.cpuMaxMs = std::max(into.cpuMaxMs, f.cpuMaxMs);
            into.periods += f.periods;
        };
        worst(atPlay, figuresOf(0, played));
        worst(afterReopen, figuresOf(reopened, end));
        if (double(played) < elapsedMs / kPeriodMs * 0.8 || atPlay.maxMs > 1000 || afterReopen.maxMs > 1000) {
            state.SkipWithError("periods are missing: the output did not keep time");
            return;
        }
    }
    // The rule: no period takes over half its length. Broken, the run says so and fails, with the
    // thread's own CPU time beside it (a wall time far above it means the thread was preempted).
    const double worstMs = std::max(atPlay.maxMs, afterReopen.maxMs);
    if (worstMs > kPeriodMs / 2) {
        const std::string why = "breach: a period took " + std::to_string(worstMs) + " ms, over half its " +
                                std::to_string(kPeriodMs) + " ms (its own CPU time at most " +
                                std::to_string(std::max(atPlay.cpuMaxMs, afterReopen.cpuMaxMs)) + " ms)";
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["play_max_ms"] = atPlay.maxMs;
    state.counters["play_p99_ms"] = atPlay.p99Ms;
    state.counters["reopen_max_ms"] = afterReopen.maxMs;
    state.counters["reopen_p99_ms"] = afterReopen.p99Ms;
    state.counters["play_cpu_max_ms"] = atPlay.cpuMaxMs;
    state.counters["reopen_cpu_max_ms"] = afterReopen.cpuMaxMs;
    state.counters["periods"] = double(atPlay.periods + afterReopen.periods);
    state.counters["period_ms"] = kPeriodMs;
    state.SetLabel("FluidR3_GM, pages dropped first, output thread " +
                   pm::FluidSynthDevice::outputScheduling().toStdString());
}
BENCHMARK(BM_OutputPeriodWithAColdFluidR3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

PLECTRONA_BENCHMARK_MAIN_FAILING_ON_ERROR()
