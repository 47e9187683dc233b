// "Play from here" on the last bar of a 15-track, 999-bar song: the silent stepping up to the
// cursor, with everything the program has on that path in use. The built-in synthesizer renders
// into a WAV, PLECTRONA_MIDI_LOG logs every message, and the follow view is drawn into an image
// with the renderer. Wall time from the command to the first audible tick.

#include "FileSynth.h"
#include "PanelView.h"
#include "StrumBar.h"
#include "document/FileManipulation.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "render/Drawing.h"
#include "render/DrawingSurface.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

namespace pm = platform::midi;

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

// Eight eighth-note chords of six strings in every bar of every track.
void buildSong() {
    FileManipulation::ResetDocument();
    Document.Tracks.clear();
    Document.Speed = 64;
    for (int t = 0; t < kTracks; ++t) {
        Track track;
        track.MIDIChannel = int16_t(t < 9 ? t : t + 1);
        track.Instrument = 24;
        track.Tuning = {35, 40, 45, 50, 55, 59, 64};
        track.Bars.assign(kBars, benchsong::eightStrums());
        Document.Tracks.push_back(track);
    }
}

using bench::FileSynth;

// Play from here starts at the last bar of the first track.
class BenchView : public bench::PanelView {
public:
    int16_t CurrentBar() const override { return kBars - 1; }
    void setTimerInterval(int32_t) override {}
    void setTimerEnabled(bool) override {}
};

void BM_PlayFromTheLastBar(benchmark::State& state) {
    app();
    if (pm::generalMidiSoundFont().isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    QTemporaryDir dir;
    const QString log = dir.filePath("midi.log");
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(log));
    FileSynth synth(dir.filePath("out.wav"));
    pm::setProvider(&synth);
    OpenMIDIOut(-1);
    FollowTabPlayback = true;
    BankSelectValue = 128;
    buildSong();
    for (auto _ : state) {
        BenchView view;
        playback::Sequencer seq(view);
        seq.PlayFromCursor();
        state.PauseTiming();
        seq.StopTab();
        state.ResumeTiming();
    }
    CloseMIDIOut();
    state.counters["log_MB"] = double(QFileInfo(log).size()) / 1e6;
    qunsetenv("PLECTRONA_MIDI_LOG");
    pm::setProvider(nullptr);
}
BENCHMARK(BM_PlayFromTheLastBar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
