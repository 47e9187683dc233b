// What the playback tick does on its timer thread: it must never allocate, open a file or wait
// on a lock, whatever the window thread and the sound output's own thread do meanwhile. This
// binary counts those on the tick's thread (tests/support/ThreadWatch) through a whole Play on
// the built-in synthesizer, with the follow view's window work handed back to this thread.

#include "ThreadWatch.h"

#include "document/FileManipulation.h"
#include "mainwindow/options/Options.h"
#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/timer/Mailbox.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace pm = platform::midi;

namespace {

// The built-in synthesizer as a live output plays (its periods asked for through its callback),
// into a WAV nobody reads.
class LiveSynth : public pm::DeviceProvider {
public:
    explicit LiveSynth(QString wav) : m_wav(std::move(wav)) {}
    int count() override { return 0; }
    int caps(int32_t, pm::MIDIOUTCAPS& caps) override { return pm::FluidSynthDevice::caps(caps); }
    int open(int32_t, std::unique_ptr<pm::OutputPort>& port) override {
        return pm::FluidSynthDevice::open(port, {{}, QStringLiteral("live-file"), m_wav, {}, nullptr});
    }

private:
    QString m_wav;
};

// The windows' side as the main window has it: the real timer control runs the tick on its
// thread, and window work comes back through a mailbox.
class MailboxView : public playback::PlaybackView {
public:
    MailboxView() : timer(ctlHiPreTimer::create(nullptr, 0, true, 0)) {
        timer->setThreadHandler([this] {
            threadwatch::watch(true);
            sequencer.timerTick();
            threadwatch::watch(false);
            ticks.fetch_add(1);
        });
    }
    ~MailboxView() override { timer->setEnabled(false); }

    int16_t CurrentTrack() const override { return 0; }
    int16_t CurrentBar() const override { return 0; }
    void setTimerInterval(int32_t ms) override { timer->setInterval(ms); }
    void setTimerEnabled(bool on) override { timer->setEnabled(on); }
    int panelWidth() const override { return 577; }
    void clearPanel() override { onWindowThread(); }
    void drawBarTabOnly(int16_t, int16_t, int16_t, int16_t, int16_t) override { onWindowThread(); }
    void refreshPanel() override { onWindowThread(); }
    void printOnPanel(int16_t, int16_t, const QString&) override { onWindowThread(); }
    void setMarkerLeft(int16_t) override {
        onWindowThread();
        ++markers;
    }
    void hideMarker() override { onWindowThread(); }
    void showPlaybackPanel() override {}
    void showStatusWindow() override {}
    void unloadStatusWindow() override {
        onWindowThread();
        stopped = true;
        loop.quit();
    }
    void setMainVisible(bool) override { onWindowThread(); }
    void showError(const QString&, const QString&) override { ++errors; }
    void post(platform::timer::Work work, bool mustArrive) override {
        if (QThread::currentThreadId() == m_windowThread)
            work();
        else
            mailbox.post(work, mustArrive);
    }

    void onWindowThread() { elsewhere = elsewhere || QThread::currentThreadId() != m_windowThread; }

    const Qt::HANDLE m_windowThread = QThread::currentThreadId();

    platform::timer::Mailbox mailbox;
    std::unique_ptr<ctlHiPreTimer> timer;
    playback::Sequencer sequencer{*this};
    QEventLoop loop;
    std::atomic<int> ticks{0};
    int markers = 0;
    int errors = 0;
    bool stopped = false;
    bool elsewhere = false;
};

// Four guitars striking a chord on every tick (each with an open string, a dead note and strings
// left empty, one with tempo markers) and a drum track: a program change, note-ons and note-offs
// on every track at every tick, while the output's thread renders beside it.
void makeSong() {
    FileManipulation::ResetDocument();
    Document.Tracks.clear();
    Document.Speed = 200;
    Document.Reverb = false;
    for (int16_t t = 0; t < 5; ++t) {
        Track track;
        track.MIDIChannel = t < 4 ? t : 9;
        track.Instrument = int16_t(24 + t);
        track.Tuning = {35, 40, 45, 50, 55, 59, 64};
        for (int b = 0; b < 24; ++b) {
            Bar bar;
            bar.Beats = 1;
            bar.BeatUnit = 4;
            bar.Chords.assign(16, Chord{});
            for (size_t c = 0; c < bar.Chords.size(); ++c) {
                Chord& chord = bar.Chords[c];
                chord.Length = 0;
                if (t == 4) {
                    chord.note(1).Fret = QStringLiteral("D3");
                    continue;
                }
                chord.note(1).Fret = QString::number(b);
                chord.note(2).Fret = QStringLiteral("0");
                chord.note(3).Fret = QStringLiteral("X");
                chord.Stroke = c % 2 ? 1 : 2;
                if (t == 0 && c == 0)
                    chord.Text = b % 2 ? QStringLiteral("t=250") : QStringLiteral("t=200");
            }
            track.Bars.push_back(bar);
        }
        Document.Tracks.push_back(track);
    }
}

TEST(TickThread, APlayNeverAllocatesOpensAFileOrWaitsOnALockOnTheTicksThread) {
    if (!threadwatch::available())
        GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    LiveSynth synth(dir.filePath(QStringLiteral("play.wav")));
    pm::setProvider(&synth);
    MIDIDeviceCheck = false;
    OpenMIDIOut(-1);
    ASSERT_NE(MIDIOutHandle, 0);
    WaitForMIDIOut();
    makeSong();
    // As the song's opening does: its instruments are read before their first note.
    UseSongPrograms(Document);
    FollowTabPlayback = true;

    for (int play = 0; play < 2; ++play) {
        MailboxView view;
        threadwatch::reset();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &view.loop, &QEventLoop::quit);
        guard.start(30000);
        view.sequencer.PlayTab();
        view.loop.exec();
        view.timer->setEnabled(false);

        ASSERT_TRUE(view.stopped) << "the song never ended";
        EXPECT_GT(view.ticks.load(), 300);
        EXPECT_GT(view.markers, 100);
        EXPECT_FALSE(view.elsewhere);
        EXPECT_EQ(view.mailbox.dropped(), 0u);
        const threadwatch::Counts c = threadwatch::counts();
        EXPECT_EQ(c.allocations, 0) << "play " << play;
        EXPECT_EQ(c.opens, 0) << "play " << play;
        EXPECT_EQ(c.waits, 0) << "play " << play;
    }
    FollowTabPlayback = false;
    CloseMIDIOut();
    pm::setProvider(nullptr);
}

}  // namespace
