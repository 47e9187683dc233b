// An import never brings in a song that Save would refuse: the command refuses it with Save's
// words, and the open song stays as it was, never replaced.
#include "../midi/MidiTestFile.h"
#include "LongFret.h"

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "import/kz3/Kz3Reader.h"
#include "import/kz3ui/Kz3ImportCommand.h"
#include "import/midiui/MidiImportCommand.h"
#include "import/midiui/frmMidiImport.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/inputfile/InputFile.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace miditest;
using platform::RecordingDialogs;

namespace {

// A song of two tracks whose file is a few bytes short of the reader's limit: fifteen texts share
// one longest text, and one more fills the rest. Track 2 is the one an import writes over.
void openSongJustUnderTheLimit() {
    // Track 1 is indexed right after ResizeTracks(1) and copied from track 0, so the two tracks
    // start alike.
    FileManipulation::ResetDocument();
    FileManipulation::ResizeTracks(1);
    Document.Tracks[1] = Document.Tracks[0];
    // Seven song texts, track 0's name and several chord texts are set to the longest allowed
    // text.
    const QString longest(qsizetype(document::kMaxTextLength), u'a');
    for (QString* text : {&Document.ExtraInfo, &Document.Album, &Document.Artist, &Document.Author,
                          &Document.Copyright, &Document.Lyrics, &Document.Title, &Document.Tracks[0].Name})
        *text = longest;
    Chord& c = Document.Tracks[0].Bars[0].Chords[0];
    c.Text = longest;
    c.Technique = longest;
    for (int k = 1; k <= 5; ++k)
        c.note(k).Technique = longest;
    // Room is what the limit still leaves minus 8 bytes. The ASSERT stops the test if the fixed
    // texts already reach the limit.
    const qint64 room = document::kMaxTabFileBytes - document::tabFileSize(Document) - 8;
    ASSERT_GT(room, 0);
    c.note(6).Technique = QString(qsizetype(room), u'b');
}

TEST(ImportRefusal, ASongSaveWouldRefuseIsRefusedWithSavesWordsAndTheOpenSongStays) {
    QTemporaryDir dir;
    RecordingDialogs boxes;
    // Dialogs with no scripted answer are only recorded.
    boxes.onUnscripted([](const RecordingDialogs::Shown&) {});
    std::vector<std::string> calls;

    const QString kz3File = dir.filePath("long-fret.kz3");
    {
        const std::string text = kz3OneLongFret(size_t(36) << 20);
        QFile f(kz3File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
    }
    kz3::ImportHost kz3Host;
    // Both hosts record their callbacks in calls, which must stay empty after a refused import.
    kz3Host.documentReplaced = [&] { calls.push_back("documentReplaced"); };

    // 64 note-ons, each 48 ticks after the one before, with pitches cycling through 52 to 63.
    std::vector<Ev> riff{trackName("Riff")};
    for (int i = 0; i < 64; ++i)
        riff.push_back(noteOn(i == 0 ? 0 : 48, 52 + i % 12));
    platform::Midifile scratch;
    openFile(scratch, dir, {{trackName("Intro")}, riff});
    const QString midiFile = dir.filePath("test.mid");
    midiimport::ImportHost midiHost;
    // The MIDI import writes over track 1, the track openSongJustUnderTheLimit fills with a copy
    // of track 0.
    midiHost.currentTrack = [] { return 1; };
    midiHost.NewTab = [&] { calls.push_back("NewTab"); };
    midiHost.offerToSave = [] { return true; };

    const QString tooLarge = "The song is too large: its file would be ";
    const QString limit = " bytes, and Plectrona opens no file larger than 1,073,741,824 bytes.";
    struct Row {
        const char* what;
        std::function<void()> openSong;
        std::function<void()> import;
        QString starts;  // what the box says
        QString ends;
    };
    // The kz3 message is known to the byte, so ends is empty. The MIDI size depends on the
    // converted track, so only the text around the number is checked.
    const Row rows[] = {
        {"kz3 whose first chord holds a 36 MiB fret",
         [] {
             FileManipulation::ResetDocument();
             Document.Title = "Mine";
         },
         [&] {
             boxes.answerFile(kz3File);
             EXPECT_FALSE(kz3::ImportKZ3(true, 0, kz3Host));
         },
         platform::withReason(QString::fromUtf16(kz3::kImportRefusedText), tooLarge + "1,170,216,261" + limit),
         ""},
        {"MIDI track over the current track of a song just under the limit", openSongJustUnderTheLimit,
         [&] {
             boxes.answerFile(midiFile);
             frmMidiImport w(midiHost);
             ASSERT_TRUE(w.Form_Load());
             w.Option4->setChecked(false);  // over the current track
             w.Command3->click();
             w.TrackList->setCurrentRow(1);
             QTest::mouseRelease(w.TrackList->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
             w.Command5->click();
             w.Command8->click();
             EXPECT_EQ(w.result(), QDialog::Rejected);
         },
         "This MIDI file cannot be imported.\n\n" + tooLarge, limit},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.openSong();
        // The open song must itself be savable, so any refusal comes from what the import would
        // bring in.
        ASSERT_FALSE(document::whySaveRefuses(Document).has_value());
        const TabFile before = Document;
        boxes.clear();
        calls.clear();
        r.import();
        // Exactly one message box, and it must not use the information icon.
        const auto shown = boxes.shown(RecordingDialogs::Kind::MsgBox);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].prompt.startsWith(r.starts)) << shown[0].prompt.toStdString();
        EXPECT_TRUE(shown[0].prompt.endsWith(r.ends)) << shown[0].prompt.toStdString();
        EXPECT_NE(shown[0].icon(), platform::vbInformation);
        // Document must keep its content, and neither NewTab nor documentReplaced may have run.
        EXPECT_TRUE(Document.sameContent(before));
        EXPECT_TRUE(calls.empty()) << calls.front();
    }
}

}  // namespace
