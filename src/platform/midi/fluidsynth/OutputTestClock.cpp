#include "platform/midi/fluidsynth/OutputTestClock.h"

#include <algorithm>

namespace platform::midi {

// Stops at every instant the driver waits for on the way, as a sound card's callbacks come at
// their own times and not in bursts.
void OutputTestClock::advanceTo(Clock::time_point t) {
    std::unique_lock lock(m_mutex);
    const auto gone = [this] { return m_held || m_stuck || !m_driver; };
    // A driver at rest that a send woke goes on from the time of the send, not a later one.
    const auto waiting = [this] {
        return m_waitingFor != Clock::time_point::min() && !(m_restWait && m_woken && m_woken->load() != 0);
    };
    for (;;) {
        m_changed.wait(lock, [&] { return gone() || waiting(); });
        if (gone() || m_waitingFor > t)
            break;
        m_now.store(std::max(m_now.load(), m_waitingFor));
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return gone() || m_waitingFor > m_now.load(); });
    }
    m_now.store(std::max(m_now.load(), t));
    ++m_moves;
    m_changed.notify_all();
    // A driver at rest makes what is due by now before this returns.
    if (!gone() && m_restWait && m_waitingFor != Clock::time_point::min())
        m_changed.wait(lock, [&] { return gone() || (waiting() && m_movesSeen == m_moves); });
}

void OutputTestClock::hold(bool held) {
    std::lock_guard lock(m_mutex);
    m_held = held;
    m_changed.notify_all();
}

void OutputTestClock::stick(bool stuck) {
    std::lock_guard lock(m_mutex);
    m_stuck = stuck;
    m_changed.notify_all();
}

void OutputTestClock::driverStarts() {
    std::lock_guard lock(m_mutex);
    m_driver = true;
    m_waitingFor = Clock::time_point::min();
}

bool OutputTestClock::waitFor(Clock::time_point t, const std::atomic<bool>& stop,
                              const std::atomic<uint32_t>* woken, bool resting) {
    std::unique_lock lock(m_mutex);
    m_waitingFor = t;
    m_restWait = resting;
    m_woken = woken;
    m_movesSeen = m_moves;
    m_changed.notify_all();
    m_changed.wait(lock, [&] {
        const bool goes =
            m_now.load() >= t || (woken && woken->load() != 0) || (resting && m_moves != m_movesSeen);
        return !m_stuck && (stop || (!m_held && goes));
    });
    // A driver left behind that gets going again leaves the wait of the one opened since alone.
    if (m_waitingFor == t) {
        m_waitingFor = Clock::time_point::min();
        m_restWait = false;
        m_woken = nullptr;
    }
    return stop;
}

void OutputTestClock::wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void OutputTestClock::driverGone() {
    std::lock_guard lock(m_mutex);
    m_driver = false;
    m_changed.notify_all();
}

void OutputTestClock::holdRenders(bool held) {
    std::lock_guard lock(m_mutex);
    m_holdRenders.store(held);
    m_changed.notify_all();
}

bool OutputTestClock::renderHeld(std::chrono::milliseconds within) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, within, [this] { return m_renderHeld; });
}

void OutputTestClock::insideRender() {
    if (!m_holdRenders.load())
        return;
    std::unique_lock lock(m_mutex);
    if (!m_holdRenders.load())
        return;
    m_renderHeld = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_holdRenders.load(); });
    m_renderHeld = false;
}

}  // namespace platform::midi
