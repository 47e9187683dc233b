// The import on small files made by midi_data/make_fixtures.py (python3-mido).
#include "TabTime.h"

#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/NotePlacement.h"
#include "import/midi/TrackList.h"

#include <gtest/gtest.h>

using midiimport::ImportOptions;
using midiimport::MidiConverter;

namespace {

QString fixture(const char* name) { return QStringLiteral(TEST_DATA_DIR "/midi_data/") + QString::fromLatin1(name); }

std::string trackText(const Track& t) {
    std::string out;
    for (size_t b = 0; b < t.Bars.size(); ++b)
        out += (b ? " | " : "") + miditest::barText(t.Bars[b]);
    return out;
}

std::string signatures(const Track& t) {
    std::string out;
    for (const Bar& b : t.Bars)
        out += (out.empty() ? "" : " ") + std::to_string(b.Beats) + "/" + std::to_string(b.BeatUnit);
    return out;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { FileManipulation::ResetDocument(); }

    void open(const char* name) {
        mf.setAction(platform::Midifile::ActionClose);
        mf.setMidiFileName(fixture(name));
        mf.setAction(platform::Midifile::ActionOpen);
        rows = midiimport::ListTrackRows(mf);
    }
    // Imports row `row` (0-based) of the track list with the boxes as the wizard fills them.
    const Track& import(const char* name, int row, const ImportOptions* options = nullptr) {
        open(name);
        FileManipulation::ResetDocument();
        const midiimport::TrackRow r = rows.at(size_t(row));
        MidiConverter c(mf, options ? *options : midiimport::StartingOptions(mf, r));
        c.ImportTrackOverCurrent(r.track, 0, r.channel);
        summary = c.summary();
        return Document.Tracks[0];
    }
    void expectFullBars(const Track& t) {
        for (size_t b = 0; b < t.Bars.size(); ++b)
            EXPECT_EQ(miditest::barState(t.Bars[b]), 1) << "bar " << b << ": "
                << miditest::barText(t.Bars[b]);
    }

    platform::Midifile mf;
    std::vector<midiimport::TrackRow> rows;
    midiimport::ImportSummary summary;
};

TEST_F(Fixture, BarsFollowTheFilesTimeSignatures) {
    const struct {
        const char* file;
        const char* signatures;
        const char* bars;
    } cases[] = {
        {"meter_3_4.mid", "3/4 3/4 3/4", "4[,1] 4[,3] 4[0] | 4[1] 4[3] 4[5] | 4[7] 4[8] 4[,1]"},
        {"meter_5_4.mid", "5/4 5/4", "4[,1] 4[,3] 4[0] 4[1] 4[3] | 4[5] 4[7] 4[8] 4[,1] 4[,3]"},
        {"meter_6_4.mid", "6/4 6/4",
         "4[,1] 4[,3] 4[0] 4[1] 4[3] 4[5] | 4[7] 4[8] 4[,1] 4[,3] 4[0] 4[1]"},
        {"meter_3_8.mid", "3/8 3/8", "3[,1] 3[,3] 3[0] | 3[1] 3[3] 3[5]"},
        // 4/4, then 3/4 from bar 1, then 6/8 from tick 10 quarters, where bar 3 starts.
        {"meter_changes.mid", "4/4 3/4 3/4 6/8",
         "4[,1] 4[,3] 4[0] 4[1] | 4[3] 4[5] 4[7] | 4[8] 4[,1] 4[,3] | 4[0] 4[1] 4[3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Track& t = import(c.file, 1);
        EXPECT_EQ(signatures(t), c.signatures);
        EXPECT_EQ(trackText(t), c.bars);
        expectFullBars(t);
        // The boxes start from the file's first time signature.
        midiimport::SongReadouts readouts;
        midiimport::FillTrackList(mf, readouts);
        EXPECT_EQ(std::to_string(readouts.FirstBeats) + "/" + std::to_string(readouts.FirstBeatUnit),
                  std::string(c.signatures).substr(0, 3));
    }
    // A time signature typed into the boxes holds until the file's next one.
    ImportOptions twoFour;
    twoFour.Beats = "2";
    const Track& t = import("meter_changes.mid", 1, &twoFour);
    EXPECT_EQ(signatures(t), "2/4 2/4 3/4 3/4 6/8");
    expectFullBars(t);
}

TEST_F(Fixture, TempoChangesBecomeTempoMarkers) {
    const Track& t = import("tempo_changes.mid", 1);
    // 160 beats a minute are 43 64ths a second, 90 are 24; the second 90 changes nothing. The
    // change in the middle of the half note splits it with a tie.
    EXPECT_EQ(trackText(t), "6[0] | 6[1]{t=43} | 4~[3] 4[3]{t=24} 5[5]");
    EXPECT_EQ(summary.tempoMarkers, 2);
    expectFullBars(t);
    midiimport::SongReadouts readouts;
    midiimport::FillTrackList(mf, readouts);
    EXPECT_EQ(midiimport::SpeedOfTempo(readouts.FirstTempo), 32);
}

TEST_F(Fixture, TripletsAndSwingAreTripletGroups) {
    const struct {
        const char* file;
        const char* bars;
    } cases[] = {
        // 1/8 triplets, a swung pair (two thirds tied, one third), 1/4 triplets; then 1/16
        // triplets, a quarter and a half.
        {"triplets.mid", "3t[,1] 3t[,3] 3t[0] 3t~[1] 3t[1] 3t[3] 4t[5] 4t[7] 4t[8] | "
                         "2t[,1] 2t[,3] 2t[0] 2t[1] 2t[3] 2t[5] 4[7] 5[8]"},
        // Sixteenths and a dotted rhythm are no triplets.
        {"straight.mid", "2[,1] 2[,2] 2[,3] 2[,4] 3.[0] 2[1] 5[3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Track& t = import(c.file, 1);
        EXPECT_EQ(trackText(t), c.bars);
        expectFullBars(t);
        EXPECT_EQ(summary.written, summary.read);
    }
}

TEST_F(Fixture, AChordNoHandCanHoldTakesTheNarrowestPlacement) {
    // 71, 73 and 75 by the plain rule are frets 7, 14 and 20; 11, 14 and 16 is the narrowest.
    const Track& t = import("wide_chord.mid", 0);
    EXPECT_EQ(trackText(t), "6[11,14,16]");
    const midiimport::TrackStrings six = midiimport::StringsOfTrack(0);
    const struct {
        std::vector<int> pitches;
        std::vector<int> strings;
    } cases[] = {
        {{71, 73, 75}, {3, 2, 1}},
        {{75, 73, 71}, {1, 2, 3}},
        // Within 4 frets stays as it was.
        {{64, 60, 55, 52, 48}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(midiimport::ChooseStrings(c.pitches, six), c.strings);
}

TEST_F(Fixture, FormatZeroHasARowPerChannel) {
    open("format0_band.mid");
    ASSERT_EQ(rows.size(), 3u);
    midiimport::SongReadouts readouts;
    EXPECT_EQ(midiimport::FillTrackList(mf, readouts),
              QStringList({"Band, channel 1", "Band, channel 2", "Band, channel 10"}));
    const struct {
        int row;
        int instrument;
        int notes;
        const char* bars;
    } cases[] = {
        {0, 73, 4, "4[8] 4[9] 4[10] 4[11]"},
        {1, 33, 2, "5[,,,,,0] 5[,,,,,1]"},
        {2, 0, 4, "3[D2] 3[] 3[D4] 3[] 3[D2] 3[] 3[D4] 3[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        FileManipulation::ResetDocument();
        const int before = Document.Tracks[0].Instrument;
        const Track& t = import("format0_band.mid", c.row);
        EXPECT_EQ(t.Instrument, c.instrument ? c.instrument : before);
        EXPECT_EQ(summary.read, c.notes);
        EXPECT_EQ(summary.written, c.notes);
        EXPECT_EQ(trackText(t), c.bars);
        EXPECT_EQ(t.Name.toStdString(), rows[size_t(c.row)].name.toStdString());
    }
}

TEST_F(Fixture, ALongTrackImportsWhatATrackCanHold) {
    // 40000 events; a note every other bar for 40000 bars, of which a track holds 32768.
    midiimport::SongReadouts readouts;
    open("long_track.mid");
    ASSERT_NO_THROW(midiimport::FillTrackList(mf, readouts));
    const Track& t = import("long_track.mid", 0);
    EXPECT_EQ(summary.read, 20000);
    EXPECT_EQ(summary.written, 16384);
    EXPECT_EQ(summary.tooLong, 3616);
    EXPECT_EQ(t.Bars.size(), 32767u);  // the last note's bar is the track's last bar but one
    EXPECT_NE(midiimport::SummaryText(summary).indexOf(
                  "3616 notes came after the last bar a track can hold and were left out."),
              -1);
}

TEST_F(Fixture, MinimumTimeIsTheSameLengthAtEveryDivision) {
    const struct {
        const char* file;
        const char* minimum;  // 64ths
        int written;
    } cases[] = {
        // A 1/32, a 1/64 (at division 24 a tick, 2/3 of a 64th), a quarter, a dotted half.
        {"short_notes_24.mid", "0.5", 4},  {"short_notes_96.mid", "0.5", 4}, {"short_notes_480.mid", "0.5", 4},
        {"short_notes_24.mid", "1", 3},    {"short_notes_96.mid", "1", 4},   {"short_notes_480.mid", "1", 4},
        {"short_notes_24.mid", "2", 3},    {"short_notes_96.mid", "2.5", 2}, {"short_notes_480.mid", "3", 2},
        // Quarter notes at one tick a quarter.
        {"short_notes_1.mid", "0.5", 4},   {"short_notes_1.mid", "16", 4},   {"short_notes_1.mid", "17", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.minimum);
        open(c.file);
        ImportOptions o = midiimport::StartingOptions(mf, rows[0]);
        o.MinTicks = c.minimum;
        import(c.file, 0, &o);
        EXPECT_EQ(summary.written, c.written);
        EXPECT_EQ(summary.tooShort, 4 - c.written);
    }
}

TEST_F(Fixture, NoteBoxesStartFromTheTracksOwnRange) {
    open("high_and_low.mid");
    const midiimport::NoteRange high = midiimport::NoteRangeOfRow(mf, rows[0]);
    EXPECT_EQ(high.lowest, 81);
    EXPECT_EQ(high.highest, 88);
    EXPECT_EQ(midiimport::StartingOptions(mf, rows[1]).MinNote, "28");
    EXPECT_EQ(midiimport::StartingOptions(mf, rows[1]).MaxNote, "42");
    const struct {
        int row;
        bool designDefaults;  // 35 and 80
        int moved;
    } cases[] = {
        {0, true, 8},    // 81..88 go down an octave
        {0, false, 0},   // a six-string track reaches them where they are
        // Below the lowest string (40) they still go up, into the octave above it.
        {1, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.designDefaults ? " 35-80" : " own range"));
        const ImportOptions design;
        import("high_and_low.mid", c.row, c.designDefaults ? &design : nullptr);
        EXPECT_EQ(summary.written, 8);
        EXPECT_EQ(summary.movedByOctaves, c.moved);
    }
}

}  // namespace
