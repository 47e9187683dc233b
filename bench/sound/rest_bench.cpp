// What the built-in synth costs while nothing plays: the process's CPU time over a minute of rest
// with FluidR3_GM, through the "file" and the "live-file" outputs, after a strum has died away.
// The target is at most 1% of a core; a run above it fails. PLECTRONA_REST_SECONDS shortens the
// minute. The machine's load average is put beside the figure.

#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "FailingMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

namespace pm = platform::midi;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kTargetPercent = 1.0;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double loadAverage() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

void BM_RestWithFluidR3(benchmark::State& state, const char* driver) {
    if (!QFileInfo(QString::fromLatin1(kFont)).isFile()) {
        state.SkipWithError("FluidR3_GM.sf2 is not installed");
        return;
    }
    const char* env = std::getenv("PLECTRONA_REST_SECONDS");
    const auto rest = std::chrono::seconds(env ? std::max(1, std::atoi(env)) : 60);
    QTemporaryDir dir;
    const pm::FluidSynthOptions options{QString::fromLatin1(kFont),
                                        QString::fromLatin1(driver),
                                        dir.filePath(QStringLiteral("rest.wav")),
                                        {}};
    double percent = 0.0;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        std::unique_ptr<pm::OutputPort> port;
        if (pm::FluidSynthDevice::open(port, options) != pm::MMSYSERR_NOERROR ||
            !pm::FluidSynthDevice::waitUntilReady()) {
            state.SkipWithError("the built-in synthesizer did not start");
            return;
        }
        // A strum, then the time it and its reverb take to die away.
        port->send({0xC0, 24, 0});
        for (int note : {40, 47, 52, 56, 59, 64})
            port->send({0x90, note, 110});
        std::this_thread::sleep_for(500ms);
        for (int note : {40, 47, 52, 56, 59, 64})
            port->send({0x80, note, 0});
        std::this_thread::sleep_for(5s);
        const double cpu0 = processCpuSeconds();
        const auto wall0 = Clock::now();
        std::this_thread::sleep_for(rest);
        const double cpu = processCpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        port->close();
        percent = 100.0 * cpu / wall;
    }
    state.counters["cpu_percent"] = percent;
    state.counters["load_avg_before"] = loadBefore;
    state.counters["load_avg_after"] = loadAverage();
    state.SetLabel(std::string(driver) + ", FluidR3_GM at rest");
    if (percent > kTargetPercent) {
        const std::string why = "breach: " + std::to_string(percent) + "% of a core at rest, above 1%";
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK_CAPTURE(BM_RestWithFluidR3, file, "file")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_RestWithFluidR3, live_file, "live-file")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

PLECTRONA_BENCHMARK_MAIN_FAILING_ON_ERROR()
