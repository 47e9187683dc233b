/*
 * Tests the KZ3 import dialog and its menu command. A Host records the window callbacks in call
 * order, and RecordingDialogs scripts the file dialog and message boxes. The tests check the
 * form's starting values and that the ghost box enables the volume. They also check that a
 * successful import replaces the song and applies each choice, that refused or failed files leave
 * the open song untouched, and that the command offers to save first.
 */
#include "document/Kz4File.h"
#include "import/kz3/Kz3Reader.h"
#include "import/kz3ui/Kz3ImportCommand.h"
#include "import/kz3ui/frmImport.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/RecordingDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::RecordingDialogs;

QString fixture(const char *name) {
    return QStringLiteral(TEST_DATA_DIR "/kz3_data/") + QString::fromLatin1(name);
}

// The window's side of the import, recorded in call order.
struct Host {
    // The callbacks capture this, so the Host must outlive every ImportHost built from it.
    std::vector<std::string> calls;
    bool saveAnswer = true;
    kz3::ImportHost host() {
        kz3::ImportHost h;
        h.offerToSave = [this] {
            calls.push_back("offerToSave");
            return saveAnswer;
        };
        h.documentReplaced = [this] { calls.push_back("documentReplaced"); };
        h.mnuViewRefresh_Click = [this] { calls.push_back("mnuViewRefresh_Click"); };
        h.RefreshDrawing = [this] { calls.push_back("RefreshDrawing"); };
        h.RefreshTrackList = [this] { calls.push_back("RefreshTrackList"); };
        return h;
    }
};

// The title, reverb and three tracks differ from the test file, so any replacement of the song
// shows.
void openSongOfMyOwn() {
    Document = TabFile{};
    Document.Title = "Mine";
    Document.Reverb = true;
    Document.Tracks.resize(3);
}

TEST(frmImportForm, StartsFromItsDesignValues) {
    Host rec;
    const kz3::ImportHost host = rec.host();
    frmImport f(host);
    EXPECT_EQ(f.windowTitle(), "Import KZ3 Music");
    EXPECT_EQ(f.size(), QSize(320, 198));
    const std::vector<std::pair<QString, bool>> boxes{
        {"Add ghost chords where space is found", true},
        {"Import reverb setting", false},
        {"Remove all assumed rests", false},
    };
    for (int i = 0; i < 3; ++i) {
        auto *box = f.findChild<QCheckBox *>(QString("chkImportKZ3(%1)").arg(i));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_EQ(box->text(), boxes[size_t(i)].first);
        EXPECT_EQ(box->isChecked(), boxes[size_t(i)].second) << i;
    }
    EXPECT_EQ(f.Label3->text(), "Ghost chord volume:");
    EXPECT_TRUE(f.Label3->isEnabled());
    EXPECT_TRUE(f.lstNoteVolume->isEnabled());
    // No item is chosen, yet the box shows "FFF".
    EXPECT_EQ(f.lstNoteVolume->currentIndex(), -1);
    EXPECT_EQ(f.lstNoteVolume->currentText(), "FFF");
    QStringList items;
    for (int i = 0; i < f.lstNoteVolume->count(); ++i)
        items << f.lstNoteVolume->itemText(i);
    EXPECT_EQ(items, QStringList({"FFF", "FF", "F", "MF", "MP", "P", "PP"}));
    EXPECT_TRUE(f.Label5->text().startsWith("NOTE: Due to the free-form nature of Plectrona 3.0 files"));
    EXPECT_EQ(f.Command1->text(), "OK");
    EXPECT_TRUE(f.Command1->isDefault());
    EXPECT_EQ(f.Command2->text(), "Cancel");
    // Reading ghostVolume() with no item chosen returns 0 and also selects item 0, as the next
    // check shows.
    EXPECT_EQ(f.ghostVolume(), 0);
    EXPECT_EQ(f.lstNoteVolume->currentIndex(), 0);
}

TEST(frmImportForm, GhostBoxEnablesTheVolume) {
    Host rec;
    const kz3::ImportHost host = rec.host();
    frmImport f(host);
    f.show();
    struct Row {
        int click;
        bool enabled;
    };
    // The ghost box starts checked, so the first click disables the volume. Clicks on the other
    // two boxes leave it as it is, and clicking the ghost box again enables it.
    for (const Row r : std::vector<Row>{{0, false}, {1, false}, {2, false}, {0, true}, {2, true}}) {
        f.chkImportKZ3[size_t(r.click)]->click();
        EXPECT_EQ(f.Label3->isEnabled(), r.enabled) << r.click;
        EXPECT_EQ(f.lstNoteVolume->isEnabled(), r.enabled) << r.click;
    }
}

TEST(frmImportOk, ImportsAndAppliesTheChoices) {
    struct Row {
        const char *what;
        bool ghosts;
        int volume; // list item, -1 none chosen
        bool keepReverb;
        bool removeRests;
        // expectations on the imported song
        int16_t ghostVolume; // volume of guitar bar 0 slot 1, string 1
        size_t guitarBar0Chords;
        size_t drumBar0Chords;
    };
    // Volume -1 gives ghost volume 0, the same as item 0, while item 6, "PP", gives 6. Removing
    // rests drops guitar chords to 31 with ghosts and to 3 without, and drum chords to 2.
    const std::vector<Row> rows{
        {"defaults", true, -1, false, false, 0, 32, 32},
        {"pp ghosts, rests removed", true, 6, true, true, 6, 31, 2}, // slot 31 is never read
        {"no ghosts, rests removed", false, 6, false, true, 0, 3, 2},
    };
    for (const Row &row : rows) {
        openSongOfMyOwn();
        RecordingDialogs dialogs;
        dialogs.answerFile(fixture("ghosts-and-drums.kz3"));
        Host rec;
        const kz3::ImportHost host = rec.host();
        frmImport f(host);
        f.chkImportKZ3[0]->setChecked(row.ghosts);
        f.chkImportKZ3[1]->setChecked(row.keepReverb);
        f.chkImportKZ3[2]->setChecked(row.removeRests);
        f.lstNoteVolume->setCurrentIndex(row.volume);
        f.Command1_Click();

        // Exactly one open dialog is shown, offering only .kz3 files.
        const auto opened = dialogs.shown(RecordingDialogs::Kind::Open);
        ASSERT_EQ(opened.size(), 1u) << row.what;
        EXPECT_EQ(opened[0].file.filter, "Plectrona 3.0 Music|*.kz3");
        EXPECT_TRUE(dialogs.shown(RecordingDialogs::Kind::MsgBox).empty()) << row.what;
        // On success the song is replaced first, then the view is refreshed, redrawn and the track
        // list rebuilt, in that order.
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"documentReplaced", "mnuViewRefresh_Click",
                                                       "RefreshDrawing", "RefreshTrackList"}))
            << row.what;
        ASSERT_EQ(Document.Tracks.size(), 2u) << row.what;
        EXPECT_EQ(Document.Title, "Ghosts");
        EXPECT_EQ(Document.Reverb, row.keepReverb) << row.what;
        const Track &guitar = Document.Tracks[0];
        const Track &kit = Document.Tracks[1];
        EXPECT_EQ(guitar.Bars[0].Chords.size(), row.guitarBar0Chords) << row.what;
        EXPECT_EQ(guitar.Bars[0].Chords[1].note(1).Volume, row.ghostVolume) << row.what;
        // Drum hits are never taken for rests.
        ASSERT_EQ(kit.Bars[0].Chords.size(), row.drumBar0Chords) << row.what;
        EXPECT_EQ(kit.Bars[0].Chords[0].note(1).Fret, "D1");
        EXPECT_EQ(kit.Bars[0].Chords[0].note(4).Fret, "D46");
        EXPECT_FALSE(f.isVisible());
    }
}

// A file refused before it is read says why; a read that fails gives the import's own box.
TEST(frmImportOk, CancelledOrFailedImportKeepsTheOpenSong) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This file is one byte under the size limit and is all zeros, so it has no line ends.
    const QString sparse = dir.filePath("zeros.kz3");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(document::kMaxTabFileBytes - 1));
    }
    const QString failed =
        "The file was not imported successfully. It is recommended that you restart Plectrona.";
    struct Row {
        const char *what;
        QString file;   // empty: the user cancels the file dialog
        QString prompt; // the error box; empty for none
    };
    const std::vector<Row> rows{
        {"cancelled", QString(), QString()},
        {"missing file", fixture("no-such-file.kz3"),
         "The file was not imported successfully. No such file or directory."},
        {"a folder", dir.path(), "The file was not imported successfully. Is a directory."},
        {"no line ends", sparse,
         "The file was not imported successfully. A line is longer than any song holds."},
        {"not a kz3 file", fixture("../kz3_reader_tests.cpp"), failed},
    };
    for (const Row &row : rows) {
        openSongOfMyOwn();
        RecordingDialogs dialogs;
        if (row.file.isEmpty())
            dialogs.cancelFile();
        else
            dialogs.answerFile(row.file);
        // A message box answer is queued only when a box is expected, so an extra box would find
        // no answer.
        if (!row.prompt.isEmpty())
            dialogs.answerMsgBox(platform::vbOK);
        Host rec;
        const kz3::ImportHost host = rec.host();
        frmImport f(host);
        // Remove rests is checked, so none of the failures depends on that choice.
        f.chkImportKZ3[2]->setChecked(true);
        f.Command1_Click();

        const auto boxes = dialogs.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(boxes.size(), row.prompt.isEmpty() ? 0u : 1u) << row.what;
        if (!row.prompt.isEmpty()) {
            EXPECT_EQ(boxes[0].prompt, row.prompt) << row.what;
            EXPECT_EQ(boxes[0].title, "Error");
            EXPECT_EQ(boxes[0].icon(), platform::vbCritical);
        }
        EXPECT_EQ(Document.Title, "Mine") << row.what;
        EXPECT_TRUE(Document.Reverb) << row.what;
        EXPECT_EQ(Document.Tracks.size(), 3u) << row.what;
        // A failed or cancelled import never reports a replaced document, but it still redraws and
        // rebuilds the track list.
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"RefreshDrawing", "RefreshTrackList"})) << row.what;
    }
}

TEST(frmImportCommand, OffersToSaveFirstAndCancelTouchesNothing) {
    openSongOfMyOwn();
    RecordingDialogs dialogs;
    Host rec;
    const kz3::ImportHost host = rec.host();

    // Declining the offer to save stops the command before any dialog is shown.
    rec.saveAnswer = false;
    kz3::mnuFileImportKZ3_Click(nullptr, host);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"offerToSave"}));

    rec.calls.clear();
    rec.saveAnswer = true;
    bool sawDialog = false;
    // A zero-time timer fires inside the modal loop of the form and clicks Cancel on it.
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<frmImport *>(QApplication::activeModalWidget());
        sawDialog = f != nullptr;
        if (f)
            f->Command2->click();
    });
    kz3::mnuFileImportKZ3_Click(nullptr, host);
    EXPECT_TRUE(sawDialog);
    // Cancel adds only a track list rebuild, shows no dialogs of its own and leaves the song
    // untouched.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"offerToSave", "RefreshTrackList"}));
    EXPECT_EQ(Document.Title, "Mine");
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace
