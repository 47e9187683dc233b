#pragma once
// The "file" driver: renders in real time into a 16-bit stereo WAV. FluidSynth's own file driver
// renders one period per timer tick of whole milliseconds and falls behind. Messages are stamped
// with the sample their due time (a timer tick's deadline, MidiOut.h's DueScope) or else their
// send time falls on and enter the synth there. Nobody listens to a file as it is made, so each
// block is made kRenderLead (150 ms, more than the longest stall of the timer thread seen under
// load) after the clock reaches it: a tick that wakes up that late still puts its notes on their
// due samples, and a busy machine that delays this thread moves no note either. A message for a
// block already made lands at the start of the next.
//
// The "live-file" driver writes the same file as a live output would play it: each period is
// asked for through the live outputs' own callback two periods before the clock reaches it, as a
// sound card with two periods of buffer asks, so the file shows when a live output sounds each note.

#include "platform/midi/fluidsynth/OutputTestClock.h"
#include "platform/midi/fluidsynth/SampleQueue.h"
#include "platform/midi/fluidsynth/Wakeup.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::midi {

// How far the WAV file's rendering stays behind the clock.
inline constexpr std::chrono::milliseconds kRenderLead{150};

class WavWriter {
public:
    using Clock = std::chrono::steady_clock;
    using Render = std::function<void(int frames, float* left, float* right)>;
    using Apply = SampleQueue::Apply;
    // Frames the synth has rendered, modulo its block; -1 when not known.
    using Phase = std::function<int()>;

    struct Timing {
        Clock::duration ahead{};    // how long before (negative: after) the clock reaches a block it is made
        Clock::duration earlier{};  // how much earlier than their due time messages go in
        OutputTestClock* clock = nullptr;
        // As a sound card: a period not made by the time it is played is played as silence.
        bool underruns = false;
        // Messages that may wait for their sample; none where they wait elsewhere.
        size_t queue = SampleQueue::kCapacity;
        // The synth rests (nothing sounds, nothing waits, nothing went in since): the writer then
        // writes silence without rendering, a batch at a time, waking a few times a second instead
        // of every period, or as soon as wake() says something was sent. Asked on the writer's
        // thread just before it rests.
        std::function<bool()> resting;
        // The frames written at rest without rendering: a renderer that counts its frames goes on
        // counting (they are the periods a sound card would have asked for meanwhile).
        std::function<void(int frames)> rested;
    };

    // A reopening with the same path goes on where the file ended, after the silence since.
    static std::unique_ptr<WavWriter> start(const QString& path, Render render, Apply apply, Phase phase,
                                            Timing timing, QString& error);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    // Stops the writer and closes the file whole. A writer whose thread makes no progress for
    // kStuck is left behind: the file ends with what it had, its header says so, and the writer
    // (released here, never freed) writes nothing more if its thread ever comes back. False then.
    static bool finish(std::unique_ptr<WavWriter>& writer);
    // Periods played as silence because they were not made in time, by every writer so far.
    static int underruns() { return s_underruns.load(std::memory_order_relaxed); }

    WavWriter& operator=(const WavWriter&) = delete;

    Clock::time_point started() const { return m_started; }
    // The file could not take more: nothing more goes into it.
    bool failed() const { return m_stopped.load(std::memory_order_acquire); }
    // False when the writer is so far behind that the message finds no room.
    bool post(const WireMessage& message);
    // Something was sent: a writer at rest goes back to making each period when it is due. Any
    // thread, after what it sent is visible to Timing::resting; it takes no lock.
    void wake();

private:
    // What a file that closed holds, so a reopening goes on after it.
    struct Continued {
        QString path;
        uint64_t frames = 0;
        bool full = false;
        bool afterWrite = false;  // a writer was left behind inside a write up to `frames`
    };
    static Continued& continued();
    static constexpr uint32_t kStreaming = 0xFFFFFFFFU;
    // The RIFF size counts 36 bytes more than the data and must stay inside 32 bits.
    static constexpr uint64_t kMaxFrames = (0xFFFFFFFFULL - 36) / 4 / kPeriodSize * kPeriodSize;

    WavWriter(int fd, QString path, Render render, Apply apply);

    Clock::time_point now() const { return m_timing.clock ? m_timing.clock->now() : Clock::now(); }
    bool writeAll(const void* data, size_t bytes);
    bool padToNow();
    bool writeHeader(uint32_t dataBytes);
    void fail();
    bool waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point at, bool resting = false);
    bool restsNow();
    uint64_t restingUpTo(bool stopping) const;
    void run();
    static int16_t toPcm(float v);
    void closeFile();
    void leaveMidWrite();

    static constexpr std::chrono::milliseconds kStuck{400};
    static constexpr std::chrono::milliseconds kRestBatch{100};
    static inline std::atomic<int> s_underruns{0};

    int m_fd;
    QString m_path;
    Render m_render;
    Apply m_apply;
    Phase m_phase;
    Timing m_timing;
    std::unique_ptr<SampleQueue> m_queue;
    std::thread m_thread;
    std::mutex m_mutex;
    Wakeup m_wakeup;  // a send at rest, or the stop
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dozing{false};  // the writer rests: a send must wake it
    bool m_failed = false;              // the writer's (and the opener's before it starts)
    std::atomic<bool> m_stopped{false};
    int m_errno = 0;
    Clock::time_point m_stopAt;
    uint64_t m_frames = 0;
    Clock::time_point m_started;
    std::atomic<int> m_underruns{0};
    std::atomic<uint64_t> m_progress{0};  // periods handled, for finish() to watch
    bool m_ended = false;                 // under m_mutex: the thread is done
    bool m_abandoned = false;             // under m_mutex: the file is closed, write nothing more
    std::atomic<bool> m_leftBehind{false};  // m_abandoned, for the check before each write
    std::atomic<bool> m_inWrite{false};     // the writer is inside a write to the file
    std::atomic<uint64_t> m_writingTo{0};   // where the file ends once that write does
    bool m_closesItsFile = false;           // under m_mutex: left behind inside a write
    std::condition_variable m_endedChanged;
};

}  // namespace platform::midi
