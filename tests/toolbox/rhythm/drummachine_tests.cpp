/*
 * Drives the drum machine page through its handlers and checks the grid, the notes sent, the saved
 * and opened beat files and the printouts. Each test starts from the fixture's window with the
 * rhythm pages installed and finds the page by object name. It then calls handlers such as the
 * grid's mouse-down, the option labels (0 plays, 2 saves and 3 opens, as used here) and the print
 * routine directly. Dialog answers are queued on boxes before the handler that shows them,
 * outgoing messages are cleared with rec.clearRecord and read back with sent(), and DrumGrid() is
 * indexed step first, then track.
 */
#include "../ToolboxFixture.h"
#include "PdfText.h"

#include "platform/printer/PrinterSurface.h"
#include "playback/ctlHiPreTimer.h"
#include "render/DrawingSurface.h"
#include "toolbox/rhythm/DrumBeatFile.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/shell/DrumGrid.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace toolbox;
using namespace toolbox::rhythm;

namespace {

// Fixture for the drum machine page; dir gives each test its own scratch folder for beat files.
class DrumMachineTest : public ToolboxFixture {
protected:
    void installPages() override { rhythm::install(); }
    void SetUp() override {
        ToolboxFixture::SetUp();
        // The page is found by object name, so if that name changes every test here fails at this
        // assert.
        page = window->findChild<DrumMachinePage*>("DrumMachinePage");
        ASSERT_NE(page, nullptr);
    }
    // Splits saved bytes into lines on CRLF and drops the empty piece left after the final CRLF,
    // so "a\r\nb\r\n" gives ["a", "b"].
    static QStringList lines(const QByteArray& bytes) {
        QStringList out = QString::fromLatin1(bytes).split("\r\n");
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
    DrumMachinePage* page = nullptr;
    QTemporaryDir dir;
};

// A note outside the table gives an empty name, and an unknown or differently cased name gives
// note 0. The short name is whatever follows the last slash or backslash, so both path styles give
// rock.kzd.
TEST_F(DrumMachineTest, NamesAndNotesFollowTheMachinesOwnTable) {
    EXPECT_EQ(DrumNameFromNote(36), "Bass Drum 1");
    EXPECT_EQ(DrumNameFromNote(68), "Cabasa");
    EXPECT_EQ(DrumNameFromNote(34), "");
    EXPECT_EQ(DrumNameFromNote(81), "");
    EXPECT_EQ(DrumNoteFromName("Bass Drum 1"), 36);
    EXPECT_EQ(DrumNoteFromName("bass drum 1"), 0);
    EXPECT_EQ(DrumNoteFromName(""), 0);
    EXPECT_EQ(GetShortFileName("C:\\beats\\rock.kzd"), "rock.kzd");
    EXPECT_EQ(GetShortFileName("/home/u/beats/rock.kzd"), "rock.kzd");
    EXPECT_EQ(GetShortFileName(""), "");
}

// A typed name would give the track note 0; only the listed names can be chosen.
TEST_F(DrumMachineTest, ATrackInstrumentIsAlwaysOneOfTheListedNames) {
    // Clicking track 3's name opens the instrument list. Typed text that matches no entry,
    // followed by Return, leaves the label as it was and the list on a real entry.
    page->lblTrackInstrument_Click(3);
    const QString before = page->lblTrackInstrument(3)->text();
    ASSERT_FALSE(page->lstInstruments->isHidden());
    QTest::keyClicks(page->lstInstruments, "Zither");
    QTest::keyClick(page->lstInstruments, Qt::Key_Return);
    EXPECT_EQ(page->lblTrackInstrument(3)->text(), before);
    EXPECT_GE(page->lstInstruments->findText(page->lstInstruments->currentText(), Qt::MatchExactly), 0);

    page->lblTrackInstrument_Click(3);
    // Down moves to the next entry, which is taken at once: the label changes to a name with a
    // nonzero note and the list closes.
    QTest::keyClick(page->lstInstruments, Qt::Key_Down);
    const QString chosen = page->lblTrackInstrument(3)->text();
    EXPECT_NE(chosen, before);
    EXPECT_NE(DrumNoteFromName(chosen), 0);
    EXPECT_TRUE(page->lstInstruments->isHidden());

    // A file saved with a typed name has note -35 there: the empty name can still be clicked.
    QStringList l = lines(page->drumBeatBytes());
    l[3] = "-35";
    const QString file = dir.filePath("typed.kzd");
    writeFile(file, (l.join("\r\n") + "\r\n").toLatin1());
    // The file dialog's answer is queued before option 3 opens it.
    boxes.answerFile(file);
    page->lblDrumMachineOption_Click(3);
    EXPECT_EQ(page->lblTrackInstrument(3)->text(), "");
    // Even with an empty name the label keeps a size that can be clicked, at least 40 wide.
    EXPECT_GE(page->lblTrackInstrument(3)->width(), 40);
    EXPECT_GT(page->lblTrackInstrument(3)->height(), 0);
}

TEST_F(DrumMachineTest, AClickTogglesTheCellUnderItAndSoundsANewHit) {
    struct Row {
        int x, y;
        int step, track;  // -1: nothing changes
    };
    // Each row is a pixel point and the cell it should hit: x picks the step and y the track. An x
    // of 12 still lands in cell 0 and 13 in cell 1, while an x of -1 or 300 lies off the grid.
    const Row rows[] = {{57, 0, 4, 0},  {50, 0, 4, 0},      {0, 0, 0, 0},    {13, 13, 1, 1},
                        {12, 12, 0, 0}, {216, 216, 15, 15}, {-1, 5, -1, -1}, {300, 5, -1, -1}};
    for (const Row& r : rows) {
        // Grid and record are cleared for each row so the hit count and the sent list cover this
        // click only.
        ClearDrumGrid();
        rec.clearRecord();
        // Button 1 turns the cell on; the count below sums every cell to prove that only one
        // changed.
        page->picDrumMachine_MouseDown(1, r.x, r.y);
        int hits = 0;
        for (int s = 0; s < 16; ++s)
            for (int t = 0; t < 16; ++t)
                hits += DrumGrid()[s][t];
        if (r.step < 0) {
            EXPECT_EQ(hits, 0) << r.x;
            continue;
        }
        EXPECT_TRUE(DrumGrid()[r.step][r.track]) << r.x << "," << r.y;
        EXPECT_EQ(hits, 1);
        const int note = DrumNoteFromName(page->lblTrackInstrument(r.track)->text());
        // The one message carries the track's note as two uppercase hex digits between fixed
        // bytes; note 36, for example, would read "99 24 78".
        EXPECT_EQ(sent(), QStringList({QString("99 %1 78").arg(note, 2, 16, QChar('0')).toUpper()}));
        rec.clearRecord();
        // Button 2 on the same point turns the cell back off.
        page->picDrumMachine_MouseDown(2, r.x, r.y);
        EXPECT_FALSE(DrumGrid()[r.step][r.track]);
        EXPECT_TRUE(sent().isEmpty()) << "a hit turned off sounds nothing";
    }
}

// Button 1 steps the volume up and wraps 10 to 1, and button 2 steps down and wraps 1 to 10, so
// starting at 10 the values go 1, 10, 9.
TEST_F(DrumMachineTest, VolumesWrapAndAGroupClearsInEveryTrack) {
    page->lblTrackVolume_MouseDown(0, 1);
    EXPECT_EQ(page->volume(0), 1);
    page->lblTrackVolume_MouseDown(0, 2);
    EXPECT_EQ(page->volume(0), 10);
    page->lblTrackVolume_MouseDown(0, 2);
    EXPECT_EQ(page->volume(0), 9);
    // A diagonal puts one hit in each step, so the clear can be checked step by step.
    for (int s = 0; s < 16; ++s)
        DrumGrid()[s][s] = true;
    // Group 2 clears steps 8 to 11 in every track and leaves the other twelve steps alone.
    page->imgClearDrumBeat_Click(2);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(DrumGrid()[s][s], s < 8 || s > 11) << s;
}

// The keyboard steps a volume both ways: Return as the left click, the right click's keys and minus
// down, plus up.
TEST_F(DrumMachineTest, TheKeyboardStepsAVolumeBothWays) {
    ToolLabel* label = page->lblTrackVolume(3);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* volume;
    } rows[] = {
        {Qt::Key_Minus, {}, "9"},  {Qt::Key_Menu, {}, "8"}, {Qt::Key_F10, Qt::ShiftModifier, "7"},
        {Qt::Key_Return, {}, "8"}, {Qt::Key_Plus, {}, "9"}, {Qt::Key_F10, {}, "9"},
    };
    // Starting from 10: minus gives 9, Menu 8, Shift+F10 7, Return back up to 8 and plus 9, while
    // F10 without Shift leaves 9.
    for (const auto& r : rows) {
        QTest::keyClick(label, r.key, r.modifiers);
        EXPECT_EQ(label->text(), r.volume) << QKeySequence(r.key | r.modifiers).toString().toStdString();
    }
    // From 1 the step down wraps to 10, as the right click does.
    label->setText("1");
    QTest::keyClick(label, Qt::Key_Minus);
    EXPECT_EQ(label->text(), "10");
    // Each key gives what its click gives.
    const struct {
        Qt::MouseButton button;
        Qt::Key key;
    } same[] = {{Qt::LeftButton, Qt::Key_Return},
                {Qt::LeftButton, Qt::Key_Space},
                {Qt::RightButton, Qt::Key_Menu},
                {Qt::RightButton, Qt::Key_Minus}};
    // Starting values 5, 10 and 1 cover a plain step and both wraps, and each key must end where
    // its mouse button does.
    for (const auto& r : same) {
        for (const char* from : {"5", "10", "1"}) {
            label->setText(from);
            QTest::mouseClick(label, r.button, {}, QPoint(2, 2));
            const QString byClick = label->text();
            label->setText(from);
            QTest::keyClick(label, r.key);
            EXPECT_EQ(label->text(), byClick) << from << " " << r.key;
        }
    }
}

// "1" alone is a few pixels wide: a click a little right of the digit still reaches the label.
TEST_F(DrumMachineTest, AOneDigitVolumeIsAsEasyToHitAsTen) {
    // Three tracks cover the first, a middle and the last row of labels.
    for (int t : {0, 7, 15}) {
        SCOPED_TRACE(t);
        ToolLabel* label = page->lblTrackVolume(t);
        label->setText("10");
        page->lblTrackVolume_MouseDown(t, 1);  // 10 wraps to 1
        ASSERT_EQ(label->text(), "1");
        QWidget* panel = label->parentWidget();
        const QRect r = label->geometry();
        // Offsets of up to 18 pixels from the left edge, on the label's vertical centre, must
        // still find the label rather than its panel or a neighbour.
        for (int dx : {2, 8, 14, 18}) {
            SCOPED_TRACE(dx);
            EXPECT_EQ(panel->childAt(r.left() + dx, r.center().y()), label);
        }
        // The target stops short of the grid.
        EXPECT_LT(r.right(), 152);
    }
}

// Tracks 4 and 5 both play Cowbell at step 0, track 5 at volume 9, and track 15 has a hit at the
// last step.
TEST_F(DrumMachineTest, PlaybackLoopsTheStepsAndStopBringsTheToolboxBack) {
    DrumGrid()[0][4] = true;  // Cowbell
    DrumGrid()[0][5] = true;  // Ride Bell
    DrumGrid()[15][15] = true;
    page->lblTrackInstrument(5)->setText("Cowbell");
    page->lblTrackVolume_MouseDown(5, 2);  // 9
    page->DrumSpeed->setText("29");
    window->show();
    // Option 0 starts playback: speed 29 is raised to 30, which gives a 2000 ms tick, and the
    // toolbox window hides.
    page->lblDrumMachineOption_Click(0);
    EXPECT_EQ(page->DrumSpeed->text(), "30");
    EXPECT_EQ(page->tmrDrumMachine->Interval(), 2000);
    EXPECT_TRUE(page->tmrDrumMachine->Enabled());
    EXPECT_FALSE(window->isVisible());
    QStringList steps;
    // Seventeen ticks run once through the sixteen steps and wrap back to step 0; only ticks that
    // send something are recorded.
    for (int i = 0; i < 17; ++i) {
        rec.clearRecord();
        page->tmrDrumMachine_Timer();
        if (!sent().isEmpty())
            steps << QString::number(i) + ": " + sent().join(" ");
    }
    // Step 0 sends the same note twice with different last bytes, from the two volumes. Step 15
    // sends track 15's note, and tick 16 repeats step 0.
    EXPECT_EQ(steps, QStringList({"0: 99 38 78 99 38 6C", "15: 99 23 78", "16: 99 38 78 99 38 6C"}));
    // The stop label on the playing window disables the timer, unloads that window and shows the
    // toolbox again.
    frmMisc::instance().lblStopDrumMachine_Click();
    EXPECT_FALSE(page->tmrDrumMachine->Enabled());
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DrumMachineTest, AnEmptyDesignPatternSavesItsInstrumentsVolumesSpeedAndFalses) {
    const QStringList l = lines(page->drumBeatBytes());
    // The file has 25633 lines: 16 instrument lines, 16 volume lines, one speed line and 25600
    // grid flags.
    ASSERT_EQ(l.size(), 25633);
    // The default instruments are stored as these numbers, one line per track.
    EXPECT_EQ(l.mid(0, 16), QString("20 14 22 17 21 18 16 11 7 9 2 3 12 10 8 0").split(' '));
    EXPECT_EQ(l.mid(16, 16), QStringList(16, "120"));
    EXPECT_EQ(l[32], "240");
    EXPECT_EQ(l.mid(33).count("False"), 25600);
}

// Sets two hits, two volumes, an instrument and the speed, saves, reloads the toolbox and opens
// the file to see each one come back.
TEST_F(DrumMachineTest, SavingAndOpeningKeepsThePattern) {
    DrumGrid()[3][2] = true;
    DrumGrid()[15][15] = true;
    page->lblTrackVolume_MouseDown(2, 1);  // 1
    page->lblTrackVolume_MouseDown(3, 2);  // 9
    page->lblTrackInstrument(0)->setText("Open Triangle");
    page->DrumSpeed->setText("180");
    const QString file = dir.filePath("rock.kzd");
    boxes.answerFile(file);
    // The save dialog is shown once with the beat file filter and extension, and the title becomes
    // the short name.
    page->lblDrumMachineOption_Click(2);
    EXPECT_EQ(page->DrumMachineTitle->text(), "rock.kzd");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].file.filter, "Plectrona 3.x Drum Sequences|*.kzd");
    EXPECT_EQ(boxes.shown()[0].file.defaultExt, "kzd");

    // Unloading and loading gives a new window, so page is looked up again before use.
    frmToolbox::Unload();
    window = frmToolbox::Load();
    page = window->findChild<DrumMachinePage*>("DrumMachinePage");
    EXPECT_EQ(page->DrumMachineTitle->text(), "");
    boxes.answerFile(file);
    page->lblDrumMachineOption_Click(3);
    EXPECT_EQ(page->DrumMachineTitle->text(), "rock.kzd");
    EXPECT_TRUE(DrumGrid()[3][2]);
    EXPECT_TRUE(DrumGrid()[15][15]);
    // Cell [2][3] stays clear, so step and track were not swapped on the way through the file.
    EXPECT_FALSE(DrumGrid()[2][3]);
    EXPECT_EQ(page->lblTrackInstrument(0)->text(), "Open Triangle");
    EXPECT_EQ(page->DrumSpeed->text(), "180");
    // Volumes come back as saved, not two higher.
    EXPECT_EQ(page->volume(2), 1);
    EXPECT_EQ(page->volume(3), 9);
    EXPECT_EQ(page->volume(4), 10);

    // A cancelled dialog keeps the title; nothing is read.
    boxes.cancelFile();
    page->lblDrumMachineOption_Click(3);
    EXPECT_EQ(page->DrumMachineTitle->text(), "rock.kzd");
}

TEST_F(DrumMachineTest, OpeningTakesAnyLineEndAndRefusesAFileFarTooLargeToBeABeat) {
    DrumGrid()[3][2] = true;
    page->DrumSpeed->setText("180");
    // The current beat, with step 3 of track 2 set and speed 180, is the content of the LF, CR and
    // oversized files.
    const QByteArray crlf = page->drumBeatBytes();
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray huge = crlf;
    // Appending kMaxDrumBeatBytes spaces puts the file past the size limit however long the beat
    // itself is.
    huge.append(QByteArray(kMaxDrumBeatBytes, ' '));
    struct Row {
        const char* name;
        QByteArray bytes;
        bool opens;
        const char* says;  // the start of the refusal
    };
    const char* const tooLarge = "The file 'huge.kzd' is too large to be a drum beat and was not opened.";
    const char* const notAFile = "Plectrona could not open this file. ";
    const Row rows[] = {{"lf.kzd", lf, true, nullptr},
                        {"cr.kzd", QByteArray(crlf).replace("\r\n", "\r"), true, nullptr},
                        {"huge.kzd", huge, false, tooLarge},
                        // Not a file: refused at once, without waiting on a pipe or reading a device.
                        {"fifo.kzd", {}, false, notAFile},
                        {"zero.kzd", {}, false, notAFile},
                        {"folder.kzd", {}, false, notAFile}};
    // The three special entries are made by hand, since rows with no bytes are not written.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.kzd")).constData(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath("zero.kzd")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kzd"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString file = dir.filePath(r.name);
        if (!r.bytes.isEmpty())
            writeFile(file, r.bytes);
        // Each row resets the hit and the speed, so a successful open shows as [3][2] set and
        // speed 180, and a refusal leaves false and 240.
        DrumGrid()[3][2] = false;
        page->DrumSpeed->setText("240");
        boxes.clear();
        // A refusal shows a message, so its OK answer is queued first.
        if (!r.opens)
            boxes.answerMsgBox(platform::vbOK);
        boxes.answerFile(file);
        page->lblDrumMachineOption_Click(3);
        EXPECT_EQ(DrumGrid()[3][2], r.opens);
        EXPECT_EQ(page->DrumSpeed->text(), r.opens ? "180" : "240");
        // Only refusals show a message box, and exactly one each.
        EXPECT_EQ(boxes.shown(platform::RecordingDialogs::Kind::MsgBox).size(), r.opens ? 0u : 1u);
        if (!r.opens) {
            EXPECT_TRUE(boxes.shown().back().prompt.startsWith(QString::fromLatin1(r.says)))
                << boxes.shown().back().prompt.toStdString();
        }
    }
}

// A damaged beat (a bad line, cut short, not a beat at all) says so and shows nothing of
// itself: the grid, the speed and the title keep the beat that was there.
TEST_F(DrumMachineTest, ADamagedBeatSaysSoAndShowsNothingOfItself) {
    DrumGrid()[3][2] = true;
    page->DrumSpeed->setText("180");
    // A good beat is opened first so the title, grid and speed hold known values to compare after
    // each failure.
    const QString good = dir.filePath("rock.kzd");
    writeFile(good, page->drumBeatBytes());
    boxes.answerFile(good);
    page->lblDrumMachineOption_Click(3);
    ASSERT_EQ(page->DrumMachineTitle->text(), "rock.kzd");
    QStringList badLine = lines(page->drumBeatBytes());
    badLine[40] = "maybe";
    // The second input stops after 500 bytes, well before the grid ends; the third is six bytes
    // that are no beat.
    const QByteArray rows[] = {badLine.join("\r\n").toLatin1(), page->drumBeatBytes().left(500),
                               QByteArray("\x7f" "ELF\x02\x01", 6)};
    for (const QByteArray& bytes : rows) {
        const QString file = dir.filePath("broken.kzd");
        writeFile(file, bytes);
        boxes.clear();
        boxes.answerFile(file);
        boxes.answerMsgBox(platform::vbOK);
        page->lblDrumMachineOption_Click(3);
        const auto shown = boxes.shown(platform::RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(shown.size(), 1u);
        // Every damaged input gets the same corrupt message naming the file.
        EXPECT_EQ(shown[0].prompt, "The drum beat 'broken.kzd' is corrupt and cannot be opened.");
        EXPECT_TRUE(DrumGrid()[3][2]);
        EXPECT_EQ(page->DrumSpeed->text(), "180");
        EXPECT_EQ(page->DrumMachineTitle->text(), "rock.kzd");
    }
}

// A beat that could not be written or read says so; a save never looks done when it was not.
TEST_F(DrumMachineTest, ASaveOrOpenThatFailsSaysSo) {
    struct Row {
        const char* name;
        int option;  // 2 save, 3 open
        QString file;
        const char* prompt;
    };
    // The rows save into a folder that does not exist, save onto a folder, and open a file that
    // does not exist.
    const Row rows[] = {
        {"save into a missing folder", 2, dir.filePath("gone/rock.kzd"),
         "Plectrona could not save this file. "},
        {"save over a folder", 2, dir.filePath("folder.kzd"), "Plectrona could not save this file. "},
        {"open a missing file", 3, dir.filePath("gone.kzd"), "Plectrona could not open this file. "},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kzd"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        boxes.clear();
        boxes.answerFile(r.file);
        boxes.answerMsgBox(platform::vbOK);
        page->lblDrumMachineOption_Click(r.option);
        const auto shown = boxes.shown(platform::RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].prompt.startsWith(r.prompt)) << shown[0].prompt.toStdString();
        // Each failure uses the critical icon; the prompt may go on past the checked start.
        EXPECT_EQ(shown[0].icon(), platform::vbCritical);
    }
    // The failed save must not have created the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("gone/rock.kzd")));
}

// Like every save dialog: another file of that name is replaced only when the user says so.
TEST_F(DrumMachineTest, SavingOverAnotherFileAsksFirst) {
    const QString file = dir.filePath("notes.txt");
    // No comes first, then Yes. The file is rewritten before each pass, so No must leave the notes
    // and Yes must replace them.
    for (const int answer : {int(platform::vbNo), int(platform::vbYes)}) {
        writeFile(file, "my notes");
        boxes.clear();
        boxes.answerFile(file);
        boxes.answerMsgBox(answer);
        page->lblDrumMachineOption_Click(2);
        const auto shown = boxes.shown(platform::RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(shown.size(), 1u);
        // The prompt shows the path with native separators.
        EXPECT_EQ(shown[0].prompt,
                  QDir::toNativeSeparators(file) + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(readFile(file) == "my notes", answer == platform::vbNo);
    }
}

TEST_F(DrumMachineTest, OpeningReadsUntilTheFirstBadLineAndKeepsWhatWasRead) {
    QStringList l = lines(page->drumBeatBytes());
    l[0] = "1";
    l[32] = "abc";
    l[33] = "True";
    l[35] = "7";
    // 1633 lines make one whole block (16 instruments, 16 volumes, the speed and 1600 flags); five
    // more lines start block 1, and the "-1" is its second line.
    l = l.mid(0, 1633 + 5);  // block 0 whole, block 1 cut short
    l[1633 + 1] = "-1";
    // Reading the cut-short block may throw; the exception is caught so the checks see what was
    // kept.
    try {
        page->readDrumBeat(l.join("\r\n").toLatin1() + "\r\n");
    } catch (...) {
    }
    EXPECT_EQ(page->lblTrackInstrument(0)->text(), "Bass Drum 1");
    // The speed "abc" is shown as read, and a "7" counts as a hit just as "True" does.
    EXPECT_EQ(page->DrumSpeed->text(), "abc");
    EXPECT_TRUE(DrumGrid()[0][0]);
    EXPECT_TRUE(DrumGrid()[2][0]);
    // The "-1" in block 1 is expected to set step 1 of track 1, while step 5 stays clear.
    EXPECT_TRUE(DrumGrid()[1][1]);
    EXPECT_FALSE(DrumGrid()[5][1]);
}

TEST_F(DrumMachineTest, PrintoutHasOneRowPerTrackWithHits) {
    struct Row {
        std::vector<int> tracks;
        QStringList names;
        int numbersAt;
    };
    // Two rows: hits at step 1 on tracks 4 and 15, whose names are printed, and an empty grid,
    // which moves the step numbers up from y 770 to y 570.
    const Row rows[] = {{{4, 15}, {"Cowbell", "Acoustic Bass Drum"}, 770}, {{}, {}, 570}};
    for (const Row& r : rows) {
        ClearDrumGrid();
        for (int t : r.tracks)
            DrumGrid()[1][t] = true;
        render::RecordingSurface s;
        page->PrintDrumTab(s);
        QStringList texts, lines;
        for (const auto& op : s.ops) {
            if (op.kind == render::RecordingSurface::Kind::Text)
                texts << QString("%1,%2 %3").arg(op.x1).arg(op.y1).arg(op.text);
            if (op.kind == render::RecordingSurface::Kind::Line)
                lines << QString("%1,%2-%3,%4").arg(op.x1).arg(op.y1).arg(op.x2).arg(op.y2);
        }
        ASSERT_GE(texts.size(), 2);
        EXPECT_EQ(texts[0], "16,19 Drum Beat: ");
        EXPECT_TRUE(texts[1].startsWith("16,")) << texts[1].toStdString();
        // n is the index of the last printed row, and -1 when there are no hits.
        const int n = static_cast<int>(r.tracks.size()) - 1;
        // The top rule at y 600 is always drawn, then one rule per printed row at 600 + 100i, then
        // the two sides from 600 down to the last rule. With two rows that gives 600 twice, then
        // 700, with sides 600 to 700; with none the sides run from 600 to 500.
        QStringList wantLines = {"750,600-2610,600"};
        for (int i = 0; i <= n; ++i)
            wantLines << QString("750,%1-2610,%1").arg(600 + 100 * i);
        wantLines << QString("750,600-750,%1").arg(600 + 100 * n)
                  << QString("2610,600-2610,%1").arg(600 + 100 * n);
        EXPECT_EQ(lines, wantLines);
        for (int i = 0; i <= n; ++i) {
            // Row i's name is at x 240, y 580 + 100i, and its step 1 hit is an X at x 890, y 570 +
            // 100i.
            EXPECT_TRUE(texts.contains(QString("240,%1 %2").arg(580 + 100 * i).arg(r.names[i])));
            EXPECT_TRUE(texts.contains(QString("890,%1 X").arg(570 + 100 * i)));
        }
        // The step numbers sit at y 570 + 100(n + 1); the first reads 1 at x 750 and the last
        // reads 4 at x 2550.
        EXPECT_TRUE(texts.contains(QString("750,%1  1 ").arg(r.numbersAt)));
        EXPECT_TRUE(texts.contains(QString("2550,%1  4 ").arg(r.numbersAt)));
        // The last text, after its position, is the thanks line, and the job ends with EndDoc.
        EXPECT_EQ(texts.last().section(' ', 1), "Thanks for using Plectrona!");
        EXPECT_EQ(s.ops.back().kind, render::RecordingSurface::Kind::EndDoc);
    }
}

TEST_F(DrumMachineTest, PrintoutToAFileSaysWhereItWentOrThatItFailed) {
    DrumGrid()[1][4] = true;
    QTemporaryDir out;
    const QString written = out.filePath("beat.pdf");
    // Row 1 writes into a temporary folder and reports the path with the title Done; row 2 aims at
    // a folder that does not exist and reports a Printing Error.
    const struct {
        QString pdf;
        QString prompt;
        QString title;
    } rows[] = {
        {written, "No printer is installed. The drum beat was printed to the file " + written + ".", "Done"},
        {out.filePath("missing folder/beat.pdf"),
         "There was an error printing. If the problem persists, please contact Tech Support.",
         "Printing Error"},
    };
    for (const auto& row : rows) {
        boxes.answerMsgBox(platform::vbOK);
        // This overload takes a PDF path rather than a surface.
        page->PrintDrumTab(row.pdf);
        ASSERT_FALSE(boxes.shown().empty());
        // A failure says why after the message.
        EXPECT_TRUE(boxes.shown().back().prompt.startsWith(row.prompt))
            << boxes.shown().back().prompt.toStdString();
        EXPECT_EQ(boxes.shown().back().title, row.title);
    }
    // The successful row left a PDF that is not empty.
    EXPECT_GT(QFileInfo(written).size(), 0);
}

}  // namespace

namespace {

// On paper the grid, its last steps' hits and all sixteen step numbers lie inside the page.
TEST_F(DrumMachineTest, PrintoutFitsThePaperWidth) {
    ClearDrumGrid();
    // Hits at steps 14 and 15 sit at the grid's right end, and track 1's hit adds a second row.
    DrumGrid()[14][0] = true;
    DrumGrid()[15][0] = true;
    DrumGrid()[0][1] = true;
    const QString pdf = dir.filePath(QStringLiteral("beat.pdf"));
    {
        // The scope ends before the file is read, so the printer object is gone by then.
        platform::printer::PrinterSurface printer(pdf);
        page->PrintDrumTab(printer);
    }
    const QString words = pdfText(pdf, {QStringLiteral("-bbox")});
    // Each match gives a word's box as xMin, yMin, xMax and yMax, followed by its text.
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
    const double pageWidth = pdfPageWidth(words);
    ASSERT_GT(pageWidth, 0) << words.toStdString();
    // The step numbers stand below every row; the drum names may hold digits too.
    int hits = 0;
    double lowestHit = 0;
    std::vector<double> numbersAt;
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        // No word may reach past the page's right edge.
        EXPECT_LE(m.captured(3).toDouble(), pageWidth) << m.captured(5).toStdString();
        if (m.captured(5) == QLatin1String("X")) {
            ++hits;
            // lowestHit keeps the largest yMax of any X.
            lowestHit = std::max(lowestHit, m.captured(4).toDouble());
        } else if (QStringList{"1", "2", "3", "4"}.contains(m.captured(5))) {
            numbersAt.push_back(m.captured(2).toDouble());
        }
    }
    // Only step numbers whose yMin lies past the lowest X are counted, so a digit in a drum name
    // such as "Bass Drum 1" is not.
    const auto numbers =
        std::count_if(numbersAt.begin(), numbersAt.end(), [&](double y) { return y > lowestHit; });
    // Three hits and four groups of the numbers 1 to 4 are expected.
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(numbers, 16);
}

}  // namespace
