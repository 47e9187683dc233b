// Runs inside the VM that tools/alsa-vm/run.sh boots: plays through our ALSA port to "Midi
// Through" while a second client, subscribed to it and stamping what arrives on a queue of its
// own, checks order, bytes and arrival times; then closes with messages still queued.
// Prints its figures and ends with "ALSA-VM-CHECK PASS" or "ALSA-VM-CHECK FAIL".

#include "platform/midi/MidiOut.h"
#include "platform/midi/alsa/AlsaSeqOut.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pm = platform::midi;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string hex(const std::vector<int>& bytes) {
    std::string s;
    char b[4];
    for (int v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s;
}

struct Arrival {
    std::vector<int> bytes;
    Clock::time_point at;  // the receiver's queue stamp, on the steady clock
};

// A second client subscribed to the port under test; its port stamps each event on its own
// running queue in real time.
class Receiver {
public:
    bool start(int client, int port) {
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            return false;
        snd_seq_set_client_name(m_seq, "VM check receiver");
        snd_seq_set_client_pool_input(m_seq, 2000);
        m_queue = snd_seq_alloc_queue(m_seq);
        snd_seq_port_info_t* info;
        snd_seq_port_info_alloca(&info);
        snd_seq_port_info_set_name(info, "in");
        snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_port_info_set_type(info, 0);  // not a port the program lists
        snd_seq_port_info_set_timestamping(info, 1);
        snd_seq_port_info_set_timestamp_real(info, 1);
        snd_seq_port_info_set_timestamp_queue(info, m_queue);
        if (snd_seq_create_port(m_seq, info) < 0)
            return false;
        m_port = snd_seq_port_info_get_port(info);
        // Ports the list shows and leaves out: a synth that can be subscribed to is shown; one
        // that cannot, an output, and a port of no playable kind are not.
        m_listed = snd_seq_create_simple_port(
            m_seq, "listed", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_SYNTH);
        snd_seq_create_simple_port(m_seq, "no subscription", SND_SEQ_PORT_CAP_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        snd_seq_create_simple_port(m_seq, "output", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC);
        snd_seq_create_simple_port(m_seq, "hardware only",
                                   SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_HARDWARE);
        if (snd_seq_connect_from(m_seq, m_port, client, port) < 0)
            return false;
        if (snd_seq_start_queue(m_seq, m_queue, nullptr) < 0 || snd_seq_drain_output(m_seq) < 0)
            return false;
        calibrate();
        snd_midi_event_new(16, &m_decoder);
        snd_midi_event_no_status(m_decoder, 1);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        m_stop = true;
        m_thread.join();
        snd_seq_close(m_seq);
    }
    std::vector<Arrival> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_arrivals, {});
    }
    double calibrationSpreadMs() const { return m_spreadMs; }
    std::string listedName() const {
        return "VM check receiver:listed " + std::to_string(snd_seq_client_id(m_seq)) + ':' +
               std::to_string(m_listed);
    }
    // What the sequencer itself achieves here: events this client schedules to itself on its own
    // queue, like ours, each 7 ms apart; returns arrival - scheduled time of each, in ms.
    std::vector<double> ownLateness(int n) {
        const Clock::time_point first = Clock::now() + 20ms;
        std::vector<Clock::time_point> at;
        for (int i = 0; i < n; ++i) {
            at.push_back(first + i * 7ms);
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            snd_seq_ev_set_controller(&ev, 15, 99, i % 128);
            snd_seq_ev_set_source(&ev, m_port);
            snd_seq_ev_set_dest(&ev, snd_seq_client_id(m_seq), m_port);
            Clock::time_point zero;
            {
                std::lock_guard lock(m_mutex);
                zero = m_zero;
            }
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.back() - zero).count();
            snd_seq_real_time_t t{static_cast<unsigned>(ns / 1000000000),
                                  static_cast<unsigned>(ns % 1000000000)};
            snd_seq_ev_schedule_real(&ev, m_queue, 0, &t);
            snd_seq_event_output_direct(m_seq, &ev);
        }
        std::this_thread::sleep_until(at.back() + 100ms);
        std::vector<double> late;
        const std::vector<Arrival> got = take();
        for (size_t i = 0; i < got.size() && i < at.size(); ++i)
            late.push_back(ms(got[i].at - at[i]));
        return late;
    }
    // Which timer drives a new queue, as the sequencer chose it.
    std::string queueTimer() const {
        snd_seq_queue_timer_t* timer;
        snd_seq_queue_timer_alloca(&timer);
        if (snd_seq_get_queue_timer(m_seq, m_queue, timer) < 0)
            return "unknown";
        auto* id = const_cast<snd_timer_id_t*>(snd_seq_queue_timer_get_id(timer));
        return "class " + std::to_string(snd_timer_id_get_class(id)) + " device " +
               std::to_string(snd_timer_id_get_device(id)) +
               (snd_timer_id_get_device(id) == SND_TIMER_GLOBAL_HRTIMER ? " (hrtimer)" : "") + ", " +
               std::to_string(snd_seq_queue_timer_get_resolution(timer)) + " Hz";
    }

private:
    // The queue's clock gains on the steady clock whenever a tick comes late by a whole tick, so
    // it is read again at each wake-up: a stamp is taken against the latest reading.
    void calibrate(int readings = 20) {
        snd_seq_queue_status_t* status;
        snd_seq_queue_status_alloca(&status);
        Clock::duration best = Clock::duration::max();
        for (int i = 0; i < readings; ++i) {
            const auto before = Clock::now();
            snd_seq_get_queue_status(m_seq, m_queue, status);
            const auto after = Clock::now();
            if (after - before >= best)
                continue;
            best = after - before;
            const snd_seq_real_time_t* t = snd_seq_queue_status_get_real_time(status);
            std::lock_guard lock(m_mutex);
            m_zero = before + (after - before) / 2 -
                     std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(t->tv_sec) +
                                                                 std::chrono::nanoseconds(t->tv_nsec));
        }
        if (readings == 20)
            m_spreadMs = ms(best);
    }
    void run() {
        std::vector<pollfd> fds(static_cast<size_t>(snd_seq_poll_descriptors_count(m_seq, POLLIN)));
        snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        while (!m_stop) {
            poll(fds.data(), fds.size(), 20);
            calibrate(3);
            snd_seq_event_t* ev = nullptr;
            while (snd_seq_event_input(m_seq, &ev) >= 0 && ev) {
                unsigned char buf[16];
                const long n = snd_midi_event_decode(m_decoder, buf, sizeof buf, ev);
                if (n <= 0)
                    continue;
                Arrival a;
                a.bytes.assign(buf, buf + n);
                std::lock_guard lock(m_mutex);
                a.at = m_zero + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::seconds(ev->time.time.tv_sec) +
                                    std::chrono::nanoseconds(ev->time.time.tv_nsec));
                m_arrivals.push_back(std::move(a));
            }
        }
    }

    snd_seq_t* m_seq = nullptr;
    snd_midi_event_t* m_decoder = nullptr;
    int m_queue = -1, m_port = -1, m_listed = -1;
    Clock::time_point m_zero;
    double m_spreadMs = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

struct Sent {
    std::vector<int> bytes;
    Clock::time_point sendStart, due;  // due: the epoch for none
};

class Player {
public:
    explicit Player(pm::OutputPort& port) : m_port(port) {}
    void send(std::vector<int> bytes, Clock::time_point due = {}) {
        pm::ShortMessage m;
        m.status = bytes[0];
        m.data1 = bytes[1];
        m.data2 = bytes.size() > 2 ? bytes[2] : 0;
        Sent s{bytes, Clock::now(), due};
        int r;
        if (due != Clock::time_point{}) {
            pm::DueScope scope(due);
            r = m_port.send(m);
        } else {
            r = m_port.send(m);
        }
        check(r == pm::MMSYSERR_NOERROR, "send " + hex(bytes) + "returned " + std::to_string(r));
        sent.push_back(std::move(s));
    }
    std::vector<Sent> sent;

private:
    pm::OutputPort& m_port;
};

// When each message should be heard: due (else sent) + lead, never before an earlier one; a
// message with no due time sent while nothing waits goes at once; so does one whose time has
// passed by its send.
std::vector<Clock::time_point> expectedTimes(const std::vector<Sent>& sent) {
    std::vector<Clock::time_point> out;
    Clock::time_point last{};
    for (const Sent& s : sent) {
        const bool hasDue = s.due != Clock::time_point{};
        if (!hasDue && s.sendStart > last + 2ms) {
            out.push_back(s.sendStart);
            continue;
        }
        last = std::max((hasDue ? s.due : s.sendStart) + pm::kScheduleLead, last);
        out.push_back(std::max(last, s.sendStart));
    }
    return out;
}

void sleepUntil(Clock::time_point t) { std::this_thread::sleep_until(t); }

}  // namespace

int main() {
    // The port list, as the program shows it.
    const int count = pm::AlsaSeqDevices::count();
    std::printf("ports: %d\n", count);
    int through = -1;
    for (int i = 0; i < count; ++i) {
        pm::MIDIOUTCAPS caps;
        const int r = pm::AlsaSeqDevices::caps(i, caps);
        std::printf("  %d: %s (%d)\n", i, caps.szPname.toUtf8().constData(), r);
        if (r == pm::MMSYSERR_NOERROR &&
            caps.szPname.startsWith(QStringLiteral("Midi Through:Midi Through Port-0 ")))
            through = i;
    }
    check(through >= 0, "\"Midi Through\" is listed");
    pm::MIDIOUTCAPS none;
    check(pm::AlsaSeqDevices::caps(count, none) == pm::MMSYSERR_BADDEVICEID,
          "a device past the list is refused");
    if (through < 0) {
        std::printf("ALSA-VM-CHECK FAIL\n");
        return 1;
    }
    pm::MIDIOUTCAPS caps;
    pm::AlsaSeqDevices::caps(through, caps);
    const QString addr = caps.szPname.section(QLatin1Char(' '), -1);

    Receiver receiver;
    check(receiver.start(addr.section(QLatin1Char(':'), 0, 0).toInt(),
                         addr.section(QLatin1Char(':'), 1, 1).toInt()),
          "receiver subscribes to Midi Through");
    // The list as the program shows it: in the sequencer's order, the new client's one playable
    // port last, under its "Client:Port c:p" name.
    std::vector<std::string> names;
    const int listed = pm::AlsaSeqDevices::count();
    for (int i = 0; i < listed; ++i) {
        pm::MIDIOUTCAPS c;
        pm::AlsaSeqDevices::caps(i, c);
        names.push_back(c.szPname.toStdString());
    }
    check(listed == count + 1 && names.back() == receiver.listedName(),
          "a new client adds only its playable port, last: " +
              (names.empty() ? std::string() : names.back()));
    check(listed > through && names[static_cast<size_t>(through)] == caps.szPname.toStdString(),
          "the ports listed before keep their places");
    std::printf("with the receiver's ports: %d, the last %s\n", listed,
                names.empty() ? "" : names.back().c_str());

    const std::vector<double> own = receiver.ownLateness(100);

    std::unique_ptr<pm::OutputPort> port;
    check(pm::AlsaSeqDevices::open(through, port) == pm::MMSYSERR_NOERROR && port, "open Midi Through");
    if (!port) {
        receiver.stop();
        std::printf("ALSA-VM-CHECK FAIL\n");
        return 1;
    }
    check(pm::AlsaSeqDevices::count() == listed, "an open port of ours is not listed");
    Player player(*port);

    // Play: chords on a timer that wakes late by various amounts (beyond the lead twice), two
    // chords 10 ms apart after a 12 ms late wake-up, key presses while playing and while idle,
    // and a tick's burst.
    const int lateness[] = {0, 2, 7, 12, 19, 0, 30, 0, 5, 45, 1, 12, 0, 3, 18, 0, 0, 9, 0, 25, 4, 0, 15, 2};
    const int chords = static_cast<int>(std::size(lateness));
    const Clock::time_point start = Clock::now() + 50ms;
    player.send({0xC0, 25});
    player.send({0xC1, 25});
    player.send({0xC2, 25});
    Clock::time_point due = start;
    for (int i = 0; i < chords; ++i) {
        sleepUntil(due + std::chrono::milliseconds(lateness[i]));
        for (int s = 0; s < 3 && i > 0; ++s)
            player.send(i % 2 ? std::vector<int>{0x80 | s, 40 + (i - 1) % 12 + 5 * s, 64}
                              : std::vector<int>{0x90 | s, 40 + (i - 1) % 12 + 5 * s, 0},
                        due);
        for (int s = 0; s < 3; ++s)
            player.send({0x90 | s, 40 + i % 12 + 5 * s, 90 + s}, due);
        player.send({0xB0, 10, i * 5}, due);
        if (i % 4 == 0)
            player.send({0xE3, i, 64 - i}, due);
        if (i == 10)
            player.send({0x95, 80, 100});  // a key press while playing
        if (i == 14)
            player.send({0x95, 80, 0});
        due +=
            (i == 3) ? 10ms : 30370us;  // not whole milliseconds: due times fall anywhere between two ticks
    }
    sleepUntil(due);
    for (int s = 0; s < 3; ++s)
        player.send({0x80 | s, 40 + (chords - 1) % 12 + 5 * s, 0}, due);
    std::this_thread::sleep_for(100ms);
    player.send({0x95, 81, 100});  // a key press with nothing playing: at once
    std::this_thread::sleep_for(30ms);
    player.send({0x95, 81, 0});
    std::this_thread::sleep_for(100ms);
    const Clock::time_point burst = Clock::now();
    for (int i = 0; i < 120; ++i)  // a tick of 15 tracks: 6 notes off and 6 on, 8 times over
        player.send({0xB4, 11, i % 128}, burst);
    std::this_thread::sleep_for(150ms);

    std::vector<Arrival> got = receiver.take();
    const std::vector<Sent>& sent = player.sent;
    check(got.size() == sent.size(),
          "received " + std::to_string(got.size()) + " of " + std::to_string(sent.size()));
    const std::vector<Clock::time_point> expected = expectedTimes(sent);
    std::vector<double> queuedErr, onceErr, sendLate;
    for (size_t i = 0; i < std::min(got.size(), sent.size()); ++i) {
        if (got[i].bytes != sent[i].bytes) {
            check(false, "message " + std::to_string(i) + ": sent " + hex(sent[i].bytes) + "got " +
                             hex(got[i].bytes));
            break;
        }
        const double err = ms(got[i].at - expected[i]);
        const bool atOnce = expected[i] == sent[i].sendStart || expected[i] <= sent[i].sendStart;
        (atOnce ? onceErr : queuedErr).push_back(err);
        if (sent[i].due != Clock::time_point{})
            sendLate.push_back(ms(sent[i].sendStart - sent[i].due));
        if (err < -1.0 || err > 1.0)
            check(false, "message " + std::to_string(i) + " " + hex(sent[i].bytes) + "arrived " +
                             std::to_string(err) + " ms from its time" +
                             (atOnce ? " (at once)" : " (queued)"));
    }
    const auto figures = [](const char* what, std::vector<double> v) {
        if (v.empty())
            return;
        std::sort(v.begin(), v.end());
        std::printf("%s: n=%zu min %.3f median %.3f p99 %.3f max %.3f ms\n", what, v.size(), v.front(),
                    v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back());
    };
    std::printf("a new queue's timer: %s\n", receiver.queueTimer().c_str());
    std::printf("receiver clock reading spread %.3f ms\n", receiver.calibrationSpreadMs());
    figures("the sequencer's own lateness here (an event scheduled by the receiver to itself)", own);
    figures("timer wake-up lateness (sends with a due time)", sendLate);
    figures("arrival - (due + lead), queued", queuedErr);
    figures("arrival - send, sent after due + lead or idle", onceErr);

    // Close with messages still queued: a note sounding, its note-off queued, more queued behind.
    player.sent.clear();
    player.send({0x96, 90, 100}, Clock::now());
    std::this_thread::sleep_for(40ms);
    const Clock::time_point now = Clock::now();
    player.send({0x86, 90, 0}, now);
    player.send({0x96, 91, 100}, now);
    player.send({0xB6, 7, 100}, now);
    player.send({0xC6, 30}, now);
    player.send({0x96, 91, 0}, now);
    const Clock::time_point closeStart = Clock::now();
    const int closed = port->close();
    const Clock::time_point closeEnd = Clock::now();
    check(closed == pm::MMSYSERR_NOERROR, "close returns " + std::to_string(closed));
    std::this_thread::sleep_for(200ms);
    got = receiver.take();
    std::printf("close took %.3f ms (lead %lld ms)\n", ms(closeEnd - closeStart),
                static_cast<long long>(pm::kScheduleLead.count()));
    std::set<std::pair<int, int>> sounding;
    for (const Arrival& a : got) {
        std::printf("  after close-phase start %+.3f ms: %s\n", ms(a.at - closeStart), hex(a.bytes).c_str());
        check(a.at <= closeEnd + 1ms, "nothing arrives after the close: " + hex(a.bytes));
        const int kind = a.bytes[0] & 0xF0;
        if (kind == 0x90 && a.bytes[2] > 0)
            sounding.insert({a.bytes[0] & 15, a.bytes[1]});
        else if (kind == 0x80 || kind == 0x90)
            sounding.erase({a.bytes[0] & 15, a.bytes[1]});
    }
    const bool fast = closeEnd - closeStart < pm::kScheduleLead;
    if (fast) {
        std::vector<std::vector<int>> bytes;
        for (const Arrival& a : got)
            bytes.push_back(a.bytes);
        check(bytes == std::vector<std::vector<int>>{{0x96, 90, 100}, {0x86, 90, 0}, {0x96, 91, 0}},
              "the close drops the queued messages but their note-offs");
    } else {
        std::printf("close slower than the lead: the queued messages may have played\n");
    }
    check(sounding.empty(), "no note is left sounding");

    // Reopened again and again mid-play, as the options dialog does: each close comes at another
    // moment of a chord's lead; the player, not knowing what a close dropped, sends the note-offs
    // of the chord it last started on the port it opens next. Each opening first sends a marker
    // and plays notes of its own, so the order things arrive in shows whether anything from a
    // closed port came after the close, whatever the clocks say.
    const int cycles = 40;
    const auto marker = [](int cycle) { return std::vector<int>{0xBF, 110, cycle}; };
    std::vector<std::vector<int>> lastChord;
    int reopenFailures = 0;
    for (int cycle = 0; cycle <= cycles; ++cycle) {
        std::unique_ptr<pm::OutputPort> p;
        if (pm::AlsaSeqDevices::open(through, p) != pm::MMSYSERR_NOERROR || !p) {
            ++reopenFailures;
            continue;
        }
        Player again(*p);
        again.send(marker(cycle));
        for (const auto& on : lastChord)
            again.send({on[0] & 0x8F, on[1], 0});
        lastChord.clear();
        if (cycle == cycles) {
            std::this_thread::sleep_for(50ms);
            p->close();
            break;
        }
        Clock::time_point d = Clock::now();
        const Clock::time_point closeAt = d + std::chrono::microseconds(3000 + cycle * 730);
        while (Clock::now() < closeAt) {
            for (const auto& on : lastChord)
                again.send({on[0] & 0x8F, on[1], 0}, d);
            lastChord.clear();
            for (int s = 0; s < 3; ++s) {
                lastChord.push_back({0x90 | s, 40 + cycle, 80});  // the cycle's own note
                again.send(lastChord.back(), d);
            }
            d += 7300us;
            sleepUntil(std::min(d, closeAt));
        }
        check(p->close() == pm::MMSYSERR_NOERROR, "close while playing");
    }
    std::this_thread::sleep_for(100ms);
    check(reopenFailures == 0, std::to_string(reopenFailures) + " reopenings failed");
    got = receiver.take();
    int afterClose = 0, markers = 0;
    int opening = -1;
    for (const Arrival& a : got) {
        const int kind = a.bytes[0] & 0xF0;
        if (a.bytes[0] == 0xBF && a.bytes[1] == 110) {
            opening = a.bytes[2];
            ++markers;
        } else if (kind == 0x90 && a.bytes[2] > 0 && a.bytes[1] - 40 != opening) {
            ++afterClose;
        }
        if (kind == 0x90 && a.bytes[2] > 0)
            sounding.insert({a.bytes[0] & 15, a.bytes[1]});
        else if (kind == 0x80 || kind == 0x90)
            sounding.erase({a.bytes[0] & 15, a.bytes[1]});
    }
    std::printf("%d reopenings mid-play: %zu messages arrived, %d notes started after their port closed, %zu "
                "notes left sounding\n",
                cycles, got.size(), afterClose, sounding.size());
    check(markers == cycles + 1, "every opening's marker arrives");
    check(afterClose == 0, "nothing from a closed port arrives after the next opening's first message");
    check(sounding.empty(), "no note is left sounding after the reopenings");

    receiver.stop();
    std::printf("ALSA-VM-CHECK %s\n", failures ? "FAIL" : "PASS");
    return failures ? 1 : 0;
}
