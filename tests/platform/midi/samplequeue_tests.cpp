#include "platform/midi/fluidsynth/SampleQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace platform::midi {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

WireMessage note(uint8_t key) { return WireMessage{{0x90, key, 100}, 3}; }

// A block rendered through the queue: where each message went in, and the pieces made.
struct Rendered {
    std::vector<int> appliedAt;  // frames of the block made when each message went in
    std::vector<uint8_t> keys;
    int made = 0;
};

// Frames are the instants' nanoseconds here, so a message's frame is its time.
Rendered renderBlock(SampleQueue& q, uint64_t first, int frames, int phase) {
    Rendered r;
    q.renderBlock(
        first, frames, [](Clock::time_point at) { return uint64_t(at.time_since_epoch().count()); },
        [&r](int offset, int n) {
            EXPECT_EQ(offset, r.made);
            r.made += n;
        },
        [&r](const WireMessage& w) {
            r.appliedAt.push_back(r.made);
            r.keys.push_back(w.bytes[1]);
            return true;
        },
        phase);
    return r;
}

Clock::time_point frame(int64_t n) { return Clock::time_point(nanoseconds(n)); }

TEST(SampleQueue, EachMessageGoesInAtTheSynthBlockBoundaryNearestItsFrame) {
    struct Case {
        int offset;
        int phase;
        int expected;
    } cases[] = {
        {37, -1, 37},  // the synth's blocks unknown: at its own frame
        {20, 0, 0},    {37, 0, 64},  {32, 0, 0}, {33, 0, 64},
        {10, 54, 10},  // the synth's next block starts 10 frames in
        {127, 0, 128}, // past the last boundary: at the block's end, before the next block
    };
    for (const Case& c : cases) {
        SampleQueue q;
        q.post(frame(1000 + c.offset), note(60));
        const Rendered r = renderBlock(q, 1000, 128, c.phase);
        ASSERT_EQ(r.appliedAt.size(), 1U);
        EXPECT_EQ(r.appliedAt[0], c.expected) << c.offset << " at phase " << c.phase;
        EXPECT_EQ(r.made, 128);
    }
}

TEST(SampleQueue, KeepsSendOrderOnOneFrameSortsStampsAndHoldsLaterOnesBack) {
    SampleQueue q;
    q.post(frame(1100), note(3));  // stamped later, sent first
    q.post(frame(1050), note(1));
    q.post(frame(1050), note(2));
    q.post(frame(900), note(0));   // already past: at the block's start
    q.post(frame(1128), note(4));  // the next block's
    Rendered r = renderBlock(q, 1000, 128, -1);
    EXPECT_EQ(r.keys, (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(r.appliedAt, (std::vector<int>{0, 50, 50, 100}));
    EXPECT_FALSE(q.empty());
    r = renderBlock(q, 1128, 128, -1);
    EXPECT_EQ(r.keys, (std::vector<uint8_t>{4}));
    EXPECT_EQ(r.appliedAt, (std::vector<int>{0}));
    EXPECT_TRUE(q.empty());
}

TEST(SampleQueue, IsNotEmptyWhileABlockStillHandsItsMessagesOver) {
    // A message sent straight to the synth meanwhile would overtake the ones taken for the block.
    SampleQueue q;
    q.post(frame(10), note(1));
    q.post(frame(20), note(2));
    std::vector<bool> emptyDuring;
    q.renderBlock(
        0, 64, [](Clock::time_point at) { return uint64_t(at.time_since_epoch().count()); }, [](int, int) {},
        [&](const WireMessage&) {
            emptyDuring.push_back(q.empty());
            return true;
        },
        -1);
    EXPECT_EQ(emptyDuring, (std::vector<bool>{false, false}));
    EXPECT_TRUE(q.empty());
    q.post(frame(10), note(1));
    q.clear();
    EXPECT_TRUE(q.empty());
}

// The synth busy with another thread's call when a message is due: it and the block's later ones
// go in at the next block's start, in order, each once.
TEST(SampleQueue, AMessageTheSynthCannotTakeNowAndTheLaterOnesGoInAtTheNextBlock) {
    SampleQueue q;
    for (uint8_t key = 1; key <= 4; ++key)
        q.post(frame(10 * key), note(key));
    q.post(frame(200), note(5));
    std::vector<uint8_t> keys;
    const auto at = [](Clock::time_point t) { return uint64_t(t.time_since_epoch().count()); };
    q.renderBlock(
        0, 128, at, [](int, int) {},
        [&](const WireMessage& w) {
            if (w.bytes[1] == 3)
                return false;
            keys.push_back(w.bytes[1]);
            return true;
        },
        -1);
    EXPECT_EQ(keys, (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(q.empty());
    const Rendered next = renderBlock(q, 128, 128, -1);
    EXPECT_EQ(next.keys, (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_EQ(next.appliedAt, (std::vector<int>{0, 0, 72}));
    EXPECT_TRUE(q.empty());
}

// A renderer held inside its block (an output's thread left behind) while the output closes and
// the next one's messages come: going on, it hands over nothing the close dropped, the new
// messages go in once each at the next block, and the queue reads empty after.
TEST(SampleQueue, AClearWhileARendererIsHeldInsideItsBlockIsDoneAsItLeaves) {
    SampleQueue q;
    q.post(frame(10), note(1));
    q.post(frame(90), note(2));   // due after the piece the renderer is held in
    q.post(frame(500), note(3));  // waits for a later block
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool goOn = false;
    std::vector<uint8_t> keys;
    const auto at = [](Clock::time_point t) { return uint64_t(t.time_since_epoch().count()); };
    std::thread renderer([&] {
        q.renderBlock(
            0, 128, at,
            [&](int offset, int) {
                if (offset != 10)  // after the first message went in
                    return;
                std::unique_lock lock(mutex);
                held = true;
                changed.notify_all();
                changed.wait(lock, [&] { return goOn; });
            },
            [&](const WireMessage& w) {
                keys.push_back(w.bytes[1]);
                return true;
            },
            -1);
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    q.clear();
    EXPECT_FALSE(q.empty()) << "the held renderer drops it as it leaves";
    q.post(frame(100), note(7));
    q.post(frame(110), note(8));
    {
        std::lock_guard lock(mutex);
        goOn = true;
        changed.notify_all();
    }
    renderer.join();
    EXPECT_EQ(keys, (std::vector<uint8_t>{1})) << "handed over after the clear";
    keys.clear();
    const Rendered next = renderBlock(q, 128, 128, -1);
    EXPECT_EQ(next.keys, (std::vector<uint8_t>{7, 8}));
    EXPECT_TRUE(q.empty());
    // Nothing is left over to be handed over again.
    EXPECT_TRUE(renderBlock(q, 256, 1024, -1).keys.empty());
    EXPECT_TRUE(q.empty());
}

// A live output's callbacks for 128-frame periods, each run up to 3 ms after the earliest it
// could (a busy machine), some on time; the sound card's clock runs `ppm` off ours, and after
// 30 s the output falls 10 ms behind for good (an underrun).
void expectTimelineFollowed(double ppm) {
    constexpr int kPeriod = 128;
    const int64_t origin = 5'000'000'000;
    const uint64_t underrunAt = uint64_t(kSampleRate) * 30;
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> late(0, 3'000'000);
    OutputClock clock;
    double worstMs = 0;
    for (uint64_t n = 0; n * kPeriod < uint64_t(kSampleRate) * 120; ++n) {
        const uint64_t first = n * kPeriod;
        const auto onTime = [&](uint64_t f) {
            return origin + int64_t(std::llround(double(f) * 1e9 / kSampleRate * (1.0 + ppm * 1e-6))) +
                   (f >= underrunAt ? 10'000'000 : 0);
        };
        clock.observe(first, frame(onTime(first) + (n % 7 == 0 ? 0 : late(random))));
        // A few periods to learn the timeline, and again after the underrun.
        if (n < 32 || (first >= underrunAt && first < underrunAt + 32 * kPeriod))
            continue;
        // A message due at the instant frame f's callback could run at the earliest lands on f.
        const uint64_t f = first + 64;
        const uint64_t placed = clock.frameOf(frame(onTime(f)), nanoseconds(0));
        worstMs = std::max(worstMs, std::abs(double(int64_t(placed) - int64_t(f))) * 1000.0 / kSampleRate);
    }
    EXPECT_LT(worstMs, 0.25) << ppm << " ppm";
}

TEST(OutputClock, FollowsTheCallbacksEarliestTimesThroughJitterACardClockOffAndAnUnderrun) {
    for (double ppm : {0.0, 300.0, -300.0})
        expectTimelineFollowed(ppm);
}

TEST(OutputClock, PlacesAMessageTheLeadAfterItsDueTime) {
    OutputClock clock;
    clock.observe(0, frame(1'000'000'000));
    clock.observe(44100, frame(2'000'000'000));
    EXPECT_EQ(clock.frameOf(frame(1'500'000'000), nanoseconds(0)), 22050U);
    EXPECT_EQ(clock.frameOf(frame(1'500'000'000), std::chrono::milliseconds(20)), 22050U + 882U);
    // Before the output began: its first frame.
    EXPECT_EQ(clock.frameOf(frame(900'000'000), nanoseconds(0)), 0U);
}

}  // namespace
}  // namespace platform::midi
