#pragma once
// A clock a test moves by hand, for the "file" and "live-file" drivers: the driver asks for each
// period only as this clock passes it, and the output reads the time from it. Held, the driver
// asks for nothing, as a sound card that went away. The output's thread reads it inside each
// period without a lock, as it reads the steady clock: the wait a lock would bring is the test's,
// and would be counted as the program's.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::midi {

class OutputTestClock {
public:
    using Clock = std::chrono::steady_clock;
    explicit OutputTestClock(Clock::time_point start) : m_now(start) {}
    // Any thread; takes no lock.
    Clock::time_point now() const { return m_now.load(std::memory_order_acquire); }
    // Returns once the driver has asked for every period due by `t` (at once while held).
    void advanceTo(Clock::time_point t);
    void advanceBy(Clock::duration d) { advanceTo(now() + d); }
    void hold(bool held);
    // Stuck, the driver's thread hangs in its wait and does not even see a stop, as one whose
    // sound server stopped answering.
    void stick(bool stuck);

    // The driver's side: it begins, waits until `t` is reached and not held (or `stop` is set,
    // or `woken`: a send for a driver at rest), and goes. A driver at rest also goes whenever
    // the clock moves, so advanceTo() returns with everything due by then made.
    void driverStarts();
    bool waitFor(Clock::time_point t, const std::atomic<bool>& stop,
                 const std::atomic<uint32_t>* woken = nullptr, bool resting = false);
    void wake();
    void driverGone();

    // Held, a period stops inside the synth's rendering, as a thread frozen there; let go, it goes
    // on. Returns once a period is held there (false if none comes within `within`).
    void holdRenders(bool held);
    bool renderHeld(std::chrono::milliseconds within);
    // The output's side, inside each render: takes a lock only while renders are held.
    void insideRender();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Written under m_mutex, read without it.
    std::atomic<Clock::time_point> m_now;
    static_assert(std::atomic<Clock::time_point>::is_always_lock_free);
    Clock::time_point m_waitingFor = Clock::time_point::min();
    bool m_held = false;
    bool m_stuck = false;
    bool m_driver = false;
    uint64_t m_moves = 0;      // advanceTo() calls that ended
    bool m_restWait = false;   // the driver waits at rest
    uint64_t m_movesSeen = 0;  // m_moves when it began to
    const std::atomic<uint32_t>* m_woken = nullptr;
    std::atomic<bool> m_holdRenders{false};  // written under m_mutex
    bool m_renderHeld = false;
};

}  // namespace platform::midi
