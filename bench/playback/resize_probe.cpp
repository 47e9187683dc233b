// "Play from here" in the real program (kz350) on an X screen while its main window is resized
// every 0.4 s, as a user dragging the window's corner does, optionally with four CPU-bound
// processes beside it. The built-in synth plays as a live output does ("live-file": each period
// asked for through the live outputs' callback, as a sound card with two periods of buffer asks).
// Not a Google Benchmark: the program is a process of its own, watched from outside.
//
//   resize_probe [busy processes] [seconds]     0 and 30 by default
//
// The song: one track at speed 64 (16 ms ticks) of 1/16 chords, every other one a rest, so a
// strum is due every 128 ms and each begins after silence. Figures, from the MIDI log and the WAV
// (both count from the program's MIDI time base):
// - sent: how late each strum's first note-on was handed to the synth after its due time;
// - onset: where each strum begins (benchlog::strumOnsets: laid onto the first, which begins in
//   silence), against its due time plus the lead (kScheduleLead and the two periods of buffer);
//   the sample's own attack is the median,
//   and "off" is the worst strum's distance from it, in ms and in frames;
// - gaps: the shortest and longest distance between two onsets (due 128 ms apart).
// It fails when a figure cannot be right (no strums, due times off the schedule, a strum missing
// from the WAV) and, with exit code 2, when a strum lies more than one synth block (64 frames)
// off the median.

#include "StrumLog.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "platform/midi/MidiOut.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kTicksPerStrum = 8;
constexpr long long kTickUs = 16000;
constexpr int kBlock = 64;  // the synth's block: a message enters it at a block's start

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QByteArray song(int bars) {
    FileManipulation::ResetDocument();
    TabFile f = Document;
    f.Title = QStringLiteral("Resize");
    f.Speed = 64;
    f.Reverb = false;
    Track track = f.Tracks.at(0);
    track.Instrument = 24;
    Bar bar;
    bar.Beats = 4;
    bar.BeatUnit = 4;
    const char* frets[] = {"0", "0", "1", "2", "2", "0"};
    bar.Chords.assign(16, Chord{});
    for (size_t c = 0; c < bar.Chords.size(); ++c) {
        bar.Chords[c].Length = 2;
        if (c % 2 == 0)
            for (int s = 1; s <= 6; ++s)
                bar.Chords[c].note(s).Fret = QString::fromLatin1(frets[s - 1]);
    }
    track.Bars.assign(static_cast<size_t>(bars), bar);
    f.Tracks.assign(1, track);
    return document::writeTabFile(f);
}

// The program's main window: the largest viewable top-level window.
Window mainWindow(Display* d) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    long largest = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            long(a.width) * a.height > largest && a.width >= 600) {
            largest = long(a.width) * a.height;
            found = children[i];
        }
    }
    if (children)
        XFree(children);
    return found;
}

using benchlog::BusyProcesses;
using benchlog::percentile;
using benchlog::Strum;
using benchlog::strumsInLog;

int probe(int busy, int seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run it under xvfb-run\n");
        return 1;
    }
    QTemporaryDir dir;
    // PROBE_KEEP: the song, the log and the WAV stay for a look afterwards.
    if (qEnvironmentVariableIsSet("PROBE_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files kept in %s\n", qPrintable(dir.path()));
    }
    const QString songPath = dir.filePath(QStringLiteral("resize.kz4"));
    const int bars = seconds;  // a bar of 64 ticks lasts 1.024 s
    {
        QFile f(songPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(song(bars)) <= 0)
            return 1;
    }
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    const QString log = dir.filePath(QStringLiteral("midi.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PLECTRONA_AUDIO_DRIVER"), QStringLiteral("live-file"));
    env.insert(QStringLiteral("PLECTRONA_AUDIO_FILE"), wav);
    env.insert(QStringLiteral("PLECTRONA_MIDI_LOG"), log);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral(KZ350_PATH), {songPath});
    if (!p.waitForStarted(10000))
        return 1;
    const double t0 = nowMs();
    Window win = 0;
    while (!win && nowMs() - t0 < 30000) {
        QThread::msleep(50);
        win = mainWindow(display);
    }
    if (!win) {
        std::fprintf(stderr, "the main window never showed\n");
        p.kill();
        p.waitForFinished();
        return 1;
    }
    // The SoundFont loads beside the window; playback waits for it in any case.
    QThread::msleep(2000);
    XWindowAttributes a{};
    XGetWindowAttributes(display, win, &a);
    const int width = a.width;
    const int height = a.height;
    int result = 0;
    int resized = 0;  // sizes the window had taken when the next came
    {
        BusyProcesses load(busy);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("176"),
                                                      QStringLiteral("31"), QStringLiteral("click"),
                                                      QStringLiteral("1")});
        // Every 0.4 s the window changes size, between its own and about two thirds of it.
        const double start = nowMs();
        const double end = start + double(bars) * 1024.0 + 1500.0;
        bool small = false;
        for (double next = start + 400.0; nowMs() < end; next += 400.0) {
            while (nowMs() < next)
                QThread::usleep(500);
            XWindowAttributes now{};
            if (XGetWindowAttributes(display, win, &now) && now.width == (small ? width * 2 / 3 : width))
                ++resized;
            small = !small;
            XResizeWindow(display, win, unsigned(small ? width * 2 / 3 : width), unsigned(small ? height * 2 / 3 : height));
            XFlush(display);
        }
    }
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
    XCloseDisplay(display);

    std::vector<Strum> strums = strumsInLog(log);
    const size_t expected = size_t(bars) * 64 / kTicksPerStrum;
    if (strums.size() != expected) {
        std::fprintf(stderr, "the log holds %zu strums, not %zu\n", strums.size(), expected);
        return 1;
    }
    std::vector<double> late;
    int slid = 0;
    for (size_t n = 0; n < strums.size(); ++n) {
        // A tick that runs far past its deadline moves the schedule on by its lateness, so a
        // strum may come later than the one before it plus its length, never sooner.
        const long long gap = n == 0 ? 0 : strums[n].due - strums[n - 1].due;
        if (strums[n].due < 0 || (n > 0 && gap < (long long)kTicksPerStrum * kTickUs)) {
            std::fprintf(stderr, "due times in the log are off the tick schedule (strum %zu)\n", n);
            return 1;
        }
        slid += n > 0 && gap != (long long)kTicksPerStrum * kTickUs;
        late.push_back(double(strums[n].sent - strums[n].due) / 1000.0);
    }
    std::printf("the schedule slid %d times past a late tick\n", slid);
    const long long leadUs = std::chrono::microseconds(platform::midi::kScheduleLead).count() +
                             2LL * 128 * 1'000'000 / kRate;
    const benchlog::WavFrames frames = benchlog::readWavFrames(wav);
    std::vector<long long> dueFrames;
    for (const Strum& s : strums) {
        dueFrames.push_back((s.due + leadUs) * kRate / 1'000'000);
        if (dueFrames.back() + kRate / 4 >= static_cast<long long>(frames.level.size())) {
            std::fprintf(stderr, "the WAV (%.1f s) does not cover the strum due at %.1f s\n",
                         double(frames.level.size()) / kRate, double(s.due) / 1e6);
            return 1;
        }
    }
    // A strum's first frame at a quarter of its peak put most strums but never the first (which
    // alone begins in silence) an attack's waveform peak early: the first seemed 100 frames late.
    const std::vector<long long> placed = benchlog::strumOnsets(frames, dueFrames, kRate);
    std::vector<long long> onsets;
    std::vector<double> errors;
    std::vector<size_t> found;  // the strum each onset belongs to
    int missing = 0;
    for (size_t n = 0; n < strums.size(); ++n) {
        if (placed[n] < 0) {
            std::printf("strum due at %.1f ms: %s\n", double(strums[n].due) / 1000.0,
                        placed[n] == benchlog::kNotInWav ? "not in the WAV within 250 ms"
                                                         : "its window is not silent");
            ++missing;
            continue;
        }
        onsets.push_back(placed[n]);
        errors.push_back(double(placed[n] - dueFrames[n]));
        found.push_back(n);
    }
    if (errors.empty()) {
        std::fprintf(stderr, "no strum sounds in the WAV\n");
        return 1;
    }
    const double attack = percentile(errors, 0.5);
    double worst = 0;
    size_t worstAt = 0;
    int outside = 0;
    for (size_t n = 0; n < errors.size(); ++n) {
        const double off = std::abs(errors[n] - attack);
        outside += off > kBlock;
        if (off > worst) {
            worst = off;
            worstAt = n;
        }
    }
    for (size_t n = 0; n < errors.size(); ++n)
        if (std::abs(errors[n] - attack) > kBlock)
            std::printf("strum %zu due %.1f ms: sent %.2f ms late, sounds %.2f ms off\n", found[n],
                        double(strums[found[n]].due) / 1000.0, late[found[n]], (errors[n] - attack) * 1000.0 / kRate);
    double minGap = 1e9, maxGap = 0;
    for (size_t n = 1; n < onsets.size(); ++n) {
        if (found[n] != found[n - 1] + 1)
            continue;
        const double gap = double(onsets[n] - onsets[n - 1]) * 1000.0 / kRate;
        minGap = std::min(minGap, gap);
        maxGap = std::max(maxGap, gap);
    }
    int lateOver20 = 0;
    for (double l : late)
        lateOver20 += l > 20.0;
    std::printf("busy processes %d, %zu strums, window resized every 0.4 s (%d sizes taken)\n", busy,
                strums.size(), resized);
    std::printf("sent after due: p50 %.2f ms, p99 %.2f ms, max %.2f ms, %d over 20 ms\n", percentile(late, 0.5),
                percentile(late, 0.99), *std::max_element(late.begin(), late.end()), lateOver20);
    std::printf("onset after due + lead: median %.2f ms (the attack); worst off it %.2f ms (%.0f frames, strum %zu); "
                "%d strums more than %d frames off\n",
                attack * 1000.0 / kRate, worst * 1000.0 / kRate, worst, found[worstAt], outside, kBlock);
    if (missing > 0)
        std::printf("%d strums not found in the WAV\n", missing);
    std::printf("gaps between onsets (due 128 ms): min %.2f ms, max %.2f ms\n", minGap, maxGap);
    if (outside > 0 || missing > 0)
        result = 2;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int busy = argc >= 2 ? std::max(0, std::atoi(argv[1])) : 0;
    const int seconds = argc >= 3 ? std::max(2, std::atoi(argv[2])) : 30;
    return probe(busy, seconds);
}
