#pragma once
// Placing messages on the synth's own sample clock. A message waits in a SampleQueue, stamped
// with the instant it is due (else its send time); whoever renders the audio takes each block's
// messages as it makes the block and hands each to the synth at its own sample. The WAV writer
// knows exactly where its frames lie in time; a live audio output learns it from its callbacks
// (OutputClock).

#include "platform/midi/MidiOut.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::midi {

inline constexpr int kSampleRate = 44100;
// FluidSynth renders, and starts notes, in blocks of this many frames.
inline constexpr int kSynthBlock = 64;
// An output's period: small ones keep the delay from a key press to the sound short.
inline constexpr int kPeriodSize = 128;

// The frames a span of time holds at the synth's rate; none for a negative span.
uint64_t framesIn(std::chrono::nanoseconds span);

class SampleQueue {
public:
    using Clock = std::chrono::steady_clock;
    // The output frame an instant falls on (frames before the output began count as 0).
    using FrameOf = std::function<uint64_t(Clock::time_point)>;
    // Makes `frames` frames at `offset` into the block being rendered.
    using RenderPiece = std::function<void(int offset, int frames)>;
    // False when the message cannot go in now (the synth is busy with another thread's call):
    // it and the block's later ones wait for the next block.
    using Apply = std::function<bool(const WireMessage&)>;

    // Messages that may wait at once: far more than a tick of every track sends, and a bound on
    // what an output that stopped rendering can gather.
    static constexpr size_t kCapacity = 4096;

    explicit SampleQueue(size_t capacity = kCapacity);
    // False, and nothing kept, when `capacity` messages wait already.
    bool post(Clock::time_point at, const WireMessage& message);
    // Nothing waits, and nothing taken for a block is still being handed over: a message that
    // goes to the synth directly now cannot overtake one sent before it.
    bool empty() const { return m_count.load(std::memory_order_acquire) == 0; }
    // Drops everything posted so far. A renderer inside a block (one left behind, held there)
    // drops it as it leaves, so it never hands over what was dropped or miscounts.
    void clear();

    // Renders the block of `frames` frames that starts at output frame `first`, handing over each
    // message due before its end on the way. FluidSynth starts a note only at a boundary of its
    // own blocks: a message goes in at the boundary nearest its frame, so it sounds within half a
    // block (0.73 ms) of it instead of up to a whole block after. `phase` is the frames the synth
    // has rendered modulo its block, -1 when not known. A message whose frame has passed goes in
    // at the block's start. Sends from several threads may be stamped out of order; each keeps
    // its own sample, and messages on one sample keep the order they were sent in. With
    // `handOver` false the block is made with nothing handed over: what is due waits for the next.
    // The renderer takes no lock and allocates nothing. One thread renders at a time: a second
    // one meanwhile makes its block with nothing handed over.
    void renderBlock(uint64_t first, int frames, const FrameOf& frameOf, const RenderPiece& render,
                     const Apply& apply, int phase, bool handOver = true);

    // Where in a block, `done` frames of which are made, to hand over a message due at `offset`.
    static int snapped(int offset, int done, int frames, int phase);

private:
    struct Timed {
        Clock::time_point at;
        WireMessage message;
        uint64_t seq = 0;  // its place in the ring
    };
    struct Placed {
        uint64_t frame;
        Timed timed;
    };
    // The renderer's: what a clear() asked for is dropped.
    void dropCleared();
    bool enter() {
        bool out = false;
        return m_inside.compare_exchange_strong(out, true, std::memory_order_seq_cst);
    }
    void leave();

    // Senders hand messages to the renderer through a ring of fixed size: one sender at a time
    // (m_posting), the renderer reads without a lock.
    std::mutex m_posting;
    size_t m_capacity;
    std::vector<Timed> m_ring;
    std::atomic<uint64_t> m_head{0};  // the renderer's
    std::atomic<uint64_t> m_tail{0};  // the senders'
    // Posted and not yet handed over.
    std::atomic<size_t> m_count{0};
    // Messages before this place in the ring are dropped; m_dropped: up to where they were.
    std::atomic<uint64_t> m_clearTo{0};
    uint64_t m_dropped = 0;
    std::atomic<bool> m_inside{false};  // a renderer (or a clear()) works on the renderer's side
    // The renderer's own, sized once: messages taken from the ring that are not due yet, in the
    // order they were sent, and the block's due ones.
    std::vector<Timed> m_waiting;
    size_t m_waitingSize = 0;
    std::vector<Placed> m_due;
};

// Where a live output's frames fall on the steady clock, learnt from the times its callbacks run:
// a callback asked for frame n runs some time before frame n is heard, and never earlier than the
// device lets it. The earliest of the last few callbacks against its frame is the estimate: a
// late wake-up of the output's thread does not move it, and within a few periods it follows a
// sound card whose clock runs off ours or an output that fell behind (an underrun: the server
// played silence, and every frame since comes out later). Used by the callback's thread alone.
class OutputClock {
public:
    using Clock = std::chrono::steady_clock;
    void observe(uint64_t frame, Clock::time_point now);
    bool known() const { return m_seen > 0; }
    // The frame a message due at `at` is placed on: `lead` after the callbacks' timeline reaches it.
    uint64_t frameOf(Clock::time_point at, std::chrono::nanoseconds lead) const;

private:
    static constexpr int kCallbacks = 32;
    // Nanoseconds since the clock's epoch at which frame 0's callback would have run, as each of
    // the last callbacks tells it, and the earliest of them.
    std::array<int64_t, kCallbacks> m_recent{};
    uint64_t m_seen = 0;
    int64_t m_origin = 0;
};

}  // namespace platform::midi
