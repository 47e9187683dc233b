#pragma once
// A clock a test moves by hand, for the "live-file" driver: the driver asks for each period only
// as this clock passes it, and the output reads the time from it. Held, the driver asks for
// nothing, as a sound card that went away.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::midi {

class OutputTestClock {
public:
    using Clock = std::chrono::steady_clock;
    explicit OutputTestClock(Clock::time_point start) : m_now(start) {}
    Clock::time_point now() const;
    // Returns once the driver has asked for every period due by `t` (at once while held).
    void advanceTo(Clock::time_point t);
    void advanceBy(Clock::duration d) { advanceTo(now() + d); }
    void hold(bool held);
    // Stuck, the driver's thread hangs in its wait and does not even see a stop, as one whose
    // sound server stopped answering.
    void stick(bool stuck);

    // The driver's side: it begins, waits until `t` is reached and not held (or `stop` is set),
    // and goes.
    void driverStarts();
    bool waitFor(Clock::time_point t, const std::atomic<bool>& stop);
    void wake();
    void driverGone();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_now;
    Clock::time_point m_waitingFor = Clock::time_point::min();
    bool m_held = false;
    bool m_stuck = false;
    bool m_driver = false;
};

}  // namespace platform::midi
