/*
 * Tests the kz3 reader by building kz3 texts with the Kz3 helper, reading them with kz3::ReadKz3
 * and checking the TabFile it returns. The tests cover header values, tunings, which grid columns
 * the walk reads, track and MIDI channel limits, repeat markers, drum cells, ghost chords and
 * failing input. They also test kz3::ApplyImportChoices, which works on the global Document. Kz3
 * keeps the header, track headers, tunings, grid and trailer as separate parts. Its lines() joins
 * them in file order, and read() ends each line with CRLF and passes the ghost-chord options. A
 * few tests read sample files through slurp instead. The tests that assign Document share that
 * global state.
 */
#include "import/kz3/Kz3Reader.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cell = std::function<std::string(int column, int track, int string)>;

// A kz3 text built line by line; every grid cell comes from `cell`.
struct Kz3 {
    // Ten song header lines. The tests treat index 2 as the reverb flag, 3 as the speed, 6 as the
    // track count and 9 as the bar count, so the default is one track of three bars.
    std::vector<std::string> header{"Song", "Author", "False", "280", "Extra", "", "1", "", "", "3"};
    // Four lines for each track. The tests use index 2 as the fretted flag and index 3 as the
    // instrument number.
    std::vector<std::vector<std::string>> trackHeaders{{"Lead", "", "True", "27"}};
    int tracks = 1;   // declared track count; tunings and grid follow it
    // 63 is what the reader takes for three bars. Two bars take 31 columns, and each further bar
    // adds 32 (see the Kz3Grid tests).
    int columns = 63; // columns written
    // Written for every string of every track. With "13", string 1 opens at 64 and string 6 at 40,
    // and each unit moves a string by one semitone (see Kz3Tunings).
    std::string tuning = "13";
    // The default makes every cell empty, so every slot is a rest.
    Cell cell = [](int, int, int) { return std::string(); };
    // Lines added after the grid, used by the failure table to leave a file short inside its
    // tunings.
    std::vector<std::string> trailer;

    // Headers are written for at most 15 tracks, while tunings and grid cells are still written
    // for all n. The reader accepts this for 16 and 20 tracks. Each instrument is the track index,
    // so tests can check Instrument == i.
    static Kz3 withTracks(int n, const std::string &fretted = "True") {
        Kz3 k;
        k.tracks = n;
        k.header[6] = std::to_string(n);
        k.trackHeaders.clear();
        for (int i = 0; i < std::min(n, 15); ++i)
            k.trackHeaders.push_back({"T" + std::to_string(i), "", fretted, std::to_string(i)});
        return k;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out = header;
        for (const auto &t : trackHeaders)
            out.insert(out.end(), t.begin(), t.end());
        // Six tunings for every declared track, including tracks that have no header.
        for (int i = 0; i < tracks * 6; ++i)
            out.push_back(tuning);
        for (int c = 0; c < columns; ++c)
            for (int m = 0; m < tracks; ++m)
                for (int k = 1; k <= 6; ++k)
                    out.push_back(cell(c, m, k));
        out.insert(out.end(), trailer.begin(), trailer.end());
        return out;
    }
    // Every line ends in CRLF, the last one too.
    std::string bytes() const {
        std::string s;
        for (const auto &l : lines())
            s += l + "\r\n";
        return s;
    }
    // By default ghost chords are off and the volume is 0.
    kz3::ReadResult read(bool ghosts = false, int16_t volume = 0) const {
        return kz3::ReadKz3(bytes(), kz3::GhostChordOptions{ghosts, volume});
    }
};

// Uses .at, so a song of the wrong shape throws std::out_of_range and fails the test instead of
// reading out of bounds.
const Chord &chordAt(const TabFile &song, int track, int bar, int slot) {
    return song.Tracks.at(size_t(track)).Bars.at(size_t(bar)).Chords.at(size_t(slot));
}

// If the file cannot be opened, EXPECT_TRUE records a failure that names the file, and the test
// goes on with whatever readAll returns.
std::string slurp(const char *name) {
    QFile f(QStringLiteral(TEST_DATA_DIR "/kz3_data/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll().toStdString();
}

// Each row replaces one header line in the default file. Speeds come out scaled and clamped to
// 1..999: 280 and 294 both give 10, 322 gives 12, 13 and -280 give 1, and 280000 gives 999. Reverb
// is false for "False" and "0" and true for "True", "1" and "-1". A bar count of "2.5" gives three
// bars.
TEST(Kz3Header, ConvertsEachLineAsItsPositionSays) {
    struct Row {
        int line; // 1-based header line
        std::string text;
        std::function<bool(const TabFile &)> check;
    };
    const std::vector<Row> rows{
        {4, "280", [](const TabFile &s) { return s.Speed == 10; }},
        {4, "294", [](const TabFile &s) { return s.Speed == 10; }},
        {4, "322", [](const TabFile &s) { return s.Speed == 12; }},
        {4, "13", [](const TabFile &s) { return s.Speed == 1; }},
        {4, "-280", [](const TabFile &s) { return s.Speed == 1; }},
        {4, "280000", [](const TabFile &s) { return s.Speed == 999; }},
        {3, "False", [](const TabFile &s) { return !s.Reverb; }},
        {3, "0", [](const TabFile &s) { return !s.Reverb; }},
        {3, "True", [](const TabFile &s) { return s.Reverb; }},
        {3, "1", [](const TabFile &s) { return s.Reverb; }},
        {3, "-1", [](const TabFile &s) { return s.Reverb; }},
        {10, "3", [](const TabFile &s) { return s.Tracks[0].Bars.size() == 3; }},
        {10, "2.5", [](const TabFile &s) { return s.Tracks[0].Bars.size() == 3; }},
        {10, "2", [](const TabFile &s) { return s.Tracks[0].Bars.size() == 2; }},
    };
    for (const auto &row : rows) {
        Kz3 k;
        // row.line counts from 1, and header is indexed from 0.
        k.header[size_t(row.line - 1)] = row.text;
        const auto r = k.read();
        // ASSERT stops at the first row the reader rejects and prints its reason.
        ASSERT_TRUE(r.ok()) << row.line << " " << row.text << " " << r.reason.toStdString();
        EXPECT_TRUE(row.check(*r.song)) << "line " << row.line << " \"" << row.text << "\"";
    }
}

// "2.5" tracks gives two tracks, while "2.5" bars gave three bars in the table above.
TEST(Kz3Header, TrackCountRoundsDown) {
    for (const std::string count : {"2", "2.5"}) {
        Kz3 k = Kz3::withTracks(2);
        k.header[6] = count;
        const auto r = k.read();
        ASSERT_TRUE(r.ok()) << count;
        EXPECT_EQ(r.song->Tracks.size(), 2u) << count;
    }
}

// The title is compared with a UTF-8 literal that holds non-ASCII characters. The other checks pin
// the values a new song keeps when the file does not set them.
TEST(Kz3Header, SongTextsAndNewSongDefaults) {
    const auto r = kz3::ReadKz3(slurp("one-track-three-bars.kz3"), {});
    ASSERT_TRUE(r.ok()) << r.reason.toStdString();
    const TabFile &s = *r.song;
    EXPECT_EQ(s.Title, QString::fromUtf8("Três Barras – live"));
    EXPECT_EQ(s.Author, "Someone");
    EXPECT_EQ(s.ExtraInfo, "extra text");
    EXPECT_TRUE(s.Reverb);
    EXPECT_FALSE(s.Shuffle);
    EXPECT_TRUE(s.Artist.isEmpty());
    const Track &t = s.Tracks.at(0);
    EXPECT_EQ(t.Name, "Lead");
    EXPECT_EQ(t.Instrument, 27);
    EXPECT_EQ(t.MIDIChannel, 0);
    EXPECT_EQ(t.StringsCode, 0);
}

TEST(Kz3Tunings, ValuesAreSemitonesAboveFixedBases) {
    Kz3 k = Kz3::withTracks(2);
    auto r = k.read();
    ASSERT_TRUE(r.ok());
    // Tuning[0] is string 7; the first track keeps the new song's low string.
    EXPECT_EQ(r.song->Tracks[0].Tuning, (std::array<int16_t, 7>{35, 40, 45, 50, 55, 59, 64}));
    // Only the first track keeps 35 for string 7; the second track has 0 there.
    EXPECT_EQ(r.song->Tracks[1].Tuning, (std::array<int16_t, 7>{0, 40, 45, 50, 55, 59, 64}));

    k.tuning = "11";
    r = k.read();
    ASSERT_TRUE(r.ok());
    // "11" is two below "13", so string 1 drops from 64 to 62 and string 6 from 40 to 38.
    EXPECT_EQ(r.song->Tracks[1].Tuning[6], 62);
    EXPECT_EQ(r.song->Tracks[1].Tuning[1], 38);

    // Open pitches stay MIDI notes.
    for (const auto &[stored, pitch] : {std::pair{"-100", 0}, std::pair{"150", 127}}) {
        // Stored values outside the MIDI range clamp to 0 and 127 on every string.
        k.tuning = stored;
        r = k.read();
        ASSERT_TRUE(r.ok()) << stored;
        EXPECT_EQ(r.song->Tracks[1].Tuning[6], pitch) << stored;
        EXPECT_EQ(r.song->Tracks[1].Tuning[1], pitch) << stored;
    }
}

TEST(Kz3Grid, ThreeBarsReadExactlyTheirSixtyThreeColumns) {
    const std::string bytes = slurp("one-track-three-bars.kz3");
    // Ghost chords are on with volume 6, so rests would be filled if the file had any.
    const auto r = kz3::ReadKz3(bytes, {true, 6});
    ASSERT_TRUE(r.ok()) << r.reason.toStdString();
    const TabFile &s = *r.song;
    ASSERT_EQ(s.Tracks.size(), 1u);
    ASSERT_EQ(s.Tracks[0].Bars.size(), 3u);
    // Each grid line holds its own line number: column c, string k is line 21 + 6c + k - 1.
    for (int col = 0; col < 63; ++col)
        for (int k = 1; k <= 6; ++k)
            ASSERT_EQ(chordAt(s, 0, col / 32, col % 32).note(k).Fret, QString::number(21 + 6 * col + k - 1))
                << "column " << col << " string " << k;
    // Every bar is 4/4 with 32 slots of length 1, whatever the number of columns read.
    for (const Bar &b : s.Tracks[0].Bars) {
        EXPECT_EQ(b.Beats, 4);
        EXPECT_EQ(b.BeatUnit, 4);
        ASSERT_EQ(b.Chords.size(), 32u);
        for (const Chord &c : b.Chords)
            EXPECT_EQ(c.Length, 1);
    }
    // Never read: the lines after 398 hold markers that would have changed the song.
    for (const Chord *c : {&chordAt(s, 0, 1, 31), &chordAt(s, 0, 2, 0), &chordAt(s, 0, 2, 31)})
        for (const Note &n : c->Notes)
            EXPECT_TRUE(n.Fret.isEmpty());

    // Cut after line 397: the last column is incomplete.
    std::string cut = bytes.substr(0, bytes.find("\r\n398\r\n") + 2);
    const auto truncated = kz3::ReadKz3(cut, {});
    EXPECT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.line, 398);
}

// Two bars take 31 columns, filling bar 0 slots 0 to 30. String 1 holds c % 24, so column 30 reads
// "6" and slot 31 stays empty.
TEST(Kz3Grid, TwoBarsReadThirtyOneColumns) {
    Kz3 k;
    k.header[9] = "2";
    k.columns = 31;
    k.cell = [](int c, int, int s) { return s == 1 ? std::to_string(c % 24) : ""; };
    const auto r = k.read();
    ASSERT_TRUE(r.ok()) << r.reason.toStdString();
    EXPECT_EQ(chordAt(*r.song, 0, 0, 30).note(1).Fret, "6");
    EXPECT_TRUE(chordAt(*r.song, 0, 0, 31).note(1).Fret.isEmpty());
}

// For 15, 16 and 20 tracks only 15 are kept. Their channels run 0 to 8 and then 10 to 15, skipping
// 9.
TEST(Kz3Tracks, ChannelsSkipNineAndExtraTracksAreDropped) {
    for (int n : {15, 16, 20}) {
        Kz3 k = Kz3::withTracks(n);
        k.header[9] = "2";
        k.columns = 31;
        // Mark the cells of the last kept track and the first dropped one.
        k.cell = [](int c, int m, int s) {
            if (s != 2)
                return std::string();
            // Track 14, string 2 holds its column number, and track 15 (the first dropped track)
            // holds "7". If the walk took a dropped track's cells as track 14's, slot 30 would not
            // read "30".
            return m == 14 ? std::to_string(c) : m == 15 ? std::string("7") : std::string();
        };
        const auto r = k.read();
        ASSERT_TRUE(r.ok()) << n << " " << r.reason.toStdString();
        ASSERT_EQ(r.song->Tracks.size(), 15u) << n;
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(r.song->Tracks[size_t(i)].MIDIChannel, i <= 8 ? i : i + 1) << n;
            EXPECT_EQ(r.song->Tracks[size_t(i)].Instrument, i) << n;
        }
        // Column 30 of the last kept track lands in bar 0, slot 30.
        EXPECT_EQ(chordAt(*r.song, 14, 0, 30).note(2).Fret, "30") << n;
    }
}

TEST(Kz3RepeatMarkers, MarkerSlotLeavesTheSong) {
    struct Row {
        int slot;        // marker column in bar 0
        int textSlot;    // chord that gets the text
        int clearedSlot; // chord that was cleared, then got the next column
    };
    // Marker at column 5: the text goes on chord 4, chord 5 is cleared to length 0 and then holds
    // column 6, and every later slot holds the next column. Marker at column 0: the text stays on
    // chord 0 and nothing shifts.
    for (const Row row : std::vector<Row>{{5, 4, 5}, {0, 0, 0}}) {
        Kz3 k;
        // The marker column gives no slot its notes, so one column more is read to fill the three
        // bars.
        k.columns = 64; // one column more than three bars need
        k.cell = [&](int c, int, int s) {
            if (c == row.slot)
                return s == 3 ? std::string(">") : std::string();
            return s == 1 ? std::to_string(c) : std::string();
        };
        const auto r = k.read();
        ASSERT_TRUE(r.ok()) << row.slot << " " << r.reason.toStdString();
        const TabFile &s = *r.song;
        EXPECT_EQ(chordAt(s, 0, 0, row.textSlot).Text, "Rpt Info Removed!");
        // After the shift, bar 0 slot 31 holds column 32.
        if (row.slot > 0) {
            EXPECT_EQ(chordAt(s, 0, 0, row.textSlot).note(1).Fret, QString::number(row.slot - 1));
            EXPECT_EQ(chordAt(s, 0, 0, row.clearedSlot).Length, 0);
            EXPECT_EQ(chordAt(s, 0, 0, row.clearedSlot).note(1).Fret, QString::number(row.slot + 1));
            EXPECT_EQ(chordAt(s, 0, 0, 31).note(1).Fret, "32");
        } else {
            EXPECT_EQ(chordAt(s, 0, 0, 1).note(1).Fret, "1");
        }
        EXPECT_EQ(chordAt(s, 0, 0, row.clearedSlot).note(3).Fret, "");

        // Without the extra column the walk runs off the end of the file.
        k.columns = 63;
        // Only a marker after slot 0 shifts the walk, so only that case needs the 64th column.
        if (row.slot > 0) {
            EXPECT_FALSE(k.read().ok());
        }
    }
}

// The marker is only in track 0, column 5. Track 1's cell from that column still lands at slot 4
// and its column 6 at slot 5, but only track 0's chord gets the text.
TEST(Kz3RepeatMarkers, LaterTracksOfTheColumnStoreAtTheSteppedBackSlot) {
    Kz3 k = Kz3::withTracks(2);
    k.columns = 64;
    k.cell = [](int c, int m, int s) {
        if (c == 5 && m == 0)
            return s == 1 ? std::string(">") : std::string();
        return s == 1 ? std::to_string(100 * m + c) : std::string();
    };
    const auto r = k.read();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(chordAt(*r.song, 1, 0, 4).note(1).Fret, "105");
    EXPECT_EQ(chordAt(*r.song, 1, 0, 5).note(1).Fret, "106");
    EXPECT_TRUE(chordAt(*r.song, 1, 0, 4).Text.isEmpty());
}

// Values 35 to 80 become "D" plus (value - 34), so 35 gives D1 and 80 gives D46. Surrounding
// spaces and a ".0" are accepted. Out-of-range, fractional, empty and non-numeric cells give
// nullopt, which value_or turns into an empty string here.
TEST(Kz3Drums, CellsBecomePercussionCodes) {
    const std::vector<std::pair<QString, QString>> rows{
        {"35", "D1"},   {"36", "D2"}, {"38", "D4"}, {"42", "D8"}, {"80", "D46"}, {" 38 ", "D4"},
        {"38.0", "D4"}, {"34", ""},   {"81", ""},   {"0", ""},    {"35.5", ""},  {"", ""},
        {"X", ""},      {">", ""},    {"-40", ""},  {"1e9", ""},
    };
    for (const auto &[cell, fret] : rows)
        EXPECT_EQ(kz3::DrumCellFret(cell).value_or(QString()), fret) << cell.toStdString();
}

// Track 1 is made a drum track by its fretted flag "False".
TEST(Kz3Drums, DrumTrackCellsAndNoGhostChords) {
    Kz3 k = Kz3::withTracks(2);
    k.trackHeaders[1][2] = "False";
    k.cell = [](int c, int m, int s) {
        if (m == 0)
            return c == 0 && s == 1 ? std::string("3") : std::string();
        // In the drum track, column 0, string s holds 34 + 2s, which gives D(2s). Column 1, string
        // 1 holds 99, which is out of range and gives no note.
        return c == 0 ? std::to_string(34 + s * 2) : c == 1 && s == 1 ? std::string("99") : std::string();
    };
    // Ghosts are on, yet the drum track's rest slot stays empty with volume 0.
    const auto r = k.read(true, 6);
    ASSERT_TRUE(r.ok());
    const Chord &first = chordAt(*r.song, 1, 0, 0);
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(first.note(s).Fret, "D" + QString::number(s * 2)) << s;
    EXPECT_TRUE(first.note(7).Fret.isEmpty());
    const Chord &second = chordAt(*r.song, 1, 0, 1);
    for (const Note &n : second.Notes) {
        EXPECT_TRUE(n.Fret.isEmpty());
        EXPECT_EQ(n.Volume, 0);
    }
    // The fretted track beside it still gets its ghost chord.
    EXPECT_EQ(chordAt(*r.song, 0, 0, 1).note(1).Fret, "3");
    EXPECT_EQ(chordAt(*r.song, 0, 0, 1).note(1).Volume, 6);
}

// Three bars. Column 0 sets string 2, column 4 sets string 3, column 33 (bar 1, slot 1) holds only
// a dead note, and column 35 (bar 1, slot 3) sets string 1.
TEST(Kz3GhostChords, RestSlotsRepeatTheChordBefore) {
    Kz3 k;
    k.header[9] = "3";
    k.cell = [](int c, int, int s) {
        if (c == 0 && s == 2)
            return std::string("5");
        if (c == 4 && s == 3)
            return std::string("7");
        if (c == 33 && s == 6)
            return std::string("X"); // a slot of dead notes only is a rest too
        if (c == 35)
            return s == 1 ? std::string("2") : std::string();
        return std::string();
    };
    auto r = k.read(true, 6);
    ASSERT_TRUE(r.ok());
    const TabFile &s = *r.song;
    // Slots 0 and 4 keep their own notes with volume 0. Every other slot of bar 0 copies the last
    // played chord and gets volume 6 on strings 1 to 6, never on string 7.
    for (int slot = 0; slot < 32; ++slot) {
        const Chord &c = chordAt(s, 0, 0, slot);
        const bool filled = slot != 0 && slot != 4;
        const QString want2 = slot < 4 ? "5" : "";
        const QString want3 = slot >= 4 ? "7" : "";
        EXPECT_EQ(c.note(2).Fret, want2) << slot;
        EXPECT_EQ(c.note(3).Fret, want3) << slot;
        for (int str = 1; str <= 6; ++str)
            EXPECT_EQ(c.note(str).Volume, filled ? 6 : 0) << slot << " " << str;
        EXPECT_EQ(c.note(7).Volume, 0);
    }
    // Bar 1: slot 0 is a rest and takes nothing from the bar before, but gets the volume.
    EXPECT_TRUE(chordAt(s, 0, 1, 0).note(3).Fret.isEmpty());
    EXPECT_EQ(chordAt(s, 0, 1, 0).note(1).Volume, 6);
    EXPECT_TRUE(chordAt(s, 0, 1, 1).note(6).Fret.isEmpty()); // the "X" was replaced by the copy
    // Bar 1, slot 4 is a rest after slot 3, so it copies slot 3's "2".
    EXPECT_EQ(chordAt(s, 0, 1, 4).note(1).Fret, "2");

    // With ghosts off, rests stay empty with volume 0 and the dead note is kept.
    r = k.read(false, 6);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(chordAt(*r.song, 0, 0, 1).note(2).Fret.isEmpty());
    EXPECT_EQ(chordAt(*r.song, 0, 0, 1).note(2).Volume, 0);
    EXPECT_EQ(chordAt(*r.song, 0, 1, 1).note(6).Fret, "X");
}

// Each row breaks one part of an otherwise valid default file. The read must fail even with ghosts
// on.
TEST(Kz3Failures, BadOrShortFilesFailWithoutASong) {
    struct Row {
        const char *what;
        std::function<void(Kz3 &)> change;
    };
    const std::vector<Row> rows{
        {"ends in the song header",
         [](Kz3 &k) { k.header.resize(5), k.trackHeaders.clear(), k.tracks = 0, k.columns = 0; }},
        {"ends in the track headers",
         [](Kz3 &k) { k.trackHeaders[0].resize(2), k.tracks = 0, k.columns = 0; }},
        {"ends in the tunings",
         [](Kz3 &k) {
             // The header still declares one track, but only two tuning lines follow and no grid
             // is written.
             k.tracks = 0, k.columns = 0, k.trailer = {"13", "13"};
         }},
        {"ends in the grid", [](Kz3 &k) { k.columns = 40; }},
        {"reverb no Boolean", [](Kz3 &k) { k.header[2] = "maybe"; }},
        {"speed no number", [](Kz3 &k) { k.header[3] = "fast"; }},
        {"speed too large", [](Kz3 &k) { k.header[3] = "1e9"; }},
        {"no tracks", [](Kz3 &k) { k.header[6] = "0"; }},
        {"no bars", [](Kz3 &k) { k.header[9] = "0"; }},
        {"one bar", [](Kz3 &k) { k.header[9] = "1", k.columns = 40; }},
        {"bar count too large", [](Kz3 &k) { k.header[9] = "99999"; }},
        {"empty fretted flag", [](Kz3 &k) { k.trackHeaders[0][2] = ""; }},
        {"instrument no number", [](Kz3 &k) { k.trackHeaders[0][3] = "Guitar"; }},
        {"tuning too large", [](Kz3 &k) { k.tuning = "40000"; }},
        {"empty file", [](Kz3 &k) { k.header.clear(), k.trackHeaders.clear(), k.tracks = 0, k.columns = 0; }},
    };
    for (const auto &row : rows) {
        Kz3 k;
        row.change(k);
        const auto r = k.read(true, 0);
        EXPECT_FALSE(r.ok()) << row.what;
    }
}

// The test only checks that the read fails, given a header that claims far more bars than the two
// written columns can fill.
TEST(Kz3Failures, HostileHeaderIsRefusedBeforeAllocating) {
    // 15 tracks of 32767 bars would need gigabytes; the file holds a few lines.
    Kz3 k = Kz3::withTracks(15);
    k.header[9] = "32767";
    k.columns = 2;
    const auto r = k.read();
    EXPECT_FALSE(r.ok());
}

TEST(Kz3Failures, TheOpenSongIsLeftAlone) {
    // The tests use the global Document. The reader must return its song in the result and leave
    // Document as it was, both for a valid file and for one cut short at 10 columns.
    Document = TabFile{};
    Document.Title = "Mine";
    Document.Tracks.resize(2);
    Kz3 good;
    Kz3 bad;
    bad.columns = 10;
    for (const Kz3 *k : {&good, &bad}) {
        const auto r = k->read(true, 3);
        EXPECT_EQ(Document.Title, "Mine");
        EXPECT_EQ(Document.Tracks.size(), 2u);
    }
}

TEST(Kz3Failures, MissingFileFails) {
    // A path that does not exist must fail and give a non-empty reason.
    const auto r = kz3::ReadKz3File(QStringLiteral(TEST_DATA_DIR "/kz3_data/no-such-file.kz3"), {});
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.reason.isEmpty());
}

TEST(Kz3Choices, ReverbAndAssumedRests) {
    TabFile song;
    song.Reverb = true;
    Track t;
    Bar mixed;
    const std::vector<QString> frets{"", "3", "X", "", "D4", "", "abc"};
    for (const QString &f : frets) {
        Chord c;
        c.note(2).Fret = f;
        mixed.Chords.push_back(c);
    }
    mixed.Chords[3].Text = "Rpt Info Removed!";
    Bar rests;
    rests.Chords.resize(4);
    rests.Chords[3].Text = "last";
    t.Bars = {mixed, rests};
    song.Tracks = {t};

    Document = song;
    // The first argument sets Document.Reverb. With false as the second argument, no chord is
    // removed.
    kz3::ApplyImportChoices(true, false);
    EXPECT_TRUE(Document.Reverb);
    EXPECT_EQ(Document.Tracks[0].Bars[0].Chords.size(), 7u);

    // In bar 0 this removes the empty chords, the one that holds only the repeat-marker text, and
    // the one with fret "abc", leaving "3", "X" and "D4". In bar 1, of four empty chords only the
    // last one, with the text "last", remains.
    kz3::ApplyImportChoices(false, true);
    EXPECT_FALSE(Document.Reverb);
    std::vector<QString> left;
    for (const Chord &c : Document.Tracks[0].Bars[0].Chords)
        left.push_back(c.note(2).Fret);
    EXPECT_EQ(left, (std::vector<QString>{"3", "X", "D4"}));
    ASSERT_EQ(Document.Tracks[0].Bars[1].Chords.size(), 1u);
    EXPECT_EQ(Document.Tracks[0].Bars[1].Chords[0].Text, "last");
}

} // namespace
