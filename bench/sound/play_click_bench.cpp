// Play and Play from here in the main window on the large song (15 tracks x 999 bars x 32 chords,
// about 41 MB as kz4, tempo markers all through): the click handler's own time on the window
// thread, and from the click to the first note-on the built-in synthesizer (rendering into a WAV)
// receives through the window's own PlayTimer thread, with following on. Play, then Play from
// here on bars 1, 2 and 999, pressed in turn seven times each; the first Play of the process on
// its own.
//
// Stop's time on the window thread is measured too: it must search no song there.
//
// Every start waits one tick of the song speed (100 ms) before its first chord, whatever the bar;
// bar 999 against bar 2 is the silent stepping's own cost. Play from here's click returns while
// the stepping runs, and the timer starts when it ends: the click's time is the window's alone.
// A first note sooner than that tick, or not the first chord of the bar pressed, fails the run.

#include "../document/LargeSong.h"
#include "BenchApp.h"
#include "FileSynth.h"
#include "StrumLog.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_OUT.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

namespace pm = platform::midi;
using Clock = std::chrono::steady_clock;

using bench::FirstNote;
using bench::WatchedSynth;
using benchlog::percentile;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The key the first tick strikes first from the bar: the tracks in order, the strings from 1.
int firstPitch(int bar) {
    for (const Track& t : Document.Tracks) {
        const Chord& c = t.Bars[size_t(bar)].Chords[0];
        for (int s = 1; s <= 7; ++s)
            if (vb::IsNumeric(c.note(s).Fret))
                return c.note(s).Fret.toInt() + t.Tuning[size_t(7 - s)];
    }
    return -1;
}

void BM_PlayClick(benchmark::State& state) {
    bench::app();
    const QString font = pm::generalMidiSoundFont();
    if (font.isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    QTemporaryDir dir;
    FirstNote first;
    WatchedSynth synth(dir.filePath("out.wav"), first);
    pm::setProvider(&synth);
    MIDIDeviceCheck = false;
    OpenMIDIOut(-1);
    FollowTabPlayback = true;
    BankSelectValue = 128;

    // -1: Play; otherwise Play from here on that bar (0-based).
    const int cases[] = {-1, 0, 1, 998};
    std::map<int, std::vector<double>> toNote, click, stop;
    double firstClick = 0, firstNote = 0;
    const char* error = nullptr;
    for (auto _ : state) {
        frmMain win([](QDialog&) { return 1; });
        win.resize(1600, 1200);
        win.show();
        QCoreApplication::processEvents();
        Document = kz4bench::makeLargeDocument();
        const int16_t speed = Document.Speed;
        const auto tick = std::chrono::milliseconds(1000 / speed);
        if (MIDIOutHandle == 0)
            error = "the built-in synth is not open";
        for (int press = 0; press < 7 && !error; ++press) {
            for (const int c : cases) {
                win.view().CurrentTrack = 0;
                win.view().CurrentBar = int16_t(std::max(c, 0));
                first.at = 0;
                first.armed = true;
                const Clock::time_point clicked = Clock::now();
                win.imgToolbar_Click(c < 0 ? 5 : 6);
                const Clock::time_point returned = Clock::now();
                while (first.at == 0 && Clock::now() - clicked < std::chrono::seconds(5))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                const int64_t noteAt = first.at;
                first.armed = false;
                const Clock::time_point stopping = Clock::now();
                win.StopTab();
                const double stopMs = ms(Clock::now() - stopping);
                QCoreApplication::processEvents();
                if (noteAt == 0) {
                    error = "no note-on within 5 s of the click";
                    break;
                }
                const Clock::time_point note{Clock::duration(noteAt)};
                if (first.pitch != firstPitch(std::max(c, 0))) {
                    error = "the first note-on is not the first chord of the bar pressed";
                    break;
                }
                // The timer starts inside the click; its first tick is one song-speed tick later.
                if (note - clicked < tick) {
                    error = "a first note sooner than its tick allows";
                    break;
                }
                if (press == 0 && c < 0 && toNote.empty()) {
                    firstClick = ms(returned - clicked);
                    firstNote = ms(note - clicked);
                    continue;
                }
                toNote[c].push_back(ms(note - clicked));
                click[c].push_back(ms(returned - clicked));
                stop[c].push_back(stopMs);
            }
        }
        frmMisc::Unload();
    }
    CloseMIDIOut();
    pm::setProvider(nullptr);
    if (error) {
        state.SkipWithError(error);
        return;
    }
    for (const int c : cases) {
        const std::string name = c < 0 ? "play_" : "bar" + std::to_string(c + 1) + "_";
        state.counters[name + "click_median_ms"] = percentile(click[c], 0.5);
        state.counters[name + "click_max_ms"] = percentile(click[c], 1);
        state.counters[name + "note_min_ms"] = percentile(toNote[c], 0);
        state.counters[name + "note_median_ms"] = percentile(toNote[c], 0.5);
        state.counters[name + "note_max_ms"] = percentile(toNote[c], 1);
        state.counters[name + "stop_median_ms"] = percentile(stop[c], 0.5);
        state.counters[name + "stop_max_ms"] = percentile(stop[c], 1);
    }
    state.counters["first_play_click_ms"] = firstClick;
    state.counters["first_play_note_ms"] = firstNote;
    state.counters["bar999_over_bar2_median_ms"] = percentile(toNote[998], 0.5) - percentile(toNote[1], 0.5);
    state.counters["bar999_over_bar2_max_ms"] = percentile(toNote[998], 1) - percentile(toNote[1], 0.5);
    state.counters["bar1_over_bar2_median_ms"] = percentile(toNote[0], 0.5) - percentile(toNote[1], 0.5);
    state.SetLabel("SoundFont " + QFileInfo(font).fileName().toStdString());
}
BENCHMARK(BM_PlayClick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
