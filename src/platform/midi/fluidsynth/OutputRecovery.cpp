/*
 * Runs one thread that sleeps until a send notices the periods stopped, then looks at the output
 * every kLook and reopens it at most once per kRetry. The episode ends when the output plays
 * steadily for kBack, is replaced, or kGiveUp passes since the stall was seen. restart() ends a
 * running episode through a counter. passed() lets caughtUp() tell a test that a look was made.
 */
#include "platform/midi/fluidsynth/OutputRecovery.h"

#include "platform/midi/fluidsynth/FluidLog.h"

#include <pthread.h>

#include <QString>

#include <cstdio>

namespace platform::midi {

OutputRecovery::OutputRecovery(Output output) : m_output(std::move(output)) {
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), "output-recovery");
}

OutputRecovery::~OutputRecovery() {
    m_stop.store(true, std::memory_order_seq_cst);
    m_wakeup.signal();
    if (m_thread.joinable())
        m_thread.join();
}

void OutputRecovery::restart() {
    // Bumping the counter makes a running episode, which compared it at its start, end at its next
    // look instead of treating the new output as the old one's stall.
    m_restarts.fetch_add(1, std::memory_order_acq_rel);
    m_gone.store(false, std::memory_order_release);
    m_noticed.store(false, std::memory_order_release);
}

bool OutputRecovery::caughtUp(std::chrono::milliseconds within) {
    std::unique_lock lock(m_passMutex);
    // Counted before the signal, so the thread's next pass copies a number that covers this
    // request.
    const uint64_t asked = ++m_passesAsked;
    lock.unlock();
    m_wakeup.signal();
    lock.lock();
    return m_passed.wait_for(lock, within, [&] { return m_passesMade >= asked; });
}

void OutputRecovery::passed() {
    std::lock_guard lock(m_passMutex);
    m_passesMade = m_passesAsked;
    m_passed.notify_all();
}

void OutputRecovery::run() {
    // Sleeps for good between episodes: at rest this thread costs nothing.
    while (!m_stop.load(std::memory_order_acquire)) {
        m_wakeup.waitUntil(Clock::time_point::max());
        // take() consumes the signal, so the next wait sleeps again until noticed(), caughtUp() or
        // the destructor.
        m_wakeup.take();
        if (m_stop.load(std::memory_order_acquire))
            break;
        if (m_noticed.load(std::memory_order_acquire) && !gone())
            episode();
        passed();
    }
    // A caughtUp() still waiting as the thread stops returns at once, not after its timeout.
    passed();
}

void OutputRecovery::episode() {
    Stall stall;
    stall.run = m_output.started();
    stall.seen = m_output.now();
    const uint64_t restarts = m_restarts.load(std::memory_order_acquire);
    while (!m_stop.load(std::memory_order_acquire) &&
           restarts == m_restarts.load(std::memory_order_acquire) && step(stall)) {
        passed();
        m_wakeup.waitUntil(Clock::now() + kLook);
        m_wakeup.take();
    }
    // A send after this finds the output stopped again, or running.
    m_noticed.store(false, std::memory_order_release);
}

bool OutputRecovery::step(Stall& stall) {
    if (stall.run == 0 || m_output.started() != stall.run)
        return false;
    const Clock::time_point now = m_output.now();
    if (now - m_output.lastPeriod() <= kStalled) {
        if (stall.back == Clock::time_point{})
            stall.back = now;
        return now - stall.back < kBack;
    }
    stall.back = {};
    if (now - stall.seen > kGiveUp) {
        m_gone.store(true, std::memory_order_release);
        reportOnce(QStringLiteral("Plectrona: the built-in synthesizer's audio output stopped playing"));
        return false;
    }
    // A stall seen at t reopens at t, t+250 ms, t+500 ms and so on, with looks 20 ms apart.
    if (stall.reopens == 0 || now - stall.reopened >= kRetry) {
        ++stall.reopens;
        std::fprintf(
            stderr, "Plectrona: the built-in synthesizer's audio output stopped playing; opening it again\n");
        if (!m_output.reopen(stall.run))
            return false;
        // The time a hung output took to be left behind counts from here.
        stall.reopened = m_output.now();
    }
    return true;
}

}  // namespace platform::midi
