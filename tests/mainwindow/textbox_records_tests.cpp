// A text box's undo and redo belong to the record it shows: once the program shows another record
// (another track, another chord, another song, the file's properties opened again), the keys can
// reach nothing of the last one, whatever text the next record holds.

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "formatter/Install.h"
#include "formatter/MusicFormatter.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "mainwindow/panels/TrackProperties.h"
#include "mainwindow/panels/install/Install.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/controls/TextBox.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Readable texts in failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
constexpr auto ctrl = Qt::ControlModifier;

// Sends each key of the list to w in order as one full click with its modifiers; every key table
// in this file goes through it.
void press(QWidget* w, const Keys& keys) {
    for (const auto& [key, mods] : keys)
        QTest::keyClick(w, key, mods);
}

// Builds a whole main window per test over folders inside a temporary directory, so settings and
// files from one test never reach another; props holds the File Properties form while one is open.
class TextBoxRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The folders are pointed into dir before the options are cleared and the window is built,
        // so whatever those steps read or write stays inside this run's directory.
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        options::ClearOptions();
        FileManipulation::ResetDocument();
        // An empty track name from a file is refused when its box is left: the test goes on.
        dialogs.onUnscripted([](const platform::RecordingDialogs::Shown&) {});
        win = std::make_unique<frmMain>([](QDialog&) { return 1; });
        win->resize(1000, 800);
        formatter::Install(*win);
        // installed keeps the panels made here, which trackName needs to reach the Track
        // Properties name box.
        installed = panels::Install(*win);
        win->Form_Resize();
        win->show();
        // Key clicks reach only the active window's widgets, so the main window is made active
        // before any test types.
        QApplication::setActiveWindow(win.get());
    }
    void TearDown() override {
        // The properties form goes before the window; processEvents then runs deletions queued
        // while tearing down, before the folders are cleared.
        props.reset();
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
        platform::setUserDataRoot({});
        platform::setSettingsFolder({});
    }

    // Switches the sidebar to the Music Formatter and returns its Text2 box, the one that shows
    // the current chord's text.
    controls::TextBox* chordText() {
        win->mnuViewSidebarOption_Click(sidebar::MusicFormatter);
        return formatter::installed().musicFormatter->Text2;
    }
    controls::TextBox* trackName() {
        win->mnuViewSidebarOption_Click(sidebar::TrackProperties);
        return installed.trackProperties->Tr;
    }
    // Each call makes a new form and drops any earlier one, so calling it after closeProperties is
    // the same as the user opening the form again.
    controls::TextBox* title() {
        props = std::make_unique<frmFileProperties>(nullptr);
        props->show();
        QApplication::setActiveWindow(props.get());
        return props->txtTitle;
    }
    // Does nothing when no form is open, which lets the loops call it after every case whatever
    // the place.
    void closeProperties() {
        if (props) {
            props->Command1_Click();
            props.reset();
            QApplication::setActiveWindow(win.get());
        }
    }
    // Opens a song of one chord with the given texts, as File, Open does.
    void openSong(const QString& name, const QString& chordText, const QString& title) {
        // Starts from a copy of the current Document so the saved file keeps its other fields,
        // then cuts it to one track, one bar and one chord.
        TabFile song = Document;
        song.Title = title;
        song.Tracks.resize(1);
        song.Tracks[0].Bars.resize(1);
        song.Tracks[0].Bars[0].Chords.resize(1);
        song.Tracks[0].Bars[0].Chords[0].Text = chordText;
        const QString path = dir.filePath(name);
        // saveTabFileToPath reports success with an empty string; any message stops the test here.
        ASSERT_EQ(document::saveTabFileToPath(path, song), QString());
        // Opening goes through the file dialog's name and OpenTabFile, as the menu does, rather
        // than by assigning Document.
        win->fileDialog().FileName = path;
        win->OpenTabFile(false);
        ASSERT_EQ(Document.Tracks[0].Bars[0].Chords[0].Text, chordText);
    }
    // The box's own window is activated first, since the title box lives in the File Properties
    // window and not in the main one.
    void focus(controls::TextBox* box) {
        QApplication::setActiveWindow(box->window());
        box->setFocus();
    }

    // Declared first, so it is destroyed last, after the window and the form that used its
    // folders.
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    platform::RecordingShell shell;
    std::unique_ptr<frmMain> win;
    std::unique_ptr<frmFileProperties> props;
    panels::InstalledPanels installed;
};

// Every place meets every way of editing and three next texts: the same as the edited first text,
// empty, or different. In each case the undo or redo key pressed on the next record must leave its
// box, its record and the whole saved document as they were.
TEST_F(TextBoxRecordsTest, UndoAndRedoNeverReachTheRecordShownBefore) {
    QString nextOnOpen;  // the next song's text, for the places that open one
    struct Place {
        const char* what;
        QString first;   // the first record's text
        bool clearable;  // the user may empty its box
        // Builds the song with both records and shows the first; gives its box.
        std::function<controls::TextBox*(const QString& first, const QString& next)> showFirst;
        // Shows the next record as the user asks for it; gives the box that shows it.
        std::function<controls::TextBox*()> showNext;
        std::function<QString()> nextText;
        std::function<QString()> firstText;  // none when the first record is gone with its song
    };
    const Place places[] = {
        {"track switch in Track Properties", "Lead", false,
         [&](const QString& first, const QString& next) {
             // Copies track 0 so both tracks share one layout, then gives them the two names.
             Document.Tracks.push_back(Document.Tracks[0]);
             Document.Tracks[0].Name = first;
             Document.Tracks[1].Name = next;
             win->ShowTrackProperties();
             return trackName();
         },
         [&] {
             // Clicks the second row of the track list as the user would; that click must make
             // track 1 current.
             QListWidget* list = installed.trackProperties->lstTracks;
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(1)).center());
             EXPECT_EQ(win->view().CurrentTrack, 1);
             return trackName();
         },
         [] { return Document.Tracks[1].Name; }, [] { return Document.Tracks[0].Name; }},
        {"cursor move in the Music Formatter", "Am", true,
         [&](const QString& first, const QString& next) {
             // Gives bar 0 of track 0 room so that chordAt(0, 0, 1) exists beside chord 0.
             FileManipulation::ResizeChords(0, 0, 1);
             FileManipulation::chordAt(0, 0, 0).Text = first;
             FileManipulation::chordAt(0, 0, 1).Text = next;
             win->picDocument_KeyDown(84, 0);
             return chordText();
         },
         [&] {
             win->picDocument->setFocus();
             // The Right arrow in the document view moves the cursor to strum 1, which the Music
             // Formatter box then shows.
             QTest::keyClick(win->picDocument, Qt::Key_Right);
             EXPECT_EQ(win->view().CurrentStrum, 1);
             return chordText();
         },
         [] { return FileManipulation::chordAt(0, 0, 1).Text; },
         [] { return FileManipulation::chordAt(0, 0, 0).Text; }},
        {"another song opened", "Am", true,
         [&](const QString& first, const QString& next) {
             // showNext takes no arguments, so the next song's text waits in nextOnOpen until the
             // second open.
             nextOnOpen = next;
             openSong("first.kz4", first, "First");
             return chordText();
         },
         [&] {
             openSong("next.kz4", nextOnOpen, "Next");
             return chordText();
         },
         [] { return FileManipulation::chordAt(0, 0, 0).Text; }, nullptr},
        {"File Properties reopened", "Live", true,
         [&](const QString& first, const QString& next) {
             nextOnOpen = next;
             // The chord text stays empty; here the record is the song's title.
             openSong("first.kz4", QString(), first);
             return title();
         },
         [&] {
             // The form is closed before the next song opens, and title() then builds a new one,
             // as reopening does.
             closeProperties();
             openSong("next.kz4", QString(), nextOnOpen);
             return title();
         },
         [] { return Document.Title; }, nullptr},
    };
    struct Way {
        const char* what;
        Keys edit;      // what the user does on the first record
        QString added;  // what that adds to the first text; cleared: the box is emptied
        // Only places marked clearable run these ways, since an emptied track name is refused.
        bool cleared;
        Keys key;  // the key pressed on the next record
    };
    // In the undone rows the first record ends as it began, so added is empty, and the key on the
    // next record is redo, which could only replay the step undone on the first record.
    const Way ways[] = {
        {"typed, Ctrl+Z", {{Qt::Key_End, {}}, {Qt::Key_X, {}}}, "x", false, {{Qt::Key_Z, ctrl}}},
        {"typed, undone, Ctrl+Shift+Z",
         {{Qt::Key_End, {}}, {Qt::Key_X, {}}, {Qt::Key_Z, ctrl}},
         "",
         false,
         {{Qt::Key_Z, ctrl | Qt::ShiftModifier}}},
        {"cleared, Ctrl+Z", {{Qt::Key_A, ctrl}, {Qt::Key_Delete, {}}}, "", true, {{Qt::Key_Z, ctrl}}},
        {"cleared, undone, Ctrl+Shift+Z",
         {{Qt::Key_A, ctrl}, {Qt::Key_Delete, {}}, {Qt::Key_Z, ctrl}},
         "",
         false,
         {{Qt::Key_Z, ctrl | Qt::ShiftModifier}}},
    };
    enum class Next { Equal, Empty, Different };
    for (const Place& place : places) {
        for (const Way& way : ways) {
            // Skips the emptying ways for the track name, whose box may not be left empty.
            if (way.cleared && !place.clearable)
                continue;
            for (const Next next : {Next::Equal, Next::Empty, Next::Different}) {
                // For example "Lead" with "x" typed gives "Leadx"; an emptied box gives a null
                // string.
                const QString shown = way.cleared ? QString() : place.first + way.added;
                // Equal makes the next record hold exactly the edited text, so a box that kept its
                // history whenever the text matched would still be caught.
                const QString nextText = next == Next::Equal   ? shown
                                         : next == Next::Empty ? QString()
                                                               : QStringLiteral("Other");
                SCOPED_TRACE(testing::Message() << place.what << ", " << way.what << ", the next text \""
                                                << nextText.toStdString() << "\"");
                // Each case starts from a fresh document with the cursor on the first track, bar
                // and strum.
                FileManipulation::ResetDocument();
                win->view().CurrentTrack = win->view().CurrentBar = win->view().CurrentStrum = 0;
                controls::TextBox* box = place.showFirst(place.first, nextText);
                ASSERT_EQ(box->text(), place.first);
                focus(box);
                press(box, way.edit);
                ASSERT_EQ(box->text(), shown);
                box = place.showNext();
                ASSERT_EQ(box->text(), nextText);
                // Where the first record outlives the switch, the edit must already be stored in
                // it.
                if (place.firstText) {
                    EXPECT_EQ(place.firstText(), shown);
                }
                // A snapshot of the whole document as written, so a change the key makes anywhere
                // fails the last check.
                const QString before = QString::fromUtf8(document::writeTabFile(Document));
                focus(box);
                press(box, way.key);
                EXPECT_EQ(box->text(), nextText);
                EXPECT_EQ(place.nextText(), nextText);
                EXPECT_EQ(QString::fromUtf8(document::writeTabFile(Document)), before);
                // Closes File Properties if it is open, so the next case's title() makes a fresh
                // form.
                closeProperties();
            }
        }
    }
}

// Leaving the box by its key and coming back to the same record keeps what the user did there.
TEST_F(TextBoxRecordsTest, TheRecordShownKeepsItsHistoryWhenTheKeyboardComesBack) {
    struct Row {
        const char* what;
        std::function<controls::TextBox*()> show;
        std::function<QString()> record;
        // The key that takes the keyboard out of that box: Return for the chord text, Tab for the
        // others.
        Qt::Key leave;
    };
    const Row rows[] = {
        {"chord text",
         [&] {
             FileManipulation::chordAt(0, 0, 0).Text = "Am";
             win->picDocument_KeyDown(84, 0);
             return chordText();
         },
         [] { return FileManipulation::chordAt(0, 0, 0).Text; }, Qt::Key_Return},
        {"track name",
         [&] {
             Document.Tracks[0].Name = "Am";
             win->ShowTrackProperties();
             return trackName();
         },
         [] { return Document.Tracks[0].Name; }, Qt::Key_Tab},
        {"title",
         [&] {
             Document.Title = "Am";
             return title();
         },
         [] { return Document.Title; }, Qt::Key_Tab},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileManipulation::ResetDocument();
        win->view().CurrentTrack = win->view().CurrentBar = win->view().CurrentStrum = 0;
        controls::TextBox* box = row.show();
        focus(box);
        // Types x at the end, then the leave key; the next line checks that the keyboard really
        // left.
        press(box, {{Qt::Key_End, {}}, {Qt::Key_X, {}}, {row.leave, {}}});
        EXPECT_NE(QApplication::focusWidget(), box);
        focus(box);
        // After coming back, Ctrl+Z must undo the x in both the box and the record, and
        // Ctrl+Shift+Z must bring it back to "Amx".
        press(box, {{Qt::Key_Z, ctrl}});
        EXPECT_EQ(box->text(), "Am");
        EXPECT_EQ(row.record(), "Am");
        press(box, {{Qt::Key_Z, ctrl | Qt::ShiftModifier}});
        EXPECT_EQ(box->text(), "Amx");
        EXPECT_EQ(row.record(), "Amx");
        closeProperties();
    }
}

}  // namespace
