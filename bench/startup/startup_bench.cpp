// The real program (kz350) started fresh, offscreen, empty and with a song on its command line,
// with TimGM6mb and with FluidR3_GM: from the process's start to each window's first paint, and to
// the moment a key posted right after that paint reaches the window (the event loop turns again,
// whatever start-up still does). The program reports both through PLECTRONA_STARTUP_TRACE. The
// iteration's time is the key answered by the main window (with a song) or by the File Properties
// dialog that follows an empty start; counters give the median of every figure. It fails on a
// figure that cannot be right (a time at or before the start, a key before its paint).

#include "FailingMain.h"
#include "StrumBar.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// Walked by startOnce to copy this process's environment into the child's, minus the variables it
// replaces or drops.
extern char** environ;

namespace {

// Monotonic milliseconds, so a wall-clock change during a run cannot shift a figure; readTrace
// subtracts the spawn's value from the trace's numbers, so the trace's times are only comparable
// if they are on this same scale.
double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Candidate paths for one SoundFont, tried in order; the first readable one is used.
const char* const kTimGM6mb[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/tmp/sf-h53b/TimGM6mb.sf2"};
const char* const kFluidR3[] = {"/tmp/sf-h53b/x/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                "/usr/share/sounds/sf2/FluidR3_GM.sf2"};

// Returns an empty string when none is readable, which main takes as a reason to register no rows
// for that font.
template <size_t N> std::string firstExisting(const char* const (&paths)[N]) {
    for (const char* p : paths)
        if (access(p, R_OK) == 0)
            return p;
    return {};
}

// Times are milliseconds after the spawn; -1 means the event has not been seen in the trace.
struct Window {
    std::string name;
    double paintedMs = -1;  // from the spawn
    double keyMs = -1;      // -1 while its key waits
};

struct Start {
    bool ok = false;
    std::string error;
    std::vector<Window> windows;  // in the order they first painted
};

// Each trace line is three space-separated words (kind, window name, time), and lines of any other
// shape, such as the empty piece after the final newline, are skipped. A missing file gives an
// empty list, so the polling loop simply waits. Each "window" line appends a new entry, so a
// window that paints twice appears twice. A "key" line fills the earliest entry of that name still
// waiting, and it is dropped if no such entry exists yet.
std::vector<Window> readTrace(const QString& path, double t0) {
    std::vector<Window> windows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return windows;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() != 3)
            continue;
        const std::string name = w[1].toStdString();
        // An unparsable number reads as 0, giving minus t0, which startOnce later rejects as a
        // time before the start.
        const double ms = w[2].toDouble() - t0;
        if (w[0] == "window")
            windows.push_back({name, ms, -1});
        else if (w[0] == "key")
            for (Window& win : windows)
                if (win.name == name && win.keyMs < 0) {
                    win.keyMs = ms;
                    break;
                }
    }
    return windows;
}

// The pointer is into the vector passed in and is no longer valid once that vector is replaced.
const Window* find(const std::vector<Window>& windows, const std::string& name) {
    for (const Window& w : windows)
        if (w.name == name)
            return &w;
    return nullptr;
}

// One fresh process in a fresh home; killed `settleMs` after the window named `awaited` answered
// its key.
Start startOnce(const std::string& soundFont, const QString& songPath, const std::string& awaited,
                double settleMs) {
    // The temporary home, its trace and its output file are removed when `home` goes out of scope,
    // after the child has been reaped.
    Start s;
    QTemporaryDir home;
    if (!home.isValid()) {
        s.error = "no temporary folder";
        return s;
    }
    const QString trace = home.filePath(QStringLiteral("trace"));
    std::vector<std::string> env;
    // Drops the home and XDG folders and every PLECTRONA_ variable, so the caller's settings never
    // reach the child. QT_QPA_PLATFORM is kept only when STARTUP_BENCH_KEEP_QPA is set, and `goto
    // skip` moves on to the next variable from inside the inner loop.
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        for (const char* drop : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "PLECTRONA_"})
            if (v.rfind(drop, 0) == 0)
                goto skip;
        if (v.rfind("QT_QPA_PLATFORM=", 0) == 0 && !std::getenv("STARTUP_BENCH_KEEP_QPA"))
            continue;
        env.push_back(v);
    skip:;
    }
    if (!std::getenv("STARTUP_BENCH_KEEP_QPA"))
        env.push_back("QT_QPA_PLATFORM=offscreen");
    const std::string h = home.path().toStdString();
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/config");
    env.push_back("XDG_DATA_HOME=" + h + "/data");
    env.push_back("PLECTRONA_SOUNDFONT=" + soundFont);
    env.push_back("PLECTRONA_AUDIO_DRIVER=file");
    env.push_back("PLECTRONA_AUDIO_FILE=" + h + "/out.wav");
    env.push_back("PLECTRONA_STARTUP_TRACE=" + trace.toStdString());
    // envp points into the strings held by env, so env must not change until the spawn returns.
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const std::string program = KZ350_PATH;
    const std::string song = songPath.toStdString();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (!song.empty())
        argv.push_back(const_cast<char*>(song.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is discarded; stderr still reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Taken just before the spawn, so every figure includes the cost of creating the process.
    const double t0 = nowMs();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        s.error = "kz350 did not start";
        return s;
    }
    std::vector<Window> windows;
    double doneAt = -1;
    int status = 0;
    bool exited = false;
    // Polls every 2 ms for at most 60 s, re-reading the whole trace each time. The loop stops when
    // the child exits, or `settleMs` after the awaited key is first seen. For example, with 300
    // ms, later windows and keys written in that time are still captured.
    while (nowMs() - t0 < 60000) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        windows = readTrace(trace, t0);
        const Window* last = find(windows, awaited);
        if (doneAt < 0 && last && last->keyMs >= 0)
            doneAt = nowMs();
        if (doneAt >= 0 && nowMs() - doneAt > settleMs)
            break;
        usleep(2000);
    }
    // Reaping after SIGKILL keeps the child from lingering as a zombie between iterations.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Read once more after the child is gone, so lines written after the last poll are counted
    // too.
    s.windows = readTrace(trace, t0);
    const Window* last = find(s.windows, awaited);
    if (s.windows.empty() || !last || last->keyMs < 0) {
        s.error = (exited ? "kz350 ended before " : "no key answered in 60 s by ") + awaited;
        return s;
    }
    // Every start must paint the main window first; for an empty start, File Properties comes
    // after it.
    if (s.windows.front().name != "frmMain") {
        s.error = "the first window painted was " + s.windows.front().name;
        return s;
    }
    for (const Window& w : s.windows) {
        // A time at or below 0 is at or before the spawn; keyMs is only checked once it has been
        // set.
        if (w.paintedMs <= 0 || (w.keyMs >= 0 && w.keyMs <= 0)) {
            s.error = w.name + ": a time at or before the process's start";
            return s;
        }
        if (w.keyMs >= 0 && w.keyMs < w.paintedMs) {
            s.error = w.name + ": a key answered before the window painted";
            return s;
        }
    }
    s.ok = true;
    return s;
}

// Resets the shared Document and builds four tracks of 200 eightStrums bars each, on MIDI channels
// 0 to 3. An empty path means the write failed. The file lives in `dir`, which must outlive every
// run.
QString writeSong(const QTemporaryDir& dir) {
    FileManipulation::ResetDocument();
    TabFile f = Document;
    f.Title = QStringLiteral("Start-up");
    Track track = f.Tracks.at(0);
    track.Bars.assign(200, benchsong::eightStrums());
    f.Tracks.assign(4, track);
    for (int t = 0; t < 4; ++t)
        f.Tracks[static_cast<size_t>(t)].MIDIChannel = static_cast<int16_t>(t);
    const QString path = dir.filePath(QStringLiteral("startup.kz4"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(document::writeTabFile(f)) < 0)
        return {};
    return path;
}

// Takes the upper middle value for even counts, so {1,3,5,7} gives 5, and an empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// state.range(0): 0 the empty start, 1 a song on the command line.
void startup(benchmark::State& state, const std::string& font) {
    const bool withSong = state.range(0) != 0;
    QTemporaryDir dir;
    const QString song = withSong ? writeSong(dir) : QString();
    if (withSong && song.isEmpty()) {
        state.SkipWithError("could not write the song");
        return;
    }
    // With nothing on the command line File Properties follows the window (after the splash).
    const std::string awaited = withSong ? "frmMain" : "frmFileProperties";
    std::map<std::string, std::vector<double>> figures;
    std::string order;
    for (auto _ : state) {
        const Start s = startOnce(font, song, awaited, 300);
        if (!s.ok) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        // find cannot return null here, because startOnce only sets ok once the awaited window has
        // answered; the value is converted from ms to seconds for manual time.
        state.SetIterationTime(find(s.windows, awaited)->keyMs / 1e3);
        // Rebuilt each iteration, so the label shows the window order of the last start only.
        order.clear();
        for (const Window& w : s.windows) {
            // "frmFileProperties" becomes "FileProperties", giving counters such as
            // "FileProperties_paint_ms"; names without "frm" are kept whole.
            const std::string shortName = w.name.rfind("frm", 0) == 0 ? w.name.substr(3) : w.name;
            figures[shortName + "_paint_ms"].push_back(w.paintedMs);
            if (w.keyMs >= 0)
                figures[shortName + "_key_ms"].push_back(w.keyMs);
            order += (order.empty() ? "" : " > ") + shortName;
        }
    }
    for (const auto& [name, v] : figures)
        state.counters[name] = median(v);
    // When the path has no '/', npos plus 1 wraps to 0 and the whole string is kept.
    const std::string fontName = font.substr(font.find_last_of('/') + 1);
    state.SetLabel((withSong ? "song, " : "empty, ") + fontName + ": " + order);
}
}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        std::string path;
    } fonts[] = {{"TimGM6mb", firstExisting(kTimGM6mb)}, {"FluidR3", firstExisting(kFluidR3)}};
    for (const auto& font : fonts) {
        if (font.path.empty()) {
            std::fprintf(stderr, "%s: no SoundFont file found, its rows are skipped\n", font.name);
            continue;
        }
        // Each font gets an empty row (song 0) and a song row (song 1), each timed by the key
        // answers over 3 iterations and reported in ms.
        benchmark::RegisterBenchmark((std::string("BM_Startup/") + font.name).c_str(), startup, font.path)
            ->ArgName("song")
            ->Arg(0)
            ->Arg(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return benchexit::run(argc, argv);
}
