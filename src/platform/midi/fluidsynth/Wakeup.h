#pragma once
// A wake-up that the waker gives without a lock: a word it sets and a futex wake-up, so a sender
// on a timer thread never waits for the sleeper, and no wake-up given before the sleeper looks is
// lost (it finds the word set and does not sleep).

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::midi {

class Wakeup {
public:
    using Clock = std::chrono::steady_clock;
    // Any thread; a system call only while somebody sleeps.
    void signal();
    // The sleeper's: returns at `until`, at once when woken since the last take(), or when woken
    // meanwhile. True when woken.
    bool waitUntil(Clock::time_point until);
    // Whether it was woken, clearing it.
    bool take() { return m_word.exchange(0, std::memory_order_acq_rel) != 0; }
    bool woken() const { return m_word.load(std::memory_order_acquire) != 0; }
    // For a sleeper that waits elsewhere (on a test's clock): the flag the waker sets.
    const std::atomic<uint32_t>& word() const { return m_word; }

private:
    std::atomic<uint32_t> m_word{0};
    std::atomic<uint32_t> m_sleepers{0};
};

}  // namespace platform::midi
