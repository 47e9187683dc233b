#include "MidiTestFile.h"

#include "document/FileManipulation.h"
#include "import/midiui/MidiImportCommand.h"
#include "import/midiui/frmMidiImport.h"
#include "platform/dialogs/RecordingDialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace miditest;
using platform::RecordingDialogs;

namespace {

class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        FileManipulation::ResetDocument();
        host.currentTrack = [this] { return current; };
        host.offerToSave = [this] {
            calls.push_back("save?");
            return saveAnswer;
        };
        host.NewTab = [this] {
            calls.push_back("NewTab");
            FileManipulation::ResetDocument();
            current = 0;
        };
        host.resetCursor = [this] { calls.push_back("cursor"); };
        host.refreshKey = [this] { calls.push_back("84"); };
        host.RefreshDrawing = [this] { calls.push_back("draw"); };
        host.RefreshTrackList = [this] { calls.push_back("tracks"); };
        host.RefreshScrollBar = [this] { calls.push_back("scroll"); };
    }

    QString writeFile(const std::vector<std::vector<Ev>>& tracks, int division = 96) {
        platform::Midifile scratch;
        openFile(scratch, dir, tracks, division);
        return dir.filePath("test.mid");
    }

    void releaseOverTrackList(frmMidiImport& w) {
        QTest::mouseRelease(w.TrackList->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Through the pages with the given choices; the file is already open.
    void runThrough(frmMidiImport& w, bool full, int row) {
        w.Option4->setChecked(!full);
        w.Command3->click();
        w.TrackList->setCurrentRow(row);
        releaseOverTrackList(w);
        w.Command5->click();
        w.Command8->click();
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    midiimport::ImportHost host;
    std::vector<std::string> calls;
    int current = 0;
    bool saveAnswer = true;
};

TEST_F(Wizard, CancelledOpenDialogLeavesTheSongAndRefreshes) {
    Document.Title = "Mine";
    dialogs.cancelFile();
    midiimport::mnuFileImportMIDI_Click(nullptr, host);
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_EQ(calls, (std::vector<std::string>{"tracks", "draw", "scroll"}));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].file.filter, "MIDI Files|*.mid");
    EXPECT_EQ(dialogs.shown()[0].file.defaultExt, "mid");
}

TEST_F(Wizard, FilesTheImportCannotTakeAreExplained) {
    const struct {
        const char* name;
        std::function<QString()> make;
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        dialogs.answerFile(c.make());
        dialogs.answerMsgBox(platform::vbOK);
        frmMidiImport w(host);
        EXPECT_FALSE(w.Form_Load());
        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Error");
        EXPECT_TRUE(boxes[0].prompt.startsWith("This MIDI file cannot be imported."));
    }
}

TEST_F(Wizard, OpensOnImportTypeAndListsTracks) {
    dialogs.answerFile(writeFile({{trackName("Melody"), tempo(500000), timeSig(6, 3)}, {noteOn(0, 64)}}));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(w.windowTitle(), "MIDI Import");
    EXPECT_EQ(w.currentPage(), 3);
    EXPECT_TRUE(w.Option3->isChecked());
    ASSERT_EQ(w.TrackList->count(), 2);
    EXPECT_EQ(w.TrackList->item(0)->text(), "Melody");
    EXPECT_EQ(w.TrackList->item(1)->text(), "Track 2");
    EXPECT_EQ(w.LabelTempo->text(), "120");
    EXPECT_EQ(w.LabelTicks->text(), "96");
    EXPECT_EQ(w.LabelTimeSignature->text(), "6/8");
    w.Command3->click();
    EXPECT_EQ(w.currentPage(), 5);
    releaseOverTrackList(w);  // nothing chosen: the page stays
    EXPECT_EQ(w.currentPage(), 5);
    w.TrackList->setCurrentRow(1);
    releaseOverTrackList(w);
    EXPECT_EQ(w.currentPage(), 6);
    w.Command5->click();
    EXPECT_EQ(w.currentPage(), 7);
}

TEST_F(Wizard, FullImportWritesOverTheCurrentTrack) {
    FileManipulation::ResizeTracks(1);
    Document.Tracks[1] = Document.Tracks[0];
    Document.Tracks[1].StringsCode = 1;  // four strings
    current = 1;
    dialogs.answerFile(writeFile({{trackName("Intro")}, {trackName("Riff"), noteOn(0, 64), noteOn(0, 40)}}));
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    w.Text4->setText("45");
    runThrough(w, true, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const Track& t = Document.Tracks[1];
    EXPECT_EQ(t.Name, "Riff");
    EXPECT_EQ(t.Bars[0].Chords[0].note(1).Fret, "0");
    EXPECT_EQ(t.Bars[0].Chords[0].note(6).Fret, "");  // 40 went to string 6, which a 4-string track lacks
    EXPECT_EQ(Document.Speed, 45);
    EXPECT_EQ(Document.Tracks[0].Name, "Track 0");
    EXPECT_FALSE(w.Midifile1.isOpen());
    const std::vector<std::string> view{"cursor", "84", "draw", "84", "draw", "cursor", "draw", "84"};
    std::vector<std::string> expected = view;
    expected.insert(expected.end(), view.begin(), view.end());
    EXPECT_EQ(calls, expected);
}

TEST_F(Wizard, ChordImportAsksToSaveFirst) {
    const QString path = writeFile({{noteOn(0, 48), noteOn(0, 52), noteOn(0, 55), noteOn(0, 60), noteOn(0, 64)}});
    Document.Title = "Mine";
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
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Document.Title, "Untitled");
    EXPECT_EQ(calls[0], "save?");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "NewTab"), calls.end());
    const Chord& c = Document.Tracks[0].Bars[0].Chords[0];
    EXPECT_EQ(c.Length, 2);
    const char* frets[] = {"0", "1", "0", "2", "3", "", ""};
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(c.note(s).Fret, frets[s - 1]) << "string " << s;
    EXPECT_EQ(Document.Speed, 30);
    EXPECT_EQ(Document.Tracks[0].Bars[0].Beats, 4);
    EXPECT_EQ(Document.Tracks[0].Bars[0].BeatUnit, 4);
}

TEST_F(Wizard, BoxesFallBackToTheirDefaults) {
    frmMidiImport w(host);
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* result;
    } cases[] = {
        {w.Text1, "abc", "35"}, {w.Text1, "0", "35"},  {w.Text1, "-3", "35"}, {w.Text1, "1.5", "1.5"},
        {w.Text1, "", "35"},    {w.Text2, "x", "80"},  {w.Text2, "90", "90"}, {w.Text3, "50", "50"},
        {w.Text3, "0", "0"},    {w.Text3, "51", "0"},  {w.Text3, "-1", "0"},  {w.Text3, "x", "0"},
        {w.Text3, "", "0"},     {w.Text4, "0", "30"},  {w.Text4, "2.5", "2.5"}, {w.Text4, "1234", "123"},
    };
    for (const auto& c : cases) {
        c.box->setText("7");
        c.box->setText(c.typed);
        EXPECT_EQ(c.box->text(), c.result) << c.box->objectName().toStdString() << " " << c.typed;
    }
    EXPECT_EQ(w.lstBarTime1->currentText(), "4");
    QTest::keyClick(w.lstBarTime1->lineEdit(), Qt::Key_3);
    EXPECT_EQ(w.lstBarTime1->currentText(), "1");
    w.lstBarTime2->setCurrentIndex(3);  // chosen from the list
    EXPECT_EQ(w.lstBarTime2->currentText(), "8");
}

TEST_F(Wizard, CancelOnAnyPageLeavesTheSong) {
    dialogs.answerFile(writeFile({{noteOn(0, 64)}}));
    Document.Title = "Mine";
    frmMidiImport w(host);
    ASSERT_TRUE(w.Form_Load());
    w.Command3->click();
    w.cmdCancel[2]->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_TRUE(calls.empty());
}

}  // namespace
