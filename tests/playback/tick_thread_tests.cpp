// What a tick does on its timer thread: it must never allocate, open a file or wait on a lock,
// whatever the window thread and the sound output's own thread do meanwhile. This binary counts
// those on the tick's thread (tests/support/ThreadWatch) through a whole Play on the built-in
// synthesizer, with the follow view's window work handed back to this thread, and through the
// toolbox's loops (metronome, drum machine) on their own timers.

#include "ThreadWatch.h"

#include "../formatter/FakeView.h"
#include "document/FileManipulation.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/userdata/UserData.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/Sequencer.h"
#include "playback/ctlHiPreTimer.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/rhythm/MetronomePage.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/shell/DrumGrid.h"
#include "toolbox/shell/ToolLabel.h"
#include "toolbox/shell/frmToolbox.h"
#include "toolbox/tuner/TunerPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
    void drawBarTabOnly(const TabFile&, int16_t, int16_t, int16_t, int16_t, int16_t) override {
        onWindowThread();
    }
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
    void post(platform::timer::Work work, bool mustArrive) override { timer->post(work, mustArrive); }

    void onWindowThread() { elsewhere = elsewhere || QThread::currentThreadId() != m_windowThread; }

    const Qt::HANDLE m_windowThread = QThread::currentThreadId();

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
        EXPECT_EQ(view.timer->droppedWork(), 0u);
        const threadwatch::Counts c = threadwatch::counts();
        EXPECT_EQ(c.allocations, 0) << "play " << play;
        EXPECT_EQ(c.opens, 0) << "play " << play;
        EXPECT_EQ(c.waits, 0) << "play " << play;
    }
    FollowTabPlayback = false;
    CloseMIDIOut();
    pm::setProvider(nullptr);
}

// A loaded toolbox sounding through the built-in synthesizer, its loops on their real timers.
class ToolTicks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!threadwatch::available())
            GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
        if (pm::generalMidiSoundFont().isEmpty())
            GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
        ASSERT_TRUE(userData.isValid());
        platform::setUserDataRoot(userData.path());
        pm::setProvider(&synth);
        MIDIDeviceCheck = false;
        OpenMIDIOut(-1);
        ASSERT_NE(MIDIOutHandle, 0);
        WaitForMIDIOut();
        FileManipulation::ResetDocument();
        toolbox::host() = {};
        toolbox::host().mainView = &view;
        toolbox::host().showMainWindow = [] {};
        toolbox::host().hideMainWindow = [] {};
        toolbox::host().setTuningLabel = [] {};
        toolbox::host().showModal = [](QDialog& d) { d.show(); };
        frmToolbox::clearToolPages();
        toolbox::rhythm::install();
        toolbox::tuner::install();
        window = frmToolbox::Load();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        owned.reset();
        frmMisc::Unload();
        frmToolbox::Unload();
        frmToolbox::clearToolPages();
        toolbox::host() = {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseMIDIOut();
        pm::setProvider(nullptr);
        platform::setUserDataRoot(QString());
    }

    // Runs the window's events until done says so (or half a minute has gone).
    static bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    QTemporaryDir dir;
    LiveSynth synth{dir.filePath(QStringLiteral("tools.wav"))};
    QTemporaryDir userData;
    platform::RecordingDialogs boxes;
    FakeView view;
    frmToolbox* window = nullptr;
    std::unique_ptr<QObject> owned;  // a page a loop made of its own
};

// The page's own tick, counted on its timer's thread.
void watchTicks(ctlHiPreTimer* timer, std::function<void()> tick, std::atomic<int>& ticks) {
    timer->setThreadHandler([tick = std::move(tick), &ticks] {
        threadwatch::watch(true);
        tick();
        threadwatch::watch(false);
        ticks.fetch_add(1);
    });
}

struct ToolLoop {
    const char* name;
    // Starts the loop on the window thread; the loop's timer.
    std::function<ctlHiPreTimer*(frmToolbox&, std::atomic<int>& ticks, std::unique_ptr<QObject>& own)> start;
    // Ends it from the window thread once enough ticks ran; empty when the loop ends itself.
    std::function<void(frmToolbox&, QObject* own)> stop;
    // The ticks of a loop that ends itself: every one of them runs, however busy the machine.
    int ticks = 0;
};

const ToolLoop kLoops[] = {
    {"metronome, ending itself after its bars (the stop handed over must arrive), jam mode",
     [](frmToolbox& w, std::atomic<int>& ticks, std::unique_ptr<QObject>&) {
         auto* page = w.findChild<toolbox::rhythm::MetronomePage*>("MetronomePage");
         page->txtClickRate->setText(QStringLiteral("3000"));  // a click every 20 ms
         page->txtBarsToPlay->setText(QStringLiteral("10"));
         page->chkMetronomeJam->setChecked(true);
         // The jam's draw fixed: every bar after the first changes to three beats.
         page->draw = [](int n) { return n == 10 ? 1 : 3; };
         page->BeatsPerBar = 4;
         watchTicks(
             page->tmrMetronome, [page] { page->tmrMetronome_Timer(); }, ticks);
         page->lblMetronomeOption_Click(1);
         return page->tmrMetronome;
     },
     {},
     // Four beats, nine bars of three, and the tick that ends it.
     4 + 9 * 3 + 1},
    {"metronome without end, stopped from the window",
     [](frmToolbox& w, std::atomic<int>& ticks, std::unique_ptr<QObject>&) {
         auto* page = w.findChild<toolbox::rhythm::MetronomePage*>("MetronomePage");
         page->txtClickRate->setText(QStringLiteral("3000"));
         page->chkInfiniteMetronome->setChecked(true);
         watchTicks(
             page->tmrMetronome, [page] { page->tmrMetronome_Timer(); }, ticks);
         page->lblMetronomeOption_Click(1);
         return page->tmrMetronome;
     },
     [](frmToolbox& w, QObject*) {
         w.findChild<toolbox::rhythm::MetronomePage*>("MetronomePage")->StopMetronome();
     }},
    {"drum machine, every step striking four drums",
     [](frmToolbox& w, std::atomic<int>& ticks, std::unique_ptr<QObject>&) {
         auto* page = w.findChild<toolbox::rhythm::DrumMachinePage*>("DrumMachinePage");
         for (size_t step = 0; step < 16; ++step)
             for (size_t t = 0; t < 4; ++t)
                 toolbox::DrumGrid()[step][(step + t * 3) % 16] = true;
         page->DrumSpeed->setText(QStringLiteral("3000"));  // a step every 20 ms
         watchTicks(
             page->tmrDrumMachine, [page] { page->tmrDrumMachine_Timer(); }, ticks);
         page->PlayDrumBeat();
         return page->tmrDrumMachine;
     },
     [](frmToolbox& w, QObject*) {
         w.findChild<toolbox::rhythm::DrumMachinePage*>("DrumMachinePage")->StopDrumBeat();
     }},
    {"scale loop, a note on every string",
     [](frmToolbox&, std::atomic<int>& ticks, std::unique_ptr<QObject>& own) {
         auto* page = new toolbox::scales::ScaleManager;
         own.reset(page);
         page->InitScaleTypes();
         for (int s = 0; s < 6; ++s)
             page->noteLabel(s, 1)->setText(QString::number(s + 2));
         watchTicks(
             page->tmrScaleLooper(), [page] { page->tmrScaleLooper_Timer(); }, ticks);
         page->StartScaleLoop();
         page->tmrScaleLooper()->setInterval(20);
         return page->tmrScaleLooper();
     },
     [](frmToolbox&, QObject* own) { static_cast<toolbox::scales::ScaleManager*>(own)->StopScaleLoop(); }},
    {"tuning loop",
     [](frmToolbox& w, std::atomic<int>& ticks, std::unique_ptr<QObject>&) {
         auto* page = w.findChild<toolbox::tuner::TunerPage*>("TunerPage");
         page->List1()->setCurrentRow(1);
         page->List1_Click();
         watchTicks(
             page->tmrTuningLooper(), [page] { page->tmrTuningLooper_Timer(); }, ticks);
         page->lblTunerOption_Click(3);
         page->tmrTuningLooper()->setInterval(20);
         return page->tmrTuningLooper();
     },
     [](frmToolbox&, QObject*) { frmMisc::instance().Label6_Click(); }},
};

TEST_F(ToolTicks, AToolsLoopNeverAllocatesOpensAFileOrWaitsOnALockOnItsTimersThread) {
    for (const ToolLoop& loop : kLoops) {
        SCOPED_TRACE(loop.name);
        threadwatch::reset();
        std::atomic<int> ticks{0};
        ctlHiPreTimer* timer = loop.start(*window, ticks, owned);
        ASSERT_TRUE(timer->Enabled());
        if (loop.stop) {
            ASSERT_TRUE(runUntil([&] { return ticks.load() >= 60; }));
            loop.stop(*window, owned.get());
        }
        // Ended, and the window back: the stop reached the window thread.
        ASSERT_TRUE(
            runUntil([&] { return !timer->Enabled() && !frmMisc::isLoaded() && window->isVisible(); }));
        if (loop.ticks > 0)
            EXPECT_EQ(ticks.load(), loop.ticks);
        else
            EXPECT_GE(ticks.load(), 60);
        EXPECT_EQ(timer->droppedWork(), 0u);
        const threadwatch::Counts c = threadwatch::counts();
        EXPECT_EQ(c.allocations, 0);
        EXPECT_EQ(c.opens, 0);
        EXPECT_EQ(c.waits, 0);
        window->show();
    }
}

// A tool's program nobody announced, sent from the window thread, is read before the send takes
// the device's locks: a tick sending meanwhile goes through while the preset is still being read.
std::mutex g_readMutex;
std::condition_variable g_readChanged;
bool g_reading = false;
bool g_tickDone = false;
bool g_doneWhileReading = false;

void whileReading() {
    std::unique_lock lock(g_readMutex);
    g_reading = true;
    g_readChanged.notify_all();
    // Held until the tick's sends are through; a tick stuck behind this read never gets there.
    g_doneWhileReading = g_readChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_tickDone; });
}

TEST_F(ToolTicks, AnUnannouncedProgramIsReadWhileATickSendsUnhindered) {
    // The tick's own program was announced, as a song's are.
    UseMIDIPrograms("tick", {{1, 0, 0}});
    pm::FluidSynthDevice::setPresetReadObserver(&whileReading);
    g_reading = g_tickDone = g_doneWhileReading = false;
    threadwatch::reset();
    std::thread tick([] {
        {
            std::unique_lock lock(g_readMutex);
            if (!g_readChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_reading; }))
                return;
        }
        // As a song's tick: its sends are due at its deadline.
        const pm::DueScope due(std::chrono::steady_clock::now());
        threadwatch::watch(true);
        ProgramChange(1, 0, 0);
        for (int16_t note = 40; note < 52; ++note) {
            NoteOn(1, note, 100);
            NoteOff(1, note);
        }
        threadwatch::watch(false);
        std::lock_guard lock(g_readMutex);
        g_tickDone = true;
        g_readChanged.notify_all();
    });
    // The string ensemble, read from the disk now; nothing announced it.
    ProgramChange(0, 0, 48);
    tick.join();
    pm::FluidSynthDevice::setPresetReadObserver(nullptr);

    EXPECT_TRUE(g_reading) << "the preset was never read";
    EXPECT_TRUE(g_doneWhileReading) << "the tick waited for the read";
    const threadwatch::Counts c = threadwatch::counts();
    EXPECT_EQ(c.allocations, 0);
    EXPECT_EQ(c.waits, 0);
}

}  // namespace
