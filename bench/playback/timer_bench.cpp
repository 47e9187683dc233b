// Accuracy of the tick timer: a 2 ms periodic timer for 20 s with the receiving thread idle.
// Each tick's error is when the receiving thread handled it, against start + n x 2 ms.

#include "platform/timer/HiResTimer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pt = platform::timer;
using Clock = std::chrono::steady_clock;

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "playback_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

class Recorder : public QObject {
public:
    Recorder(size_t wanted, QEventLoop &loop) : m_wanted(wanted), m_loop(loop) {
        times.reserve(wanted);
        posted.reserve(wanted);
    }
    std::vector<Clock::time_point> times;
    std::vector<Clock::time_point> posted;
    bool event(QEvent *e) override {
        if (e->type() != pt::TickEvent::eventType())
            return QObject::event(e);
        times.push_back(Clock::now());
        posted.push_back(static_cast<pt::TickEvent *>(e)->postedAt());
        if (times.size() == m_wanted)
            m_loop.quit();
        return true;
    }

private:
    size_t m_wanted;
    QEventLoop &m_loop;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void runTimer(benchmark::State &state, int periodMs, int seconds) {
    app();
    const size_t ticks = static_cast<size_t>(seconds) * 1000 / static_cast<size_t>(periodMs);
    for (auto _ : state) {
        QEventLoop loop;
        Recorder rec(ticks, loop);
        const Clock::time_point start = Clock::now();
        const uint32_t id = pt::timeSetEvent(static_cast<uint32_t>(periodMs), 0, &rec, pt::TIME_PERIODIC);
        if (id == 0) {
            state.SkipWithError("timer refused");
            return;
        }
        loop.exec();
        pt::timeKillEvent(id);

        std::vector<double> errorsMs;
        std::vector<double> postErrorsMs;
        errorsMs.reserve(rec.times.size());
        for (size_t n = 0; n < rec.times.size(); ++n) {
            const auto ideal = start + std::chrono::milliseconds(periodMs) * static_cast<int64_t>(n + 1);
            errorsMs.push_back(std::chrono::duration<double, std::milli>(rec.times[n] - ideal).count());
            postErrorsMs.push_back(
                std::abs(std::chrono::duration<double, std::milli>(rec.posted[n] - ideal).count()));
        }
        std::vector<double> absErrors(errorsMs.size());
        std::transform(errorsMs.begin(), errorsMs.end(), absErrors.begin(),
                       [](double e) { return std::abs(e); });
        state.counters["ticks"] = double(rec.times.size());
        state.counters["median_ms"] = percentile(absErrors, 0.5);
        state.counters["p99_ms"] = percentile(absErrors, 0.99);
        state.counters["max_ms"] = *std::max_element(absErrors.begin(), absErrors.end());
        // The error of the last tick: a timer that accumulates lateness shows it here.
        state.counters["drift_end_ms"] = errorsMs.back();
        state.counters["min_ms"] = *std::min_element(errorsMs.begin(), errorsMs.end());
        // The same at the moment the timer thread posted: the timer's own share of the error.
        state.counters["post_p99_ms"] = percentile(postErrorsMs, 0.99);
        state.counters["post_max_ms"] = *std::max_element(postErrorsMs.begin(), postErrorsMs.end());
    }
}

void BM_PeriodicTimer2msFor20s(benchmark::State &state) {
    runTimer(state, 2, 20);
}
BENCHMARK(BM_PeriodicTimer2msFor20s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
