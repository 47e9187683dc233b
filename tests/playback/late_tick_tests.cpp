// A song's ticks that run late, heard as a live output plays them: the built-in synthesizer's
// "live-file" output on a clock the test moves, the song's timer control on the timer double,
// which runs each tick when the test says its thread woke, on the timeline the real thread keeps.
// The synthesizer plays a SoundFont of the test's own: a strum holds its level until its note-off,
// so how long it sounds is the program's timing alone, whatever General MIDI SoundFont is installed.

#include "FlatSoundFont.h"
#include "WavPeaks.h"
#include "document/FileManipulation.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/TimeBase.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/timer/ManualTimerService.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pm = platform::midi;
namespace pt = platform::timer;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class LiveFileOnTestClock : public pm::DeviceProvider {
public:
    LiveFileOnTestClock(QString font, QString wav, pm::OutputTestClock& clock)
        : m_font(std::move(font)), m_wav(std::move(wav)), m_clock(clock) {}
    int count() override { return 0; }
    int caps(int32_t, pm::MIDIOUTCAPS& caps) override { return pm::FluidSynthDevice::caps(caps); }
    int open(int32_t, std::unique_ptr<pm::OutputPort>& port) override {
        return pm::FluidSynthDevice::open(port, {m_font, QStringLiteral("live-file"), m_wav, {}, &m_clock});
    }

private:
    QString m_font;
    QString m_wav;
    pm::OutputTestClock& m_clock;
};

// PlayTimer as the main window has it: the real timer control, the tick on its (here: the
// double's) thread, window work handed back through its mailbox.
class TimerView : public playback::PlaybackView {
public:
    TimerView() : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)) {
        timer->setThreadHandler([this] { sequencer.timerTick(); });
    }
    ~TimerView() override { timer->setEnabled(false); }

    int16_t CurrentTrack() const override { return 0; }
    int16_t CurrentBar() const override { return 0; }
    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override { timer->setEnabled(on); }
    int panelWidth() const override { return 577; }
    void clearPanel() override {}
    void drawBarTabOnly(const TabFile&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void refreshPanel() override {}
    void printOnPanel(int16_t, int16_t, const QString&) override {}
    void setMarkerLeft(int16_t) override {}
    void hideMarker() override {}
    void showPlaybackPanel() override {}
    void showStatusWindow() override {}
    void unloadStatusWindow() override {}
    void setMainVisible(bool) override {}
    void showError(const QString&, const QString&) override {}
    void post(pt::Work work, bool mustArrive) override { timer->post(work, mustArrive); }

    std::unique_ptr<ctlHiPreTimer> timer;
    playback::Sequencer sequencer{*this};
};

constexpr int kStrums = 8;
// Each strum a 1/16 note (4 ticks), a 1/16 rest after it.
constexpr int kTicksPerStrum = 8;

// Speed 64 (a tick every 16 ms): one bar of 1/16 strums of an open E chord with a rest after each.
void makeSong() {
    FileManipulation::ResetDocument();
    Document.Tracks.clear();
    Document.Speed = 64;
    Document.Reverb = false;
    Track track;
    track.MIDIChannel = 0;
    track.Instrument = 24;
    track.Tuning = {35, 40, 45, 50, 55, 59, 64};
    Bar bar;
    bar.Beats = 4;
    bar.BeatUnit = 4;
    for (int s = 0; s < kStrums; ++s) {
        Chord strum;
        strum.Length = 2;
        const char* frets[] = {"0", "0", "1", "2", "2", "0"};
        for (int k = 1; k <= 6; ++k)
            strum.note(k).Fret = QString::fromLatin1(frets[k - 1]);
        Chord rest;
        rest.Length = 2;
        bar.Chords.push_back(strum);
        bar.Chords.push_back(rest);
    }
    track.Bars.push_back(bar);
    Document.Tracks.push_back(track);
}

// Runs of milliseconds that sound: (start, length) of each.
std::vector<std::pair<int, int>> soundingRuns(const std::vector<int>& peaks, int threshold) {
    std::vector<std::pair<int, int>> runs;
    for (int ms = 0; ms < int(peaks.size()); ++ms) {
        if (peaks[size_t(ms)] < threshold)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == ms)
            ++runs.back().second;
        else
            runs.emplace_back(ms, 1);
    }
    return runs;
}

// One strum's tick runs late, by less than the output's lead or by more, by more than a whole
// strum: the ticks it made overdue do not come at once. Every strum sounds, for its own length
// from where it starts; none is cut on the sample its notes started on.
TEST(LateTick, EveryStrumSoundsForItsLengthHoweverLateItsTickRuns) {
    QTemporaryDir fontDir;
    const QString font = fontDir.filePath(QStringLiteral("flat.sf2"));
    ASSERT_TRUE(flatsoundfont::write(font));
    MIDIDeviceCheck = false;
    for (const milliseconds late : {milliseconds(0), milliseconds(19), milliseconds(25), milliseconds(80)}) {
        SCOPED_TRACE(testing::Message() << "the fourth strum's tick " << late.count() << " ms late");
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("late.wav"));
        pm::OutputTestClock clock(std::max(Clock::now(), pm::timeBase()));
        LiveFileOnTestClock device(font, wav, clock);
        pm::setProvider(&device);
        OpenMIDIOut(-1);
        ASSERT_NE(MIDIOutHandle, 0);
        WaitForMIDIOut();
        const qint64 opened = QFileInfo(wav).size();

        pt::ManualTimerService timers;
        timers.clock = [&clock] { return clock.now(); };
        makeSong();
        UseSongPrograms(Document);
        {
            TimerView view;
            view.sequencer.PlayTab();
            const uint32_t id = timers.liveId();
            ASSERT_NE(id, 0u);
            int ran = 0;
            while (timers.isLive(id) && ran < 10 * kStrums * kTicksPerStrum) {
                Clock::time_point wake = timers.nextDue(id);
                if (ran == 3 * kTicksPerStrum)
                    wake += late;
                // The output plays on while the timer's thread sleeps past its deadline.
                clock.advanceTo(wake);
                ran += timers.runDue(id, wake);
            }
            EXPECT_FALSE(view.sequencer.isPlaying()) << "the song never ended";
        }
        clock.advanceBy(milliseconds(400));
        CloseMIDIOut();
        pm::setProvider(nullptr);

        const std::vector<int> peaks = wavpeaks::millisecondPeaks(wav, opened);
        ASSERT_FALSE(peaks.empty());
        const int loudest = *std::max_element(peaks.begin(), peaks.end());
        ASSERT_GT(loudest, 3000) << "nothing sounded";
        // A strum holds its level for its 64 ms and falls 20 dB within 2 ms of its note-off; the
        // rest after it is silent. One placed at the output's present instead of its own sample, a
        // tick later than the lead, lost several ms.
        const auto runs = soundingRuns(peaks, loudest / 10);
        std::string seen;
        for (const auto& [start, length] : runs)
            seen += std::to_string(start) + "+" + std::to_string(length) + " ";
        ASSERT_EQ(runs.size(), size_t(kStrums)) << seen;
        for (size_t s = 0; s < runs.size(); ++s) {
            EXPECT_GE(runs[s].second, 60) << "strum " << s << ": " << seen;
            EXPECT_LE(runs[s].second, 66) << "strum " << s << ": " << seen;
            if (s > 0) {
                EXPECT_GE(runs[s].first - runs[s - 1].first, 125) << "strum " << s << ": " << seen;
            }
        }
    }
}

}  // namespace
