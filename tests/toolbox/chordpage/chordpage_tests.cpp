/*
 * Drives the chord-type page inside a loaded toolbox window through ToolboxFixture. The fixture's
 * user-data folder starts empty, so loading the window writes the built-in types into "My Chord
 * Types", and the page lists them from there. Tests pick list items and click option labels, queue
 * answers for message boxes, and then check the files written, the boxes shown, the MIDI messages
 * recorded and the host calls logged in calls. An interval mask has one 0/1 character per item of
 * the interval list, the root first.
 */
#include "../ToolboxFixture.h"
#include "UserPick.h"

#include "playback/MIDI_CMD.h"
#include "playback/PlayCommands.h"
#include "toolbox/chordpage/ChordTypeManager.h"
#include "toolbox/shell/ToolLabel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>

using namespace toolbox;
using namespace toolbox::chordpage;

namespace {

// The number of types a fresh folder holds after seeding; saving a new name raises the list to one
// more.
constexpr int kBuiltIns = 33;

class ChordPageTest : public ToolboxFixture {
protected:
    void installPages() override {
        // The callback the page runs after its changes logs "main types", so tests see when and
        // how often it fires.
        install([this] { calls << "main types"; });
    }
    void SetUp() override {
        // The fixture's user-data folders start empty, so the window writes the built-in types.
        ToolboxFixture::SetUp();
        // Read after the fixture's SetUp, so the path lies under that case's temporary root.
        folder = platform::userDataFolder("My Chord Types");
        ASSERT_FALSE(folder.isEmpty());
        page = window->findChild<ChordTypeManager*>("ChordTypeManager");
        ASSERT_NE(page, nullptr);
    }
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < page->lstChordTypes()->count(); ++i)
            out << page->lstChordTypes()->item(i)->text();
        return out;
    }
    // A click of the user on interval item i: it toggles, then the list's click handler runs.
    void clickInterval(int i) {
        QListWidget* l = page->lstChordTypeIntervals();
        // Toggling through the selection model flips the item as a mouse click does, rather than
        // forcing it on.
        l->selectionModel()->select(l->model()->index(i, 0), QItemSelectionModel::Toggle);
    }
    void setIntervals(const QString& mask) {
        // Each '1' sets a flag and any other character clears it; the mask needs at least
        // kIntervals characters, since each is read with at().
        IntervalFlags f{};
        for (int i = 0; i < kIntervals; ++i)
            f[static_cast<size_t>(i)] = mask.at(i) == '1' ? 1 : 0;
        page->SetChordTypeIntervals(f);
    }
    void choose(const QString& name) {
        auto found = page->lstChordTypes()->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        // pickItem selects the found item as a user's pick; an absent name fails the case with
        // that name.
        pickItem(page->lstChordTypes(), found.first());
    }
    // Flattens each shown box to "title: prompt", so a whole sequence of boxes compares in one
    // assertion.
    QStringList boxes_() const {
        QStringList out;
        for (const auto& s : boxes.shown())
            out << s.title + ": " + s.prompt;
        return out;
    }

    ChordTypeManager* page = nullptr;
    QString folder;
};

TEST_F(ChordPageTest, FirstLoadWritesTheBuiltInTypesQuietlyAndStartsWithTheRootOnly) {
    EXPECT_EQ(listed().size(), kBuiltIns);
    // Each file holds its mask followed by CRLF.
    const char* spots[][2] = {{"Maj", "1000100100000000000000"}, {"6 9", "1000100101000010000000"},
                              {"m maj7", "1001000100010000000000"}, {"maj13", "1000100100010010010001"}};
    for (const auto& t : spots)
        EXPECT_EQ(readFile(path(t[0])), QByteArray(t[1]) + "\r\n") << t[0];
    EXPECT_TRUE(boxes.shown().empty());
    // Before any type is chosen, only the root is ticked and no list row is current.
    EXPECT_EQ(page->intervalMask(), "1000000000000000000000");
    EXPECT_EQ(page->txtChordTypeName()->text(), "New Chord Type");
    EXPECT_EQ(page->lstChordTypes()->currentRow(), -1);
    EXPECT_EQ(page->lstChordTypeIntervals()->item(6)->text(), "Aug 4th / Dim 5th");
}

TEST_F(ChordPageTest, BuiltInsComeBackOnlyWhenTheWholeFolderIsGone) {
    // Once the folder exists, a reload neither restores a deleted built-in nor resets an edited
    // one.
    ASSERT_TRUE(QFile::remove(path("Maj")));
    writeFile(path("m"), "1111\r\n");
    frmToolbox::Unload();
    window = frmToolbox::Load();
    page = window->findChild<ChordTypeManager*>("ChordTypeManager");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(QFile::exists(path("Maj")));
    EXPECT_EQ(readFile(path("m")), "1111\r\n");

    frmToolbox::Unload();
    // Only after the whole folder is removed does the next load write the built-ins again,
    // silently.
    QDir(folder).removeRecursively();
    window = frmToolbox::Load();
    EXPECT_EQ(readFile(path("Maj")), "1000100100000000000000\r\n");
    EXPECT_EQ(readFile(path("m")), "1001000100000000000000\r\n");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ChordPageTest, SavingWritesTheShownIntervalsUnderTheTypedName) {
    struct Row {
        QString name;
        QString mask;
        QStringList boxes;
        bool written;
    } rows[] = {
        {"my type", "1000100100000000000001", {"Done: The Chord Type 'my type' has been saved successfully."}, true},
        // An existing name is replaced without asking.
        {"Maj", "1001000000000000000000", {"Done: The Chord Type 'Maj' has been saved successfully."}, true},
        {"", "1000000000000000000000",
         {"Validation Error: The Chord Type '' cannot be saved. Either the name is invalid or some data is "
          "corrupt. If the problem persists, please contact Tech Support."},
         false},
        // Typed names never leave the folder.
        {"../escape", "1000000000000000000000",
         {"Validation Error: The Chord Type '../escape' cannot be saved. Either the name is invalid or some data "
          "is corrupt. If the problem persists, please contact Tech Support."},
         false},
    };
    // calls is cleared for each row, so each save, refused or not, must run the page's callback
    // exactly once.
    for (const Row& r : rows) {
        boxes.clear();
        calls.clear();
        setIntervals(r.mask);
        page->txtChordTypeName()->setText(r.name);
        boxes.answerMsgBox(platform::vbOK);
        page->lblChordTypeOption_Click(2);
        EXPECT_EQ(boxes_(), r.boxes) << r.name.toStdString();
        EXPECT_EQ(calls, QStringList{"main types"}) << r.name.toStdString();
        if (r.written) {
            EXPECT_EQ(readFile(path(r.name)), (r.mask + "\r\n").toLatin1());
            EXPECT_TRUE(listed().contains(r.name));
        }
    }
    // The refused "../escape" created nothing next to the folder.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("../escape")));
    // Only "my type" adds a name; "Maj" replaced an existing file.
    EXPECT_EQ(listed().size(), kBuiltIns + 1);
    ASSERT_FALSE(boxes.shown().empty());
    // The last row's refusal is shown with the critical icon.
    EXPECT_EQ(boxes.shown().back().icon(), platform::vbCritical);
}

TEST_F(ChordPageTest, LoadingReadsTheFirstFieldSilencesAndPlaysNothing) {
    struct Row {
        QByteArray content;  // "<none>": the file goes after the list was read
        QString mask;
    } rows[] = {
        {"1001", "1001000000000000000000"},
        {"1000100100000000000000,more text\r\n", "1000100100000000000000"},
        {"1200300400000000000009\r\n", "1100100100000000000001"},
        {"10001001000000000000001111\r\n", "1000100100000000000000"},
        {"<none>", "0000000000000000000000"},
    };
    // For each channel 0 to 8: controller 0x78 (all sound off) and 0x7B (all notes off). The
    // channel is written in upper-case hex, so channel 0 gives "B0 78 00".
    QStringList silence;
    for (int ch = 0; ch <= 8; ++ch)
        silence << QString("B%1 78 00").arg(ch, 1, 16).toUpper() << QString("B%1 7B 00").arg(ch, 1, 16).toUpper();
    for (const Row& r : rows) {
        // Rows cover a short field padded with zeros, a comma ending the field, and any digit but
        // '0' setting a flag ("1200300400000000000009" sets 0, 1, 4, 7, 21). They also cover
        // characters past the 22nd being dropped, and a file gone after listing giving all zeros
        // without a box.
        writeFile(path("t"), r.content);
        page->refreshTypes();
        if (r.content == "<none>")
            QFile::remove(path("t"));
        rec.clearRecord();
        // Every item but the root is preset, so the load must overwrite each position.
        setIntervals("0111111111111111111111");
        choose("t");
        EXPECT_EQ(page->intervalMask(), r.mask) << r.content.constData();
        EXPECT_EQ(page->txtChordTypeName()->text(), "t");
        EXPECT_EQ(page->lstChordTypeIntervals()->currentRow(), -1);
        EXPECT_EQ(sent(), silence) << r.content.constData();
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// Loading a type ends what previews sound: with nothing playing it silences channels 0 to 8; while
// a song plays it ends the preview's own keys alone and leaves the song's notes sounding.
TEST_F(ChordPageTest, LoadingDuringPlayEndsOnlyThePreviewsKeys) {
    // The silence sent when nothing is playing, built as in the test before.
    QStringList silence;
    for (int ch = 0; ch <= 8; ++ch)
        silence << QString("B%1 78 00").arg(ch, 1, 16).toUpper() << QString("B%1 7B 00").arg(ch, 1, 16).toUpper();
    struct Row {
        bool playing;
        QStringList first, second;  // sent by the click on "7", then by the one on "m"
    } rows[] = {
        {false, silence, silence},
        {true, {"90 32 00"}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.playing ? "a song playing" : "nothing playing");
        playback::SetSongPlaying(r.playing);
        // Key 64 starts before the preview, so it stays the song's when the preview strikes it
        // again.
        NoteOn(0, 64, 100);  // the song's
        {
            const PreviewScope preview;
            NoteOn(0, 50, 100);
            NoteOn(0, 64, 100);  // the song's key stays the song's
        }
        rec.clearRecord();
        // With a song playing, the first choice only sends a note-on with velocity 0 for key 50
        // (0x32), and the second sends nothing because no preview key is left.
        choose("7");
        EXPECT_EQ(sent(), r.first);
        rec.clearRecord();
        choose("m");
        EXPECT_EQ(sent(), r.second);
        EXPECT_EQ(page->txtChordTypeName()->text(), "m");
        // Song state and channels are reset so the next row starts quiet.
        playback::SetSongPlaying(false);
        SilenceAllChannels();
    }
}

// A file that is not a chord type says so, and the page goes back to what it showed.
TEST_F(ChordPageTest, DamagedTypeSaysSoAndTicksNothing) {
    // A field with letters, an empty file, a blank first line, a binary run of nine bytes, and a
    // first field one byte longer than kFirstFieldBytes.
    const QByteArray rows[] = {"x1a1\r\n", "", "\r\n", QByteArray("\x7f" "ELF\x02\x01\x01\0\0", 9),
                               QByteArray(toolbox::kFirstFieldBytes + 1, '1')};
    for (const QByteArray& content : rows) {
        writeFile(path("t"), content);
        page->refreshTypes();
        // The preset shows that a refused load leaves the ticked intervals as they were.
        setIntervals("0111111111111111111111");
        boxes.clear();
        boxes.answerMsgBox(platform::vbOK);
        choose("t");
        // The first eight bytes in hex label a failure, since some rows do not print.
        EXPECT_EQ(page->intervalMask(), "0111111111111111111111") << content.left(8).toHex().constData();
        EXPECT_EQ(page->lstChordTypes()->currentRow(), -1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].prompt, "The chord type 't' is corrupt and cannot be opened.");
        EXPECT_EQ(boxes.shown()[0].icon(), platform::vbCritical);
    }
}

// A refused type leaves the one shown before it chosen, so Save writes that type as it was.
TEST_F(ChordPageTest, ARefusedTypeIsNotSavedOverTheTypeShownBefore) {
    writeFile(path("+"), "1000100100000000000000\r\n");
    writeFile(path("zz huge"), QByteArray(toolbox::kFirstFieldBytes + 1, '1'));
    page->refreshTypes();
    choose("+");
    // The mask of "+", which the refused choice must not change.
    const QString shown = page->intervalMask();
    boxes.clear();
    boxes.answerMsgBox(platform::vbOK);
    choose("zz huge");
    ASSERT_EQ(boxes.shown().size(), 1u);
    // After the refusal, "+" is again the list's current item and name.
    EXPECT_EQ(page->lstChordTypes()->currentItem()->text(), "+");
    EXPECT_EQ(page->txtChordTypeName()->text(), "+");
    EXPECT_EQ(page->intervalMask(), shown);
    QFile before(path("+"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray was = before.readAll();
    before.close();
    boxes.answerMsgBox(platform::vbOK);
    page->lblChordTypeOption_Click(2);
    QFile after(path("+"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Saving now rewrites the 22 flags "+" held before.
    EXPECT_EQ(after.readAll().left(22), was.left(22));
}

TEST_F(ChordPageTest, TheRootStaysOnWhateverTheUserClicks) {
    // Clicking item 3 ticks it; clicking the root does not untick it.
    clickInterval(3);
    clickInterval(0);
    EXPECT_EQ(page->intervalMask(), "1001000000000000000000");
    clickInterval(3);
    EXPECT_EQ(page->intervalMask(), "1000000000000000000000");
    // A load of a file without the root shows it off; the next user click puts it back.
    writeFile(path("rootless"), "0001\r\n");
    page->refreshTypes();
    choose("rootless");
    EXPECT_EQ(page->intervalMask(), "0001000000000000000000");
    clickInterval(7);
    EXPECT_EQ(page->intervalMask(), "1001000100000000000000");
}

TEST_F(ChordPageTest, DeletingAsksAndRefreshesBothLists) {
    // Nothing selected: no question, no refresh.
    page->lblChordTypeOption_Click(1);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(calls.isEmpty());

    choose("m7");
    boxes.answerMsgBox(platform::vbNo);
    page->lblChordTypeOption_Click(1);
    EXPECT_EQ(boxes_(), QStringList{"Confirmation Required: Are you sure you want to delete the 'm7' Chord Type? "
                                    "Deleting is not undo-able."});
    EXPECT_EQ(boxes.shown().back().buttons(), platform::vbYesNo);
    EXPECT_TRUE(QFile::exists(path("m7")));
    // A declined delete still runs the callback once.
    EXPECT_EQ(calls, QStringList{"main types"});

    choose("m7");
    boxes.answerMsgBox(platform::vbYes);
    calls.clear();
    // "Yes" removes the file and its list entry but leaves the name and intervals shown.
    page->lblChordTypeOption_Click(1);
    EXPECT_FALSE(QFile::exists(path("m7")));
    EXPECT_FALSE(listed().contains("m7"));
    EXPECT_EQ(calls, QStringList{"main types"});
    // The deleted type can be saved again at once.
    EXPECT_EQ(page->txtChordTypeName()->text(), "m7");
    // These are the m7 intervals 0, 3, 7 and 10.
    EXPECT_EQ(page->intervalMask(), "1001000100100000000000");
    boxes.answerMsgBox(platform::vbOK);
    page->lblChordTypeOption_Click(2);
    EXPECT_EQ(readFile(path("m7")), "1001000100100000000000\r\n");
}

TEST_F(ChordPageTest, HelpAndHoverGoThroughTheToolbox) {
    // Option 0 asks the host for help topic 9, then runs the page's callback.
    page->lblChordTypeOption_Click(0);
    EXPECT_EQ(calls, QStringList({"help 9", "main types"}));
    // Moving over label 1 after label 2 leaves only label 1 highlighted.
    page->lblChordTypeOption(2)->mouseMove();
    page->lblChordTypeOption(1)->mouseMove();
    EXPECT_EQ(page->lblChordTypeOption(1)->ForeColor(), kHoverColour);
    EXPECT_EQ(page->lblChordTypeOption(2)->ForeColor(), kBlack);
    // A move over the tool's picture in the window resets the labels to black.
    window->picTool_MouseMove(ChordsManager);
    EXPECT_EQ(page->lblChordTypeOption(1)->ForeColor(), kBlack);
    window->lblToolmenu_Click(ChordsManager);
    EXPECT_EQ(window->windowTitle(), "Guitar Toolbox (Chords Manager)");
}

}  // namespace
