/*
 * These tests drive the MIDI import wizard through its pages: import type (3), track (5), note
 * constraints (6), bar and speed (7) and result (8). Each test writes a small MIDI file into a
 * temporary folder or takes one from the test data, queues it as the answer to the open-file
 * dialog, calls Form_Load, and then clicks or types its way forward. The tests check the wizard's
 * boxes and labels, the message boxes it showed, and the global Document. The fixture's host
 * callbacks append tags to `calls`, so a test can check which refreshes and questions happened and
 * in what order. Form_Load has to succeed before any page is driven.
 */
#include "FocusLook.h"
#include "MidiTestFile.h"
#include "TabChain.h"

#include "document/FileManipulation.h"
#include "import/midiui/MidiImportCommand.h"
#include "import/midiui/frmMidiImport.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/inputfile/InputFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace miditest;
using platform::RecordingDialogs;

namespace {

// The fixture stands in for the application around the wizard. Its host hooks record what the
// wizard asks of the application, and its RecordingDialogs answers the wizard's file and
// message-box questions in the order the test queued them.
class Wizard : public ::testing::Test {
protected:
    // Resetting the global Document first means every test starts from the same empty song,
    // whatever an earlier test imported.
    void SetUp() override {
        FileManipulation::ResetDocument();
        // The hooks capture `this`, so a test that changes `current` or `saveAnswer` after SetUp
        // changes what the wizard sees on its next call.
        host.currentTrack = [this] { return current; };
        host.offerToSave = [this] {
            calls.push_back("save?");
            return saveAnswer;
        };
        // Acts like opening a new song: the document is reset and the current track goes back to
        // 0, which is why a chord import ends with the title "Untitled".
        host.NewTab = [this] {
            calls.push_back("NewTab");
            FileManipulation::ResetDocument();
            current = 0;
        };
        host.resetCursor = [this] { calls.push_back("cursor"); };
        // The tag "84" is what the expected call sequences in the tests match against.
        host.refreshKey = [this] { calls.push_back("84"); };
        host.RefreshDrawing = [this] { calls.push_back("draw"); };
        host.RefreshTrackList = [this] { calls.push_back("tracks"); };
        host.RefreshScrollBar = [this] { calls.push_back("scroll"); };
    }

    // The returned path is always test.mid in `dir`, so each call names the same file and a later
    // call replaces what an earlier path pointed at. The scratch Midifile only lives for the call.
    QString writeFile(const std::vector<std::vector<Ev>>& tracks, int division = 96) {
        platform::Midifile scratch;
        openFile(scratch, dir, tracks, division);
        return dir.filePath("test.mid");
    }

    // The track page moves on when the mouse is released over the list, not when the selection
    // changes. Tests therefore set the current row first and then release at (5, 5), a point
    // inside the viewport.
    void releaseOverTrackList(frmMidiImport& w) {
        QTest::mouseRelease(w.TrackList->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Through the pages with the given choices; the file is already open.
    void runThrough(frmMidiImport& w, bool full, int row) {
        // Option4 selects the chord import and Option3, checked by default, selects the full
        // import. The clicks then move through pages 3, 5, 6 and 7 in that order, and each click
        // only works on its own page. No message box is answered here, so a run that asks a
        // question needs the answer queued beforehand.
        w.Option4->setChecked(!full);
        w.Command3->click();
        w.TrackList->setCurrentRow(row);
        releaseOverTrackList(w);
        w.Command5->click();
        w.Command8->click();
    }

    // The last page tells what became of the notes; its OK closes the wizard.
    void finish(frmMidiImport& w) {
        // isVisibleTo checks cmdFinish relative to the wizard, so this also holds for a wizard
        // that was never shown.
        EXPECT_EQ(w.currentPage(), 8);
        EXPECT_EQ(w.grpImport[8]->title(), "Import Finished");
        EXPECT_TRUE(w.cmdFinish->isVisibleTo(&w));
        w.cmdFinish->click();
    }

    // The temporary folder and every file written into it are removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
    // Tests queue answers with answerFile and answerMsgBox before the wizard asks, then read back
    // what was shown with shown(), optionally filtered by kind.
    RecordingDialogs dialogs;
    midiimport::ImportHost host;
    std::vector<std::string> calls;
    // This is the track index the host reports as current. It is 0 unless a test sets it.
    int current = 0;
    // This is what offerToSave returns. False makes the chord import stop with Rejected and leave
    // the song untouched.
    bool saveAnswer = true;
};

// Even a cancelled open dialog refreshes the track list, the drawing and the scroll bar, in that
// order. The parent passed is null.
TEST_F(Wizard, CancelledOpenDialogLeavesTheSongAndRefreshes) {
    Document.Title = "Mine";
    dialogs.cancelFile();
    midiimport::mnuFileImportMIDI_Click(nullptr, host);
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_EQ(calls, (std::vector<std::string>{"tracks", "draw", "scroll"}));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].file.filter, "MIDI Files|*.mid;*.midi|All Files|*");
    EXPECT_EQ(dialogs.shown()[0].file.defaultExt, "mid");
}

// Each case makes a file the import refuses. Where `reason` is null, only the common opening of
// the error text is checked.
TEST_F(Wizard, FilesTheImportCannotTakeAreExplained) {
    const struct {
        const char* name;
        std::function<QString()> make;
        const char* reason = nullptr;  // the whole reason, where the test knows it
    } cases[] = {
        {"a pipe",
         [this] {
             const QString path = dir.filePath("pipe.mid");
             // mkfifo creates a named pipe at the path. The wizard must refuse it as something
             // that is not an ordinary file.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         "The file cannot be opened. It is not a file but a folder, a device or a pipe."},
        {"a missing file", [this] { return dir.filePath("gone.mid"); },
         "The file cannot be opened. No such file or directory."},
        {"not a MIDI file",
         [this] {
             QFile f(dir.filePath("junk.mid"));
             f.open(QIODevice::WriteOnly);
             f.write("hello");
             return f.fileName();
         }},
        {"SMPTE timing", [this] { return writeFile({{noteOn(0, 60)}}, -6000); }},
        {"zero division", [this] { return writeFile({{noteOn(0, 60)}}, 0); }},
        {"first tempo 0", [this] { return writeFile({{tempo(0)}}); }},
        {"no tracks", [this] { return writeFile({}); }},
    };
    // Dialogs are cleared on each pass so the single error box counted below belongs to this case.
    // The queued OK closes that box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dialogs.answerFile(c.make());
        dialogs.answerMsgBox(platform::vbOK);
        frmMidiImport w(host);
        // Form_Load reports failure by returning false, after it has shown exactly one Error box.
        EXPECT_FALSE(w.Form_Load());
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Error");
        EXPECT_TRUE(boxes[0].prompt.startsWith("This MIDI file cannot be imported.\n\n"));
        if (c.reason) {
            EXPECT_EQ(boxes[0].prompt, QString("This MIDI file cannot be imported.\n\n") + c.reason);
        }
    }
}

TEST_F(Wizard, OpensOnImportTypeAndListsTracks) {
    // The tempo of 500000 microseconds per quarter is 60,000,000 / 500000 = 120 beats a minute.
    // timeSig(6, 3) gives the denominator as a power of two, 2^3 = 8, so the label reads 6/8. The
    // second track has no name and is listed as "Track 2".
    dialogs.answerFile(writeFile({{trackName("Melody"), tempo(500000), timeSig(6, 3)}, {noteOn(0, 64)}}));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.windowTitle(), "MIDI Import");
    EXPECT_EQ(w.currentPage(), 3);
    EXPECT_TRUE(w.Option3->isChecked());
    // Enter means OK on every page that has one.
    EXPECT_TRUE(w.Command3->isDefault());
    // Cancel must be neither the default nor an auto-default button, so that Enter never cancels
    // the import.
    EXPECT_FALSE(w.cmdCancel[0]->isDefault() || w.cmdCancel[0]->autoDefault());
    ASSERT_EQ(w.TrackList->count(), 2);
    EXPECT_EQ(w.TrackList->item(0)->text(), "Melody");
    EXPECT_EQ(w.TrackList->item(1)->text(), "Track 2");
    EXPECT_EQ(w.LabelTempo->text(), "120");
    EXPECT_EQ(w.LabelTicks->text(), "96");
    EXPECT_EQ(w.LabelTimeSignature->text(), "6/8");
    EXPECT_EQ(w.Text4->text(), "32");  // 120 beats a minute are 32 64ths a second
    w.Command3->click();
    EXPECT_EQ(w.currentPage(), 5);
    releaseOverTrackList(w);  // nothing chosen: the page stays
    EXPECT_EQ(w.currentPage(), 5);
    // Once a row is current, the same release moves on to page 6.
    w.TrackList->setCurrentRow(1);
    releaseOverTrackList(w);
    EXPECT_EQ(w.currentPage(), 6);
    w.Command5->click();
    EXPECT_EQ(w.currentPage(), 7);
    // Each page has its own default button, so Command3 stops being the default once page 7 is up.
    EXPECT_TRUE(w.Command8->isDefault());
    EXPECT_FALSE(w.Command3->isDefault());
    // What the file says stands beside the boxes it concerns, inside the page.
    const QRect page = w.grpImport[7]->rect();
    for (QLabel* l : {w.LabelTimeSignature, w.LabelTempo, w.LabelTicks, w.Label7, w.Label8, w.Label9}) {
        EXPECT_EQ(l->parentWidget(), w.grpImport[7]) << l->objectName().toStdString();
        EXPECT_TRUE(page.contains(l->geometry())) << l->objectName().toStdString();
    }
    EXPECT_EQ(w.lblSpeedUnit->text(), "64ths a second");
}

// The track page has no OK: the keyboard starts in the list, an arrow picks, Enter or Space goes on.
TEST_F(Wizard, TrackPageGoesOnByTheKeyboard) {
    // Three tracks give rows 0 to 2, so End lands on row 2.
    const QString file = writeFile({{trackName("Melody")}, {noteOn(0, 64)}, {noteOn(0, 67)}});
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        dialogs.answerFile(file);
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        w.show();
        QApplication::setActiveWindow(&w);
        // The key is sent to the window, and the default Command3 takes it. The focus must then be
        // in the list without the test putting it there.
        QTest::keyClick(&w, Qt::Key_Return);  // OK on the import-type page
        ASSERT_EQ(w.currentPage(), 5);
        EXPECT_TRUE(w.TrackList->hasFocus());
        QTest::keyClick(w.TrackList, Qt::Key_End);
        QTest::keyClick(w.TrackList, key);
        EXPECT_EQ(w.currentPage(), 6);
        EXPECT_EQ(w.TrackList->currentRow(), 2);
        // Closing this wizard ends the run before the next key is tried with a fresh one.
        w.reject();
    }
}

// Keyboard only, as the focus has it: the keys go to the control that holds the focus, and there
// always is one.
TEST_F(Wizard, AKeyboardOnlyRunFinishesTheImport) {
    // Only the second track, "Riff", has a note: pitch 64, with its note-off.
    const QString file = writeFile({{trackName("Song")}, {trackName("Riff"), noteOn(0, 64), noteOff(96, 64)}});
    const struct {
        const char* name;
        Qt::Key onTrackPage;
        Qt::Key onFirstPage;
    } runs[] = {
        {"Return on the track page", Qt::Key_Return, Qt::Key_Return},
        {"Space on the track page", Qt::Key_Space, Qt::Key_Return},
        {"Enter throughout", Qt::Key_Enter, Qt::Key_Enter},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        FileManipulation::ResetDocument();
        dialogs.answerFile(file);
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        w.show();
        QApplication::setActiveWindow(&w);
        // Each key goes to whatever holds the focus. The run fails if nothing has the focus, if
        // the focus is in another window, or if the focused control is hidden.
        const auto press = [&w](Qt::Key key) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "page " << w.currentPage();
            ASSERT_EQ(focus->window(), &w);
            ASSERT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
            QTest::keyClick(focus, key);
        };
        press(r.onFirstPage);
        ASSERT_EQ(w.currentPage(), 5);
        // Down moves from the first row to the second, which is the track with the note.
        press(Qt::Key_Down);  // the second row
        press(r.onTrackPage);
        ASSERT_EQ(w.currentPage(), 6);
        press(Qt::Key_Return);
        ASSERT_EQ(w.currentPage(), 7);
        press(Qt::Key_Return);
        ASSERT_EQ(w.currentPage(), 8);
        // One note was in the file and one was imported.
        EXPECT_EQ(w.Label14->text(), "1 of the track's 1 notes were imported.");
        press(Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        // The full import writes the chosen track over the current track 0, taking its name, and
        // pitch 64 lands on string 1 at fret 0.
        EXPECT_EQ(Document.Tracks[0].Name, "Riff");
        EXPECT_EQ(Document.Tracks[0].Bars[0].Chords[0].note(1).Fret, "0");
    }
}

// On each page Tab goes through every control the user changes, in reading order.
TEST_F(Wizard, TabReachesEveryControlOfEachPage) {
    // Row 1 is the track with the note. Choosing it is what lets the walk below reach pages 6 and
    // 7.
    dialogs.answerFile(writeFile({{trackName("Song")}, {noteOn(0, 64), noteOff(96, 64)}}));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    const struct {
        int page;
        QStringList chain;
    } pages[] = {
        // A group of options is one stop; the arrow keys choose within it.
        {3, {"Option3", "cmdCancel(0)", "Command3"}},
        {5, {"TrackList", "cmdCancel(2)"}},
        {6, {"Text1", "Text2", "Text3", "cmdCancel(3)", "Command5"}},
        {7, {"lstBarTime1", "lstBarTime2", "Text4", "cmdCancel(4)", "Command8"}},
    };
    // The pages are visited in table order, and each step moves the wizard on exactly once, so the
    // order of the table matters.
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        if (p.page == 5)
            w.Command3->click();
        if (p.page == 6) {
            w.TrackList->setCurrentRow(1);
            releaseOverTrackList(w);
        }
        if (p.page == 7)
            w.Command5->click();
        ASSERT_EQ(w.currentPage(), p.page);
        // The chain starts from its first name. walk follows Tab from there and returns the names
        // it passes, for example cmdCancel(0) for the first cancel button.
        QWidget* first = w.findChild<QWidget*>(p.chain.front());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tabchain::walk(&w, first).join(u' '), p.chain.join(u' '));
    }
    w.reject();
}

// The read-outs show what the file holds, or nothing.
TEST_F(Wizard, ReadoutsShowOnlyWhatTheFileHolds) {
    // This file has a division of 240 and no tempo or time-signature event. The labels are blank
    // before loading, and afterwards only the ticks label gets a value.
    dialogs.answerFile(writeFile({{noteOn(0, 60)}}, 240));
    frmMidiImport w(host);
    for (QLabel* l : {w.LabelTimeSignature, w.LabelTempo, w.LabelTicks})
        EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.LabelTimeSignature->text(), "");
    EXPECT_EQ(w.LabelTempo->text(), "");
    EXPECT_EQ(w.LabelTicks->text(), "240");
}

// A bass line below every string: the boxes start from its range moved by octaves onto the
// current track's strings, so the defaults keep its notes.
TEST_F(Wizard, DefaultsImportATrackBelowTheStrings) {
    std::vector<Ev> bass{trackName("Bass")};
    // The notes are pitches 28 to 35. With strings starting at 40 they move up one octave to
    // 40..47. With four strings starting at 50 they move up two octaves to 52..59. The chord
    // import builds a new six-string song, so it gives 40..47 even when the current track has four
    // strings.
    for (int p = 28; p <= 35; ++p)
        bass.push_back(noteOn(p == 28 ? 0 : 48, p));
    const QString file = writeFile({{trackName("Song")}, bass});
    const struct {
        const char* name;
        int stringsCode;
        bool full;
        const char* minNote;
        const char* maxNote;
    } cases[] = {
        {"six strings", 0, true, "40", "47"},    // strings from 40: up an octave
        {"four strings", 1, true, "52", "59"},   // strings from 50: up two
        {"chord import", 1, false, "40", "47"},  // into a new song of six strings
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManipulation::ResetDocument();
        // The strings code and the fret on track 0 set up the current track that the full import
        // writes over.
        Document.Tracks[0].StringsCode = c.stringsCode;
        Document.Tracks[0].Bars[0].Chords[0].note(1).Fret = "5";
        dialogs.clear();
        dialogs.answerFile(file);
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        w.Option4->setChecked(!c.full);
        w.Command3->click();
        w.TrackList->setCurrentRow(1);
        releaseOverTrackList(w);
        EXPECT_EQ(w.Text1->text(), c.minNote);
        EXPECT_EQ(w.Text2->text(), c.maxNote);
        w.Command5->click();
        w.Command8->click();
        // The defaults keep every note, so no question is asked.
        EXPECT_TRUE(dialogs.shown(RecordingDialogs::Kind::MsgBox).empty());
        if (c.full) {
            EXPECT_EQ(w.Label14->text(), "8 of the track's 8 notes were imported.\n"
                                         "8 notes were moved by octaves to fit the track.");
        }
        finish(w);
        // Counts the non-empty frets on strings 1 to 7 over every chord of every bar. Eight of
        // them match the eight notes of the bass line.
        int written = 0;
        for (const Bar& b : Document.Tracks[0].Bars)
            for (const Chord& ch : b.Chords)
                for (int k = 1; k <= 7; ++k)
                    written += !ch.note(k).Fret.isEmpty();
        EXPECT_EQ(written, 8);
    }
}

// Constraints that keep none of a track's notes: the question comes before the current track
// changes, and No leaves the song as it was.
TEST_F(Wizard, ConstraintsThatKeepNothingAskFirst) {
    // The track holds three notes, at pitches 28, 30 and 31.
    const QString file = writeFile({{trackName("Song")},
                                    {noteOn(0, 28), noteOff(48, 28), noteOn(48, 30), noteOff(48, 30),
                                     noteOn(48, 31), noteOff(48, 31)}});
    Document.Tracks[0].Bars[0].Chords[0].note(2).Fret = "7";
    Document.Tracks[0].Bars[0].Chords[0].Text = "mine";
    // A copy of the song, so that each case can prove it unchanged and restore it after a finished
    // import.
    const TabFile before = Document;
    const struct {
        const char* name;
        const char* minNote;
        const char* maxNote;
        const char* minTime;
        int answer;  // 0: no question
        int page;
    } cases[] = {
        {"above the strings, No", "100", "110", "0.5", platform::vbNo, 6},
        {"all too short, No", "28", "40", "50", platform::vbNo, 6},
        {"above the strings, Yes", "100", "110", "0.5", platform::vbYes, 7},
        {"a range that keeps them", "40", "45", "0.5", 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dialogs.answerFile(file);
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        w.Command3->click();
        w.TrackList->setCurrentRow(1);
        releaseOverTrackList(w);
        w.Text1->setText(c.minNote);
        w.Text2->setText(c.maxNote);
        w.Text3->setText(c.minTime);
        if (c.answer)
            dialogs.answerMsgBox(c.answer);
        w.Command5->click();
        // No keeps the wizard on page 6, so the constraints can be changed. Yes, or no question at
        // all, goes on to page 7.
        EXPECT_EQ(w.currentPage(), c.page);
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(boxes[0].prompt, "None of this track's 3 notes can be imported with these constraints. "
                                       "Importing it will leave the current track empty.\n\nImport it anyway?");
            EXPECT_EQ(boxes[0].buttons(), platform::vbYesNo);
        }
        // Asked or not, the song is as it was until the last OK.
        EXPECT_TRUE(Document.sameContent(before));
        if (c.page == 7) {
            w.Command8->click();
            // After Yes the import keeps none of the three notes. With a range that keeps them,
            // all three are imported.
            EXPECT_EQ(w.Label14->text().startsWith(c.answer ? "0 of the track's 3" : "3 of the track's 3"), true)
                << w.Label14->text().toStdString();
            finish(w);
            // The finished import wrote the song, so it is restored before the next case.
            Document = before;
        }
    }
}

TEST_F(Wizard, SpeedBoxStartsFromTheFilesTempo) {
    // 750000 microseconds per quarter is 80 beats a minute, or 1.33 quarters a second, which is
    // 21.3 64ths a second and shows as 21. 250000 is 240 beats a minute, 4 quarters a second,
    // which is 64. A 0 in the table writes a file with no tempo event, and the box then shows 32.
    const std::pair<int, const char*> rows[] = {{750000, "21"}, {250000, "64"}, {0, ""}};
    for (const auto& [usPerQuarter, speed] : rows) {
        SCOPED_TRACE(usPerQuarter);
        dialogs.answerFile(usPerQuarter ? writeFile({{tempo(usPerQuarter)}}) : writeFile({{noteOn(0, 60)}}));
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        // Without a tempo event a file plays at 120 beats a minute.
        EXPECT_EQ(w.Text4->text(), usPerQuarter ? QString(speed) : QString("32"));
    }
}

TEST_F(Wizard, FullImportWritesOverTheCurrentTrack) {
    // After the resize a Tracks[1] exists. It becomes a four-string copy of track 0 and is made
    // current, so the import has to land there and not on track 0.
    FileManipulation::ResizeTracks(1);
    Document.Tracks[1] = Document.Tracks[0];
    Document.Tracks[1].StringsCode = 1;  // four strings
    current = 1;
    dialogs.answerFile(writeFile({{trackName("Intro")}, {trackName("Riff"), noteOn(0, 64), noteOn(0, 40)}}));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    // A speed typed on page 7 is what ends up in Document.Speed.
    w.Text4->setText("45");
    runThrough(w, true, 1);
    EXPECT_EQ(w.Label14->text(), "2 of the track's 2 notes were imported.\n"
                                 "1 note was moved by octaves to fit the track.");
    finish(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const Track& t = Document.Tracks[1];
    EXPECT_EQ(t.Name, "Riff");
    // A four-string track: 40 is below its lowest string and goes up an octave, onto string 4.
    EXPECT_EQ(t.Bars[0].Chords[0].note(1).Fret, "0");
    // With strings from 50, pitch 40 goes up to 52, which is 2 above the open string 4.
    EXPECT_EQ(t.Bars[0].Chords[0].note(4).Fret, "2");
    EXPECT_EQ(Document.Speed, 45);
    // Track 0 keeps its name, so only the current track was written over.
    EXPECT_EQ(Document.Tracks[0].Name, "Track 0");
    EXPECT_FALSE(w.Midifile1.isOpen());
    // A full import asks no question and opens no new tab. It only refreshes the view, and this
    // sequence of refreshes happens twice.
    const std::vector<std::string> view{"cursor", "84", "draw", "84", "draw", "cursor", "draw", "84"};
    std::vector<std::string> expected = view;
    expected.insert(expected.end(), view.begin(), view.end());
    EXPECT_EQ(calls, expected);
}

// A file cut short imports what it holds, and the last page says that it ends early and how
// much of it was there.
TEST_F(Wizard, FileThatEndsEarlySaysSo) {
    const QString path = writeFile({{trackName("Riff"), noteOn(0, 64), noteOn(10, 65), noteOn(10, 67)}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 whole = f.size();
    // Cutting the last 6 bytes ends the track before its end. The message gives both byte counts
    // with groupedNumber.
    ASSERT_TRUE(f.resize(whole - 6));
    f.close();
    dialogs.answerFile(path);
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    runThrough(w, true, 0);
    const QStringList lines = w.Label14->text().split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("The MIDI file ends early: %1 of its %2 bytes were there, so only the "
                                       "events before the end were read.")
                            .arg(platform::groupedNumber(whole - 6), platform::groupedNumber(whole)));
    // The second line still reports the notes that were read before the cut.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("notes were imported."))) << lines[1].toStdString();
    finish(w);
}

TEST_F(Wizard, ChordImportAsksToSaveFirst) {
    // The five notes start together and form one chord, written one note a string from string 1
    // down.
    const QString path =
        writeFile({{noteOn(0, 48), noteOn(0, 52), noteOn(0, 55), noteOn(0, 60), noteOn(0, 64)}});
    Document.Title = "Mine";
    // Declining to save stops the chord import before anything changes. The only call made is the
    // question itself.
    saveAnswer = false;
    dialogs.answerFile(path);
    {
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        runThrough(w, false, 0);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_EQ(calls, std::vector<std::string>{"save?"});

    saveAnswer = true;
    calls.clear();
    dialogs.answerFile(path);
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    runThrough(w, false, 0);
    finish(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Agreeing to save leads to a new tab. NewTab resets the document, which gives the title
    // "Untitled".
    EXPECT_EQ(Document.Title, "Untitled");
    EXPECT_EQ(calls[0], "save?");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "NewTab"), calls.end());
    const Chord& c = Document.Tracks[0].Bars[0].Chords[0];
    EXPECT_EQ(c.Length, 2);
    const char* frets[] = {"0", "1", "0", "2", "3", "", ""};
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(c.note(s).Fret, frets[s - 1]) << "string " << s;
    EXPECT_EQ(Document.Speed, 32);  // the file has no tempo: 120 beats a minute
    // The file has no time-signature event, so the bars are 4/4.
    EXPECT_EQ(Document.Tracks[0].Bars[0].Beats, 4);
    EXPECT_EQ(Document.Tracks[0].Bars[0].BeatUnit, 4);
}

TEST_F(Wizard, BoxesKeepWhatIsTypedUntilChecked) {
    // This wizard is never loaded. The boxes are checked on their own, and the defaults they fall
    // back to show up as the results below.
    frmMidiImport w(host);
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* result;
    } cases[] = {
        {w.Text1, "abc", "35"}, {w.Text1, "0", "35"},  {w.Text1, "-3", "35"},   {w.Text1, "1.5", "1.5"},
        {w.Text1, "", "35"},    {w.Text2, "x", "80"},  {w.Text2, "90", "90"},   {w.Text3, "50", "50"},
        {w.Text3, "0", "0"},    {w.Text3, "51", "0"},  {w.Text3, "-1", "0"},    {w.Text3, "x", "0"},
        {w.Text3, "", "0"},     {w.Text4, "0", "30"},  {w.Text4, "2.5", "2.5"}, {w.Text4, "1234", "123"},
        {w.Text1, "40", "40"},  {w.Text4, "-5", "30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.typed);
        c.box->clear();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->text(), QString(c.typed).left(3 + (c.box != w.Text4) * 10));
        QTest::keyClick(c.box, Qt::Key_Return);
        EXPECT_EQ(c.box->text(), c.result);
    }
    // Leaving the page checks the boxes even when the user never left them.
    w.Text2->clear();
    // A lone "-" is left in Text2 without pressing Return. The next page's OK still checks the box
    // and puts back 80.
    QTest::keyClicks(w.Text2, "-");
    w.Command5->click();
    EXPECT_EQ(w.Text2->text(), "80");

    const struct {
        QComboBox* box;
        const char* typed;
        const char* result;
    } combos[] = {{w.lstBarTime1, "3", "3"}, {w.lstBarTime1, "12", "12"}, {w.lstBarTime1, "33", "4"},
                  {w.lstBarTime1, "x", "4"}, {w.lstBarTime2, "8", "8"},   {w.lstBarTime2, "3", "4"}};
    EXPECT_EQ(w.lstBarTime1->currentText(), "4");
    for (const auto& c : combos) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.typed);
        c.box->lineEdit()->clear();
        QTest::keyClicks(c.box->lineEdit(), c.typed);
        // Until Return is pressed the typed text stands as it is.
        EXPECT_EQ(c.box->currentText(), c.typed);
        QTest::keyClick(c.box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(c.box->currentText(), c.result);
    }
    // Index 3 of the unit list holds 8, so choosing from the list and typing agree.
    w.lstBarTime2->setCurrentIndex(3);  // chosen from the list
    EXPECT_EQ(w.lstBarTime2->currentText(), "8");
}

TEST_F(Wizard, TypedTimeSignatureReachesTheBars) {
    // One note, held 96 × 3 ticks at a division of 96.
    dialogs.answerFile(writeFile({{noteOn(0, 64), noteOff(96 * 3, 64)}}));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    w.Command3->click();
    w.TrackList->setCurrentRow(0);
    releaseOverTrackList(w);
    w.Command5->click();
    w.lstBarTime1->lineEdit()->clear();
    // The "3" is typed without Return. Command8 checks it, and the bars take 3 beats, which holds
    // the whole note in a single bar.
    QTest::keyClicks(w.lstBarTime1->lineEdit(), "3");
    w.Command8->click();
    finish(w);
    const Track& t = Document.Tracks[0];
    ASSERT_EQ(t.Bars.size(), 1u);
    EXPECT_EQ(t.Bars[0].Beats, 3);
    EXPECT_EQ(t.Bars[0].Chords[0].Length, 5);
    EXPECT_EQ(t.Bars[0].Chords[0].LengthMod, 2);
}

TEST_F(Wizard, CancelOnAnyPageLeavesTheSong) {
    dialogs.answerFile(writeFile({{noteOn(0, 64)}}));
    Document.Title = "Mine";
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    w.Command3->click();
    // Cancel on the track page rejects the wizard without a single host call, not even a refresh.
    w.cmdCancel[2]->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_TRUE(calls.empty());
}

// Builds paths to the stored MIDI files from the TEST_DATA_DIR macro set at compile time.
QString fixture(const char* name) { return QStringLiteral(TEST_DATA_DIR "/midi_data/") + QString::fromLatin1(name); }

TEST_F(Wizard, ATrackWithoutNotesAsksBeforeItEmptiesTheCurrentTrack) {
    // The fret on track 0 must survive every case, because the question comes before anything is
    // written.
    Document.Tracks[0].Bars[0].Chords[0].note(1).Fret = "5";
    const struct {
        const char* name;
        std::vector<int> answers;  // to the question, for row 0 each time
        int row;                   // then chosen
        int page;
        int questions;
    } cases[] = {
        {"No keeps the page", {platform::vbNo}, -1, 5, 1},
        {"No, then a track with notes", {platform::vbNo}, 1, 6, 1},
        {"Yes goes on", {platform::vbYes}, -1, 6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Row 0 of this file holds no notes, which is what triggers the question.
        dialogs.answerFile(fixture("meter_3_4.mid"));
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        w.Command3->click();
        // The answers are queued before the release that asks the question.
        for (int a : c.answers)
            dialogs.answerMsgBox(a);
        w.TrackList->setCurrentRow(0);
        releaseOverTrackList(w);
        // After No the page stays, so a second release can choose row 1, which has notes and moves
        // on without a second question.
        if (c.row >= 0) {
            w.TrackList->setCurrentRow(c.row);
            releaseOverTrackList(w);
        }
        EXPECT_EQ(w.currentPage(), c.page);
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(int(boxes.size()), c.questions);
        EXPECT_EQ(boxes[0].prompt, "This track holds no notes. Importing it will leave the current track "
                                   "empty.\n\nImport it anyway?");
        EXPECT_EQ(boxes[0].buttons(), platform::vbYesNo);
        EXPECT_EQ(Document.Tracks[0].Bars[0].Chords[0].note(1).Fret, "5");
    }
    // The chord import starts a new song anyway: no question.
    dialogs.clear();
    dialogs.answerFile(fixture("meter_3_4.mid"));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    // Option4 selects the chord import.
    w.Option4->setChecked(true);
    w.Command3->click();
    w.TrackList->setCurrentRow(0);
    releaseOverTrackList(w);
    EXPECT_EQ(w.currentPage(), 6);
    EXPECT_TRUE(dialogs.shown(RecordingDialogs::Kind::MsgBox).empty());
}

// The note boxes start from the track's own range, moved by octaves onto the strings where they
// do not reach it.
TEST_F(Wizard, BoxesStartFromTheFileAndTheChosenTrack) {
    const struct {
        const char* file;
        int row;
        const char* beats;
        const char* unit;
        const char* minNote;
        const char* maxNote;
    } cases[] = {
        {"meter_3_4.mid", 1, "3", "4", "60", "72"},
        {"meter_3_8.mid", 1, "3", "8", "60", "69"},
        {"meter_changes.mid", 1, "4", "4", "60", "72"},
        // 28..42 reaches below the lowest string (40): the boxes start an octave up.
        {"high_and_low.mid", 1, "4", "4", "40", "54"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.answerFile(fixture(c.file));
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        EXPECT_EQ(w.lstBarTime1->currentText(), c.beats);
        EXPECT_EQ(w.lstBarTime2->currentText(), c.unit);
        w.Command3->click();
        w.TrackList->setCurrentRow(c.row);
        releaseOverTrackList(w);
        EXPECT_EQ(w.Text1->text(), c.minNote);
        EXPECT_EQ(w.Text2->text(), c.maxNote);
        // The minimum-time box starts at 0.5 for every file.
        EXPECT_EQ(w.Text3->text(), "0.5");
        // A box emptied goes back to the track's own value.
        w.Text1->clear();
        w.Command5->click();
        EXPECT_EQ(w.Text1->text(), c.minNote);
    }
    // A wizard that was never loaded still carries the general captions about moving notes by
    // octaves.
    frmMidiImport w(host);
    EXPECT_TRUE(w.Label4->text().contains("moved up by octaves"));
    EXPECT_TRUE(w.Label5->text().contains("moved down by octaves"));
    EXPECT_TRUE(w.Label6->text().contains("64th notes"));
}

// A drum never moves by octaves: the note boxes say what they do to the chosen track's notes.
TEST_F(Wizard, NoteBoxCaptionsSayWhatBecomesOfTheChosenTracksNotes) {
    const struct {
        int row;
        const char* minimum;
        const char* maximum;
    } rows[] = {
        {2, "Drum notes lower than this, or lower than 35, are left out; drums are never moved.",
         "Drum notes higher than this, or higher than 80, are left out; drums are never moved."},
        {1, "Lower notes are moved up by octaves;", "Higher notes are moved down by octaves;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        dialogs.answerFile(fixture("format0_band.mid"));
        frmMidiImport w(host);
        ASSERT_TRUE(w.Form_Load());
        w.Command3->click();
        w.TrackList->setCurrentRow(r.row);
        releaseOverTrackList(w);
        ASSERT_EQ(w.currentPage(), 6);
        EXPECT_TRUE(w.Label4->text().contains(r.minimum)) << qPrintable(w.Label4->text());
        EXPECT_TRUE(w.Label5->text().contains(r.maximum)) << qPrintable(w.Label5->text());
        // Whatever the wording, it fits the caption's place.
        for (QLabel* l : {w.Label4, w.Label5})
            EXPECT_LE(l->heightForWidth(l->width()), l->height()) << qPrintable(l->text());
    }
}

// The keyboard's place shows from the moment the wizard opens, and its OK shows when it has it.
TEST_F(Wizard, FocusIsShownFromTheStart) {
    frmMidiImport w(host);
    // The focus must be visible on Option3 as soon as the wizard is active, and the default
    // Command3 must show that the keyboard is on that page.
    focuslook::showActive(&w);
    EXPECT_TRUE(focuslook::focusShown(w.Option3));
    EXPECT_TRUE(focuslook::defaultButtonShowsFocus(w.Command3, w.Option3));
}

TEST_F(Wizard, AFormatZeroFileListsAndImportsEachChannel) {
    dialogs.answerFile(fixture("format0_band.mid"));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    // The single track of this format 0 file is listed once for each channel it uses, three rows
    // in all.
    ASSERT_EQ(w.TrackList->count(), 3);
    EXPECT_EQ(w.TrackList->item(2)->text(), "Band, channel 10");
    runThrough(w, true, 1);
    EXPECT_EQ(w.Label14->text(), "2 of the track's 2 notes were imported.");
    finish(w);
    const Track& t = Document.Tracks[0];
    // Row 1 imports as channel 2 with instrument 33. A tempo of 100 beats a minute is 26.7 64ths a
    // second, shown as a speed of 27.
    EXPECT_EQ(t.Name, "Band, channel 2");
    EXPECT_EQ(t.Instrument, 33);
    EXPECT_EQ(Document.Speed, 27);  // 100 beats a minute
}

}  // namespace
