// Playback timing as the user hears it: a 60 s song at speed 64 (16 ms ticks) of 1/16 chords
// through the real timer thread and the built-in synth (FluidSynth, file driver), the follow
// view drawn into an image on the user-interface thread, which also stalls for 50 ms every
// second, while four CPU-bound processes run. Each chord's first note-on in the MIDI log is
// measured against the whole-millisecond schedule: start + tick x 16 ms.

#include "PanelView.h"
#include "document/FileManipulation.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/DeviceProvider.h"
#include "platform/timer/HiResTimer.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"
#include "render/Drawing.h"
#include "render/DrawingSurface.h"

#include <QEventLoop>
#include <QFile>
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
    static QGuiApplication a(argc, argv);
    return a;
}

constexpr int kBars = 60;          // one bar of 64 ticks lasts a second at speed 64
constexpr int kTicksPerChord = 4;  // 1/16 notes
constexpr int kTickMs = 16;        // 1000 / 64 rounded half to even

void buildSong() {
    FileManipulation::ResetDocument();
    Document.Speed = 64;
    Track& track = Document.Tracks[0];
    track.Instrument = 24;
    track.Bars.assign(kBars, Bar{});
    for (int b = 0; b < kBars; ++b) {
        Bar& bar = track.Bars[size_t(b)];
        bar.Beats = 4;
        bar.BeatUnit = 4;
        bar.Chords.assign(64 / kTicksPerChord, Chord{});
        for (size_t c = 0; c < bar.Chords.size(); ++c) {
            bar.Chords[c].Length = 2;
            for (int s = 1; s <= 6; ++s)
                bar.Chords[c].note(s).Fret = QString::number((b + int(c) + s) % 12);
        }
    }
}

// The real timer control beside the image panel; window work from the timer's thread is queued
// to the user-interface thread as the main window's is.
class BenchView : public bench::PanelView {
public:
    BenchView() : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)) {}
    std::unique_ptr<ctlHiPreTimer> timer;
    Clock::time_point started;
    QEventLoop* loop = nullptr;

    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override {
        if (on)
            started = Clock::now();
        timer->setEnabled(on);
    }
    void unloadStatusWindow() override {
        if (loop)
            loop->quit();
    }
    void post(std::function<void()> work) override {
        if (QThread::currentThread() == qApp->thread())
            work();
        else
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    }
};

// CPU-bound processes for the length of a run.
class BusyProcesses {
public:
    explicit BusyProcesses(int n) {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Never outlive the benchmark.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    asm volatile("");
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> m_pids;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double median(std::vector<double> v) { return v.empty() ? 0 : percentile(std::move(v), 0.5); }

void BM_PlaySixtySeconds(benchmark::State& state) {
    app();
    QTemporaryDir dir;
    const QString logPath = dir.filePath("midi.log");
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(logPath));
    qputenv("PLECTRONA_AUDIO_DRIVER", "file");
    qputenv("PLECTRONA_AUDIO_FILE", QFile::encodeName(dir.filePath("out.wav")));
    platform::midi::setProvider(nullptr);
    MIDIDeviceCheck = false;
    OpenMIDIOut(-1);
    const Clock::time_point opened = Clock::now();
    if (MIDIOutHandle == 0) {
        state.SkipWithError("the built-in synth did not open");
        return;
    }
    FollowTabPlayback = true;
    BankSelectValue = 0;
    buildSong();
    const int stallMs = int(state.range(0));
    const int busy = int(state.range(1));

    Clock::time_point started;
    // Per tick, on the timer's thread: when it woke and when its work was done.
    std::vector<std::pair<Clock::time_point, Clock::time_point>> ticks;
    ticks.reserve(8192);
    for (auto _ : state) {
        BusyProcesses load(busy);
        BenchView view;
        playback::Sequencer seq(view);
        view.timer->setThreadHandler([&seq, &ticks] {
            const Clock::time_point woke = Clock::now();
            seq.timerTick();
            if (ticks.size() < ticks.capacity())
                ticks.emplace_back(woke, Clock::now());
        });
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
        started = view.started;
    }
    CloseMIDIOut();
    for (const char* name : {"PLECTRONA_MIDI_LOG", "PLECTRONA_AUDIO_DRIVER", "PLECTRONA_AUDIO_FILE"})
        qunsetenv(name);

    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no MIDI log");
        return;
    }
    // The first note-on after each bank select is a chord's onset.
    std::vector<long long> onsets;
    bool waiting = false;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() < 4)
            continue;
        if (parts[1] == "B0" && parts[2] == "00")
            waiting = true;
        else if (waiting && parts[1] == "90" && parts[3] != "00") {
            onsets.push_back(parts[0].toLongLong());
            waiting = false;
        }
    }
    if (onsets.size() < 100) {
        state.SkipWithError("too few onsets in the MIDI log");
        return;
    }
    const long long start = std::chrono::duration_cast<std::chrono::microseconds>(started - opened).count();
    std::vector<double> errors;
    for (size_t n = 0; n < onsets.size(); ++n) {
        const long long tick = 1 + static_cast<long long>(n) * kTicksPerChord;
        errors.push_back(double(onsets[n] - (start + tick * kTickMs * 1000)) / 1000.0);
    }
    std::vector<double> absErrors(errors.size());
    std::transform(errors.begin(), errors.end(), absErrors.begin(), [](double e) { return std::abs(e); });
    const size_t edge = 100;
    // Where lateness comes from: the thread waking late, or the tick's own work (locks, the log).
    double wakeMax = 0;
    double workMax = 0;
    for (size_t n = 0; n < ticks.size(); ++n) {
        const auto due = started + std::chrono::milliseconds(kTickMs) * static_cast<int64_t>(n + 1);
        wakeMax = std::max(wakeMax, std::chrono::duration<double, std::milli>(ticks[n].first - due).count());
        workMax = std::max(
            workMax, std::chrono::duration<double, std::milli>(ticks[n].second - ticks[n].first).count());
    }
    state.counters["wake_max_ms"] = wakeMax;
    state.counters["work_max_ms"] = workMax;
    // Where the worst onset fell: the first ones include the synth's first rendering.
    state.counters["max_at_onset"] =
        double(std::max_element(absErrors.begin(), absErrors.end()) - absErrors.begin());
    state.counters["onsets"] = double(errors.size());
    state.counters["p50_ms"] = percentile(absErrors, 0.5);
    state.counters["p99_ms"] = percentile(absErrors, 0.99);
    state.counters["max_ms"] = *std::max_element(absErrors.begin(), absErrors.end());
    state.counters["late50_n"] =
        double(std::count_if(errors.begin(), errors.end(), [](double e) { return e > 50; }));
    // The typical error of the last onsets against that of the first ones.
    state.SetLabel(platform::timer::timerScheduling().toStdString());
    state.counters["drift_ms"] =
        median({errors.end() - edge, errors.end()}) - median({errors.begin(), errors.begin() + edge});
}
// Arguments: the UI thread's stall every second in ms, the number of busy processes.
BENCHMARK(BM_PlaySixtySeconds)
    ->Args({0, 0})
    ->Args({50, 4})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
