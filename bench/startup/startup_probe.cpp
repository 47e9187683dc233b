// The real program (kz350) started with a song on its command line, watched from outside on the X
// screen it draws on, as a user sees it. Not a Google Benchmark: each start is a process of its own.
//
//   startup_probe [runs]                  5 by default; prints every figure, then min/median/max
//   startup_probe --song FILE TRACKS BARS only writes such a song (8 chords a bar) to FILE
//
// Each run starts the program twice, in fresh processes:
//   - painted: from the start to the first frame of the main window on the screen (most of the
//     screen no longer black), and when its window was mapped;
//   - ready to play: Play is clicked the moment the window is mapped, and the time runs to the
//     first sound as a live output plays it: the built-in synthesizer writes its file as a sound
//     card with two periods of buffer asks for them (PLECTRONA_AUDIO_DRIVER=live-file), so a
//     sample is heard two periods after it is written, with no render lag of its own;
//   - at rest: the first process, left alone once painted, until a second passes with no CPU
//     taken; then its resident memory, and the CPU it takes over the next two seconds (a thread
//     that spins while idle shows there).
// Needs an X display (bench/startup/run.sh starts Xvfb) and xdotool for the click. It names the
// SoundFont the program plays with, and fails when a figure cannot be right (nothing painted, no
// sound, a sound before the click).

#include "StrumBar.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "platform/midi/MidiFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QByteArray song(int tracks = 4, int bars = 200) {
    FileManipulation::ResetDocument();
    TabFile f = Document;
    f.Title = QStringLiteral("Start-up");
    Track track = f.Tracks.at(0);
    track.Bars.assign(static_cast<size_t>(bars), benchsong::eightStrums());
    f.Tracks.assign(static_cast<size_t>(tracks), track);
    for (int t = 0; t < tracks; ++t)
        f.Tracks[static_cast<size_t>(t)].MIDIChannel = static_cast<int16_t>(t < 9 ? t : t + 1);
    return document::writeTabFile(f);
}

// The screen as the X server holds it: what has reached it is what the user sees.
class Screen {
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {}
    ~Screen() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }
    int width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

    // Share of the pixels on 16 rows across the screen that are not black.
    double litShare() {
        const Window root = DefaultRootWindow(m_display);
        long lit = 0;
        long all = 0;
        for (int i = 0; i < 16; ++i) {
            const int y = height() * (2 * i + 1) / 32;
            XImage* row = XGetImage(m_display, root, 0, y, unsigned(width()), 1, AllPlanes, ZPixmap);
            if (!row)
                continue;
            for (int x = 0; x < width(); ++x) {
                const unsigned long p = XGetPixel(row, x, 0);
                lit += (p & 0xF0F0F0UL) != 0;
                ++all;
            }
            XDestroyImage(row);
        }
        return all ? double(lit) / double(all) : 0.0;
    }

    // A large top-level window is viewable.
    bool windowMapped() {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &n))
            return false;
        bool mapped = false;
        for (unsigned int i = 0; i < n && !mapped; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(m_display, children[i], &a))
                mapped = a.map_state == IsViewable && a.width >= width() / 2 && a.height >= height() / 2;
        }
        if (children)
            XFree(children);
        return mapped;
    }

private:
    Display* m_display;
};

// Resident memory and CPU time (ms) of a process, from /proc.
long residentKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double cpuMs(qint64 pid, const QString& thread = {}) {
    QFile f(thread.isEmpty() ? QStringLiteral("/proc/%1/stat").arg(pid)
                             : QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(thread));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th there.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The first sample louder than -50 dBFS in a 16-bit stereo WAV that is still being written; with
// framesAfter, how many frames the file holds after it.
bool soundIn(const QString& wav, qint64& readUpTo, qint64* framesAfter = nullptr) {
    QFile f(wav);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (readUpTo < 44)
        readUpTo = 44;
    if (!f.seek(readUpTo))
        return false;
    const QByteArray bytes = f.read(f.size() - readUpTo);
    const qsizetype whole = bytes.size() / 4 * 4;
    readUpTo += whole;
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    for (qsizetype i = 0; i < whole / 2; ++i)
        if (std::abs(int(s[i])) > 100) {
            if (framesAfter)
                *framesAfter = whole / 4 - i / 2;
            return true;
        }
    return false;
}

// The live file is written two periods of 128 frames before a sound card would play them.
constexpr double kLiveBufferFrames = 2 * 128;
constexpr double kRate = 44100;

// CPU time (ms) of each thread of a process, by thread id, with its name.
std::map<QString, std::pair<QString, double>> threadCpuMs(qint64 pid) {
    std::map<QString, std::pair<QString, double>> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        out[tid] = {QString::fromUtf8(comm.readAll()).trimmed(), cpuMs(pid, tid)};
    }
    return out;
}

struct Run {
    double mapped = -1;
    double painted = -1;
    double ready = -1;
    double restKiB = -1;
    double idleCpuPercent = -1;
    QString busiestThread;  // at rest, with its share of a core
};

class Probe {
public:
    Probe(QString program, QString songPath, QString folder)
        : m_program(std::move(program)), m_song(std::move(songPath)), m_folder(std::move(folder)) {}

    // Starts the program; waits for its window to be mapped and painted (with atMap: only
    // mapped). Times from the start.
    bool start(QProcess& p, Run& run, const QString& wav, const QString& driver, bool atMap = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_folder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_folder + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PLECTRONA_AUDIO_DRIVER"), driver);
        env.insert(QStringLiteral("PLECTRONA_AUDIO_FILE"), wav);
        QFile::remove(wav);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        m_t0 = nowMs();
        p.start(m_program, {m_song});
        if (!p.waitForStarted(10000))
            return false;
        while (nowMs() - m_t0 < 60000 && p.state() == QProcess::Running) {
            const double t = nowMs() - m_t0;
            if (run.mapped < 0 && m_screen.windowMapped()) {
                run.mapped = t;
                if (atMap)
                    return true;
            }
            // Most of the screen lit: the maximised window's first frame has reached it.
            if (m_screen.litShare() > 0.5) {
                run.painted = t;
                return run.mapped >= 0 || (run.mapped = t) >= 0;
            }
            QThread::usleep(1000);
        }
        return false;
    }

    double since() const { return nowMs() - m_t0; }

    // Play on the toolbar, under the menu bar.
    bool clickPlay() {
        return QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QStringLiteral("152"), QStringLiteral("31"),
                                  QStringLiteral("click"), QStringLiteral("1")}) == 0;
    }

    Screen& screen() { return m_screen; }

private:
    QString m_program;
    QString m_song;
    QString m_folder;
    Screen m_screen;
    double m_t0 = 0;
};

void stop(QProcess& p) {
    p.kill();
    p.waitForFinished(10000);
}

bool measureReady(Probe& probe, Run& run, const QString& wav) {
    QProcess p;
    Run mapped;
    if (!probe.start(p, mapped, wav, QStringLiteral("live-file"), true)) {
        std::fprintf(stderr, "the window never showed\n");
        stop(p);
        return false;
    }
    qint64 readUpTo = 0;
    const bool soundBeforeClick = soundIn(wav, readUpTo);
    if (!probe.clickPlay()) {
        std::fprintf(stderr, "xdotool could not click Play\n");
        stop(p);
        return false;
    }
    while (probe.since() < 60000 && p.state() == QProcess::Running) {
        qint64 after = 0;
        if (soundIn(wav, readUpTo, &after)) {
            // Written now, heard once the buffer ahead of it has played.
            run.ready = probe.since() + (kLiveBufferFrames - double(after)) * 1000.0 / kRate;
            break;
        }
        QThread::usleep(1000);
    }
    stop(p);
    if (soundBeforeClick || run.ready < 0 || run.ready < mapped.mapped) {
        std::fprintf(stderr, soundBeforeClick ? "sound before Play was clicked\n" : "Play never sounded\n");
        return false;
    }
    return true;
}

bool measurePaintAndRest(Probe& probe, Run& run, const QString& wav) {
    QProcess p;
    if (!probe.start(p, run, wav, QStringLiteral("file"))) {
        std::fprintf(stderr, "the window never painted\n");
        stop(p);
        return false;
    }
    const qint64 pid = p.processId();
    // At rest: a whole second without CPU (under 2%) after the window painted.
    double before = cpuMs(pid);
    while (probe.since() < 60000) {
        QThread::msleep(1000);
        const double after = cpuMs(pid);
        if (after < 0)
            break;
        const bool quiet = after - before < 20.0;
        before = after;
        if (quiet)
            break;
    }
    run.restKiB = double(residentKiB(pid));
    const auto threads0 = threadCpuMs(pid);
    const double c0 = cpuMs(pid);
    QThread::msleep(2000);
    const double c1 = cpuMs(pid);
    const auto threads1 = threadCpuMs(pid);
    run.idleCpuPercent = (c1 - c0) / 20.0;
    double busiest = -1;
    for (const auto& [tid, named] : threads1) {
        const auto before = threads0.find(tid);
        const double used = named.second - (before == threads0.end() ? 0.0 : before->second.second);
        if (used > busiest) {
            busiest = used;
            run.busiestThread = QStringLiteral("%1 %2%").arg(named.first).arg(used / 20.0, 0, 'f', 1);
        }
    }
    stop(p);
    return run.restKiB > 0 && c0 >= 0 && c1 >= 0;
}

void report(const char* what, std::vector<double> v, const char* unit) {
    std::sort(v.begin(), v.end());
    std::printf("%-26s min %9.1f  median %9.1f  max %9.1f %s\n", what, v.front(), v[v.size() / 2], v.back(), unit);
}

int probe(int runs, const QString& program) {
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s\n", qPrintable(program));
        return 1;
    }
    Screen check;
    if (!check.ok()) {
        std::fprintf(stderr, "no X display: run it under bench/startup/run.sh\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString songPath = dir.filePath(QStringLiteral("startup.kz4"));
    {
        QFile f(songPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(song()) <= 0)
            return 1;
    }
    const QString font = platform::midi::generalMidiSoundFont();
    std::printf("program: %s\nSoundFont: %s (%.1f MB)\nscreen: %dx%d, song: 4 tracks x 200 bars\n",
                qPrintable(program), qPrintable(font.isEmpty() ? QStringLiteral("none") : font),
                double(QFileInfo(font).size()) / 1e6, check.width(), check.height());
    Probe probe(program, songPath, dir.path());
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    std::vector<double> mapped, painted, ready, rest, idle;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!measurePaintAndRest(probe, run, wav) || !measureReady(probe, run, wav))
            return 1;
        if (run.painted < run.mapped || run.idleCpuPercent < 0) {
            std::fprintf(stderr, "figures that cannot be right: painted %.1f, mapped %.1f, ready %.1f\n",
                         run.painted, run.mapped, run.ready);
            return 1;
        }
        std::printf("start %d: mapped %.1f ms, painted %.1f ms, ready to play %.1f ms, at rest %.1f MiB, "
                    "idle CPU %.1f%% (busiest thread: %s)\n",
                    i + 1, run.mapped, run.painted, run.ready, run.restKiB / 1024.0, run.idleCpuPercent,
                    qPrintable(run.busiestThread));
        std::fflush(stdout);
        mapped.push_back(run.mapped);
        painted.push_back(run.painted);
        ready.push_back(run.ready);
        rest.push_back(run.restKiB / 1024.0);
        idle.push_back(run.idleCpuPercent);
    }
    report("window mapped", mapped, "ms");
    report("first painted window", painted, "ms");
    report("ready to play", ready, "ms");
    report("memory at rest", rest, "MiB");
    report("CPU at rest", idle, "%");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 5 && QByteArray(argv[1]) == "--song") {
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && f.write(song(std::atoi(argv[3]), std::atoi(argv[4]))) > 0 ? 0
                                                                                                         : 1;
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString program = qEnvironmentVariableIsSet("PLECTRONA_PROGRAM")
                                ? qEnvironmentVariable("PLECTRONA_PROGRAM")
                                : QStringLiteral(KZ350_PATH);
    return probe(runs, program);
}
