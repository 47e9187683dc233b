// A fret typed in the window before the built-in synthesizer has its SoundFont: the window takes
// the key at once, and the chord sounds once the SoundFont is in, for as long as it would have.
// The test holds the load until the chord's note and the cut that ends it were both sent.

#include "FlatSoundFont.h"
#include "WavPeaks.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/settings/Settings.h"
#include "playback/MIDI_OUT.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace pm = platform::midi;

namespace {

std::mutex g_gate;
void waitAtGate() { const std::lock_guard open(g_gate); }

class FileSynthOf : public pm::DeviceProvider {
public:
    FileSynthOf(QString font, QString wav) : m_font(std::move(font)), m_wav(std::move(wav)) {}
    int count() override { return 0; }
    int caps(int32_t, pm::MIDIOUTCAPS& caps) override { return pm::FluidSynthDevice::caps(caps); }
    int open(int32_t, std::unique_ptr<pm::OutputPort>& port) override {
        return pm::FluidSynthDevice::open(port, {m_font, QStringLiteral("file"), m_wav, {}});
    }

private:
    QString m_font;
    QString m_wav;
};

TEST(EarlySound, AFretTypedBeforeTheSoundFontHasLoadedIsHeardOnceItHas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString font = dir.filePath(QStringLiteral("flat.sf2"));
    const QString wav = dir.filePath(QStringLiteral("early.wav"));
    ASSERT_TRUE(flatsoundfont::write(font));
    platform::setSettingsFolder(dir.filePath(QStringLiteral("config")));
    options::ClearOptions();
    MIDIDeviceCheck = false;

    std::unique_lock held(g_gate);
    pm::FluidSynthDevice::setLoadGate(&waitAtGate);
    FileSynthOf device(font, wav);
    pm::setProvider(&device);
    OpenMIDIOut(-1);
    ASSERT_NE(MIDIOutHandle, 0);
    {
        frmMain win([](QDialog&) { return 1; });
        win.resize(1000, 800);
        win.show();
        QApplication::setActiveWindow(&win);
        QCoreApplication::processEvents();
        win.NewTab(false);
        win.picDocument->setFocus();

        QTest::keyClick(win.picDocument, Qt::Key_5);
        EXPECT_EQ(Document.Tracks[0].Bars[0].Chords[0].Notes[0].Fret, QStringLiteral("5"));
        // The chord's own stop (a 1/64 note at speed 10: 100 ms) comes while the load still waits.
        ASSERT_TRUE(win.tmrStopSnd->isActive());
        QDeadlineTimer stop(10000);
        while (win.tmrStopSnd->isActive() && !stop.hasExpired())
            QTest::qWait(10);
        ASSERT_FALSE(win.tmrStopSnd->isActive());

        held.unlock();
        ASSERT_TRUE(pm::FluidSynthDevice::waitUntilReady());
        const qint64 ready = QFileInfo(wav).size();
        QDeadlineTimer deadline(30000);
        while (QFileInfo(wav).size() < ready + 44100 * 4 && !deadline.hasExpired())
            QThread::msleep(10);
        CloseMIDIOut();
        frmMisc::Unload();
    }
    pm::setProvider(nullptr);
    pm::FluidSynthDevice::setLoadGate(nullptr);
    platform::setSettingsFolder({});

    const std::vector<int> peaks = wavpeaks::millisecondPeaks(wav);
    ASSERT_FALSE(peaks.empty());
    const int loudest = *std::max_element(peaks.begin(), peaks.end());
    ASSERT_GT(loudest, 300) << "the chord was never heard";
    // One sound, about as long as the chord: not its note cut on the sample it began.
    std::vector<std::pair<int, int>> runs;
    for (int ms = 0; ms < int(peaks.size()); ++ms) {
        if (peaks[size_t(ms)] < loudest / 10)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == ms)
            ++runs.back().second;
        else
            runs.emplace_back(ms, 1);
    }
    std::string seen;
    for (const auto& [start, length] : runs)
        seen += std::to_string(start) + "+" + std::to_string(length) + " ";
    ASSERT_EQ(runs.size(), 1u) << seen;
    EXPECT_GE(runs[0].second, 50) << seen;
    EXPECT_LE(runs[0].second, 250) << seen;
}

}  // namespace
