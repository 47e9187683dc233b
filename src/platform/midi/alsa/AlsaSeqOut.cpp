#include "platform/midi/alsa/AlsaSeqOut.h"

#include <alsa/asoundlib.h>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

namespace platform::midi {

namespace {

using alsaseq::Clock;

// Ports that can be written to and subscribed, of the kinds a program plays through.
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned kPlayable =
    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
// The queue plays an event at its first tick at or after the event's time; each event put half a
// tick early makes that the nearest tick. The pace is the sequencer's default, asked for so the
// half tick is known: a faster one gains time on the clock each time a tick comes late by a whole
// tick, as in a busy virtual machine.
constexpr unsigned kQueueTicksPerSecond = 1000;
constexpr auto kHalfTick = std::chrono::nanoseconds(500'000'000 / kQueueTicksPerSecond);
// As many queued events as the sequencer lets one client hold: a burst waits rather than fails.
constexpr size_t kPoolWanted = 2000;
// How often the queue's clock is read again against the steady clock, so a queue that gains or
// loses time still plays on time.
constexpr auto kRecalibrateEvery = std::chrono::milliseconds(100);

// libasound writes to stderr when it cannot open the sequencer, so it is looked at first: there
// and writable.
bool sequencerPresent() { return ::access("/dev/snd/seq", W_OK) == 0; }

snd_seq_t* openClient() {
    if (!sequencerPresent())
        return nullptr;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, "Plectrona");
    return seq;
}

struct Client {
    snd_seq_t* seq = openClient();
    ~Client() {
        if (seq)
            snd_seq_close(seq);
    }
    snd_seq_t* release() { return std::exchange(seq, nullptr); }
};

// Visits the playable ports in the sequencer's order (the system client left out) until
// visit returns true; returns how many were visited.
template <class Visit> int forEachPort(snd_seq_t* seq, Visit&& visit) {
    snd_seq_client_info_t* cinfo;
    snd_seq_port_info_t* pinfo;
    snd_seq_client_info_alloca(&cinfo);
    snd_seq_port_info_alloca(&pinfo);
    int n = 0;
    snd_seq_client_info_set_client(cinfo, -1);
    while (snd_seq_query_next_client(seq, cinfo) >= 0) {
        const int client = snd_seq_client_info_get_client(cinfo);
        if (client == SND_SEQ_CLIENT_SYSTEM)
            continue;
        snd_seq_port_info_set_client(pinfo, client);
        snd_seq_port_info_set_port(pinfo, -1);
        while (snd_seq_query_next_port(seq, pinfo) >= 0) {
            if ((snd_seq_port_info_get_type(pinfo) & kPlayable) == 0)
                continue;
            if ((snd_seq_port_info_get_capability(pinfo) & kWritable) != kWritable)
                continue;
            ++n;
            if (visit(cinfo, pinfo))
                return n;
        }
    }
    return n;
}

// Finds device `index`; its address and "Client:Port c:p" name.
bool findPort(snd_seq_t* seq, int32_t index, snd_seq_addr_t& addr, std::string& name) {
    if (index < 0)
        return false;
    bool found = false;
    int at = 0;
    forEachPort(seq, [&](snd_seq_client_info_t* cinfo, snd_seq_port_info_t* pinfo) {
        if (at++ != index)
            return false;
        addr = *snd_seq_port_info_get_addr(pinfo);
        name = std::string(snd_seq_client_info_get_name(cinfo)) + ':' + snd_seq_port_info_get_name(pinfo) +
               ' ' + std::to_string(addr.client) + ':' + std::to_string(addr.port);
        found = true;
        return true;
    });
    return found;
}

// The steady-clock instant of the running queue's time 0, from the closest of a few readings.
bool queueZero(snd_seq_t* seq, int queue, Clock::time_point& zero) {
    snd_seq_queue_status_t* status;
    snd_seq_queue_status_alloca(&status);
    Clock::duration best = Clock::duration::max();
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point before = Clock::now();
        if (snd_seq_get_queue_status(seq, queue, status) < 0)
            return false;
        const Clock::time_point after = Clock::now();
        if (after - before >= best)
            continue;
        best = after - before;
        const snd_seq_real_time_t* t = snd_seq_queue_status_get_real_time(status);
        const auto queueNow = std::chrono::seconds(t->tv_sec) + std::chrono::nanoseconds(t->tv_nsec);
        zero = before + (after - before) / 2 - std::chrono::duration_cast<Clock::duration>(queueNow);
    }
    return true;
}

// Messages go through a queue of the port's own, in real time, each at its due time (else its
// send time) plus the lead, so a timer thread that wakes up late by less than the lead moves no
// note.
class AlsaPort : public OutputPort {
public:
    AlsaPort(snd_seq_t* seq, int port, int queue, Clock::time_point zero, size_t held)
        : m_seq(seq), m_port(port), m_queue(queue), m_zero(zero), m_held(held) {}
    ~AlsaPort() override { close(); }

    bool endsNotesAtClose() const override { return true; }

    int send(const ShortMessage& message) override {
        if (!m_seq)
            return MMSYSERR_INVALHANDLE;
        const WireMessage w = toWire(message);
        if (w.size == 0)
            return MMSYSERR_NOERROR;
        snd_seq_event_t ev = alsaseq::seqEvent(w);
        snd_seq_ev_set_source(&ev, m_port);
        snd_seq_ev_set_subs(&ev);
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = currentDue();
        if (alsaseq::goesDirect(due, now, m_lastQueued, [this] { return queueEmpty(); })) {
            snd_seq_ev_set_direct(&ev);
            return snd_seq_event_output_direct(m_seq, &ev) < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
        }
        const Clock::time_point at = alsaseq::playAt(due, now, m_lastQueued);
        if (now - m_calibrated >= kRecalibrateEvery && queueZero(m_seq, m_queue, m_zero))
            m_calibrated = now;
        // Never before the last one: the queue plays equal times in the order they came.
        const snd_seq_real_time_t t =
            alsaseq::notBefore(alsaseq::queueTime(at - kHalfTick, m_zero), m_lastTime);
        snd_seq_ev_schedule_real(&ev, m_queue, 0, &t);
        // Blocks while the client's pool is full: the queue frees it as the lead runs out.
        if (snd_seq_event_output_direct(m_seq, &ev) < 0)
            return MMSYSERR_ERROR;
        m_lastQueued = at;
        m_lastTime = t;
        m_idle = false;
        m_queued.push_back(w);
        if (m_queued.size() > m_held)
            m_queued.pop_front();
        return MMSYSERR_NOERROR;
    }

    int close() override {
        if (!m_seq)
            return MMSYSERR_NOERROR;
        int result = MMSYSERR_NOERROR;
        if (!m_idle) {
            // A stopped queue plays nothing more, and what it still holds is what was not played.
            // A tick under way may still be handing out events it took before the stop: setting
            // the queue's timer again waits for it to end, so no note-on it hands out can come
            // after the note-off sent below.
            size_t undelivered = m_queued.size();
            if (snd_seq_stop_queue(m_seq, m_queue, nullptr) >= 0 && snd_seq_drain_output(m_seq) >= 0) {
                snd_seq_queue_timer_t* timer;
                snd_seq_queue_timer_alloca(&timer);
                if (snd_seq_get_queue_timer(m_seq, m_queue, timer) >= 0)
                    snd_seq_set_queue_timer(m_seq, m_queue, timer);
                if (const int n = queuedEvents(); n >= 0)
                    undelivered = static_cast<size_t>(n);
            }
            for (const WireMessage& w : alsaseq::releasesOf(m_queued, undelivered)) {
                snd_seq_event_t ev = alsaseq::seqEvent(w);
                snd_seq_ev_set_source(&ev, m_port);
                snd_seq_ev_set_subs(&ev);
                snd_seq_ev_set_direct(&ev);
                if (snd_seq_event_output_direct(m_seq, &ev) < 0)
                    result = MMSYSERR_ERROR;
            }
        }
        // Freeing the queue drops what it still holds.
        if (snd_seq_free_queue(m_seq, m_queue) < 0)
            result = MMSYSERR_ERROR;
        if (snd_seq_close(m_seq) < 0)
            result = MMSYSERR_ERROR;
        m_seq = nullptr;
        m_queued.clear();
        return result;
    }

private:
    int queuedEvents() {
        snd_seq_queue_status_t* status;
        snd_seq_queue_status_alloca(&status);
        if (snd_seq_get_queue_status(m_seq, m_queue, status) < 0)
            return -1;
        return snd_seq_queue_status_get_events(status);
    }
    bool queueEmpty() {
        if (!m_idle)
            m_idle = queuedEvents() == 0;
        return m_idle;
    }

    snd_seq_t* m_seq;
    int m_port;
    int m_queue;
    Clock::time_point m_zero;  // the queue's time 0 on the steady clock
    // Read again at the first queued message too: a reading before the queue's first tick misses
    // the time a tick takes to hand its events out.
    Clock::time_point m_calibrated{};
    snd_seq_real_time_t m_lastTime{0, 0};
    size_t m_held;  // at most as many events as the queue can hold
    Clock::time_point m_lastQueued{};
    bool m_idle = true;  // the queue is known to hold nothing
    std::deque<WireMessage> m_queued;
};

}  // namespace

int AlsaSeqDevices::count() {
    Client c;
    if (!c.seq)
        return 0;
    return forEachPort(c.seq, [](auto, auto) { return false; });
}

int AlsaSeqDevices::caps(int32_t port, MIDIOUTCAPS& caps) {
    Client c;
    if (!c.seq)
        return MMSYSERR_BADDEVICEID;
    snd_seq_addr_t addr;
    std::string name;
    if (!findPort(c.seq, port, addr, name))
        return MMSYSERR_BADDEVICEID;
    caps.szPname = QString::fromStdString(name);
    return MMSYSERR_NOERROR;
}

int AlsaSeqDevices::open(int32_t port, std::unique_ptr<OutputPort>& out) {
    Client c;
    if (!c.seq)
        return MMSYSERR_BADDEVICEID;
    snd_seq_addr_t dest;
    std::string name;
    if (!findPort(c.seq, port, dest, name))
        return MMSYSERR_BADDEVICEID;
    const int own = snd_seq_create_simple_port(
        c.seq, "Plectrona Output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (own < 0)
        return MMSYSERR_ERROR;
    if (snd_seq_connect_to(c.seq, own, dest.client, dest.port) < 0)
        return MMSYSERR_ERROR;
    snd_seq_set_client_pool_output(c.seq, kPoolWanted);  // a smaller pool still works
    snd_seq_client_pool_t* pool;
    snd_seq_client_pool_alloca(&pool);
    if (snd_seq_get_client_pool(c.seq, pool) < 0)
        return MMSYSERR_ERROR;
    const int queue = snd_seq_alloc_named_queue(c.seq, "Plectrona");
    if (queue < 0)
        return MMSYSERR_ERROR;
    // A sequencer that will not tick faster keeps its own pace: only the rounding is lost.
    snd_seq_queue_timer_t* timer;
    snd_seq_queue_timer_alloca(&timer);
    if (snd_seq_get_queue_timer(c.seq, queue, timer) >= 0) {
        snd_seq_queue_timer_set_resolution(timer, kQueueTicksPerSecond);
        snd_seq_set_queue_timer(c.seq, queue, timer);
    }
    Clock::time_point zero;
    if (snd_seq_start_queue(c.seq, queue, nullptr) < 0 || snd_seq_drain_output(c.seq) < 0 ||
        !queueZero(c.seq, queue, zero)) {
        snd_seq_free_queue(c.seq, queue);
        return MMSYSERR_ERROR;
    }
    out =
        std::make_unique<AlsaPort>(c.release(), own, queue, zero, snd_seq_client_pool_get_output_pool(pool));
    return MMSYSERR_NOERROR;
}

}  // namespace platform::midi

namespace platform::midi::alsaseq {

Clock::time_point playAt(Clock::time_point due, Clock::time_point now, Clock::time_point lastQueued,
                         Clock::duration lead) {
    const Clock::time_point from = due == Clock::time_point{} ? now : due;
    return std::max(from + lead, lastQueued);
}

snd_seq_real_time_t queueTime(Clock::time_point at, Clock::time_point queueZero) {
    const auto ns =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(at - queueZero).count());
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

snd_seq_event_t seqEvent(const WireMessage& w) {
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
        snd_seq_ev_set_pitchbend(&ev, channel, ((d2 << 7) | d1) - 8192);
        break;
    default:
        break;
    }
    return ev;
}

bool endsSound(const WireMessage& w) {
    if (w.size != 3)
        return false;
    switch (w.bytes[0] & 0xF0) {
    case 0x80:
        return true;
    case 0x90:
        return w.bytes[2] == 0;
    case 0xB0:
        return w.bytes[1] == 120 || w.bytes[1] == 123;
    default:
        return false;
    }
}

std::vector<WireMessage> releasesOf(const std::deque<WireMessage>& queued, std::size_t undelivered) {
    std::vector<WireMessage> out;
    const std::size_t n = std::min(undelivered, queued.size());
    for (auto it = queued.end() - static_cast<std::ptrdiff_t>(n); it != queued.end(); ++it)
        if (endsSound(*it))
            out.push_back(*it);
    return out;
}

}  // namespace platform::midi::alsaseq
