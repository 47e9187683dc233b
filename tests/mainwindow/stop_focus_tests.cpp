// Where the keyboard is after a playback stops: back where it was when the playback started,
// whichever way it was started and stopped and whatever the sidebar shows, so the next key edits
// the tab. The timer device and the MIDI output are their doubles: nothing plays, nothing waits.

#include "FocusLook.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "formatter/Install.h"
#include "mainwindow/ImageButton.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "mainwindow/panels/install/Install.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/settings/Settings.h"
#include "platform/timer/ManualTimerService.h"
#include "platform/userdata/UserData.h"
#include "playback/MIDI_OUT.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString nameOf(const QWidget* w) { return w ? w->objectName() : QStringLiteral("(none)"); }

class KeyboardAfterStop : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        options::ClearOptions();
        platform::midi::setProvider(&rec);
        rec.reset();
        OpenMIDIOut(-1);
        twoTrackSong();
        win = std::make_unique<frmMain>([](QDialog&) { return 1; });
        win->resize(1000, 800);
        formatter::Install(*win);
        panels::Install(*win);
        win->show();
        activate(win.get());
    }
    void TearDown() override {
        win.reset();
        frmMisc::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseMIDIOut();
        platform::midi::setProvider(nullptr);
        platform::setUserDataRoot({});
        platform::setSettingsFolder({});
    }

    // Two tracks of two bars of four quarter notes: long enough that no stop comes from the song.
    static void twoTrackSong() {
        FileManipulation::ResetDocument();
        Track& t = Document.Tracks[0];
        t.Bars[0].Chords.assign(4, t.Bars[0].Chords[0]);
        t.Bars.push_back(t.Bars[0]);
        for (Bar& b : t.Bars)
            for (Chord& c : b.Chords)
                c.note(1).Fret = "3";
        Document.Tracks.push_back(t);
        Document.Tracks[1].MIDIChannel = 1;
    }

    // The status window takes the front and the keys when it comes up (a request the platform
    // answers later); when it goes, nothing but the program itself gives the main window the keys,
    // as on an X display without a window manager.
    void settle() {
        QWidget* misc = frmMisc::isLoaded() ? &frmMisc::instance() : nullptr;
        if (misc && misc->isVisible())
            activate(misc);
        else
            QCoreApplication::processEvents();
    }
    static void activate(QWidget* window) {
        // A request made earlier may still be under way: the window asked for last wins.
        QCoreApplication::processEvents();
        for (int i = 0; i < 3 && QApplication::activeWindow() != window && window->isVisible(); ++i) {
            window->activateWindow();
            QTest::qWaitForWindowActive(window);
            QCoreApplication::processEvents();
        }
        if (window->isVisible())
            ASSERT_EQ(QApplication::activeWindow(), window);
    }

    void play(int button, bool byKeys) {
        mainwindow::ImageButton* b = win->imgToolbar[static_cast<size_t>(button)];
        if (!byKeys) {
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            // F6 to the toolbar, then along it by Tab to the button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            for (int i = 0; i < 16 && QApplication::focusWidget() != b; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), b);
            QTest::keyClick(b, Qt::Key_Return);
        }
        settle();
        ASSERT_TRUE(win->playbackWindows->sequencer().isPlaying());
        ASSERT_TRUE(frmMisc::isLoaded());
    }

    void stop(bool byLink) {
        frmMisc& misc = frmMisc::instance();
        QLabel* link = misc.stopLink();
        ASSERT_NE(link, nullptr);
        if (byLink)
            QTest::mouseClick(link, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        ASSERT_FALSE(win->playbackWindows->sequencer().isPlaying());
        ASSERT_FALSE(frmMisc::isLoaded());
        ASSERT_TRUE(win->isVisible());
    }

    // Right and a digit, as the user types them: to whatever has the keyboard.
    void expectDigitLandsInTheTab() {
        const mainwindow::ViewState before = win->view();
        ASSERT_EQ(QApplication::focusWidget(), win->picDocument) << nameOf(QApplication::focusWidget()).toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        const mainwindow::ViewState& v = win->view();
        EXPECT_EQ(v.CurrentBar, before.CurrentBar);
        EXPECT_EQ(v.CurrentStrum, before.CurrentStrum + 1);
        EXPECT_EQ(FileManipulation::chordAt(v.CurrentTrack, v.CurrentBar, v.CurrentStrum).note(v.CurrentString).Fret,
                  "5");
    }

    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    platform::timer::ManualTimerService timers;
    std::unique_ptr<frmMain> win;
};

}  // namespace

TEST_F(KeyboardAfterStop, EveryWayToPlayAndStopGivesTheKeyboardBackToTheTab) {
    struct Row {
        int button;  // 5 Play, 6 Play from here
        bool byKeys;
        bool byLink;  // else Escape
        int panel;
        int rounds;
    };
    std::vector<Row> rows;
    for (int button : {5, 6})
        for (bool byKeys : {false, true})
            for (bool byLink : {false, true})
                for (int panel : {sidebar::CommonTasks, sidebar::MusicFormatter})
                    for (int rounds : {1, 2})
                        rows.push_back({button, byKeys, byLink, panel, rounds});
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.button == 5 ? "Play" : "Play from here") << (r.byKeys ? " by keys" : " by mouse")
                                        << (r.byLink ? ", the stop link" : ", Escape") << ", panel " << r.panel
                                        << ", " << r.rounds << " time(s)");
        twoTrackSong();
        win->NewTab(false);
        twoTrackSong();
        win->mnuViewSidebarOption_Click(r.panel);
        win->mnuViewRefresh_Click();
        settle();
        // Bar 1, first chord, top string.
        QTest::mouseClick(win->picDocument, Qt::LeftButton, {}, QPoint(100, 165 + 230 + 5));
        ASSERT_EQ(win->view().CurrentBar, 1);
        for (int round = 0; round < r.rounds; ++round) {
            play(r.button, r.byKeys);
            stop(r.byLink);
        }
        expectDigitLandsInTheTab();
    }
}

// Opened from the command line, with no click in the tab: one Play and Escape leave the keys editing.
TEST_F(KeyboardAfterStop, ASongOpenedFromTheCommandLineIsEditedAfterPlay) {
    const QString path = dir.filePath("song.kz4");
    ASSERT_TRUE(document::saveTabFileToPath(path, Document).isEmpty());
    win.reset();
    win = std::make_unique<frmMain>([](QDialog&) { return 1; });
    formatter::Install(*win);
    panels::Install(*win);
    QString commandLine = path;
    win->show();
    activate(win.get());
    win->OpenCommandLineFile(commandLine);
    settle();
    for (int round = 0; round < 2; ++round) {
        play(5, false);
        stop(false);
        expectDigitLandsInTheTab();
    }
}

// Play from here leaves the main window usable: a stop while the user works there (the song's end)
// leaves the keyboard where they put it.
TEST_F(KeyboardAfterStop, AStopLeavesTheKeyboardWhereTheUserWentMeanwhile) {
    win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
    play(6, false);
    activate(win.get());
    auto* name = win->findChild<QLineEdit*>("Tr");
    ASSERT_NE(name, nullptr);
    name->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::activeWindow(), win.get());
    win->StopTab();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), name) << nameOf(QApplication::focusWidget()).toStdString();
}

// A click on a toolbar button leaves the keyboard in the document; its keyboard light goes out
// with the keyboard, back to where the pointer left the hover marker.
TEST_F(KeyboardAfterStop, TheToolbarTakesNoKeyboardByClickAndKeepsNoLightOfIt) {
    win->picDocument->setFocus();
    QTest::mouseClick(win->imgToolbar[7], Qt::LeftButton);  // Stop Sound
    EXPECT_EQ(QApplication::focusWidget(), win->picDocument);

    QFrame* marker = win->shpToolbar;
    const int away = marker->x();
    QTest::keyClick(win->picDocument, Qt::Key_F6);
    ASSERT_EQ(QApplication::focusWidget(), win->imgToolbar[0]);
    EXPECT_EQ(marker->x(), win->imgToolbar[0]->x() - 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(marker->x(), win->imgToolbar[1]->x() - 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_NE(QApplication::focusWidget(), win->imgToolbar[1]);
    EXPECT_EQ(marker->x(), away);

    // Where the pointer has been, the marker stays as it always did.
    win->imgToolbar_MouseMove(4);
    const int pointer = marker->x();
    EXPECT_EQ(pointer, win->imgToolbar[4]->x() - 3);
    win->imgToolbar[1]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(marker->x(), win->imgToolbar[1]->x() - 3);
    win->picDocument->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(marker->x(), pointer);
}

// F6 into the sidebar shows where the keyboard landed, on every panel that takes it: the control
// looks other than it does without the keyboard.
TEST_F(KeyboardAfterStop, ArrivingInTheSidebarByF6ShowsTheFocus) {
    controls::installFocusStyle();
    for (int panel : {sidebar::CommonTasks, sidebar::ChordsManager, sidebar::TrackProperties, sidebar::InternetTools,
                      sidebar::PercussionAssistant, sidebar::MusicFormatter}) {
        SCOPED_TRACE(panel);
        win->mnuViewSidebarOption_Click(panel);
        win->picDocument->setFocus();
        QTest::keyClick(win->picDocument, Qt::Key_F6);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(win->picSidebar->isAncestorOf(w)) << nameOf(w).toStdString();
        EXPECT_TRUE(focuslook::focusShown(w)) << nameOf(w).toStdString();
        const QImage focused = w->grab().toImage();
        win->picDocument->setFocus();
        const QImage away = w->grab().toImage();
        EXPECT_NE(focused, away) << nameOf(w).toStdString();
    }
}
