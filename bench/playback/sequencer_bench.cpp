// The cost of one playback tick of a four-track song at speed 64, in process, with and without
// the follow view drawn into a 577 x 305 image by the renderer. Timing against the schedule,
// through the real timer thread, is timing_bench's.

#include "PanelView.h"
#include "document/FileManipulation.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"
#include "render/DrawingSurface.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "sequencer_bench";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    // Never destroyed: at exit Qt's thread storage may be gone before it (a crash in its destructor).
    static auto* a = new QGuiApplication(argc, argv);
    return *a;
}

// Four tracks of 64 bars: eighths, quarters, sixteenths and halves of six-string chords.
void buildSong() {
    FileManipulation::ResetDocument();
    Document.Tracks.clear();
    Document.Speed = 64;
    const int16_t lengths[] = {3, 4, 2, 5};
    for (int t = 0; t < 4; ++t) {
        Track track;
        track.MIDIChannel = int16_t(t);
        track.Instrument = 24;
        track.Tuning = {35, 40, 45, 50, 55, 59, 64};
        const int chords = 64 / (1 << lengths[t]);
        for (int b = 0; b < 64; ++b) {
            Bar bar;
            bar.Beats = 4;
            bar.BeatUnit = 4;
            for (int c = 0; c < chords; ++c) {
                Chord chord;
                chord.Length = lengths[t];
                for (int s = 1; s <= 6; ++s)
                    chord.note(s).Fret = QString::number((b + c + s) % 12);
                bar.Chords.push_back(chord);
            }
            track.Bars.push_back(bar);
        }
        Document.Tracks.push_back(track);
    }
}

// The real timer control beside the image panel.
class BenchView : public bench::PanelView {
public:
    BenchView() : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)) {}
    std::unique_ptr<ctlHiPreTimer> timer;

    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override { timer->setEnabled(on); }
};

void BM_OneTick(benchmark::State& state) {
    app();
    platform::midi::setProvider(&platform::midi::RecordingMidi::instance());
    OpenMIDIOut(-1);
    FollowTabPlayback = state.range(0) != 0;
    buildSong();
    BenchView view;
    playback::Sequencer seq(view);
    seq.PlayTab();
    view.timer->setEnabled(false);
    int ticks = 0;
    for (auto _ : state) {
        seq.PlayTimer_Timer();
        // The song lasts 4096 ticks; start again before its end.
        if (++ticks == 4000) {
            state.PauseTiming();
            seq.PlayTab();
            view.timer->setEnabled(false);
            platform::midi::RecordingMidi::instance().clearRecord();
            ticks = 0;
            state.ResumeTiming();
        }
    }
    CloseMIDIOut();
    platform::midi::setProvider(nullptr);
}
BENCHMARK(BM_OneTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
