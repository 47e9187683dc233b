#pragma once
// ALSA sequencer output ports, numbered 0..n-1 in the order ALSA lists them and named
// "Client:Port c:p". Each open port plays through a timestamped queue of its own (the helpers below).
// Where there is no sequencer (no /dev/snd/seq) there are no ports and nothing fails.

#include "platform/midi/DeviceProvider.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <vector>

struct snd_seq_event;
struct snd_seq_real_time;

namespace platform::midi {

class AlsaSeqDevices {
public:
    static int count();
    static int caps(int32_t port, MIDIOUTCAPS& caps);
    static int open(int32_t port, std::unique_ptr<OutputPort>& out);
};

}  // namespace platform::midi

// How a message travels to an ALSA port, apart from the sequencer itself: when it plays, whether
// it may skip the queue, its event, and what a close must still send of what it drops.
namespace platform::midi::alsaseq {

using Clock = std::chrono::steady_clock;

// Its due time (else its send time) plus the lead, never before a message queued earlier: the
// queue plays messages of equal time in the order they came.
Clock::time_point playAt(Clock::time_point due, Clock::time_point now, Clock::time_point lastQueued,
                         Clock::duration lead = kScheduleLead);

// A message with no due time skips the queue (no lead for a key press while nothing plays), but
// never ahead of a queued one: only once the last queued time has passed and queueEmpty(), asked
// last, says the queue holds nothing.
template <class QueueEmpty>
bool goesDirect(Clock::time_point due, Clock::time_point now, Clock::time_point lastQueued,
                QueueEmpty&& queueEmpty) {
    return due == Clock::time_point{} && now >= lastQueued && queueEmpty();
}

// The queue's time of an instant, the queue having started at `queueZero`; its start when before.
snd_seq_real_time queueTime(Clock::time_point at, Clock::time_point queueZero);

// The later of two queue times.
snd_seq_real_time notBefore(snd_seq_real_time t, snd_seq_real_time floor);

// The sequencer event that carries the bytes (size 2 or 3); the receiving end decodes the same bytes.
snd_seq_event seqEvent(const WireMessage& w);

// A note-off (also a note-on at velocity 0), all sound off or all notes off.
bool endsSound(const WireMessage& w);

// `queued` are the messages sent through the queue, in order; the queue plays them in that order,
// so the `undelivered` that a close drops are the last ones. Of those, the ones that end sound
// still go out, in order: a note started before the close keeps its way to stop. An extra
// note-off for a note that never started is harmless.
std::vector<WireMessage> releasesOf(const std::deque<WireMessage>& queued, std::size_t undelivered);

}  // namespace platform::midi::alsaseq
