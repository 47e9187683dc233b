#include "platform/midi/fluidsynth/SampleQueue.h"

#include <algorithm>

namespace platform::midi {

namespace {

std::ptrdiff_t qsizetypeOf(size_t n) { return std::ptrdiff_t(n); }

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
    m_ring[tail % m_capacity] = {at, message, tail};
    m_count.fetch_add(1, std::memory_order_acq_rel);
    m_tail.store(tail + 1, std::memory_order_release);
    return true;
}

void SampleQueue::clear() {
    {
        std::lock_guard lock(m_posting);
        m_clearTo.store(m_tail.load(std::memory_order_relaxed), std::memory_order_seq_cst);
    }
    // Done here when nobody renders; else by the renderer as it leaves its block.
    if (enter())
        leave();
}

// Whoever holds the renderer's side last drops what a clear asked for: one that came in just
// as the renderer let go is dropped by it or by the clear, never by neither.
void SampleQueue::leave() {
    for (;;) {
        dropCleared();
        m_inside.store(false, std::memory_order_seq_cst);
        if (m_clearTo.load(std::memory_order_seq_cst) == m_dropped || !enter())
            return;
    }
}

void SampleQueue::dropCleared() {
    const uint64_t to = m_clearTo.load(std::memory_order_acquire);
    if (to == m_dropped)
        return;
    m_dropped = to;
    size_t dropped = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_waitingSize; ++i) {
        if (m_waiting[i].seq < to)
            ++dropped;
        else
            m_waiting[kept++] = m_waiting[i];
    }
    m_waitingSize = kept;
    const uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head < to) {
        dropped += size_t(to - head);
        m_head.store(to, std::memory_order_release);
    }
    m_count.fetch_sub(dropped, std::memory_order_acq_rel);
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
    if (!handOver || empty() || !enter()) {
        render(0, frames);
        return;
    }
    dropCleared();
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
            m_due[at] = {frame, t};
        } else {
            m_waiting[kept++] = t;
        }
    }
    m_waitingSize = kept;
    int done = 0;
    size_t applied = 0;
    for (; applied < due; ++applied) {
        const Placed& p = m_due[applied];
        const int offset = snapped(p.frame > first ? int(p.frame - first) : 0, done, frames, phase);
        if (offset > done) {
            render(done, offset - done);
            done = offset;
        }
        // A clear meanwhile (the output closed while this thread was held inside the block)
        // drops what is left.
        if (p.timed.seq < m_clearTo.load(std::memory_order_acquire) || !apply(p.timed.message))
            break;
    }
    // Counted out only once handed over, so a direct send meanwhile waits its turn.
    m_count.fetch_sub(applied, std::memory_order_acq_rel);
    if (applied < due) {
        // Back in front of the later ones, in the order placed: due at the next block's start.
        const size_t back = due - applied;
        std::move_backward(m_waiting.begin(), m_waiting.begin() + qsizetypeOf(m_waitingSize),
                           m_waiting.begin() + qsizetypeOf(m_waitingSize + back));
        for (size_t i = 0; i < back; ++i)
            m_waiting[i] = m_due[applied + i].timed;
        m_waitingSize += back;
    }
    if (done < frames)
        render(done, frames - done);
    leave();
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
