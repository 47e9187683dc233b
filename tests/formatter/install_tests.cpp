/*
 * Drives a real main window with the formatter installed through its toolbar, menu and key
 * handlers, and checks the chord held in the global Document against what the Music Formatter's
 * drop-downs show. The first test maps toolbar buttons to chord lengths and opens panels through
 * the sidebar. The second saves a song once. Then, for each drop-down and each way of leaving it,
 * the test types an item, leaves, saves again and compares the file byte for byte. The file
 * dialogs are scripted, and each answer is queued just before the save that uses it.
 */
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "formatter/Install.h"
#include "formatter/MusicFormatter.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/dialogs/RecordingDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A failed ASSERT here returns only from this helper; the calling test keeps running.
void showActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// The file dialog is a window of its own: while it asks, the main window is not the active one.
class FileDialogsInFront : public platform::RecordingDialogs {
public:
    // The current active window is remembered, and a throwaway dialog takes activation and is
    // destroyed when its scope ends. The remembered window is then activated again before the
    // scripted answer is returned, so the combo box sees the same focus changes as with a real
    // dialog.
    std::optional<platform::FileDialogAnswer>
    fileDialog(const platform::FileDialogRequest& request) override {
        // This is null when nothing is active, and then no window is reactivated.
        QWidget* was = QApplication::activeWindow();
        {
            QDialog asking;
            asking.resize(120, 60);
            showActive(asking);
        }
        if (was)
            showActive(*was);
        return RecordingDialogs::fileDialog(request);
    }
};

}  // namespace

// The panels in the real window: toolbar length buttons, the sidebar's choice and the refill
// through the window's refresh.
TEST(FormatterInWindow, ToolbarAndSidebarReachThePanels) {
    FileManipulation::ResetDocument();
    frmMain w;
    w.resize(1000, 800);
    // The panel pointer is checked before any use, because every later check reads through it.
    const formatter::Installed made = formatter::Install(w);
    ASSERT_NE(made.musicFormatter, nullptr);
    // This reference into the global Document stays valid only while the tracks and bars are not
    // resized.
    Chord& c = Document.Tracks[0].Bars[0].Chords[0];

    struct Row {
        int button;
        int16_t code;
    };
    // Buttons 8 to 14 set Length directly to 6 down to 0, so the last click leaves Length at 0.
    for (Row r : {Row{8, 6}, Row{9, 5}, Row{10, 4}, Row{11, 3}, Row{12, 2}, Row{13, 1}, Row{14, 0}}) {
        w.imgToolbar_Click(r.button);
        EXPECT_EQ(c.Length, r.code) << r.button;
    }
    // Even with the sidebar collapsed the buttons change the chord.
    w.mnuViewSidebarToggle_Click();
    w.imgToolbar_Click(8);
    EXPECT_EQ(c.Length, 6);

    // Button 15 opens the Music Formatter panel in the sidebar.
    w.imgToolbar_Click(15);
    EXPECT_EQ(w.sidebarFrame->lblSideBarTitle->text(), "Music Formatter");
    EXPECT_TRUE(w.sidebarFrame->panel(sidebar::MusicFormatter)->isVisibleTo(w.picSidebar));

    w.mnuViewSidebarOption_Click(sidebar::PercussionAssistant);
    EXPECT_TRUE(w.picPercussion->isVisibleTo(w.picSidebar));
    EXPECT_EQ(w.lstPercussion->count(), 46);

    // After button 8, Length is 6. With LengthMod at 2, key 84 makes the panel refill from the
    // chord, showing 6 as "1/1 Note" and 2 as "Dotted".
    c.LengthMod = 2;
    w.picDocument_KeyDown(84, 0);
    EXPECT_EQ(made.musicFormatter->Combo4->currentText(), "Dotted");
    EXPECT_EQ(made.musicFormatter->lstChordLength->currentText(), "1/1 Note");
}

// A table over the nine drop-downs of the Music Formatter in the main window and the ways a user
// leaves one after typing: the song saved afterwards is byte for byte the one saved before. A
// choice from the list still writes at once.
TEST(FormatterInWindow, TypingIntoADropDownNeverReachesTheSavedSong) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.kz4");
    FileDialogsInFront dialogs;
    FileManipulation::ResetDocument();
    Chord& c = Document.Tracks[0].Bars[0].Chords[0];
    c.Length = 4;
    c.note(1) = Note{"3", 2, ""};
    frmMain w;
    w.resize(1000, 800);
    const formatter::Installed made = formatter::Install(w);
    formatter::MusicFormatter& fm = *made.musicFormatter;
    w.imgToolbar_Click(15);
    showActive(w);
    w.view().CurrentString = 1;
    w.picDocument_KeyDown(84, 0);
    ASSERT_EQ(fm.lstNoteValue->currentText(), "3");

    // This returns an empty array when the file cannot be opened, so the check on the first save
    // shows the file was really written.
    auto saved = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Each save uses one queued file answer, so the path is queued before every save.
    auto save = [&] {
        dialogs.answerFile(path);
        w.mnuFileSave_Click();
    };
    save();
    const QByteArray before = saved();
    ASSERT_FALSE(before.isEmpty());
    // This snapshot resets the Document before every case, so all cases start from the same song.
    const TabFile start = Document;

    struct Leave {
        const char* name;
        bool openFirst;  // Alt+Down and Escape before the typing
        std::function<void()> act;
    };
    // Five ways of leaving are listed, so the nested loop below runs 9 × 5 = 45 cases.
    const Leave leaves[] = {
        {"Tab", false, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"a click into the tab", false,
         [&] { QTest::mouseClick(w.picDocument, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"Ctrl+S", false,
         [&] {
             // Ctrl+S saves on its own, so it needs its own answer in addition to the one queued
             // by save().
             dialogs.answerFile(path);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
         }},
        {"Alt+Down, Escape, then Tab", true,
         [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"the panel closed", false, [&] { w.mnuViewSidebarOption_Click(sidebar::PercussionAssistant); }},
    };
    struct Box {
        QComboBox* box;
        const char* typed;  // an item other than the one shown
    };
    const Box boxes[] = {
        {fm.lstNoteValue, "7"},          {fm.lstNoteVolume, "PP"},      {fm.lstNoteTechnique, "Slide"},
        {fm.lstChordLength, "1/8 Note"}, {fm.lstChordTechnique, "Tie"}, {fm.Combo3, "Upward"},
        {fm.Combo4, "Dotted"},           {fm.lstBarTime1, "7"},         {fm.Combo1, "8"},
    };
    for (const Box& b : boxes)
        for (const Leave& leave : leaves) {
            SCOPED_TRACE(b.box->objectName().toStdString() + ", " + leave.name);
            // The cursor, panel, activation and refill are restored as well, so the box shows the
            // chord's values before typing begins.
            Document = start;
            w.view().CurrentBar = 0;
            w.view().CurrentStrum = 0;
            w.view().CurrentString = 1;
            w.imgToolbar_Click(15);
            showActive(w);
            w.picDocument_KeyDown(84, 0);
            b.box->setFocus(Qt::TabFocusReason);
            // Alt+Down opens the popup and Escape closes it without a choice, so the typing that
            // follows lands in a box whose list was shown.
            if (leave.openFirst) {
                QTest::keyClick(b.box, Qt::Key_Down, Qt::AltModifier);
                ASSERT_TRUE(b.box->view()->isVisible());
                QTest::keyClick(b.box->view(), Qt::Key_Escape);
            } else {
                // Ctrl+A selects the text already shown, so the typed item replaces it instead of
                // being appended.
                QTest::keyClick(b.box, Qt::Key_A, Qt::ControlModifier);
            }
            QTest::keyClicks(b.box, b.typed);
            // This confirms the box really shows the typed item, so an equal file means the value
            // was not written and was not merely left untyped.
            ASSERT_EQ(b.box->currentText(), b.typed);
            leave.act();
            save();
            EXPECT_EQ(saved(), before);
        }

    // Down moves to the next item and Return accepts it, so every box ends on a value other than
    // the saved one and the file must change.
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString() + ", chosen from the list");
        Document = start;
        w.imgToolbar_Click(15);
        showActive(w);
        w.picDocument_KeyDown(84, 0);
        b.box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b.box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(b.box->view()->isVisible());
        QTest::keyClick(b.box->view(), Qt::Key_Down);
        QTest::keyClick(b.box->view(), Qt::Key_Return);
        save();
        EXPECT_NE(saved(), before);
    }
    // Zero pending answers shows that every queued file answer was used by a save.
    EXPECT_EQ(dialogs.pending(), 0u);
}
