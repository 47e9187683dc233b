/*
 * Checks the helpers behind the ALSA sequencer output without opening a sequencer. playAt picks
 * when a message plays and goesDirect whether it skips the queue. queueTime and notBefore turn
 * clock times into queue times that never run backwards, seqEvent builds sequencer events, and
 * releasesOf picks what a close still sends from the undelivered tail of the queue. Most tests run
 * table cases; seqEvent is checked by decoding its events back to bytes with ALSA's own MIDI event
 * decoder.
 */
#include "platform/midi/alsa/AlsaSeqOut.h"

#include <alsa/asoundlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace pm = platform::midi;
namespace aq = platform::midi::alsaseq;

namespace {

using namespace std::chrono_literals;
using Clock = aq::Clock;

// kNone, the clock's zero, stands for "no due time" and "nothing queued yet"; t0 sits 1000 s past
// it, so t0 - 3ms and every other test time stay clear of kNone.
const Clock::time_point kNone{};
const Clock::time_point t0 = Clock::time_point{} + 1000s;

pm::WireMessage wire(std::vector<int> bytes) {
    pm::WireMessage w;
    for (int b : bytes)
        w.bytes[w.size++] = static_cast<uint8_t>(b);
    return w;
}

// Turns a WireMessage back into ints, so results compare against the vectors the cases are written
// in and print readably on failure.
std::vector<int> bytesOf(const pm::WireMessage& w) { return {w.bytes, w.bytes + w.size}; }

TEST(AlsaQueue, EachMessagePlaysALeadAfterItsDueTimeHoweverLateItIsSentAndNeverBeforeAnEarlierOne) {
    struct Case {
        const char* what;
        Clock::time_point due, now, lastQueued, expected;
    };
    // The expected times follow one rule: the due time (or the send time when there is none) plus
    // kScheduleLead, but never earlier than the last queued message. So a timer 12 ms late still
    // gets t0 + lead, while a message behind one queued for t0 + 30ms waits until t0 + 30ms.
    const Case cases[] = {
        {"sent on time", t0, t0, kNone, t0 + pm::kScheduleLead},
        {"timer woke 12 ms late", t0, t0 + 12ms, kNone, t0 + pm::kScheduleLead},
        {"sent after due + lead: in the past, so at once", t0, t0 + 35ms, kNone, t0 + pm::kScheduleLead},
        {"no due time: its send time", kNone, t0 + 5ms, kNone, t0 + 5ms + pm::kScheduleLead},
        {"behind a later queued message", t0, t0, t0 + 30ms, t0 + 30ms},
        {"no due time behind a queued chord", kNone, t0, t0 + 21ms, t0 + 21ms},
        {"a queued message already played", t0 + 10ms, t0 + 10ms, t0 + 2ms, t0 + 10ms + pm::kScheduleLead},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aq::playAt(c.due, c.now, c.lastQueued), c.expected) << c.what;
}

TEST(AlsaQueue, OnlyAMessageWithNoDueTimeSkipsTheQueueAndOnlyOnceTheQueueHoldsNothing) {
    struct Case {
        const char* what;
        Clock::time_point due, now, lastQueued;
        bool queueEmpty;
        bool asksQueue, direct;
    };
    // goesDirect asks the queue only for a message with no due time sent after the last queued
    // time, or with nothing ever queued, and then the queue's emptiness decides. A due message, or
    // a key press while a chord waits for later, stays on the queue without asking.
    const Case cases[] = {
        {"key press with nothing ever queued", kNone, t0, kNone, true, true, true},
        {"key press after the last queued time, queue empty", kNone, t0, t0 - 1ms, true, true, true},
        {"key press after the last queued time, queue still holding it", kNone, t0, t0 - 1ms, false, true,
         false},
        {"key press while a chord waits", kNone, t0, t0 + 15ms, true, false, false},
        {"a due message with nothing queued", t0, t0, kNone, true, false, false},
    };
    for (const Case& c : cases) {
        // Counting calls to the probe lets the test see whether goesDirect looked at the queue at
        // all, not only its answer.
        int asked = 0;
        const bool direct = aq::goesDirect(c.due, c.now, c.lastQueued, [&] {
            ++asked;
            return c.queueEmpty;
        });
        EXPECT_EQ(direct, c.direct) << c.what;
        EXPECT_EQ(asked > 0, c.asksQueue) << c.what;
    }
}

TEST(AlsaQueue, QueueTimeCountsFromTheQueuesStartAndNeverGoesBelowItOrAnEarlierMessage) {
    // Times count from t0, the queue's start: t0 + 1500ms + 7us gives 1 s and 500007000 ns, and a
    // time before t0 is held at zero.
    const auto at = [](Clock::time_point t) {
        const snd_seq_real_time_t r = aq::queueTime(t, t0);
        return std::pair<unsigned, unsigned>(r.tv_sec, r.tv_nsec);
    };
    EXPECT_EQ(at(t0), std::make_pair(0u, 0u));
    EXPECT_EQ(at(t0 - 3ms), std::make_pair(0u, 0u));
    EXPECT_EQ(at(t0 + 1500ms + 7us), std::make_pair(1u, 500007000u));
    EXPECT_EQ(at(t0 + 3600s + 20ms), std::make_pair(3600u, 20000000u));

    // A queue time read again later never puts a message before one queued earlier.
    const auto later = [](snd_seq_real_time_t t, snd_seq_real_time_t floor) {
        const snd_seq_real_time_t r = aq::notBefore(t, floor);
        return std::pair<unsigned, unsigned>(r.tv_sec, r.tv_nsec);
    };
    // notBefore keeps the later of the two, comparing seconds and then nanoseconds: {2, 99}
    // against a floor of {2, 100} gives {2, 100}, while {2, 101} stays as it is.
    EXPECT_EQ(later({2, 100}, {1, 900}), std::make_pair(2u, 100u));
    EXPECT_EQ(later({1, 900}, {2, 100}), std::make_pair(2u, 100u));
    EXPECT_EQ(later({2, 99}, {2, 100}), std::make_pair(2u, 100u));
    EXPECT_EQ(later({2, 101}, {2, 100}), std::make_pair(2u, 101u));
}

TEST(AlsaQueue, EveryChannelMessageArrivesAsTheSameBytes) {
    // Covers every channel message kind: a note-on with velocity 0 that must come back unchanged,
    // program change and channel pressure with one data byte, and pitch bends whose two 7-bit
    // halves must return in order.
    const std::vector<std::vector<int>> messages = {
        {0x90, 60, 100}, {0x90, 60, 0},      {0x80, 60, 64},     {0x8F, 127, 0},  {0xA3, 40, 7},
        {0xB0, 7, 127},  {0xB9, 123, 0},     {0xC2, 25},         {0xD4, 90},      {0xE0, 0, 0},
        {0xE0, 0, 64},   {0xE5, 0x7F, 0x7F}, {0xE1, 0x12, 0x34}, {0x90, 61, 127}, {0x90, 62, 1},
    };
    snd_midi_event_t* decoder = nullptr;
    // owner frees the decoder on every return, including a failed ASSERT inside the loop.
    ASSERT_EQ(snd_midi_event_new(16, &decoder), 0);
    std::unique_ptr<snd_midi_event_t, void (*)(snd_midi_event_t*)> owner(decoder, snd_midi_event_free);
    snd_midi_event_no_status(decoder, 1);  // each message with its own status byte, as sent
    for (const auto& m : messages) {
        const snd_seq_event_t ev = aq::seqEvent(wire(m));
        unsigned char out[8];
        const long n = snd_midi_event_decode(decoder, out, sizeof out, &ev);
        ASSERT_GT(n, 0) << std::hex << m[0];
        EXPECT_EQ(std::vector<int>(out, out + n), m) << std::hex << m[0];
    }
}

TEST(AlsaQueue, AClosePlaysTheDroppedNoteOffsAndCutsOnly) {
    // Entries 0 to 7; n undelivered means the last n never reached the device. Only note-offs
    // (0x80, or 0x90 with velocity 0) and controllers 120 and 123 come back, in queue order. With
    // 5 undelivered the tail starts at 91 62 90, leaving 91 62 00, B1 120 and B1 123; a count past
    // the queue, such as 50, takes all of it.
    const std::deque<pm::WireMessage> queued = {
        wire({0x90, 60, 100}), wire({0x80, 60, 0}),  wire({0xB0, 7, 100}), wire({0x91, 62, 90}),
        wire({0x91, 62, 0}),   wire({0xB1, 121, 0}), wire({0xB1, 120, 0}), wire({0xB1, 123, 0}),
    };
    struct Case {
        size_t undelivered;
        std::vector<std::vector<int>> expected;
    };
    const Case cases[] = {
        {0, {}},
        {3, {{0xB1, 120, 0}, {0xB1, 123, 0}}},
        {5, {{0x91, 62, 0}, {0xB1, 120, 0}, {0xB1, 123, 0}}},
        {8, {{0x80, 60, 0}, {0x91, 62, 0}, {0xB1, 120, 0}, {0xB1, 123, 0}}},
        {50, {{0x80, 60, 0}, {0x91, 62, 0}, {0xB1, 120, 0}, {0xB1, 123, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<int>> got;
        for (const pm::WireMessage& w : aq::releasesOf(queued, c.undelivered))
            got.push_back(bytesOf(w));
        EXPECT_EQ(got, c.expected) << c.undelivered << " undelivered";
    }
}

// A device fed what the queue played before the close, then what the close still sends: whatever
// the moment of the close, no note the stream started is left sounding.
TEST(AlsaQueue, AtWhicheverMessageACloseComesNoNoteIsLeftSounding) {
    // Six steps of three strings on channels 0 to 2: three note-ons, a controller 10 message, then
    // the same notes ended, by 0x80 on odd steps and by a velocity-0 note-on on even ones. The
    // stream closes with controller 123 on each channel.
    std::deque<pm::WireMessage> queued;
    for (int step = 0; step < 6; ++step) {
        for (int string = 0; string < 3; ++string)
            queued.push_back(wire({0x90 | string, 40 + step + string * 5, 100}));
        queued.push_back(wire({0xB0, 10, step}));
        for (int string = 0; string < 3; ++string)
            queued.push_back(step % 2 ? wire({0x80 | string, 40 + step + string * 5, 0})
                                      : wire({0x90 | string, 40 + step + string * 5, 0}));
    }
    for (int channel = 0; channel < 3; ++channel)
        queued.push_back(wire({0xB0 | channel, 123, 0}));

    // Every cut point from nothing played to all played: the first played messages reach the
    // device, then releasesOf of the rest.
    for (size_t played = 0; played <= queued.size(); ++played) {
        std::set<std::pair<int, int>> sounding;
        // A note-on above velocity 0 starts a note per channel and key; a note-off or velocity-0
        // note-on ends it; controller 120 or 123 ends every note on its channel.
        const auto feed = [&](const pm::WireMessage& w) {
            const int kind = w.bytes[0] & 0xF0, channel = w.bytes[0] & 0x0F;
            if (kind == 0x90 && w.bytes[2] > 0)
                sounding.insert({channel, w.bytes[1]});
            else if (kind == 0x80 || kind == 0x90)
                sounding.erase({channel, w.bytes[1]});
            else if (kind == 0xB0 && (w.bytes[1] == 120 || w.bytes[1] == 123))
                std::erase_if(sounding, [&](const auto& n) { return n.first == channel; });
        };
        for (size_t i = 0; i < played; ++i)
            feed(queued[i]);
        for (const pm::WireMessage& w : aq::releasesOf(queued, queued.size() - played))
            feed(w);
        EXPECT_TRUE(sounding.empty()) << "closed after " << played << " of " << queued.size();
    }
}

}  // namespace
