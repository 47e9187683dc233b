// What the built-in synth's output thread does in its periods: it must never allocate, open a
// file or wait on a lock. This binary counts those on the output's thread while a period is being
// made (tests/support/ThreadWatch).

#include "ThreadWatch.h"

#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/TimeBase.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pm = platform::midi;

namespace {

std::atomic<int> g_periods{0};
// Set, the next period waits for g_senderLock before it goes on.
std::atomic<bool> g_waitInNextPeriod{false};
std::mutex g_senderLock;

void observe(bool begins) {
    threadwatch::watch(begins);
    if (begins) {
        g_periods.fetch_add(1, std::memory_order_relaxed);
        if (g_waitInNextPeriod.exchange(false))
            std::lock_guard lock(g_senderLock);
    }
}

// A sender inside a preset's read (it holds the synth) stays there until let go.
struct PresetRead {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool letGo = false;
};
PresetRead g_read;

void holdPresetRead() {
    std::unique_lock lock(g_read.mutex);
    g_read.inside = true;
    g_read.changed.notify_all();
    g_read.changed.wait(lock, [] { return g_read.letGo; });
}

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void strum(pm::OutputPort& port, int channel, int program, Clock::time_point due) {
    const pm::DueScope scope(due);
    port.send({0xB0 + channel, 0, 0});
    port.send({0xC0 + channel, program, 0});
    for (int note : {40, 47, 52, 56, 59, 64})
        port.send({0x90 + channel, note, 110});
}

// Play, the first strum of instruments nobody played yet (some told ahead, some not, one of them
// chosen from another thread while the output runs), and the same after a reopening: in none of
// the output's periods an allocation, a file opened or a lock waited for.
TEST(BuiltInSynthCallback, NeverAllocatesOpensAFileOrWaitsOnALock) {
    if (!threadwatch::available())
        GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    threadwatch::reset();
    QTemporaryDir dir;
    // From the WAV's first frame on (the process's MIDI time base): a clock behind it would find
    // the writer waiting for a period ahead of it, and ask for none.
    pm::OutputTestClock clock(std::max(Clock::now(), pm::timeBase()));
    const pm::FluidSynthOptions options{{}, QStringLiteral("live-file"), dir.filePath(QStringLiteral("p.wav")), {}, &clock};
    std::unique_ptr<pm::OutputPort> port;
    ASSERT_EQ(pm::FluidSynthDevice::open(port, options), pm::MMSYSERR_NOERROR);
    ASSERT_TRUE(pm::FluidSynthDevice::waitUntilReady());
    // The periods before anything sounds warm the writer up.
    clock.advanceBy(50ms);
    pm::FluidSynthDevice::setPeriodObserver(&observe);

    // The song as it opens: two instruments told ahead.
    if (auto load = port->usePrograms("song", {{0, 128, 25}, {1, 128, 33}}))
        load();
    int program = 40;
    for (int round = 0; round < 2; ++round) {
        for (int channel : {0, 1, 2, 3}) {
            const Clock::time_point due = clock.now() + 10ms;
            // Channels 2 and 3 bring programs nobody told of: read as they are sent.
            strum(*port, channel, channel < 2 ? (channel == 0 ? 25 : 33) : program++, due);
            // Another thread chooses a new instrument straight away while periods are made.
            std::thread chooser([&port, p = program++] { port->send({0xC4, p, 0}); });
            for (int i = 0; i < 40; ++i)
                clock.advanceBy(1ms);
            chooser.join();
        }
        // An options visit: the device closes and opens again.
        port->close();
        ASSERT_EQ(pm::FluidSynthDevice::open(port, options), pm::MMSYSERR_NOERROR);
        clock.advanceBy(20ms);
    }
    pm::FluidSynthDevice::setPeriodObserver(nullptr);
    port->close();
    const threadwatch::Counts counts = threadwatch::counts();
    EXPECT_GT(g_periods.load(), 100) << pm::FluidSynthDevice::underruns() << " underruns";
    EXPECT_EQ(counts.allocations, 0);
    // FluidSynth's own mixer opens an OpenMP region with one thread in some of its renders, and
    // the OpenMP runtime takes and frees its team's memory for it: outside this program's reach.
    RecordProperty("openmp_allocations", counts.openMpAllocations);
    EXPECT_EQ(counts.opens, 0);
    EXPECT_EQ(counts.waits, 0);
}

}  // namespace

namespace {

// The output reads the test clock in every period: with no lock at all, so that no wait of the
// test's own is counted as the program's, whoever reads or moves the clock meanwhile.
TEST(BuiltInSynthCallback, TheTestClockIsReadWithoutALock) {
    if (!threadwatch::available())
        GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
    const Clock::time_point start = Clock::now();
    pm::OutputTestClock clock(start);
    threadwatch::reset();
    threadwatch::watch(true);
    const Clock::time_point read = clock.now();
    clock.insideRender();
    threadwatch::watch(false);
    EXPECT_EQ(read, start);
    EXPECT_EQ(threadwatch::counts().locks, 0);
    // Moving it is the test's side, and locks.
    threadwatch::watch(true);
    clock.hold(false);
    threadwatch::watch(false);
    EXPECT_EQ(threadwatch::counts().locks, 1) << "the counter sees a lock taken";
}

// What the counter sees on the output's thread while other threads go about their work: only a
// wait for a lock another thread holds counts. A thread that reads the test clock all along
// makes none (the clock is read without a lock, as the steady clock is); a sender that holds the
// synth through periods makes none either, as the output only tries the synth's lock and lets the
// due notes wait; a period made to wait for a sender's lock is counted.
TEST(BuiltInSynthCallback, CountsAWaitOnlyWhereTheOutputWaitsForAnotherThreadsLock) {
    if (!threadwatch::available())
        GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    enum class Beside { ClockReader, SenderInsideTheSynth, SenderLockInAPeriod };
    struct Row {
        const char* name;
        Beside beside;
        int waits;
        bool triesFindTheLockHeld;
    };
    const Row rows[] = {
        {"a thread reads the test clock through every period", Beside::ClockReader, 0, false},
        {"a sender holds the synth through periods", Beside::SenderInsideTheSynth, 0, true},
        {"a period waits for a lock a sender holds", Beside::SenderLockInAPeriod, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        pm::OutputTestClock clock(std::max(Clock::now(), pm::timeBase()));
        const pm::FluidSynthOptions options{
            {}, QStringLiteral("live-file"), dir.filePath(QStringLiteral("p.wav")), {}, &clock};
        std::unique_ptr<pm::OutputPort> port;
        ASSERT_EQ(pm::FluidSynthDevice::open(port, options), pm::MMSYSERR_NOERROR);
        ASSERT_TRUE(pm::FluidSynthDevice::waitUntilReady());
        clock.advanceBy(50ms);

        threadwatch::reset();
        std::atomic<bool> done{false};
        std::atomic<bool> held{false};
        std::vector<std::thread> beside;
        std::function<void()> read;
        switch (r.beside) {
        case Beside::ClockReader:
            // A few, so that a lock the clock took would be held by one of them most of the time.
            for (int i = 0; i < 3; ++i)
                beside.emplace_back([&] {
                    while (!done.load())
                        (void)clock.now();
                });
            break;
        case Beside::SenderInsideTheSynth:
            // A program nobody told of: its sender reads the preset before the send, holding the
            // synth. Each opening lets go of presets nobody wants, so it is read on every pass.
            read = port->preparer({0xC2, 100, 0});
            ASSERT_TRUE(read) << "the preset is read already";
            g_read.inside = g_read.letGo = false;
            pm::FluidSynthDevice::setPresetReadObserver(&holdPresetRead);
            beside.emplace_back(read);
            {
                std::unique_lock lock(g_read.mutex);
                g_read.changed.wait(lock, [] { return g_read.inside; });
            }
            break;
        case Beside::SenderLockInAPeriod:
            beside.emplace_back([&held] {
                std::unique_lock lock(g_senderLock);
                held = true;
                // Let go once the output's thread is seen waiting (it is counted before it
                // blocks); a period that never came gives up after a while, and the count says so.
                for (int i = 0; i < 20000 && threadwatch::counts().waits == 0; ++i)
                    std::this_thread::sleep_for(1ms);
            });
            while (!held.load())
                std::this_thread::yield();
            g_waitInNextPeriod = true;
            break;
        }

        const int periodsBefore = g_periods.load();
        pm::FluidSynthDevice::setPeriodObserver(&observe);
        {
            // Notes only: a program change could wait for the sender inside the synth.
            const pm::DueScope scope(clock.now() + 10ms);
            for (int note : {40, 47, 52, 56, 59, 64})
                port->send({0x90, note, 110});
        }
        for (int i = 0; i < 100; ++i)
            clock.advanceBy(1ms);
        pm::FluidSynthDevice::setPeriodObserver(nullptr);
        const threadwatch::Counts counts = threadwatch::counts();
        const int periods = g_periods.load() - periodsBefore;

        done = true;
        if (r.beside == Beside::SenderInsideTheSynth) {
            {
                std::lock_guard lock(g_read.mutex);
                g_read.letGo = true;
            }
            g_read.changed.notify_all();
        }
        for (std::thread& t : beside)
            t.join();
        pm::FluidSynthDevice::setPresetReadObserver(nullptr);
        g_waitInNextPeriod = false;
        // The notes kept waiting go in once the sender is out.
        clock.advanceBy(20ms);
        port->close();

        EXPECT_GT(periods, 10);
        EXPECT_EQ(counts.waits, r.waits);
        EXPECT_EQ(counts.busyTries > 0, r.triesFindTheLockHeld) << counts.busyTries << " tries found it held";
    }
}

}  // namespace
