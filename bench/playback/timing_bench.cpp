// Playback timing as the user hears it: a 60 s song at speed 64 (16 ms ticks) of 1/16 chords
// through the real timer thread and the built-in synth (FluidSynth, file driver), the follow view
// drawn into an image on the user-interface thread, which also stalls for 50 ms every second,
// while four CPU-bound processes run. Every other 1/16 is a rest, so each strum begins after
// silence and its onset can be found in the rendered WAV.
//
// Both the MIDI log and the WAV count from the process's MIDI time base. Figures:
// - wav_*: each strum's onset in the WAV against its due time (the tick's deadline that the log
//   notes): its sound laid over the first one's by cross-correlation, the first's onset being its
//   first sample at a quarter of its peak (benchlog::strumOnsets); the sample's own attack is the
//   median. A level threshold alone moves with the ringing of the strum before (the first has none).
// - aligned_*: each strum's onset against the first one's, less the difference of their due
//   times: how far each strum sounds off its due time, the attack aside.
// - sent_*: how late each strum's first note-on was handed over after its due time (the log).
// - drift_ms: the typical onset error of the last strums against that of the first ones.
// With the third argument 1 the synth plays as a live output does ("live-file": each period asked
// for through the live outputs' callback as a sound card would, on the synth's sample clock), and
// every note is due kScheduleLead and the card's buffer later than the log says: the figures
// count from there.
// The run fails when a figure cannot be right: due times off the 16 ms schedule, a message sent
// before its due time, a strum missing from the WAV or the log, an onset outside its window.

#include "PanelView.h"
#include "StrumLog.h"
#include "document/FileManipulation.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/TimeBase.h"
#include "platform/timer/HiResTimer.h"
#include "platform/timer/Mailbox.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"
#include "render/DrawingSurface.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "timing_bench";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    // Never destroyed: at exit Qt's thread storage may be gone before it (a crash in its destructor).
    static auto* a = new QGuiApplication(argc, argv);
    return *a;
}

constexpr int kBars = 60;           // one bar of 64 ticks lasts a second at speed 64
constexpr int kTicksPerChord = 4;   // 1/16 notes
constexpr int kTicksPerStrum = 8;   // a strum, then a rest
constexpr int kTickUs = 16000;      // 1000 / 64 rounded half to even
constexpr int kRate = 44100;

// The same open E chord every time: each onset has the same attack.
void buildSong() {
    FileManipulation::ResetDocument();
    Document.Speed = 64;
    Track& track = Document.Tracks[0];
    track.Instrument = 24;
    track.Bars.assign(kBars, Bar{});
    const char* frets[] = {"0", "0", "1", "2", "2", "0"};
    for (Bar& bar : track.Bars) {
        bar.Beats = 4;
        bar.BeatUnit = 4;
        bar.Chords.assign(64 / kTicksPerChord, Chord{});
        for (size_t c = 0; c < bar.Chords.size(); ++c) {
            bar.Chords[c].Length = 2;
            if (c % 2 == 0)
                for (int s = 1; s <= 6; ++s)
                    bar.Chords[c].note(s).Fret = QString::fromLatin1(frets[s - 1]);
        }
    }
}

// The real timer control beside the image panel; window work from the timer's thread goes to the
// user-interface thread through a mailbox, as the main window's does.
class BenchView : public bench::PanelView {
public:
    BenchView() : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)) {}
    // Before the timer: it goes after the timer's thread has been joined.
    platform::timer::Mailbox mailbox;
    std::unique_ptr<ctlHiPreTimer> timer;
    QEventLoop* loop = nullptr;

    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override { timer->setEnabled(on); }
    void unloadStatusWindow() override {
        if (loop)
            loop->quit();
    }
    void post(platform::timer::Work work, bool mustArrive) override {
        if (QThread::currentThread() == qApp->thread())
            work();
        else
            mailbox.post(work, mustArrive);
    }
};

using benchlog::BusyProcesses;
using benchlog::percentile;
using benchlog::Strum;
using benchlog::strumsInLog;

double median(std::vector<double> v) { return v.empty() ? 0 : percentile(std::move(v), 0.5); }

void BM_PlaySixtySeconds(benchmark::State& state) {
    app();
    const QString font = platform::midi::generalMidiSoundFont();
    if (font.isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    QTemporaryDir dir;
    const QString logPath = dir.filePath("midi.log");
    const QString wavPath = dir.filePath("out.wav");
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(logPath));
    const bool live = state.range(2) != 0;
    qputenv("PLECTRONA_AUDIO_DRIVER", live ? "live-file" : "file");
    qputenv("PLECTRONA_AUDIO_FILE", QFile::encodeName(wavPath));
    platform::midi::setProvider(nullptr);
    MIDIDeviceCheck = false;
    OpenMIDIOut(-1);
    if (MIDIOutHandle == 0) {
        state.SkipWithError("the built-in synth did not open");
        return;
    }
    // No reverb or chorus tail, so the rest before each strum is silent.
    SendControlChange(0, 91, 0);
    SendControlChange(0, 93, 0);
    FollowTabPlayback = true;
    BankSelectValue = 0;
    buildSong();
    const int stallMs = int(state.range(0));
    const int busy = int(state.range(1));

    for (auto _ : state) {
        BusyProcesses load(busy);
        BenchView view;
        playback::Sequencer seq(view);
        view.timer->setThreadHandler([&seq] { seq.timerTick(); });
        QEventLoop loop;
        view.loop = &loop;
        QTimer stall;
        stall.setInterval(1000);
        QObject::connect(&stall, &QTimer::timeout, [stallMs] {
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(stallMs);
            while (Clock::now() < until) {
            }
        });
        if (stallMs > 0)
            stall.start();
        seq.PlayTab();
        loop.exec();
        // Joins the timer's thread before the sequencer it runs goes.
        view.timer->setEnabled(false);
    }
    // The WAV is complete (its header written) once the device closes.
    CloseMIDIOut();
    for (const char* name : {"PLECTRONA_MIDI_LOG", "PLECTRONA_AUDIO_DRIVER", "PLECTRONA_AUDIO_FILE"})
        qunsetenv(name);
    state.SetLabel("SoundFont " + QFileInfo(font).fileName().toStdString() + ", timer " +
                   platform::timer::timerScheduling().toStdString() + (live ? ", live output" : ", file"));
    // A live output sounds each message the lead after its due time, and the sound card's buffer
    // (two periods of 128 frames, as the live file keeps) after that.
    const long long leadUs =
        live ? std::chrono::microseconds(platform::midi::kScheduleLead).count() + 2 * 128 * 1'000'000LL / kRate : 0;

    std::vector<Strum> strums = strumsInLog(logPath);
    const size_t expected = size_t(kBars) * 64 / kTicksPerStrum;
    if (strums.size() != expected) {
        state.SkipWithError(("the log holds " + std::to_string(strums.size()) + " strums, not " +
                             std::to_string(expected)).c_str());
        return;
    }
    std::vector<double> late;
    for (size_t n = 0; n < strums.size(); ++n) {
        const Strum& s = strums[n];
        if (s.due < 0) {
            state.SkipWithError("a strum in the log has no due time");
            return;
        }
        if (s.due - strums[0].due != static_cast<long long>(n) * kTicksPerStrum * kTickUs) {
            state.SkipWithError("due times in the log are off the tick schedule");
            return;
        }
        if (s.sent < s.due) {
            state.SkipWithError("a strum was handed over before it was due");
            return;
        }
        late.push_back(double(s.sent - s.due) / 1000.0);
    }

    // Each onset as benchlog::strumOnsets finds it (laid onto the first strum, which begins in
    // silence), searched from 30 ms before its due time to 50 ms after; it must not lie at the
    // window's start (sound already there).
    const benchlog::WavFrames wav = benchlog::readWavFrames(wavPath);
    std::vector<long long> dueFrames;
    for (Strum& s : strums) {
        s.due += leadUs;
        dueFrames.push_back(s.due * kRate / 1'000'000);
        if (dueFrames.back() - kRate * 30 / 1000 < 0 ||
            dueFrames.back() + kRate * 50 / 1000 >= static_cast<long long>(wav.level.size())) {
            state.SkipWithError("the WAV does not cover every strum");
            return;
        }
    }
    const std::vector<long long> onsets = benchlog::strumOnsets(wav, dueFrames, kRate, 50);
    std::vector<double> onsetErrors;
    for (size_t n = 0; n < strums.size(); ++n) {
        if (onsets[n] == benchlog::kNotInWav) {
            state.SkipWithError("a strum is missing from the WAV");
            return;
        }
        if (onsets[n] == benchlog::kNotSilent) {
            state.SkipWithError("a strum's window in the WAV is not silent before it");
            return;
        }
        onsetErrors.push_back(double(onsets[n] * 1'000'000 / kRate - strums[n].due) / 1000.0);
    }
    const double attack = median(onsetErrors);
    if (attack < 0 || attack > 30) {
        state.SkipWithError("onsets lie before their due time or far after it");
        return;
    }
    double worst = 0;
    size_t worstAt = 0;
    for (size_t n = 0; n < onsetErrors.size(); ++n)
        if (std::abs(onsetErrors[n] - attack) > worst) {
            worst = std::abs(onsetErrors[n] - attack);
            worstAt = n;
        }
    // Each strum against the first, from where their due times put them.
    std::vector<double> aligned;
    for (size_t n = 0; n < strums.size(); ++n)
        aligned.push_back(double((onsets[n] - dueFrames[n]) - (onsets[0] - dueFrames[0])) * 1000.0 / kRate);
    double alignedWorst = 0;
    for (double a : aligned)
        alignedWorst = std::max(alignedWorst, std::abs(a - median(aligned)));
    if (alignedWorst > 4.5) {
        state.SkipWithError("a strum lies outside the window its due time gives it");
        return;
    }
    state.counters["aligned_min_ms"] = *std::min_element(aligned.begin(), aligned.end()) - median(aligned);
    state.counters["aligned_max_ms"] = *std::max_element(aligned.begin(), aligned.end()) - median(aligned);
    state.counters["aligned_worst_ms"] = alignedWorst;
    state.counters["strums"] = double(strums.size());
    state.counters["wav_min_ms"] = *std::min_element(onsetErrors.begin(), onsetErrors.end());
    state.counters["wav_median_ms"] = attack;
    state.counters["wav_max_ms"] = *std::max_element(onsetErrors.begin(), onsetErrors.end());
    state.counters["wav_off_attack_max_ms"] = worst;
    state.counters["wav_worst_strum"] = double(worstAt);
    state.counters["sent_p50_ms"] = percentile(late, 0.5);
    state.counters["sent_p99_ms"] = percentile(late, 0.99);
    state.counters["sent_max_ms"] = *std::max_element(late.begin(), late.end());
    const size_t edge = 100;
    state.counters["drift_ms"] = median({onsetErrors.end() - edge, onsetErrors.end()}) -
                                 median({onsetErrors.begin(), onsetErrors.begin() + edge});
}
// Arguments: the UI thread's stall every second in ms, the number of busy processes, a live output.
BENCHMARK(BM_PlaySixtySeconds)
    ->Args({0, 0, 0})
    ->Args({50, 4, 0})
    ->Args({0, 0, 1})
    ->Args({50, 4, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
