// Accuracy of the tick timer: a 2 ms periodic timer for 20 s with the receiving thread idle.
// Each tick's error is when the receiving thread handled it, against start + n x 2 ms.
// Then Play pressed many times in one process: how long from each start to its first tick, and
// how many timer threads and rtkit asks the presses cost.

#include "platform/timer/HiResTimer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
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

// Each press starts a 2 ms callback timer, lets it tick five times and kills it, as Play then
// Stop does. start_ms is the time from the start call to the first tick's callback, less the
// period: what the timer itself adds before the first note.
void BM_PlayPressed200Times(benchmark::State &state) {
    app();
    constexpr int kPresses = 200;
    constexpr int kPeriodMs = 2;
    const int asksBefore = pt::rtkitAsked();
    for (auto _ : state) {
        std::vector<double> startMs;
        std::set<pid_t> threads;
        for (int press = 0; press < kPresses; ++press) {
            std::atomic<int> ticks{0};
            std::atomic<pid_t> thread{0};
            Clock::time_point first{};
            const Clock::time_point start = Clock::now();
            const uint32_t id = pt::timeSetCallback(
                kPeriodMs, 0,
                [&] {
                    if (ticks == 0) {
                        first = Clock::now();
                        thread = static_cast<pid_t>(syscall(SYS_gettid));
                    }
                    ++ticks;
                },
                pt::TIME_PERIODIC);
            if (id == 0) {
                state.SkipWithError("timer refused");
                return;
            }
            const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
            while (ticks < 5 && Clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            pt::timeKillEvent(id);
            if (ticks < 5) {
                state.SkipWithError("a press never ticked five times");
                return;
            }
            const double ms = std::chrono::duration<double, std::milli>(first - start).count();
            // A first tick before its period is up cannot be right.
            if (ms < kPeriodMs) {
                state.SkipWithError("a first tick came before its period");
                return;
            }
            startMs.push_back(ms - kPeriodMs);
            threads.insert(thread.load());
        }
        state.counters["presses"] = kPresses;
        state.counters["start_min_ms"] = *std::min_element(startMs.begin(), startMs.end());
        state.counters["start_median_ms"] = percentile(startMs, 0.5);
        state.counters["start_max_ms"] = *std::max_element(startMs.begin(), startMs.end());
        state.counters["threads"] = double(threads.size());
    }
    // Settles: the asks are made beside the timer threads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state.counters["rtkit_asks"] = pt::rtkitAsked() - asksBefore;
    state.SetLabel("timer " + pt::timerScheduling().toStdString());
}
BENCHMARK(BM_PlayPressed200Times)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
