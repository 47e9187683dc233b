#include "MidiTestFile.h"

#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/NotePlacement.h"
#include "import/midi/TrackList.h"

#include <gtest/gtest.h>

using namespace miditest;
using midiimport::ImportOptions;
using midiimport::MidiConverter;

namespace {

// "len[fret1,fret2,...]" with trailing empty strings left out; chords joined by blanks.
std::string barText(int track, int bar) {
    std::string out;
    for (const Chord& c : Document.Tracks.at(size_t(track)).Bars.at(size_t(bar)).Chords) {
        int last = 0;
        for (int s = 1; s <= 7; ++s)
            if (!c.note(s).Fret.isEmpty())
                last = s;
        std::string frets;
        for (int s = 1; s <= last; ++s)
            frets += (s > 1 ? "," : "") + c.note(s).Fret.toStdString();
        out += (out.empty() ? "" : " ") + std::to_string(c.Length) + "[" + frets + "]";
    }
    return out;
}

class MidiImport : public ::testing::Test {
protected:
    void SetUp() override { FileManipulation::ResetDocument(); }
    QTemporaryDir dir;
    platform::Midifile mf;

    void fullImport(const std::vector<Ev>& events, ImportOptions opt = {}, int division = 96) {
        openFile(mf, dir, {events}, division);
        MidiConverter(mf, opt).ImportTrackOverCurrent(1, 0);
    }
    void chordImport(const std::vector<Ev>& events, ImportOptions opt = {}) {
        openFile(mf, dir, {events});
        MidiConverter(mf, opt).ImportChordsToNewDocument(1, [] { FileManipulation::ResetDocument(); });
    }
};

TEST_F(MidiImport, WorkedExampleOfTheFullImport) {
    fullImport({noteOn(0, 64, 100), noteOff(96, 64), noteOn(0, 67, 80), noteOff(40, 67), noteOn(3, 71, 60),
                noteOn(0, 74, 60)});
    ASSERT_EQ(Document.Tracks[0].Bars.size(), 1u);
    EXPECT_EQ(barText(0, 0), "4[0] 2[3] 1[] 0[] 0[7,15]");
    const auto& chords = Document.Tracks[0].Bars[0].Chords;
    EXPECT_EQ(chords[0].note(1).Volume, 1);
    EXPECT_EQ(chords[1].note(1).Volume, 2);
    EXPECT_EQ(chords[4].note(1).Volume, 3);
    EXPECT_EQ(chords[4].note(2).Volume, 3);
}

TEST_F(MidiImport, GapsBecomeRestsAtDivision96) {
    const struct {
        int ticks;
        const char* bar;
    } cases[] = {
        {3, "0[0,1]"},            // half a 64th rounds to nothing: the note joins the chord
        {9, "1[0] 0[,1]"},         // 1.5 64ths round to 2: one 1/32
        {40, "2[0] 1[] 0[] 0[,1]"},  // 6.67 64ths: 1/16 + 1/32 + 1/64
        {96 * 4, "6[0] 0[,1]"},    // a whole note fills the bar; the next slot still opens in it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        FileManipulation::ResetDocument();
        fullImport({noteOn(0, 64), noteOn(c.ticks, 60)}, ImportOptions{"35", "80", "0", "4", "4"});
        EXPECT_EQ(barText(0, 0), c.bar);
    }
}

TEST_F(MidiImport, FullBarsContinueInNewBarsWithTheChosenTimeSignature) {
    // Three whole notes in 3/4: the first bar ends over-full, later notes go on in new bars.
    fullImport({noteOn(0, 64), noteOn(384, 65), noteOn(384, 66), noteOn(384, 67)},
               ImportOptions{"35", "80", "0", "3", "4"});
    ASSERT_EQ(Document.Tracks[0].Bars.size(), 2u);
    EXPECT_EQ(barText(0, 0), "6[0] 6[1]");
    EXPECT_EQ(barText(0, 1), "6[2] 0[3]");
    for (const Bar& b : Document.Tracks[0].Bars) {
        EXPECT_EQ(b.Beats, 3);
        EXPECT_EQ(b.BeatUnit, 4);
    }
}

TEST_F(MidiImport, FullImportPreparesTheTargetTrack) {
    FileManipulation::ResizeTracks(10);
    Track& t = Document.Tracks[10];
    t.Bars.resize(5);
    t.Bars[0].OpenRepeat = true;
    t.Bars[0].RepeatCount = 2;
    t.Bars[0].Chords.resize(3);
    t.VolumeBoost = 9;
    t.Tuning = Document.Tracks[0].Tuning;
    openFile(mf, dir, {{trackName("Lead")}, {trackName("Bass"), {0, 0xC3, 33}, noteOn(0, 40, 90, 3)}});
    MidiConverter(mf, {}).ImportTrackOverCurrent(2, 10);
    const Track& r = Document.Tracks[10];
    EXPECT_EQ(r.Name, "Bass");
    EXPECT_EQ(r.MIDIChannel, 11);
    EXPECT_EQ(r.VolumeBoost, 0);
    EXPECT_EQ(r.Instrument, 33);
    ASSERT_EQ(r.Bars.size(), 1u);
    EXPECT_TRUE(r.Bars[0].OpenRepeat);
    EXPECT_EQ(r.Bars[0].RepeatCount, 2);
    EXPECT_EQ(barText(10, 0), "0[,,,,,0]");
}

TEST_F(MidiImport, NoteOnOfVelocityZeroEndsANote) {
    fullImport({noteOn(0, 64), noteOn(96, 64, 0), noteOn(0, 67)});
    EXPECT_EQ(barText(0, 0), "4[0] 0[3]");
    FileManipulation::ResetDocument();
    chordImport({noteOn(0, 64), noteOn(96, 64, 0), noteOn(96, 67), noteOn(10, 67, 0)});
    EXPECT_EQ(barText(0, 0), "2[0] 2[3]");
}

TEST_F(MidiImport, NotesOutsideTheChosenRangeAreNotImported) {
    fullImport({noteOn(0, 40), noteOn(0, 50), noteOn(0, 64), noteOn(96, 70), noteOn(96, 72)},
               ImportOptions{"45", "70.5", "5", "4", "4"});
    // 40 is below the minimum, 72 above the maximum (70.5 rounds to 70); 72's time is kept.
    EXPECT_EQ(barText(0, 0), "4[0,,,0] 0[6]");
    FileManipulation::ResetDocument();
    chordImport({noteOn(0, 64), noteOn(50, 90), noteOn(50, 65)});
    EXPECT_EQ(barText(0, 0), "2[0] 2[1]");
}

TEST_F(MidiImport, ChordImportFillsA44BarWith16Chords) {
    std::vector<Ev> events{tempo(500000), noteOn(0, 64)};
    for (int i = 1; i <= 16; ++i)
        events.push_back(noteOn(48, 64 + i % 10));
    events.push_back({0, 0xC0, 30});
    chordImport(events, ImportOptions{"35", "80", "5", "4", "4"});
    ASSERT_EQ(Document.Tracks.size(), 1u);
    const Track& t = Document.Tracks[0];
    ASSERT_EQ(t.Bars.size(), 2u);
    EXPECT_EQ(t.Bars[0].Chords.size(), 16u);
    ASSERT_EQ(t.Bars[1].Chords.size(), 1u);
    for (const Chord& c : t.Bars[0].Chords)
        EXPECT_EQ(c.Length, 2);
    EXPECT_EQ(t.Bars[1].Chords[0].Length, 2);
    EXPECT_EQ(t.Bars[1].Beats, 4);
    EXPECT_EQ(t.Bars[1].BeatUnit, 4);
    EXPECT_EQ(t.Instrument, 30);
    EXPECT_EQ(t.MIDIChannel, 0);
}

TEST_F(MidiImport, ChordImportPlacesCMajorAsAnOpenChord) {
    chordImport({trackName("Chords"), noteOn(0, 48), noteOn(0, 52), noteOn(0, 55), noteOn(0, 60), noteOn(0, 64)});
    EXPECT_EQ(Document.Tracks[0].Name, "Chords");
    EXPECT_EQ(barText(0, 0), "2[0,1,0,2,3]");
}

TEST_F(MidiImport, ChordImportNamesTheTrackAfterTheChosenOne) {
    openFile(mf, dir, {{trackName("Tempo map")}, {trackName("Guitar"), noteOn(0, 64)}});
    MidiConverter(mf, {}).ImportChordsToNewDocument(2, [] { FileManipulation::ResetDocument(); });
    EXPECT_EQ(Document.Tracks[0].Name, "Guitar");
    EXPECT_EQ(barText(0, 0), "2[0]");
}

TEST_F(MidiImport, PercussionChannelWritesDrumCodes) {
    fullImport({noteOn(0, 36, 100, 9), noteOn(0, 42, 100, 9), noteOn(0, 81, 100, 9)}, ImportOptions{"1", "127", "5", "4", "4"});
    EXPECT_EQ(barText(0, 0), "0[D2,D8]");
}

TEST(NotePlacement, ChoosesStringAndFret) {
    const struct {
        int note;
        bool percussion;
        const char* chord;
    } cases[] = {
        {64, false, "0[0]"},      {93, false, "0[29]"},       {94, false, "0[]"},
        {63, false, "0[,4]"},     {35, false, "0[,,,,,,0]"},  {34, false, "0[]"},
        {35, true, "0[D1]"},      {80, true, "0[D46]"},       {34, true, "0[]"},
        {81, true, "0[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        FileManipulation::ResetDocument();
        midiimport::PlaceNote(c.note, 0, 0, 0, 100, c.percussion);
        EXPECT_EQ(barText(0, 0), c.chord);
    }
}

TEST(NotePlacement, SharesTheChordAndKeepsWhatIsThere) {
    FileManipulation::ResetDocument();
    Chord& c = Document.Tracks[0].Bars[0].Chords[0];
    c.note(1).Fret = "X";
    c.note(2).Technique = "h";
    c.note(3).Volume = 5;
    midiimport::PlaceNote(70, 0, 0, 0, 127, false);
    midiimport::PlaceNote(64, 0, 0, 0, 127, false);
    EXPECT_EQ(barText(0, 0), "0[X,11,9]");
    EXPECT_EQ(c.note(2).Technique, "h");
    EXPECT_EQ(c.note(2).Volume, 0);
    for (int s = 3; s <= 7; ++s)
        c.note(s).Fret = "1";
    midiimport::PlaceNote(40, 0, 0, 0, 100, true);  // every string taken: dropped
    EXPECT_EQ(barText(0, 0), "0[X,11,1,1,1,1,1]");
    // A missing chord is skipped quietly on the pitched path only.
    EXPECT_NO_THROW(midiimport::PlaceNote(64, 0, 0, 5, 100, false));
    EXPECT_THROW(midiimport::PlaceNote(40, 0, 0, 5, 100, true), vb::RangeError);
}

TEST(NotePlacement, VelocityGivesVolumeCode) {
    const int rows[][2] = {{0, 6}, {10, 6}, {11, 5}, {29, 5}, {30, 4}, {50, 4}, {51, 3},
                           {69, 3}, {70, 2}, {90, 2}, {91, 1}, {109, 1}, {110, 0}, {127, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(midiimport::VolumeCodeOfVelocity(r[0]), r[1]) << "velocity " << r[0];
}

TEST(Conversion, LengthCodesAndClassifiers) {
    const int lengths[][2] = {{64, 6}, {32, 5}, {16, 4}, {8, 3}, {4, 2}, {2, 1}, {1, 0}, {3, 0}, {128, 0}};
    for (const auto& r : lengths)
        EXPECT_EQ(midiimport::LengthToCode(r[0]), r[1]) << r[0];
    EXPECT_TRUE(midiimport::IsProgramChange(0xC9));
    EXPECT_FALSE(midiimport::IsProgramChange(0xD0));
    EXPECT_TRUE(midiimport::IsNoteOn(0x9F));
    EXPECT_FALSE(midiimport::IsNoteOn(0x80));
    EXPECT_TRUE(midiimport::IsDrumChannel(0x99));
    EXPECT_FALSE(midiimport::IsDrumChannel(0x98));
}

TEST(Finish, ClearsStringsTheTrackLacks) {
    const struct {
        int code;
        const char* left;
    } cases[] = {{1, "0[1,1,1,1]"}, {2, "0[1,1,1,1,1]"}, {0, "0[1,1,1,1,1,1]"}, {3, "0[1,1,1,1,1,1,1]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FileManipulation::ResetDocument();
        Document.Tracks[0].StringsCode = c.code;
        for (int s = 1; s <= 7; ++s)
            Document.Tracks[0].Bars[0].Chords[0].note(s).Fret = "1";
        midiimport::ClearMissingStrings(0);
        EXPECT_EQ(barText(0, 0), c.left);
    }
}

TEST(Finish, SpeedStaysInRange) {
    const std::pair<const char*, int> rows[] = {{"30", 30}, {"2.5", 2}, {"3.5", 4}, {"0.4", 1},
                                                {"9e9", 999}, {"999", 999}, {"1", 1}};
    for (const auto& [text, speed] : rows)
        EXPECT_EQ(midiimport::SpeedFromText(text), speed) << text;
}

class TrackListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::Midifile mf;
    midiimport::SongReadouts readouts;
};

TEST_F(TrackListTest, NamesTracksAndReadsTheFirstTrack) {
    openFile(mf, dir,
             {{trackName("Song"), trackName("Later"), tempo(500000), tempo(400000), timeSig(4, 2), timeSig(3, 2)},
              {trackName(""), trackName("Late name")},
              {noteOn(0, 60)}},
             480);
    EXPECT_EQ(midiimport::FillTrackList(mf, readouts), QStringList({"Song", "Track 2 (null)", "Track 3"}));
    EXPECT_EQ(readouts.Tempo, "120");
    EXPECT_EQ(readouts.Ticks, "480");
    EXPECT_EQ(readouts.TimeSignature, "3/4");
}

TEST_F(TrackListTest, ReadoutsKeepCaptionsWithoutEvents) {
    openFile(mf, dir, {{timeSig(6, 0)}, {tempo(700000)}});
    midiimport::FillTrackList(mf, readouts);
    EXPECT_EQ(readouts.Tempo, "Tempo");
    EXPECT_EQ(readouts.Ticks, "Tick");
    EXPECT_EQ(readouts.TimeSignature, "6/1");
    openFile(mf, dir, {{tempo(700000)}});
    midiimport::FillTrackList(mf, readouts);
    EXPECT_EQ(readouts.Tempo, "85");
}

TEST_F(TrackListTest, RefusesWhatTheImportCannotTake) {
    openFile(mf, dir, {{tempo(0)}});
    EXPECT_THROW(midiimport::FillTrackList(mf, readouts), midiimport::ImportError);
    std::vector<Ev> many(32766, noteOff(0, 60));  // with its end-of-track: 32767 events
    openFile(mf, dir, {{}, many});
    EXPECT_THROW(midiimport::FillTrackList(mf, readouts), midiimport::ImportError);
    many.pop_back();
    openFile(mf, dir, {{}, many});
    EXPECT_NO_THROW(midiimport::FillTrackList(mf, readouts));
}

}  // namespace
