// "Play from here" in the main window on a 15-track, 999-bar song: from the toolbar's click to
// the first note-on the built-in synthesizer (rendering into a WAV) receives, through the window's
// own PlayTimer thread, with PLECTRONA_MIDI_LOG logging every message and following on. The
// cursor stands on bar 1, bar 2 and bar 999, clicked in turn seven times each.
//
// The first chord of the cursor's bar sounds on the first tick whatever the bar: bar 1 needs no
// stepping, and bar 999 against bar 2 is the stepping's own cost. "click" is the click handler's
// own time; a first note sooner than its tick allows, or not the cursor bar's first chord, fails
// the run.

#include "BenchApp.h"
#include "FileSynth.h"
#include "StrumLog.h"
#include "StrumBar.h"
#include "document/FileManipulation.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "playback/MIDI_OUT.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

namespace {

namespace pm = platform::midi;
using Clock = std::chrono::steady_clock;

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

using bench::FirstNote;
using bench::WatchedSynth;
using benchlog::percentile;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ClickToFirstNote(benchmark::State& state) {
    bench::app();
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

    // Cursor bar (0-based): ticks from the timer's start to the first note, and its top pitch.
    struct Case {
        int16_t bar;
        int ticks;
        int pitch;
    };
    const Case cases[] = {{0, 1, 65}, {1, 1, 65}, {kBars - 1, 1, 65}};
    std::map<int16_t, std::vector<double>> toNote, toReturn;
    const char* error = nullptr;
    for (auto _ : state) {
        frmMain win([](QDialog&) { return 1; });
        win.resize(1600, 1200);
        win.show();
        QCoreApplication::processEvents();
        buildSong();
        if (MIDIOutHandle == 0)
            error = "the built-in synth is not open";
        for (int press = 0; press < 7 && !error; ++press) {
            for (const Case& c : cases) {
                win.view().CurrentTrack = 0;
                win.view().CurrentBar = c.bar;
                first.at = 0;
                first.armed = true;
                const Clock::time_point click = Clock::now();
                win.imgToolbar_Click(6);
                const Clock::time_point returned = Clock::now();
                while (first.at == 0 && Clock::now() - click < std::chrono::seconds(5))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const int64_t noteAt = first.at;
                first.armed = false;
                win.StopTab();
                QCoreApplication::processEvents();
                if (noteAt == 0) {
                    error = "no note-on within 5 s of the click";
                    break;
                }
                const Clock::time_point note{Clock::duration(noteAt)};
                if (first.pitch != c.pitch) {
                    error = "the first note-on is not the cursor bar's first chord";
                    break;
                }
                // The timer starts inside the click; its ticks cannot come sooner than they are due.
                if (note - click < std::chrono::milliseconds(c.ticks * kTickMs)) {
                    error = "a first note sooner than its ticks allow";
                    break;
                }
                toNote[c.bar].push_back(ms(note - click));
                toReturn[c.bar].push_back(ms(returned - click));
            }
        }
        frmMisc::Unload();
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
        state.counters[name + "min_ms"] = percentile(v, 0);
        state.counters[name + "median_ms"] = percentile(v, 0.5);
        state.counters[name + "max_ms"] = percentile(v, 1);
        state.counters[name + "click_median_ms"] = percentile(toReturn[c.bar], 0.5);
    }
    state.counters["bar999_over_bar2_median_ms"] = percentile(toNote[kBars - 1], 0.5) - percentile(toNote[1], 0.5);
    state.counters["log_MB"] = double(QFileInfo(log).size()) / 1e6;
    state.SetLabel("SoundFont " + QFileInfo(font).fileName().toStdString());
}
BENCHMARK(BM_ClickToFirstNote)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
