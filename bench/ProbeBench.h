#pragma once
// A benchmark whose every iteration is one fresh probe process on one file: the iteration's time
// is the process's wall time, and the figures of all iterations are kept.

#include "ProbeRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace benchprobe {

struct ProbeFigures {
    bool ok = false;
    double peakBytes = 0;    // the largest resident peak
    double ownBytes = 0;     // the largest peak less the process before it touched the file
    double inProcessMs = 0;  // the mean
    double cpuMs = -1;       // the least CPU time of the in-process part; -1 when not said
    double faults = -1;      // the most minor page faults of the in-process part; -1 when not said
};

// Skips the benchmark with `failure` when a probe fails.
inline ProbeFigures runProbes(benchmark::State& state, const std::string& probe, const std::string& file,
                              const char* failure) {
    ProbeFigures f;
    double inProcess = 0;
    for (auto _ : state) {
        const ProbeRun run = runProbe(probe, file);
        if (!run.ok) {
            state.SkipWithError(failure);
            return f;
        }
        state.SetIterationTime(run.wallSeconds);
        f.peakBytes = std::max(f.peakBytes, run.peakBytes);
        f.ownBytes = std::max(f.ownBytes, run.peakBytes - run.baseBytes);
        inProcess += run.inProcessMs;
        if (run.cpuMs >= 0)
            f.cpuMs = f.cpuMs < 0 ? run.cpuMs : std::min(f.cpuMs, run.cpuMs);
        if (run.faults >= 0)
            f.faults = std::max(f.faults, run.faults);
    }
    f.inProcessMs = state.iterations() ? inProcess / double(state.iterations()) : 0;
    f.ok = true;
    return f;
}

}  // namespace benchprobe
