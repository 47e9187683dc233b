// Whatever the imports bring in saves and opens again as it is, or the import said what it
// changed to make it so.
#include "../midi/MidiTestFile.h"
#include "LongFret.h"

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "document/SongLimits.h"
#include "import/kz3/Kz3Reader.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"
#include "platform/inputfile/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace miditest;

namespace {

// Saves the song and opens it again; the song read, or a failure.
::testing::AssertionResult savesAndReopens(const TabFile& song, const QTemporaryDir& dir) {
    const QString path = dir.filePath("song.kz4");
    const QString error = document::saveTabFileToPath(path, song);
    if (!error.isEmpty())
        return ::testing::AssertionFailure() << "save refused: " << error.toStdString();
    // Save counted what it wrote against the reader's limit: the count must be the file.
    if (const qint64 written = QFileInfo(path).size(); written != document::tabFileSize(song))
        return ::testing::AssertionFailure()
               << "counted " << document::tabFileSize(song) << " bytes, wrote " << written;
    const document::ReadResult read = document::readTabFileFromPath(path);
    if (!read.ok())
        return ::testing::AssertionFailure()
               << "reopen failed at line " << read.line << ": " << read.error.toStdString();
    if (!read.file.sameContent(song))
        return ::testing::AssertionFailure() << "the reopened song differs";
    return ::testing::AssertionSuccess();
}

std::string meters(const Track& t) {
    std::string out;
    for (const Bar& b : t.Bars)
        out += (out.empty() ? "" : " ") + std::to_string(b.Beats) + "/" + std::to_string(b.BeatUnit);
    return out;
}

int exponentOf(int unit) {
    int e = 0;
    while ((1 << e) < unit)
        ++e;
    return e;
}

}  // namespace

// The song of a format 1 file: track 1 holds 4/4 and, one 4/4 bar in, another time signature;
// track 2 holds a run of quarter notes.
TEST(ImportLimits, MidiMetersSaveAndReopenWithTheirBarsOrTheImportSaysWhatChanged) {
    struct Row {
        int beats, unit;     // the file's second time signature
        const char* became;  // what the bars from bar 2 hold
        const char* told;    // the line of the last page; "" when nothing changed
    };
    const Row rows[] = {
        {7, 64, "4/32",
         "Bar 2 and 7 later time signatures: a Plectrona file cannot hold the time signature 7/64, "
         "which became 4/32, with bars 1 64th longer."},
        {3, 128, "1/32",
         "Bar 2: a Plectrona file cannot hold the time signature 3/128, which became "
         "1/32, with bars 0.5 64ths longer."},
        {33, 4, "32/4",
         "Bar 2: a Plectrona file cannot hold the time signature 33/4, which became 32/4, with bars 16 64ths "
         "shorter."},
        {40, 4, "20/2",
         "Bar 2: a Plectrona file cannot hold the time signature 40/4, which became 20/2, with bars of "
         "the same length."},
        {12, 8, "12/8", ""},
        {5, 4, "5/4", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.beats) + "/" + std::to_string(r.unit));
        QTemporaryDir dir;
        platform::Midifile mf;
        // The same time signature again, one per bar, is told once.
        std::vector<Ev> conductor{timeSig(4, 2), timeSig(r.beats, exponentOf(r.unit))};
        conductor[1].delta = 1920;
        if (r.unit == 64)
            for (int i = 0; i < 7; ++i) {
                Ev again = timeSig(r.beats, exponentOf(r.unit));
                again.delta = 480 * r.beats * 4 / r.unit;
                conductor.push_back(again);
            }
        std::vector<Ev> notes;
        for (int i = 0; i < 16; ++i) {
            notes.push_back(noteOn(0, 60 + i % 5));
            notes.push_back(noteOff(480, 60 + i % 5));
        }
        openFile(mf, dir, {conductor, notes}, 480);
        FileManipulation::ResetDocument();
        midiimport::MidiConverter c(mf, midiimport::StartingOptions(mf, {2, -1, {}}));
        c.ImportTrackOverCurrent(2, 0);

        const Track& t = Document.Tracks[0];
        ASSERT_GE(t.Bars.size(), 2u);
        EXPECT_EQ(meters(t).substr(0, 4), "4/4 ");
        EXPECT_EQ(std::to_string(t.Bars[1].Beats) + "/" + std::to_string(t.Bars[1].BeatUnit), r.became);
        EXPECT_TRUE(savesAndReopens(Document, dir));
        const QStringList lines = midiimport::SummaryText(c.summary()).split(u'\n');
        if (*r.told) {
            EXPECT_TRUE(lines.contains(QString::fromUtf8(r.told))) << lines.join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(c.summary().changedMeters.empty());
            EXPECT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        }
        // Every note is still there: the bars only part the same time differently.
        EXPECT_EQ(c.summary().written, 16);
    }
}

// The file's first time signature is where the wizard's boxes start; when they still show what it
// became, the import tells, and the chord import too.
TEST(ImportLimits, AFirstTimeSignatureTheFileCannotHoldIsToldWhereTheBoxesTookIt) {
    QTemporaryDir dir;
    platform::Midifile mf;
    openFile(mf, dir, {{timeSig(7, 6), noteOn(0, 60), noteOff(96, 60)}});
    const midiimport::ImportOptions start = midiimport::StartingOptions(mf, {1, -1, {}});
    EXPECT_EQ(start.Beats, "4");
    EXPECT_EQ(start.BeatUnit, "32");
    const QString told =
        "Bar 1: a Plectrona file cannot hold the time signature 7/64, which became 4/32, with "
        "bars 1 64th longer.";
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "chords");
        FileManipulation::ResetDocument();
        midiimport::MidiConverter c(mf, start);
        if (full)
            c.ImportTrackOverCurrent(1, 0);
        else
            c.ImportChordsToNewDocument(1, [] { FileManipulation::ResetDocument(); });
        EXPECT_EQ(Document.Tracks[0].Bars[0].BeatUnit, 32);
        EXPECT_TRUE(midiimport::SummaryText(c.summary()).split(u'\n').contains(told));
        EXPECT_TRUE(savesAndReopens(Document, dir));
    }
    // Boxes the user changed are the user's: nothing to tell.
    midiimport::ImportOptions mine = start;
    mine.Beats = "3";
    mine.BeatUnit = "4";
    FileManipulation::ResetDocument();
    midiimport::MidiConverter c(mf, mine);
    c.ImportTrackOverCurrent(1, 0);
    EXPECT_TRUE(c.summary().changedMeters.empty());
}

namespace {

// A kz3 text: n tracks of which the first 15 have headers, bars bars, and the grid columns the
// walk reads, each cell from `cell`.
std::string kz3Text(int tracks, int bars, const std::string& instrument, const std::string& speed,
                    const std::string& tuning, int marker = -1) {
    std::vector<std::string> lines{
        "Song", "Author", "False", speed, "Extra", "", std::to_string(tracks), "", "", std::to_string(bars)};
    for (int i = 0; i < std::min(tracks, 15); ++i)
        lines.insert(lines.end(), {"T" + std::to_string(i), "", "True", instrument});
    for (int i = 0; i < tracks * 6; ++i)
        lines.push_back(tuning);
    const int columns = 32 * (bars - 2) + 31 + (marker >= 0 ? 1 : 0);
    for (int c = 0; c < columns; ++c)
        for (int m = 0; m < tracks; ++m)
            for (int k = 1; k <= 6; ++k)
                lines.push_back(c == marker && k == 3 ? ">" : k == 1 ? std::to_string(c % 24) : "");
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

}  // namespace

TEST(ImportLimits, Kz3ExtremesSaveAndReopenOrTheImportSaysWhatChanged) {
    struct Row {
        const char* name;
        std::string text;
        size_t tracks;          // tracks of the song
        const char* told;       // what the import said it changed; "" for nothing
        bool tooLarge = false;  // its file would cross the reader's limit
    };
    const Row rows[] = {
        {"one track, two bars", kz3Text(1, 2, "24", "280", "13"), 1, ""},
        {"15 tracks", kz3Text(15, 3, "24", "280", "13"), 15, ""},
        {"16 tracks", kz3Text(16, 3, "24", "280", "13"), 15,
         "The file has 16 tracks and a song takes 15: tracks 16 to 16 were left out."},
        {"40 tracks", kz3Text(40, 2, "24", "280", "13"), 15,
         "The file has 40 tracks and a song takes 15: tracks 16 to 40 were left out."},
        {"values far outside their fields", kz3Text(2, 3, "32767", "900000", "-500"), 2, ""},
        {"a repeat marker", kz3Text(1, 3, "24", "280", "13", 5), 1, ""},
        // 31 slots of a 36 MiB fret: over 1.1 GB written, from a 36 MiB file. Save would refuse it,
        // so the import does, in Save's words.
        {"a long fret filled into the rests", kz3OneLongFret(size_t(36) << 20), 1, "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        const kz3::ReadResult read = kz3::ReadKz3(r.text, kz3::GhostChordOptions{});
        if (r.tooLarge) {
            EXPECT_FALSE(read.ok());
            EXPECT_EQ(read.refusal.toStdString(), "The song is too large: its file would be 1,170,216,261 bytes, "
                                                  "and Plectrona opens no file larger than 1,073,741,824 bytes.");
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.reason.toStdString();
        EXPECT_EQ(read.song->Tracks.size(), r.tracks);
        EXPECT_EQ(read.changes.join(u'\n'), QString::fromUtf8(r.told));
        EXPECT_TRUE(savesAndReopens(*read.song, dir));
    }
    // A bar count beyond a track's 32768 bars is refused, not cut.
    const std::string tooMany = "Song\r\nAuthor\r\nFalse\r\n280\r\n\r\n\r\n1\r\n\r\n\r\n32770\r\n";
    EXPECT_FALSE(kz3::ReadKz3(tooMany, kz3::GhostChordOptions{}).ok());
}
