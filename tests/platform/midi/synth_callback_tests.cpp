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
#include <thread>

namespace pm = platform::midi;

namespace {

std::atomic<int> g_periods{0};

void observe(bool begins) {
    threadwatch::watch(begins);
    if (begins)
        g_periods.fetch_add(1, std::memory_order_relaxed);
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
