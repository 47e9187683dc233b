#include "platform/midi/fluidsynth/SampleQueue.h"

#include <algorithm>

namespace platform::midi {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

int64_t sinceEpoch(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

int64_t nsOf(uint64_t frames) {
    return int64_t(frames / kSampleRate) * kNsPerSecond + int64_t(frames % kSampleRate) * kNsPerSecond / kSampleRate;
}

}  // namespace

// Whole seconds apart, so days of frames stay inside 64 bits.
uint64_t framesIn(std::chrono::nanoseconds span) {
    const int64_t ns = span.count();
    if (ns <= 0)
        return 0;
    return uint64_t(ns / kNsPerSecond) * kSampleRate + uint64_t(ns % kNsPerSecond) * kSampleRate / kNsPerSecond;
}

void SampleQueue::post(Clock::time_point at, const WireMessage& message) {
    std::lock_guard lock(m_mutex);
    m_pending.push_back({at, message});
    m_size.store(m_pending.size(), std::memory_order_release);
}

void SampleQueue::clear() {
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_size.store(0, std::memory_order_release);
}

int SampleQueue::snapped(int offset, int done, int frames, int phase) {
    if (phase < 0 || offset <= done)
        return std::max(offset, done);
    const int at = (phase + offset) % kSynthBlock;
    const int nearest = at <= kSynthBlock / 2 ? offset - at : offset + kSynthBlock - at;
    return std::clamp(nearest, done, frames);
}

void SampleQueue::renderBlock(uint64_t first, int frames, const FrameOf& frameOf, const RenderPiece& render,
                              const Apply& apply, int phase) {
    const uint64_t end = first + uint64_t(frames);
    m_taken.clear();
    if (!empty()) {
        std::lock_guard lock(m_mutex);
        size_t kept = 0;
        for (const Timed& t : m_pending) {
            if (frameOf(t.at) < end)
                m_taken.push_back(t);
            else
                m_pending[kept++] = t;
        }
        m_pending.resize(kept);
        if (!m_taken.empty())
            m_inFlight.store(true, std::memory_order_release);
        m_size.store(kept, std::memory_order_release);
    }
    m_due.clear();
    for (const Timed& t : m_taken)
        m_due.push_back({frameOf(t.at), t.message});
    std::stable_sort(m_due.begin(), m_due.end(), [](const Placed& a, const Placed& b) { return a.frame < b.frame; });
    int done = 0;
    for (const Placed& p : m_due) {
        const int offset = snapped(p.frame > first ? int(p.frame - first) : 0, done, frames, phase);
        if (offset > done) {
            render(done, offset - done);
            done = offset;
        }
        apply(p.message);
    }
    m_inFlight.store(false, std::memory_order_release);
    if (done < frames)
        render(done, frames - done);
}

void OutputClock::observe(uint64_t frame, Clock::time_point now) {
    m_recent[m_seen++ % kCallbacks] = sinceEpoch(now) - nsOf(frame);
    const auto filled = m_recent.begin() + std::min<uint64_t>(m_seen, kCallbacks);
    m_origin = *std::min_element(m_recent.begin(), filled);
}

uint64_t OutputClock::frameOf(Clock::time_point at, std::chrono::nanoseconds lead) const {
    return framesIn(std::chrono::nanoseconds(sinceEpoch(at) + lead.count() - m_origin));
}

}  // namespace platform::midi
