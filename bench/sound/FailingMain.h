#pragma once
// Google Benchmark's own main exits with 0 whatever a run reported. The benchmarks here state a
// rule and report a breach (or a figure that cannot be right) as an error: their exit code says so.

#include <benchmark/benchmark.h>

#include <vector>

namespace benchexit {

class FailureWatch : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            failed = failed || r.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

inline int run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureWatch watch;
    benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    return watch.failed ? 1 : 0;
}

}  // namespace benchexit

#define PLECTRONA_BENCHMARK_MAIN_FAILING_ON_ERROR()                                                          \
    int main(int argc, char** argv) { return benchexit::run(argc, argv); }
