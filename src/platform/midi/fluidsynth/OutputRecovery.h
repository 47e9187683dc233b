#pragma once
// Brings a live output back whose periods stopped coming (a sound server that restarts, an output
// starved or hung), on a thread of its own: a send that finds the periods stopped only says so,
// and goes on handing its message over. The thread closes the output and opens it again through
// the same driver (a hung one left behind) every kRetry while it does not come back, for
// kGiveUp; then the output is gone and every send fails until the device opens again. An output
// that comes back (plays steadily for kBack) at any point ends the episode. Nothing here runs while no stall
// was seen.

#include "platform/midi/fluidsynth/Wakeup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::midi {

class OutputRecovery {
public:
    using Clock = std::chrono::steady_clock;
    // Periods that stopped this long ago are a stall (a shorter pause is waited out)...
    static constexpr std::chrono::milliseconds kStalled{250};
    // ...the output is opened again at most once in as long...
    static constexpr std::chrono::milliseconds kRetry{250};
    // ...and it has gone when it has not come back this long after a send first found it stopped:
    // longer than a sound server takes to restart.
    static constexpr std::chrono::seconds kGiveUp{5};
    // Back is playing steadily this long: one that plays a period or two after each reopening and
    // stops again is the same stall.
    static constexpr std::chrono::milliseconds kBack{500};

    struct Output {
        // The output's time (a test's clock), and when its last period ran.
        std::function<Clock::time_point()> now;
        std::function<Clock::time_point()> lastPeriod;
        // Closes the output and opens it again, unless the output `run` (as started() said when
        // the stall was seen) was closed or replaced since; false then. On the recovery's thread.
        std::function<bool(int run)> reopen;
        // Which output runs now (0: none).
        std::function<int()> started;
    };

    explicit OutputRecovery(Output output);
    ~OutputRecovery();
    OutputRecovery(const OutputRecovery&) = delete;
    OutputRecovery& operator=(const OutputRecovery&) = delete;

    // A send found the periods stopped: a store, and a wake-up while the thread sleeps.
    void noticed() {
        if (!m_noticed.exchange(true, std::memory_order_acq_rel))
            m_wakeup.signal();
    }
    // The output did not come back: sends fail.
    bool gone() const { return m_gone.load(std::memory_order_acquire); }
    // A new output opened: whatever the last one did is forgotten.
    void restart();
    // For tests: returns once the thread has looked at the output as it is now (and reopened it
    // if that was due), or after `within`.
    bool caughtUp(std::chrono::milliseconds within);

private:
    // What an episode knows: owned by the thread.
    struct Stall {
        int run = 0;                   // the output that stalled
        Clock::time_point seen;        // when a send first found it stopped
        Clock::time_point reopened{};  // when it was last opened again
        Clock::time_point back{};      // since when it plays again; none while it does not
        int reopens = 0;
    };
    void run();
    void episode();
    // One look: false once the episode is over.
    bool step(Stall& stall);
    void passed();

    static constexpr std::chrono::milliseconds kLook{20};

    Output m_output;
    Wakeup m_wakeup;
    std::atomic<bool> m_noticed{false};
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_restarts{0};
    // Tests only: passes asked for and made.
    std::mutex m_passMutex;
    std::condition_variable m_passed;
    uint64_t m_passesAsked = 0;
    uint64_t m_passesMade = 0;
    std::thread m_thread;
};

}  // namespace platform::midi
