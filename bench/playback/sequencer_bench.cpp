// Playback of a four-track song at speed 64 (16 ms ticks) for 60 s, in process: the real timer
// control and its thread, the tick over Document, the follow view drawn into a 577 x 305 image
// with the renderer, and every message written to PLECTRONA_MIDI_LOG by the MIDI layer. Each
// chord's onset (its bank select in the log) is measured against the timer's start + tick x 16 ms.
// Also the cost of one tick on its own, with and without the follow view.

#include "document/FileManipulation.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"
#include "render/DrawingSurface.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "sequencer_bench";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    static QGuiApplication a(argc, argv);
    return a;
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

// The window side, without windows: the real timer control and an image for the panel.
class BenchView : public playback::PlaybackView {
public:
    BenchView() : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)), panel(577, 305) {}
    std::unique_ptr<ctlHiPreTimer> timer;
    render::ImageSurface panel;
    int16_t marker = 32;
    std::chrono::steady_clock::time_point started;
    QEventLoop* loop = nullptr;

    int16_t CurrentTrack() const override { return 0; }
    int16_t CurrentBar() const override { return 0; }
    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override {
        if (on)
            started = std::chrono::steady_clock::now();
        timer->setEnabled(on);
    }
    int panelWidth() const override { return 577; }
    void clearPanel() override { panel.Cls(); }
    void drawBarTabOnly(int16_t t, int16_t b, int16_t x, int16_t y, int16_t spacing) override {
        render::DrawBarTabOnly(panel, t, b, x, y, spacing);
    }
    void refreshPanel() override { panel.image(); }
    void printOnPanel(int16_t x, int16_t y, const QString& text) override {
        panel.CurrentX = x;
        panel.CurrentY = y;
        panel.Print(text);
    }
    void setMarkerLeft(int16_t left) override { marker = left; }
    void hideMarker() override {}
    void showPlaybackPanel() override {}
    void showStatusWindow() override {}
    void unloadStatusWindow() override {
        if (loop)
            loop->quit();
    }
    void setMainVisible(bool) override {}
    void showError(const QString&, const QString&) override {}
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_PlaySpeed64For60sFollowing(benchmark::State& state) {
    app();
    QTemporaryDir dir;
    const QString logPath = dir.filePath("midi.log");
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(logPath));
    platform::midi::setProvider(&platform::midi::RecordingMidi::instance());
    OpenMIDIOut(-1);
    // The log counts from the device's opening; this is within microseconds of it.
    const auto opened = std::chrono::steady_clock::now();
    FollowTabPlayback = true;
    BankSelectValue = 128;
    buildSong();

    std::chrono::steady_clock::time_point started;
    for (auto _ : state) {
        BenchView view;
        playback::Sequencer seq(view);
        QObject::connect(view.timer.get(), &ctlHiPreTimer::Timer, [&seq] { seq.PlayTimer_Timer(); });
        QEventLoop loop;
        view.loop = &loop;
        QTimer::singleShot(60'000 + 8, &loop, [&] { seq.StopTab(); });
        seq.PlayTab();
        loop.exec();
        started = view.started;
    }
    CloseMIDIOut();
    qunsetenv("PLECTRONA_MIDI_LOG");
    platform::midi::setProvider(nullptr);

    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no MIDI log");
        return;
    }
    std::vector<std::pair<long long, QString>> lines;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() >= 2)
            lines.emplace_back(parts[0].toLongLong(), QString::fromLatin1(parts.mid(1).join(' ')));
    }
    // Tick n is due n intervals after the timer was started.
    const long long start = std::chrono::duration_cast<std::chrono::microseconds>(started - opened).count();
    // Onsets per track in order; every chord's PlayStrum starts with its bank select.
    std::map<int, std::vector<long long>> onsets;
    for (const auto& [us, text] : lines)
        if (text.endsWith(" 00 80") && text.startsWith('B'))
            onsets[text.mid(1, 1).toInt(nullptr, 16)].push_back(us);
    const int ticksPerChord[] = {8, 16, 4, 32};
    std::vector<double> errors;
    double lastError = 0;
    long long lastTime = 0;
    for (const auto& [track, times] : onsets) {
        for (size_t n = 0; n < times.size(); ++n) {
            const long long tick = 1 + static_cast<long long>(n) * ticksPerChord[track];
            const double e = double(times[n] - (start + tick * 16'000)) / 1000.0;
            errors.push_back(e);
            if (times[n] > lastTime) {
                lastTime = times[n];
                lastError = e;
            }
        }
    }
    std::vector<double> absErrors(errors.size());
    std::transform(errors.begin(), errors.end(), absErrors.begin(), [](double e) { return std::abs(e); });
    state.counters["onsets"] = double(errors.size());
    state.counters["median_ms"] = percentile(absErrors, 0.5);
    state.counters["p99_ms"] = percentile(absErrors, 0.99);
    state.counters["max_ms"] = *std::max_element(absErrors.begin(), absErrors.end());
    state.counters["drift_end_ms"] = lastError;
}
BENCHMARK(BM_PlaySpeed64For60sFollowing)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
