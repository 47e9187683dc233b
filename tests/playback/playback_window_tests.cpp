// The main window's play commands, PlayTimer and the status window's stop link, with the timer
// device and the MIDI output replaced by their doubles.

#include "MidiFixture.h"

#include "document/FileManipulation.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "platform/timer/ManualTimerService.h"
#include "playback/ctlHiPreTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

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
        ASSERT_TRUE(timers.fire(timers.liveId()));
        QCoreApplication::processEvents();
    }

    platform::timer::ManualTimerService timers;
    std::unique_ptr<frmMain> win;
};

TEST_F(PlaybackWindow, PlayShowsThePanelTicksAndStopsAtTheLink) {
    win->imgToolbar_Click(5);
    ASSERT_TRUE(frmMisc::isLoaded());
    frmMisc& misc = frmMisc::instance();
    EXPECT_TRUE(misc.isVisible());
    EXPECT_EQ(misc.windowTitle(), "Playing...");
    EXPECT_TRUE(misc.picMisc(8)->isVisible());
    EXPECT_FALSE(win->isVisible());
    EXPECT_TRUE(win->PlayTimer->Enabled());
    EXPECT_EQ(win->PlayTimer->Interval(), 100);
    EXPECT_EQ(Document.Tracks[0].Bars[0].ChordSpacing, 377);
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

TEST_F(PlaybackWindow, PreviewStopSilencesAndDisarms) {
    win->tmrStopSnd->start(1000);
    win->tmrStopSnd_Timer();
    EXPECT_FALSE(win->tmrStopSnd->isActive());
    EXPECT_EQ(sent().size(), 18);
}

}  // namespace
