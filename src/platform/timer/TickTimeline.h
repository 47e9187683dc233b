#pragma once
// The deadlines of a periodic timer's ticks, kept by its thread (and by the test double, which
// is told the time instead of reading it). Tick n is due at base + n x period: a thread that
// wakes a little late delays none of the ticks after it.
//
// A sliding timeline moves instead when a tick runs more than `slideAfter` past its deadline:
// that tick's deadline becomes the time it runs, and the ticks after it keep their spacing from
// it. Left on the grid, the ticks it made overdue would run at once, one after another, and a
// device that plays each send a lead after its deadline would get a strum and the cut that ends
// it after both were due: it plays what is past at once, both on one sample, and the strum is
// never heard.

#include <chrono>
#include <cstdint>

namespace platform::timer {

class TickTimeline {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kNeverSlides = Clock::duration::max();

    TickTimeline(Clock::duration period, Clock::duration slideAfter)
        : m_period(period), m_slideAfter(slideAfter) {}

    // Tick 1 is due one period after `at`.
    void start(Clock::time_point at) {
        m_base = at;
        m_lastDue = at;
        m_n = 1;
    }
    Clock::time_point next() const { return m_base + m_period * m_n; }
    // The tick due at next() runs at `now`: its deadline, after which the timeline moves on.
    Clock::time_point take(Clock::time_point now) {
        Clock::time_point due = next();
        if (m_slideAfter != kNeverSlides && now - due > m_slideAfter) {
            m_base += now - due;
            due = now;
        }
        m_lastDue = due;
        ++m_n;
        return due;
    }
    // The next tick comes `period` after the one due last.
    void retime(Clock::duration period) {
        m_period = period;
        m_base = m_lastDue;
        m_n = 1;
    }

private:
    Clock::duration m_period;
    Clock::duration m_slideAfter;
    Clock::time_point m_base{};
    Clock::time_point m_lastDue{};
    int64_t m_n = 1;
};

}  // namespace platform::timer
