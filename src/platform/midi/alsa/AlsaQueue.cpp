/*
 * Helpers the ALSA port builds on. playAt picks the steady-clock instant a message plays, and
 * queueTime with notBefore turns that instant into a queue time that never goes backwards.
 * seqEvent makes the sequencer event from wire bytes. endsSound and releasesOf pick the releases
 * among the messages the queue has not yet played, for a close to send at once.
 */
#include "platform/midi/alsa/AlsaQueue.h"

#include <algorithm>

namespace platform::midi::alsaseq {

Clock::time_point playAt(Clock::time_point due, Clock::time_point now, Clock::time_point lastQueued,
                         Clock::duration lead) {
    const Clock::time_point from = due == Clock::time_point{} ? now : due;
    // With no due time the send time is used, and the result never comes before the last queued
    // instant: now 10 ms, lead 20 ms and last 35 ms give 35 ms.
    return std::max(from + lead, lastQueued);
}

snd_seq_real_time_t queueTime(Clock::time_point at, Clock::time_point queueZero) {
    // Instants before the queue's zero clamp to 0, so they play at once.
    const auto ns = std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(at - queueZero).count());
    snd_seq_real_time_t t;
    t.tv_sec = static_cast<unsigned int>(ns / 1000000000);
    t.tv_nsec = static_cast<unsigned int>(ns % 1000000000);
    return t;
}

snd_seq_real_time_t notBefore(snd_seq_real_time_t t, snd_seq_real_time_t floor) {
    if (t.tv_sec != floor.tv_sec)
        return t.tv_sec > floor.tv_sec ? t : floor;
    return t.tv_nsec >= floor.tv_nsec ? t : floor;
}

snd_seq_event_t seqEvent(const WireMessage &w) {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    const int channel = w.bytes[0] & 0x0F;
    const int d1 = w.bytes[1];
    const int d2 = w.bytes[2];
    switch (w.bytes[0] & 0xF0) {
    case 0x80:
        snd_seq_ev_set_noteoff(&ev, channel, d1, d2);
        break;
    case 0x90:
        snd_seq_ev_set_noteon(&ev, channel, d1, d2);
        break;
    case 0xA0:
        snd_seq_ev_set_keypress(&ev, channel, d1, d2);
        break;
    case 0xB0:
        snd_seq_ev_set_controller(&ev, channel, d1, d2);
        break;
    case 0xC0:
        snd_seq_ev_set_pgmchange(&ev, channel, d1);
        break;
    case 0xD0:
        snd_seq_ev_set_chanpress(&ev, channel, d1);
        break;
    case 0xE0:
        // The bend is 14 bits, the low seven in d1, centred on zero: d1 0 with d2 0x40 gives 0,
        // and both at 0x7F give 8191.
        snd_seq_ev_set_pitchbend(&ev, channel, ((d2 << 7) | d1) - 8192);
        break;
    default:
        break;
    }
    return ev;
}

bool endsSound(const WireMessage &w) {
    if (w.size != 3)
        return false;
    switch (w.bytes[0] & 0xF0) {
    case 0x80:
        return true;
    case 0x90:
        // A note-on at velocity 0 releases its note like a note-off.
        return w.bytes[2] == 0;
    case 0xB0:
        return w.bytes[1] == 120 || w.bytes[1] == 123;
    default:
        return false;
    }
}

std::vector<WireMessage> releasesOf(const std::deque<WireMessage> &queued, std::size_t undelivered) {
    std::vector<WireMessage> out;
    // Only the last n are scanned, with n clamped to what is held: 5 held and 8 undelivered scans
    // all 5.
    const std::size_t n = std::min(undelivered, queued.size());
    for (auto it = queued.end() - static_cast<std::ptrdiff_t>(n); it != queued.end(); ++it)
        if (endsSound(*it))
            out.push_back(*it);
    return out;
}

} // namespace platform::midi::alsaseq
