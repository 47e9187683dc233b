/*
 * Tests the tuner page of the toolbox window: the 25-note lists per string, presets that set
 * labels and then save or apply their pitches, saving, loading and deleting tuning files, the note
 * a string click sounds, and the looped playback. SetUp gives each test an empty tunings folder;
 * dialogs, recorded MIDI, host calls and the document come from ToolboxFixture. A tuning file is
 * one line of seven letters, one per string, where M is the standard note and each letter away
 * from M moves it by that many semitones, as the preset rows show.
 */
#include "../ToolboxFixture.h"

#include "playback/ctlHiPreTimer.h"
#include "toolbox/tuner/TunerPage.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

using namespace toolbox;
using namespace toolbox::tuner;

namespace {

class TunerTest : public ToolboxFixture {
protected:
    void installPages() override { install(); }
    void SetUp() override {
        ToolboxFixture::SetUp();
        page = window->findChild<TunerPage*>("TunerPage");
        ASSERT_NE(page, nullptr);
        folder = page->tuningsFolder();
        // Wiped and recreated before each test so tunings saved by another test never appear;
        // refreshTunings then lists the empty folder.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        page->refreshTunings();
    }
    QStringList labels() const {
        QStringList out;
        for (int s = 0; s < kStrings; ++s)
            out << page->lblTuner(strings()[static_cast<size_t>(s)].label)->text();
        return out;
    }
    void choosePreset(int row) {
        page->List1()->setCurrentRow(row);
        // Setting the row alone changes nothing; the click handler is what applies the preset.
        page->List1_Click();
    }
    void chooseTuning(const QString& name) {
        // Refreshed first so a file the test has just written is listed; the name must match
        // exactly.
        page->refreshTunings();
        auto found = page->lstTunings()->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        page->lstTunings()->setCurrentItem(found.first());
        page->lstTunings_Click();
    }

    TunerPage* page = nullptr;
    QString folder;
};

TEST_F(TunerTest, StringListsHoldTwentyFiveNotesAroundTheStandardOne) {
    // Item i lies i - 12 semitones from the standard note: item 12 is the plain E, items below
    // carry a minus and items above a plus, an octave each way.
    EXPECT_EQ(noteItems(40), QStringList({"-E",  "-F", "-F#", "-G",  "-G#", "-A",  "-A#", "-B",  "-C",
                                          "-C#", "-D", "-D#", "E",   "+F",  "+F#", "+G",  "+G#", "+A",
                                          "+A#", "+B", "+C",  "+C#", "+D",  "+D#", "+E"}));
    EXPECT_EQ(labels(), QStringList({"B", "E", "A", "D", "G", "B", "E"}));
    for (int s = 0; s < kStrings; ++s) {
        // No list has a chosen row until a preset or tuning sets one, and every list starts
        // hidden.
        EXPECT_EQ(page->list(s)->currentRow(), -1);
        EXPECT_TRUE(page->list(s)->isHidden());
    }
}

TEST_F(TunerTest, PresetsSetTheLabelsSaveTheirLettersAndApplyTheirPitches) {
    struct Row {
        int preset;
        QStringList labels;
        const char* letters;
        std::array<int16_t, 7> pitches;
    };
    // Letters are M plus the offset from standard: in preset 1 the second string's K is two down,
    // 40 to 38; Y in preset 18 is twelve up, 40 to 52; L in preset 19 is one down on every string.
    const Row rows[] = {
        {0, {"B", "E", "A", "D", "G", "B", "E"}, "MMMMMMM", {35, 40, 45, 50, 55, 59, 64}},
        {1, {"B", "-D", "A", "D", "G", "B", "E"}, "MKMMMMM", {35, 38, 45, 50, 55, 59, 64}},
        {13, {"B", "-D", "-G", "D", "G", "B", "-D"}, "MKKMMMK", {35, 38, 43, 50, 55, 59, 62}},
        {16, {"B", "-C", "-G", "D", "+A", "-E", "+G"}, "MIKMOFP", {35, 36, 43, 50, 57, 52, 67}},
        {18, {"B", "+E", "+A", "+D", "+G", "B", "E"}, "MYYYYMM", {35, 52, 57, 62, 67, 59, 64}},
        {19, {"-A#", "-D#", "-G#", "-C#", "-F#", "-A#", "-D#"}, "LLLLLLL", {34, 39, 44, 49, 54, 58, 63}},
        {20, {"B", "-B", "-E", "-A", "-D", "-G", "-C"}, "MHHHHII", {35, 35, 40, 45, 50, 55, 60}},
    };
    for (const Row& r : rows) {
        const QString name = presets()[static_cast<size_t>(r.preset)].name;
        SCOPED_TRACE(name.toStdString());
        choosePreset(r.preset);
        EXPECT_EQ(page->txtTuningName()->text(), name);
        EXPECT_EQ(labels(), r.labels);

        boxes.clear();
        boxes.answerMsgBox(platform::vbOK);
        page->lblTunerOption_Click(0);
        // Option 0 saves under the preset's name as the seven letters and a CRLF, then reports
        // success in one box.
        EXPECT_EQ(readFile(folder + "/" + name), QByteArray(r.letters) + "\r\n");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, "The tuning '" + name + "' has been saved successfully!");
        EXPECT_EQ(boxes.shown()[0].title, "Tuning Saved");
        EXPECT_FALSE(page->lstTunings()->findItems(name, Qt::MatchExactly).isEmpty());

        // A six-string track still takes all seven.
        Document.Tracks[0].Tuning = {};
        calls.clear();
        // Option 4 applies the pitches to track 0 and makes only the tuning label call.
        page->lblTunerOption_Click(4);
        EXPECT_EQ(Document.Tracks[0].Tuning, r.pitches);
        EXPECT_EQ(calls, QStringList({"tuning label"}));
        EXPECT_EQ(view.keys, QStringList({"84/0"}));
        view.keys.clear();
    }
}

TEST_F(TunerTest, SavingRefusesNamesThatCannotBeUsedAndReplacesAnExistingTuning) {
    struct Row {
        QString name;
        bool saved;
    };
    // Empty names, names with a slash and ".." each get one error box; "Mine" twice shows that
    // saving over an existing file succeeds.
    const Row rows[] = {{"", false},   {"../escape", false}, {"a/b", false},
                        {"..", false}, {"Mine", true},       {"Mine", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        page->txtTuningName()->setText(r.name);
        boxes.clear();
        boxes.answerMsgBox(platform::vbOK);
        page->SaveTuning();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, r.saved ? "Tuning Saved" : "Error");
        if (!r.saved) {
            EXPECT_EQ(boxes.shown()[0].prompt,
                      "The tuning could not be saved. If the problem persists, please contact Tech Support.");
            EXPECT_EQ(boxes.shown()[0].icon(), platform::vbCritical);
        }
    }
    // Only Mine was written, and nothing left the folder through "../escape".
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Mine"}));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("../escape")));
    EXPECT_EQ(readFile(folder + "/Mine"), "MMMMMMM\r\n") << "a fresh page saves the standard tuning";
}

TEST_F(TunerTest, LoadingATuningFileSetsTheListsItsLettersName) {
    struct Row {
        QByteArray content;
        QStringList labels;
        bool corrupt;
    };
    // Loading tolerates a comma and text after the letters, leading spaces and quotes, and letters
    // past the seventh; corrupt are an empty file, lowercase letters, fewer than seven letters,
    // and Z, which at 13 above M lies outside the 25 items.
    const Row rows[] = {
        {"MMMMMMM\r\n", {"B", "E", "A", "D", "G", "B", "E"}, false},
        {"KMMMMMM\r\n", {"-A", "E", "A", "D", "G", "B", "E"}, false},
        {"MKKMMMK,extra\r\n", {"B", "-D", "-G", "D", "G", "B", "-D"}, false},
        {"  \"AYMMMMM\"\r\n", {"-B", "+E", "A", "D", "G", "B", "E"}, false},
        {"MMMMMMMQQ", {"B", "E", "A", "D", "G", "B", "E"}, false},
        {"", {"B", "E", "A", "D", "G", "B", "E"}, true},
        // Damaged: a string the file does not name would have no note to sound.
        {"mmmmmmm\r\n", {"B", "E", "A", "D", "G", "B", "E"}, true},
        {"MMM\r\n", {"B", "E", "A", "D", "G", "B", "E"}, true},
        {"MMMZMMM\r\n", {"B", "E", "A", "D", "G", "B", "E"}, true},
        // Larger than any tuning: refused, not read in part.
        {"AAAAAAA\r\n" + QByteArray(70 * 1024, ' '), {"B", "E", "A", "D", "G", "B", "E"}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.content.left(20).toStdString());
        writeFile(folder + "/T", r.content);
        boxes.clear();
        if (r.corrupt)
            boxes.answerMsgBox(platform::vbOK);
        chooseTuning("T");
        EXPECT_EQ(labels(), r.labels);
        EXPECT_EQ(boxes.shown().size(), r.corrupt ? 1u : 0u);
        if (r.corrupt) {
            // A corrupt file resets the page to the standard tuning: its name, and row 12 on every
            // list.
            EXPECT_EQ(boxes.shown()[0].prompt, "The tuning 'T' is corrupt and cannot be opened.");
            EXPECT_EQ(page->txtTuningName()->text(), "Standard Tuning (Concert)");
            for (int s = 0; s < kStrings; ++s)
                EXPECT_EQ(page->list(s)->currentRow(), 12);
        }
        // After any load, good or bad, every string list is closed.
        for (int s = 0; s < kStrings; ++s)
            EXPECT_TRUE(page->list(s)->isHidden());
    }
}

// The name box shows a preset's name from its start; a saved tuning, once loaded, is what the
// strings show, so no preset stays chosen.
TEST_F(TunerTest, PresetNamesShowTheirStartAndALoadedTuningUnchoosesThePreset) {
    for (int row : {1, 19, 20}) {
        choosePreset(row);
        // A cursor at 0 keeps the start of a long preset name in view.
        EXPECT_EQ(page->txtTuningName()->cursorPosition(), 0) << row;
    }
    writeFile(folder + "/Mine", "KMMMMMM\r\n");
    choosePreset(1);
    // Loading the file clears the preset selection, which is why choosing preset 1 again applies
    // it at once.
    chooseTuning("Mine");
    EXPECT_EQ(labels(), QStringList({"-A", "E", "A", "D", "G", "B", "E"}));
    EXPECT_EQ(page->List1()->currentRow(), -1);
    EXPECT_TRUE(page->List1()->selectedItems().isEmpty());
    // The same preset can be chosen again at once.
    choosePreset(1);
    EXPECT_EQ(labels(), QStringList({"B", "-D", "A", "D", "G", "B", "E"}));
    EXPECT_EQ(page->List1()->currentRow(), 1);
}

TEST_F(TunerTest, ADamagedFileLeavesEveryStringSoundingItsStandardNote) {
    choosePreset(19);  // all strings one down, labels only
    writeFile(folder + "/lower", "mmmmmmm\r\n");
    boxes.answerMsgBox(platform::vbOK);
    // The lowercase file is refused, resetting every list to row 12.
    chooseTuning("lower");
    for (int index = 0; index < kStrings; ++index)
        page->imgTuner_Click(index);
    QStringList notes;
    // Keeps only note-ons on channel 0 (status 90). Clicks 0 to 6 run from the high string down,
    // sounding 64 (40 hex) down to 35 (23 hex), the standard pitches rather than preset 19's
    // one-down labels.
    for (const QString& m : sent())
        if (m.startsWith("90 "))
            notes << m;
    EXPECT_EQ(notes, QStringList({"90 40 7F", "90 3B 7F", "90 37 7F", "90 32 7F", "90 2D 7F", "90 28 7F",
                                  "90 23 7F"}));
}

TEST_F(TunerTest, AStringClickSoundsItsNoteOnChannelZeroAndArmsTheSoundOff) {
    Document.Tracks[0].Instrument = 25;
    struct Row {
        int item;  // of the high E list
        const char* note;
    };
    // Items 12, 0 and 24 give 64, 52 and 76 (40, 34 and 4C hex): the standard note, then an octave
    // below and above.
    const Row rows[] = {{12, "90 40 7F"}, {0, "90 34 7F"}, {24, "90 4C 7F"}};
    for (const Row& r : rows) {
        // Sets the high E list's item; clicking string 0 sounds that string.
        page->selectIndex(kStrings - 1, r.item);
        rec.clearRecord();
        page->imgTuner_Click(0);
        // Each click first sends B0 00 80 and a program change to the track's instrument, 25 = 19
        // hex, then controllers 120 and 123 (78 and 7B hex) at zero on channels 0 to 8, then the
        // note.
        QStringList want = {"B0 00 80", "C0 19"};
        for (int ch = 0; ch <= 8; ++ch)
            want << QString("B%1 78 00").arg(ch) << QString("B%1 7B 00").arg(ch);
        want << r.note;
        EXPECT_EQ(sent(), want);
        EXPECT_TRUE(window->tmrSoundOff()->isActive());
    }
}

TEST_F(TunerTest, TheLoopPlaysLowestToHighestThenRestsThreeTicks) {
    choosePreset(1);
    // Option 3 enables the loop timer and opens the playing panel, recorded as one modal call.
    page->lblTunerOption_Click(3);
    EXPECT_TRUE(page->tmrTuningLooper()->Enabled());
    EXPECT_EQ(calls, QStringList({"modal Playing..."}));
    EXPECT_TRUE(frmMisc::instance().picMisc(6)->isVisibleTo(&frmMisc::instance()));
    QStringList notes;
    for (int tick = 0; tick < 12; ++tick) {
        rec.clearRecord();
        page->tmrTuningLooper_Timer();
        const QStringList s = sent();
        ASSERT_GE(s.size(), 20);
        // Entries 18 and 19 are the B0 00 80 and program pair; a 21st entry, when present, is the
        // tick's note, otherwise the tick counts as a rest.
        EXPECT_EQ(s.mid(18, 2), QStringList({"B0 00 80", "C0 18"})) << tick;
        notes << (s.size() == 21 ? s.last() : QString("-"));
    }
    // Preset 1 played low to high is 35, 38, 45, 50, 55, 59, 64; tick 0 and ticks 8 to 10 are
    // silent, and tick 11 starts again at 35.
    EXPECT_EQ(notes, QStringList({"-", "90 23 7F", "90 26 7F", "90 2D 7F", "90 32 7F", "90 37 7F", "90 3B 7F",
                                  "90 40 7F", "-", "-", "-", "90 23 7F"}));
    rec.clearRecord();
    // Stopping from the playing panel disables the timer, sends only the pair and unloads frmMisc.
    frmMisc::instance().Label6_Click();
    EXPECT_FALSE(page->tmrTuningLooper()->Enabled());
    EXPECT_EQ(sent(), QStringList({"B0 00 80", "C0 18"}));
    EXPECT_FALSE(frmMisc::isLoaded());
}

TEST_F(TunerTest, DeleteAsksFirstAndDoesNothingWithoutASelection) {
    writeFile(folder + "/Old", "MMMMMMM\r\n");
    page->refreshTunings();
    // With no tuning selected, delete shows nothing and removes nothing.
    page->DeleteTuning();
    EXPECT_TRUE(boxes.shown().empty());
    page->lstTunings()->setCurrentRow(0);
    // Answering No keeps the file; the prompt names the selected tuning.
    boxes.answerMsgBox(platform::vbNo);
    page->lblTunerOption_Click(1);
    EXPECT_TRUE(QFile::exists(folder + "/Old"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, "Are you sure you want to delete the tuning 'Old' ?");
    EXPECT_EQ(boxes.shown()[0].title, "Delete Tuning");
    boxes.answerMsgBox(platform::vbYes);
    page->lblTunerOption_Click(1);
    EXPECT_FALSE(QFile::exists(folder + "/Old"));
    EXPECT_EQ(page->lstTunings()->count(), 0);
}

TEST_F(TunerTest, StringLabelsOpenTheirOwnListAndHeadingsCloseThem) {
    // Label 8 opens list 1; label 3 then closes it and opens list 6, so only one list is open at a
    // time.
    page->lblTuner_Click(8);
    EXPECT_FALSE(page->list(1)->isHidden());
    page->lblTuner_Click(3);
    EXPECT_TRUE(page->list(1)->isHidden());
    EXPECT_FALSE(page->list(6)->isHidden());
    // Row 14 of list 6 is +F#, two above the standard E; choosing it sets label 3 and closes the
    // list.
    page->list(6)->setCurrentRow(14);
    page->lstString_Click(6);
    EXPECT_EQ(page->lblTuner(3)->text(), "+F#");
    EXPECT_TRUE(page->list(6)->isHidden());
    page->lblTuner_Click(5);
    page->lblTuner_Click(10);
    for (int s = 0; s < kStrings; ++s)
        EXPECT_TRUE(page->list(s)->isHidden());
    // Hover lights only the last label moved over, and label 0 returns to black.
    page->lblTuner_MouseMove(0);
    page->lblTuner_MouseMove(4);
    EXPECT_EQ(page->lblTuner(0)->ForeColor(), kBlack);
    EXPECT_EQ(page->lblTuner(4)->ForeColor(), kHoverColour);
    // Option 2 opens help topic 17.
    page->lblTunerOption_Click(2);
    EXPECT_EQ(calls, QStringList({"help 17"}));
}

}  // namespace
