#include "platform/midi/fluidsynth/Wakeup.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace platform::midi {

namespace {

long futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* at) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, at, nullptr,
                     FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

void Wakeup::signal() {
    m_word.store(1, std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst) != 0)
        futex(m_word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

bool Wakeup::waitUntil(Clock::time_point until) {
    // steady_clock is CLOCK_MONOTONIC here, which FUTEX_WAIT_BITSET takes as an absolute time.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    const timespec at{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    // The kernel sleeps only while the word still reads 0: a signal() before this is never lost.
    while (m_word.load(std::memory_order_seq_cst) == 0 && Clock::now() < until) {
        if (futex(m_word, FUTEX_WAIT_BITSET_PRIVATE, 0, &at) != 0 && errno == ETIMEDOUT)
            break;
    }
    m_sleepers.fetch_sub(1, std::memory_order_seq_cst);
    return m_word.load(std::memory_order_acquire) != 0;
}

}  // namespace platform::midi
