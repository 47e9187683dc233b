// Start to the first painted main window with a song named on the command line.
//
//   startup_probe [runs]         writes a 4-track, 200-bar song, starts itself that many times
//                                (5 by default) and prints each time and the median, in ms
//   startup_probe --song FILE TRACKS BARS   only writes such a song (8 chords a bar) to FILE
//   startup_probe --child SONG   the program as main.cpp starts it; prints the time from the
//                                parent's clock reading before the start to the first paint
//                                of the main window after start-up, then ends at once
//
// The built-in synthesizer renders to a file (PLECTRONA_AUDIO_DRIVER=file) unless the caller
// set a driver, so a machine without sound measures the same path.

#include "StrumBar.h"
#include "app/CommandWiring.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "formatter/Install.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/panels/install/Install.h"
#include "playback/widgets/SoundCardBox.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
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

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, long long t0) : m_window(window), m_t0(t0) {}
    bool armed = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (armed && e->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->window() == m_window) {
                std::printf("%.1f\n", double(nowNs() - m_t0) / 1e6);
                std::fflush(stdout);
                std::quick_exit(0);
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    long long m_t0;
};

int child(int argc, char** argv) {
    const long long t0 = qEnvironmentVariable("STARTUP_T0").toLongLong();
    QApplication app(argc, argv);
    const QString commandLine = QString::fromLocal8Bit(argv[2]);
    // As main.cpp does.
    frmMain w;
    WireImportExport(w);
    WireToolbox(w);
    formatter::Install(w);
    panels::Install(w);
    playback::InstallMIDIDeviceFailureHandling([] {});
    FirstPaint probe(&w, t0);
    app.installEventFilter(&probe);
    QTimer::singleShot(0, &w, [&w, &probe, commandLine] {
        try {
            w.Form_Load(commandLine);
        } catch (...) {
        }
        probe.armed = true;
        w.update();
    });
    return app.exec();
}

int parent(int runs, const char* self) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("startup.kz4"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(song());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    if (!env.contains(QStringLiteral("PLECTRONA_AUDIO_DRIVER"))) {
        env.insert(QStringLiteral("PLECTRONA_AUDIO_DRIVER"), QStringLiteral("file"));
        env.insert(QStringLiteral("PLECTRONA_AUDIO_FILE"), dir.filePath(QStringLiteral("out.wav")));
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        env.insert(QStringLiteral("STARTUP_T0"), QString::number(nowNs()));
        p.setProcessEnvironment(env);
        p.start(QString::fromLocal8Bit(self), {QStringLiteral("--child"), path});
        if (!p.waitForFinished(120000)) {
            std::fprintf(stderr, "start %d did not finish\n", i + 1);
            return 1;
        }
        bool ok = false;
        const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "start %d painted nothing\n", i + 1);
            return 1;
        }
        std::printf("start %d: %.1f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("median of %d: %.1f ms\n", runs, times[times.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    if (argc >= 5 && QByteArray(argv[1]) == "--song") {
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && f.write(song(std::atoi(argv[3]), std::atoi(argv[4]))) > 0 ? 0
                                                                                                         : 1;
    }
    QCoreApplication app(argc, argv);
    return parent(argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5, argv[0]);
}
