// The main window's play commands, PlayTimer and the status window's stop link, with the timer
// device and the MIDI output replaced by their doubles.

#include "MidiFixture.h"

#include "document/FileManipulation.h"
#include "editor/DocumentEditor.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/timer/ManualTimerService.h"
#include "playback/ctlHiPreTimer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The timer device's double, whose stops are written down among the MIDI calls, in their order.
class StopsRecorded : public platform::timer::ManualTimerService {
public:
    explicit StopsRecorded(platform::midi::RecordingMidi& rec) : m_rec(rec) {}
    void killEvent(uint32_t id) override {
        m_rec.calls << QStringLiteral("timer stopped");
        ManualTimerService::killEvent(id);
    }

private:
    platform::midi::RecordingMidi& m_rec;
};

class PlaybackWindow : public MidiFixture {
protected:
    void SetUp() override {
        MidiFixture::SetUp();
        FileManipulation::ResetDocument();
        Document.Tracks[0].Bars[0].Chords[0].note(1).Fret = "3";
        Document.Tracks[0].Bars[0].Chords[0].Length = 0;
        FollowTabPlayback = true;
        win = std::make_unique<frmMain>();
        win->show();
        openRecording();
    }
    void TearDown() override {
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
        FollowTabPlayback = false;
        MidiFixture::TearDown();
    }
    void tick() {
        // Play from here starts its timer once its stepping has ended, beside the click.
        win->playbackWindows->sequencer().waitForStart();
        ASSERT_TRUE(timers.fire(timers.liveId()));
        QCoreApplication::processEvents();
    }

    StopsRecorded timers{rec};
    std::unique_ptr<frmMain> win;
};

TEST_F(PlaybackWindow, PlayShowsThePanelTicksAndStopsAtTheLink) {
    const int16_t mainSpacing = Document.Tracks[0].Bars[0].ChordSpacing;
    win->imgToolbar_Click(5);
    ASSERT_TRUE(frmMisc::isLoaded());
    frmMisc& misc = frmMisc::instance();
    EXPECT_TRUE(misc.isVisible());
    EXPECT_EQ(misc.windowTitle(), "Playing...");
    EXPECT_TRUE(misc.picMisc(8)->isVisible());
    EXPECT_FALSE(win->isVisible());
    EXPECT_TRUE(win->PlayTimer->Enabled());
    EXPECT_EQ(win->PlayTimer->Interval(), 100);
    // The panel draws the song being played; the document's bars keep the main view's spacing.
    EXPECT_EQ(Document.Tracks[0].Bars[0].ChordSpacing, mainSpacing);
    EXPECT_FALSE(misc.playbackView()->image().isNull());

    rec.clearRecord();
    tick();
    EXPECT_TRUE(sent().contains("90 43 46"));
    EXPECT_EQ(misc.PicMarker()->x(), 44);

    auto* link = misc.findChild<QLabel*>("Label11");
    ASSERT_NE(link, nullptr);
    rec.clearRecord();
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->PlayTimer->Enabled());
    EXPECT_EQ(timers.liveCount(), 0u);
    EXPECT_EQ(sent().size(), 18);
}

// The toolbar's Play by the keyboard: the status window takes the keyboard on its stop link, and
// Return, Space or Escape stops the song; nothing sounds after.
TEST_F(PlaybackWindow, PlayStartedByAKeyStopsByAKey) {
    for (Qt::Key stop : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(stop);
        QApplication::setActiveWindow(win.get());
        mainwindow::ImageButton* play = win->imgToolbar[5];
        play->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(play->hasFocus());
        QTest::keyClick(play, Qt::Key_Return);
        ASSERT_TRUE(frmMisc::isLoaded());
        frmMisc& misc = frmMisc::instance();
        EXPECT_FALSE(win->isVisible());
        ASSERT_NE(misc.stopLink(), nullptr);
        EXPECT_EQ(misc.stopLink()->objectName(), "Label11");
        EXPECT_EQ(misc.focusWidget(), misc.stopLink());
        QApplication::setActiveWindow(&misc);
        EXPECT_EQ(QApplication::focusWidget(), misc.stopLink());
        rec.clearRecord();
        tick();
        EXPECT_TRUE(sent().contains("90 43 46"));

        QTest::keyClick(QApplication::focusWidget(), stop);
        EXPECT_FALSE(frmMisc::isLoaded());
        EXPECT_TRUE(win->isVisible());
        EXPECT_EQ(timers.liveCount(), 0u);
        QCoreApplication::processEvents();
        rec.clearRecord();
        QCoreApplication::processEvents();
        EXPECT_TRUE(sent().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PlaybackWindow, EndOfSongStopsAndPlayFromHereKeepsTheWindow) {
    FileManipulation::InsertChord(0, 0, 0);
    Document.Tracks[0].Bars[0].Chords[0].Length = 0;
    win->imgToolbar_Click(6);
    EXPECT_TRUE(win->isVisible());
    ASSERT_TRUE(frmMisc::isLoaded());
    for (int k = 0; k < 3; ++k)
        tick();  // two chords, then past the end
    EXPECT_TRUE(frmMisc::isLoaded());
    tick();  // the end of the song
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->PlayTimer->Enabled());
}

// Play and Play from here pressed while the output still reads its SoundFont: the window goes
// on at once. Escape then stops at once too, and the window serves its events while the load
// is still held; the start it cancelled never starts the timer once the load ends. Without the
// Escape the timer starts when the output can sound, and the song plays.
TEST_F(PlaybackWindow, WhileTheSoundFontLoadsTheWindowAnswersAndEscapeStops) {
    for (const int button : {5, 6}) {
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(std::string(button == 5 ? "play" : "play from here") + (escape ? ", escape" : ""));
            rec.holdLoad();
            // Lets the load go after a long while, so a window that waits for it fails the test
            // instead of hanging it.
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            std::atomic<bool> givenUp{false};
            std::thread watchdog([&] {
                std::unique_lock l(m);
                if (!cv.wait_for(l, std::chrono::seconds(30), [&] { return done; })) {
                    givenUp = true;
                    rec.endLoad();
                }
            });
            win->imgToolbar_Click(button);
            ASSERT_TRUE(frmMisc::isLoaded());
            EXPECT_TRUE(win->playbackWindows->sequencer().isPlaying());
            EXPECT_FALSE(win->PlayTimer->Enabled()) << "started before the output could sound";
            // Escape once the start is waiting for the load, its stepping done.
            while (rec.loadAsked() == 0 && !givenUp)
                std::this_thread::yield();
            if (escape) {
                frmMisc& misc = frmMisc::instance();
                ASSERT_NE(misc.stopLink(), nullptr);
                QTest::keyClick(misc.stopLink(), Qt::Key_Escape);
                EXPECT_FALSE(frmMisc::isLoaded());
                EXPECT_FALSE(win->playbackWindows->sequencer().isPlaying());
            }
            bool served = false;
            QTimer::singleShot(0, win.get(), [&] { served = !givenUp; });
            QCoreApplication::processEvents();
            EXPECT_TRUE(served) << "the window waited for the load";
            {
                const std::lock_guard l(m);
                done = true;
            }
            cv.notify_all();
            watchdog.join();
            rec.clearRecord();
            rec.endLoad();
            win->playbackWindows->sequencer().waitForStart();
            QCoreApplication::processEvents();
            EXPECT_EQ(win->PlayTimer->Enabled(), !escape);
            EXPECT_EQ(timers.liveCount(), escape ? 0u : 1u);
            EXPECT_EQ(win->playbackWindows->sequencer().isPlaying(), !escape);
            if (!escape) {
                tick();
                EXPECT_TRUE(sent().contains("90 43 46"));
                win->StopTab();
            }
            EXPECT_FALSE(frmMisc::isLoaded());
            EXPECT_TRUE(win->isVisible());
            EXPECT_EQ(timers.liveCount(), 0u);
        }
    }
}

// Play from here leaves the main window usable; File, New there ends the playback of the song
// that is going, instead of leaving the timer running for ever.
TEST_F(PlaybackWindow, NewDuringPlayFromHereEndsThePlayback) {
    // Two bars, the second closing a repeat: the song lasts long enough to be interrupted.
    Document.Tracks[0].Bars.push_back(Document.Tracks[0].Bars[0]);
    Document.Tracks[0].Bars[1].RepeatCount = 1;
    win->imgToolbar_Click(6);
    tick();
    ASSERT_TRUE(win->PlayTimer->Enabled());
    rec.clearRecord();
    win->NewTab(false);
    EXPECT_FALSE(win->PlayTimer->Enabled());
    EXPECT_EQ(timers.liveCount(), 0u);
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(sent().mid(0, 18).size(), 18) << "channels 0-8 silenced";
    EXPECT_EQ(Document.Tracks.size(), 1u);
    EXPECT_EQ(Document.Tracks[0].Bars.size(), 1u);
}

// Closing the main window while a song plays (play from here keeps it open), or just after a
// tick ended the song: the timer is stopped (its thread joined, so no tick is left running)
// before the output is silenced and closed; a tick never sends to a closed output.
TEST_F(PlaybackWindow, ClosingTheWindowStopsThePlaybackBeforeTheOutputIsSilencedAndClosed) {
    struct Row {
        const char* name;
        int ticks;  // before the close
        bool playing;
    } rows[] = {
        {"playing", 1, true},
        {"the song ended on its last tick", 4, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        win = std::make_unique<frmMain>();
        win->show();
        openRecording();
        FileManipulation::ResetDocument();
        Track& t = Document.Tracks[0];
        t.Bars[0].Chords.assign(2, t.Bars[0].Chords[0]);
        t.Bars[0].Chords[0].note(1).Fret = "3";
        t.Bars[0].Chords[0].Length = 0;
        t.Bars[0].Chords[1] = t.Bars[0].Chords[0];
        win->imgToolbar_Click(6);
        for (int k = 0; k < r.ticks; ++k)
            tick();
        ASSERT_EQ(win->playbackWindows->sequencer().isPlaying(), r.playing);
        rec.clearRecord();
        platform::RecordingDialogs dialogs;
        dialogs.answerMsgBox(platform::vbNo);
        win->close();
        EXPECT_FALSE(win->isVisible());
        EXPECT_FALSE(win->PlayTimer->Enabled());
        EXPECT_EQ(timers.liveCount(), 0u);
        const QStringList calls = rec.calls;
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.first().toStdString(), "timer stopped") << calls.join(", ").toStdString();
        EXPECT_EQ(calls.last().toStdString(), "close") << calls.join(", ").toStdString();
        EXPECT_TRUE(calls.contains("B0 78 00")) << "silenced";
    }
}

// Every Play finds the status window as newly loaded: what the last playback moved, hid or drew
// is gone, and a later use of another panel shows nothing of the playback.
TEST_F(PlaybackWindow, EachUseFindsTheStatusWindowAsNewlyLoaded) {
    const auto play = [&] {
        win->imgToolbar_Click(5);
        EXPECT_TRUE(frmMisc::isLoaded());
        return &frmMisc::instance();
    };
    const auto stop = [&](frmMisc* misc) {
        auto* link = misc->findChild<QLabel*>("Label11");
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_FALSE(frmMisc::isLoaded());
        QCoreApplication::processEvents();
    };

    frmMisc* misc = play();
    const QImage first = misc->playbackView()->image();
    tick();
    EXPECT_EQ(misc->PicMarker()->x(), 44);
    misc->PicMarker()->hide();
    misc->playbackView()->surface().FontBold = true;
    stop(misc);

    misc = play();
    EXPECT_EQ(misc->playbackView()->image(), first);
    EXPECT_EQ(misc->PicMarker()->pos(), QPoint(32, 152));
    EXPECT_TRUE(misc->PicMarker()->isVisibleTo(misc));
    EXPECT_FALSE(misc->playbackView()->surface().FontBold);
    stop(misc);

    FollowTabPlayback = false;
    misc = play();
    EXPECT_EQ(misc->windowTitle(), "Playing...");
    EXPECT_EQ(misc->size(), QSize(3105 / 15 - 6, 855 / 15 - 24));
    EXPECT_TRUE(misc->playbackView()->image().isNull()) << "nothing drawn without following";
    stop(misc);

    frmMisc& other = win->statusWindow();
    for (int i = 0; i < frmMisc::kPanels; ++i)
        if (other.picMisc(i))
            EXPECT_FALSE(other.picMisc(i)->isVisibleTo(&other)) << i;
    EXPECT_FALSE(other.handlers().stopTab);
    other.ShowMisc(7);
    EXPECT_EQ(other.windowTitle(), "Opening");
    QPointer<frmMisc> gone = &other;
    frmMisc::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "a window of other uses is not kept";
}

// The marker must show on the white panel.
TEST_F(PlaybackWindow, TheFollowMarkerCanBeSeen) {
    win->imgToolbar_Click(5);
    ASSERT_TRUE(frmMisc::isLoaded());
    QWidget* marker = frmMisc::instance().PicMarker();
    EXPECT_EQ(marker->size(), QSize(17, 17));
    const QImage shot = marker->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            coloured += shot.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(coloured, 40);
}

// On the real timer thread: the song's messages go out as the hand-driven ticks send them, and the
// end of the song comes back to the window (status window closed, main window shown).
TEST_F(PlaybackWindow, PlayOnTheTimersThreadSendsTheSameAndComesBack) {
    Track& t = Document.Tracks[0];
    t.Bars[0].Chords.assign(3, t.Bars[0].Chords[0]);
    t.Bars[0].Chords[1].note(2).Fret = "5";
    Document.Speed = 999;
    win->imgToolbar_Click(5);
    while (frmMisc::isLoaded())
        tick();
    const QStringList byHand = sent();

    platform::timer::setTimerService(nullptr);
    rec.clearRecord();
    win->imgToolbar_Click(5);
    QDeadlineTimer deadline(10000);
    while ((frmMisc::isLoaded() || !win->isVisible()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::timer::setTimerService(&timers);
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_TRUE(win->isVisible());
    EXPECT_FALSE(win->PlayTimer->Enabled());
    EXPECT_EQ(sent(), byHand);
}

// Play from here leaves the main window usable: edits made on the window thread while the timer's
// thread plays change nothing of what is heard, and every one of them is in the document after.
TEST_F(PlaybackWindow, EditsWhilePlayingOnTheTimersThreadNeitherReachThePlayerNorGetLost) {
    namespace fm = FileManipulation;
    Track& t = Document.Tracks[0];
    t.Bars[0].Chords.assign(4, t.Bars[0].Chords[0]);
    t.Bars[0].Chords[2].note(2).Fret = "5";
    for (int b = 0; b < 30; ++b)
        t.Bars.push_back(t.Bars[0]);
    Document.Speed = 999;
    const TabFile song = Document;
    const auto edit = [](int k) {
        const int bars = fm::LastBarIndex(0);
        fm::SetNoteFret(0, k % bars, 0, 1, QString::number(k % 20));
        fm::barAt(0, (k * 7) % bars).ChordSpacing = int16_t(k);
        if (k % 5 == 0) {
            int at = k % bars;
            fm::InsertBar(0, at, false);
        }
        if (k % 7 == 0)
            fm::RemoveBar(0, (k * 3) % bars);
    };
    win->imgToolbar_Click(6);
    while (frmMisc::isLoaded())
        tick();
    const QStringList byHand = sent();

    Document = song;
    platform::timer::setTimerService(nullptr);
    rec.clearRecord();
    win->imgToolbar_Click(6);
    int edits = 0;
    QDeadlineTimer deadline(10000);
    while (frmMisc::isLoaded() && !deadline.hasExpired()) {
        edit(edits++);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    platform::timer::setTimerService(&timers);
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_EQ(sent(), byHand);
    // The same edits made with nothing playing.
    const TabFile edited = Document;
    Document = song;
    for (int k = 0; k < edits; ++k)
        edit(k);
    EXPECT_TRUE(Document.sameContent(edited));
    EXPECT_GT(edits, 0);
}

// Opens as a real device does, not at once: a tick has time to land between the close and the open.
class SlowToOpen : public platform::midi::DeviceProvider {
public:
    explicit SlowToOpen(platform::midi::DeviceProvider& inner) : m_inner(inner) {}
    int count() override { return m_inner.count(); }
    int caps(int32_t id, platform::midi::MIDIOUTCAPS& caps) override { return m_inner.caps(id, caps); }
    int open(int32_t id, std::unique_ptr<platform::midi::OutputPort>& port) override {
        QThread::msleep(3);
        return m_inner.open(id, port);
    }

private:
    platform::midi::DeviceProvider& m_inner;
};

// Each load of the options dialog closes and reopens the device three times. While the song plays
// on the timer's thread, none of those reopens may look like a lost device to a tick: with the
// device check on, that would end the program.
TEST_F(PlaybackWindow, OptionsReopeningTheDeviceWhilePlayingNeverEndsTheProgram) {
    SlowToOpen slow(rec);
    platform::midi::setProvider(&slow);
    OpenMIDIOut(-1);
    ASSERT_NE(MIDIOutHandle, 0);
    Track& t = Document.Tracks[0];
    t.Bars.assign(30000, t.Bars[0]);  // a chord every 4 ms for two minutes
    Document.Speed = 250;
    MIDIDeviceCheck = true;
    bool ended = false;
    platform::timer::setTimerService(nullptr);
    win->imgToolbar_Click(6);
    for (int visit = 0; visit < 40 && !ended; ++visit) {
        try {
            frmOptions::instance(*win);
            frmOptions::Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QDeadlineTimer pause(15);
            while (!pause.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } catch (const ProgramEnded&) {
            ended = true;
        }
    }
    const bool stillPlaying = win->PlayTimer->Enabled();
    win->StopTab();
    try {
        QCoreApplication::processEvents();  // a failure a tick reported comes in here
    } catch (const ProgramEnded&) {
        ended = true;
    }
    platform::timer::setTimerService(&timers);
    MIDIDeviceCheck = false;
    EXPECT_FALSE(ended);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(stillPlaying);
    // The song went on sounding through the last reopen.
    const QStringList calls = rec.calls;
    const qsizetype lastOpen = calls.lastIndexOf(QRegularExpression("open .*"));
    ASSERT_GE(lastOpen, 0);
    EXPECT_GT(calls.mid(lastOpen).filter(QRegularExpression("^90 ")).size(), 0);
    EXPECT_GE(calls.filter(QRegularExpression("^open ")).size(), 3 * 40);
}

// Play from here leaves the main window in use. Whatever only reads the document there (the view
// redrawn where it stood, the cursor placed, the formatter filled, a bar copied, a click in the
// tab, the panel following) copies no bar the player's song still shares.
TEST_F(PlaybackWindow, ReadingTheDocumentDuringPlayCopiesNoBar) {
    namespace fm = FileManipulation;
    Track& t = Document.Tracks[0];
    t.Bars[0].Chords.assign(4, t.Bars[0].Chords[0]);
    t.Bars.assign(12, t.Bars[0]);
    Document.Tracks.push_back(t);
    win->picDocument_KeyDown(84, 0);  // the main view as it stood before the click
    win->imgToolbar_Click(6);
    tick();
    const TabFile& played = win->playbackWindows->sequencer().song();
    const auto shared = [&] {
        for (size_t k = 0; k < Document.Tracks.size(); ++k)
            if (!played.Tracks[k].Bars.sharesWith(std::as_const(Document).Tracks[k].Bars))
                return false;
        return true;
    };
    ASSERT_NE(&played, &Document);
    ASSERT_TRUE(shared());
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"the view redrawn, the cursor placed and the formatter filled",
         [&] { win->picDocument_KeyDown(84, 0); }},
        {"a click in the tab", [&] { win->picDocument_MouseDown(1, 0, 150, 200); }},
        {"a bar copied", [&] { win->editor().mnuEditCopy_Click(); }},
        {"the panel following",
         [&] {
             for (int k = 0; k < 20; ++k)
                 tick();
         }},
        {"the file module's questions",
         [] {
             for (int b = 0; b <= fm::LastBarIndex(1); ++b) {
                 fm::BarFillState(1, b);
                 fm::IsRestChord(1, b, 0);
                 fm::NotePitchText(1, b, 0, 1);
                 fm::readChord(1, b, 3);
             }
         }},
    };
    for (const auto& [name, read] : reads) {
        read();
        EXPECT_TRUE(shared()) << name;
    }
    // A write still copies the bar it writes, and only that one.
    fm::SetNoteFret(1, 5, 0, 1, "7");
    EXPECT_NE(&played.Tracks[1].Bars[5], &std::as_const(Document).Tracks[1].Bars[5]);
    EXPECT_EQ(&played.Tracks[1].Bars[6], &std::as_const(Document).Tracks[1].Bars[6]);
    EXPECT_EQ(played.Tracks[1].Bars[5].Chords[0].note(1).Fret, "3");
    win->StopTab();
}

TEST_F(PlaybackWindow, PreviewStopSilencesAndDisarms) {
    win->tmrStopSnd->start(1000);
    win->tmrStopSnd_Timer();
    EXPECT_FALSE(win->tmrStopSnd->isActive());
    EXPECT_EQ(sent().size(), 18);
}

}  // namespace
