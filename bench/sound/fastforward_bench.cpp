// "Play from here" on a 15-track, 999-bar song, from the click to the first note-on the
// built-in synthesizer (rendering into a WAV) receives, through the real timer thread, with
// PLECTRONA_MIDI_LOG logging every message and the follow view drawn into an image. The cursor
// stands on bar 1, bar 2 and bar 999, pressed in turn seven times each.
//
// Bar 1 needs no stepping and its first chord sounds on the first tick. From bar 2 on, the first
// chord of the cursor's bar starts unheard in the stepping, so the first note comes with the
// second chord, 8 ticks later: bar 999 against bar 2 is the stepping's own cost. "to_timer" is
// the click to the timer's start; a first note sooner than its ticks allow fails the run.

#include "FileSynth.h"
#include "PanelView.h"
#include "StrumBar.h"
#include "document/FileManipulation.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

namespace {

namespace pm = platform::midi;
using Clock = std::chrono::steady_clock;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "fastforward_bench";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    // Never destroyed: the font database's teardown after main's statics crashes.
    static auto* a = new QGuiApplication(argc, argv);
    return *a;
}

constexpr int kTracks = 15;
constexpr int kBars = 999;
constexpr int kSpeed = 64;
constexpr int kTickMs = 16;  // 1000 / 64, rounded half to even

// Eight eighth-note chords of six strings in every bar of every track.
void buildSong() {
    FileManipulation::ResetDocument();
    Document.Tracks.clear();
    Document.Speed = kSpeed;
    for (int t = 0; t < kTracks; ++t) {
        Track track;
        track.MIDIChannel = int16_t(t < 9 ? t : t + 1);
        track.Instrument = 24;
        track.Tuning = {35, 40, 45, 50, 55, 59, 64};
        track.Bars.assign(kBars, benchsong::eightStrums());
        Document.Tracks.push_back(track);
    }
}

// The synth's port, noting when the first note-on of a press reaches it and which pitch it had.
struct FirstNote {
    std::atomic<bool> armed{false};
    std::atomic<int64_t> at{0};  // steady_clock ticks; 0 while none came
    std::atomic<int> pitch{0};
};

class WatchedPort : public pm::OutputPort {
public:
    WatchedPort(std::unique_ptr<pm::OutputPort> port, FirstNote& first) : m_port(std::move(port)), m_first(first) {}
    int send(const pm::ShortMessage& m) override {
        const int r = m_port->send(m);
        if ((m.status & 0xF0) == 0x90 && m.data2 > 0 && m.channelInRange && m_first.armed.exchange(false)) {
            m_first.pitch = m.data1;
            m_first.at = Clock::now().time_since_epoch().count();
        }
        return r;
    }
    int close() override { return m_port->close(); }
    Clock::time_point started() const override { return m_port->started(); }

private:
    std::unique_ptr<pm::OutputPort> m_port;
    FirstNote& m_first;
};

class WatchedSynth : public bench::FileSynth {
public:
    WatchedSynth(const QString& wav, FirstNote& first) : FileSynth(wav), m_first(first) {}
    int open(int32_t id, std::unique_ptr<pm::OutputPort>& port) override {
        const int r = FileSynth::open(id, port);
        if (r == pm::MMSYSERR_NOERROR)
            port = std::make_unique<WatchedPort>(std::move(port), m_first);
        return r;
    }

private:
    FirstNote& m_first;
};

// The real timer control beside the image panel; window work from the timer's thread is queued
// to this thread as the main window's is.
class BenchView : public bench::PanelView {
public:
    explicit BenchView(int16_t bar) : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)), m_bar(bar) {}
    std::unique_ptr<ctlHiPreTimer> timer;
    Clock::time_point timerStarted;

    int16_t CurrentBar() const override { return m_bar; }
    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override {
        if (on)
            timerStarted = Clock::now();
        timer->setEnabled(on);
    }
    void post(std::function<void()> work) override {
        if (QThread::currentThread() == qApp->thread())
            work();
        else
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    }

private:
    int16_t m_bar;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double at(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_ClickToFirstNote(benchmark::State& state) {
    app();
    const QString font = pm::generalMidiSoundFont();
    if (font.isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    QTemporaryDir dir;
    const QString log = dir.filePath("midi.log");
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(log));
    FirstNote first;
    WatchedSynth synth(dir.filePath("out.wav"), first);
    pm::setProvider(&synth);
    MIDIDeviceCheck = false;
    OpenMIDIOut(-1);
    FollowTabPlayback = true;
    BankSelectValue = 128;
    buildSong();

    // Cursor bar (0-based): ticks from the timer's start to the first note, and its top pitch.
    struct Case {
        int16_t bar;
        int ticks;
        int pitch;
    };
    const Case cases[] = {{0, 1, 65}, {1, 8, 66}, {kBars - 1, 8, 66}};
    std::map<int16_t, std::vector<double>> toNote, toTimer;
    const char* error = nullptr;
    for (auto _ : state) {
        for (int press = 0; press < 7 && !error; ++press) {
            for (const Case& c : cases) {
                BenchView view(c.bar);
                playback::Sequencer seq(view);
                view.timer->setThreadHandler([&seq] { seq.timerTick(); });
                first.at = 0;
                first.armed = true;
                const Clock::time_point click = Clock::now();
                seq.PlayFromCursor();
                const Clock::time_point returned = Clock::now();
                while (first.at == 0 && Clock::now() - click < std::chrono::seconds(5))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const int64_t noteAt = first.at;
                first.armed = false;
                seq.StopTab();
                QCoreApplication::processEvents();
                if (noteAt == 0) {
                    error = "no note-on within 5 s of the click";
                    break;
                }
                const Clock::time_point note{Clock::duration(noteAt)};
                if (first.pitch != c.pitch) {
                    error = "the first note-on is not the chord due first";
                    break;
                }
                // The timer's ticks cannot come sooner than they are due.
                if (note - view.timerStarted < std::chrono::milliseconds(c.ticks * kTickMs) ||
                    view.timerStarted < click || view.timerStarted > returned) {
                    error = "a first note sooner than its ticks allow";
                    break;
                }
                toNote[c.bar].push_back(ms(note - click));
                toTimer[c.bar].push_back(ms(view.timerStarted - click));
            }
        }
    }
    CloseMIDIOut();
    qunsetenv("PLECTRONA_MIDI_LOG");
    pm::setProvider(nullptr);
    if (error) {
        state.SkipWithError(error);
        return;
    }
    for (const Case& c : cases) {
        const std::string name = "bar" + std::to_string(c.bar + 1) + "_";
        const auto& v = toNote[c.bar];
        state.counters[name + "min_ms"] = at(v, 0);
        state.counters[name + "median_ms"] = at(v, 0.5);
        state.counters[name + "max_ms"] = at(v, 1);
        state.counters[name + "to_timer_median_ms"] = at(toTimer[c.bar], 0.5);
    }
    state.counters["bar999_over_bar2_median_ms"] = at(toNote[kBars - 1], 0.5) - at(toNote[1], 0.5);
    state.counters["log_MB"] = double(QFileInfo(log).size()) / 1e6;
    state.SetLabel("SoundFont " + QFileInfo(font).fileName().toStdString());
}
BENCHMARK(BM_ClickToFirstNote)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
