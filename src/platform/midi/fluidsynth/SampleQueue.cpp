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

SampleQueue::SampleQueue(size_t capacity)
    : m_capacity(capacity), m_ring(capacity), m_waiting(capacity), m_due(capacity) {}

bool SampleQueue::post(Clock::time_point at, const WireMessage& message) {
    std::lock_guard lock(m_posting);
    const uint64_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail - m_head.load(std::memory_order_acquire) >= m_capacity)
        return false;
    m_ring[tail % m_capacity] = {at, message};
    m_count.fetch_add(1, std::memory_order_acq_rel);
    m_tail.store(tail + 1, std::memory_order_release);
    return true;
}

void SampleQueue::clear() {
    std::lock_guard lock(m_posting);
    m_head.store(m_tail.load(std::memory_order_relaxed), std::memory_order_release);
    m_waitingSize = 0;
    m_count.store(0, std::memory_order_release);
}

int SampleQueue::snapped(int offset, int done, int frames, int phase) {
    if (phase < 0 || offset <= done)
        return std::max(offset, done);
    const int at = (phase + offset) % kSynthBlock;
    const int nearest = at <= kSynthBlock / 2 ? offset - at : offset + kSynthBlock - at;
    return std::clamp(nearest, done, frames);
}

void SampleQueue::renderBlock(uint64_t first, int frames, const FrameOf& frameOf, const RenderPiece& render,
                              const Apply& apply, int phase, bool handOver) {
    if (!handOver || empty()) {
        render(0, frames);
        return;
    }
    uint64_t head = m_head.load(std::memory_order_relaxed);
    const uint64_t tail = m_tail.load(std::memory_order_acquire);
    for (; head != tail && m_waitingSize < m_capacity; ++head)
        m_waiting[m_waitingSize++] = m_ring[head % m_capacity];
    m_head.store(head, std::memory_order_release);

    const uint64_t end = first + uint64_t(frames);
    size_t due = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_waitingSize; ++i) {
        const Timed& t = m_waiting[i];
        const uint64_t frame = frameOf(t.at);
        if (frame < end) {
            // Insertion keeps the send order among equal frames; stamps come nearly in order.
            size_t at = due++;
            for (; at > 0 && m_due[at - 1].frame > frame; --at)
                m_due[at] = m_due[at - 1];
            m_due[at] = {frame, t.message};
        } else {
            m_waiting[kept++] = t;
        }
    }
    m_waitingSize = kept;
    int done = 0;
    for (size_t i = 0; i < due; ++i) {
        const Placed& p = m_due[i];
        const int offset = snapped(p.frame > first ? int(p.frame - first) : 0, done, frames, phase);
        if (offset > done) {
            render(done, offset - done);
            done = offset;
        }
        apply(p.message);
    }
    // Counted out only once handed over, so a direct send meanwhile waits its turn.
    m_count.fetch_sub(due, std::memory_order_acq_rel);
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
