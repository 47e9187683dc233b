/*
 * Unit tests of the MIDI import that build their input tick by tick with MidiTestFile.h and read
 * the result back as bar text from TabTime.h. The MidiImport fixture writes one track, runs
 * MidiConverter into Document track 0 or a new document and keeps the summary counts. The free
 * tests call note placement, conversion, track list and finishing helpers directly. Every test
 * that touches the global Document resets it first. Files are 96 ticks a quarter unless given, so
 * 6 ticks are one 64th and 96 are a length code 4 chord.
 */
#include "MidiTestFile.h"
#include "TabTime.h"

#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/NotePlacement.h"
#include "import/midi/TrackList.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace miditest;
using midiimport::ImportOptions;
using midiimport::MidiConverter;

namespace {

// at() throws on a track or bar index out of range instead of reading past the end.
std::string barText(int track, int bar) {
    return miditest::barText(Document.Tracks.at(size_t(track)).Bars.at(size_t(bar)));
}

std::string trackText(int track) {
    std::string out;
    for (size_t b = 0; b < Document.Tracks.at(size_t(track)).Bars.size(); ++b)
        out += (b ? " | " : "") + barText(track, int(b));
    return out;
}

// Where each struck chord starts, in 64ths, with its sounding pitches; tied continuations left out.
std::vector<std::pair<int, std::vector<int>>> onsets(int track) {
    // Positions are summed in thirds of a 64th, so triplets add up exactly, and divided by 3 only
    // when listed; the division truncates.
    std::vector<std::pair<int, std::vector<int>>> out;
    const Track& t = Document.Tracks.at(size_t(track));
    int at = 0;
    bool tied = false;
    for (const Bar& b : t.Bars)
        for (const Chord& c : b.Chords) {
            std::vector<int> pitches;
            for (int s = 1; s <= 7; ++s) {
                bool ok = false;
                // Only frets that parse as integers give a pitch: an "X" or a drum code such as
                // "D2" adds none. String 1 reads Tuning[6], string 7 reads Tuning[0].
                const int fret = c.note(s).Fret.toInt(&ok);
                if (ok)
                    pitches.push_back(t.Tuning[size_t(7 - s)] + fret);
            }
            // Rest chords still advance the time but are never listed.
            if (!pitches.empty() && !tied)
                out.push_back({at / 3, pitches});
            // Set after the check, so a "22" technique hides the chord that follows it, the tied
            // continuation, not the chord itself.
            tied = c.Technique == "22";
            at += miditest::chordThirds(c);
        }
    return out;
}

std::vector<int> onsetTimes(int track) {
    std::vector<int> out;
    for (const auto& [at, pitches] : onsets(track))
        out.push_back(at);
    return out;
}

// Only fill state 2 fails; bars with other states pass here, unlike the exact state 1 demanded in
// BarsHoldTheirTimeSignatureAndNoMore.
void expectNoOverfullBar(int track) {
    for (size_t b = 0; b < Document.Tracks.at(size_t(track)).Bars.size(); ++b)
        EXPECT_NE(FileManipulation::BarFillState(track, int(b)), 2) << "bar " << b;
}

// The texts stand for the wizard's boxes, positionally in the order minimum note, maximum note,
// minimum time, beats, beat unit; the defaults are a minimum time of "5" in 4/4.
ImportOptions withRange(const char* minNote, const char* maxNote, const char* minTicks = "5",
                        const char* beats = "4", const char* unit = "4") {
    return ImportOptions{minNote, maxNote, minTicks, beats, unit};
}

// Each test gets a fresh temporary directory and Midifile; SetUp resets the global Document.
class MidiImport : public ::testing::Test {
protected:
    void SetUp() override { FileManipulation::ResetDocument(); }
    QTemporaryDir dir;
    platform::Midifile mf;
    midiimport::ImportSummary summary;

    // Imports file track 1, the only one written, over document track 0; default-constructed
    // options stand for boxes left as they start.
    void fullImport(const std::vector<Ev>& events, ImportOptions opt = {}, int division = 96) {
        openFile(mf, dir, {events}, division);
        MidiConverter c(mf, opt);
        c.ImportTrackOverCurrent(1, 0);
        summary = c.summary();
    }
    // The callback resets the document, so chord import always writes into a new one-track
    // document.
    void chordImport(const std::vector<Ev>& events, ImportOptions opt = {}) {
        openFile(mf, dir, {events});
        MidiConverter c(mf, opt);
        c.ImportChordsToNewDocument(1, [] { FileManipulation::ResetDocument(); });
        summary = c.summary();
    }
};

// A melody of n notes, each gap ticks after the last and lasting until the next starts.
std::vector<Ev> melody(int n, int gap, int firstNote = 60) {
    // Each note-off comes gap ticks after its note-on and the next note-on follows at delta 0;
    // pitches cycle through twelve semitones from firstNote.
    std::vector<Ev> events;
    for (int i = 0; i < n; ++i) {
        events.push_back(noteOn(i == 0 ? 0 : 0, firstNote + i % 12));
        events.push_back(noteOff(gap, firstNote + i % 12));
    }
    return events;
}

TEST_F(MidiImport, WorkedExampleOfTheFullImport) {
    // 64 lasts 96 ticks, 16 64ths. 67's 40 ticks plus the 3-tick gap reach tick 139, 23.2 64ths,
    // rounded to 23, so 67 holds 7. The last two notes have no note-off and get one 64th: 16 + 7 +
    // 1 + 8 + 32 fill 64.
    fullImport({noteOn(0, 64, 100), noteOff(96, 64), noteOn(0, 67, 80), noteOff(40, 67), noteOn(3, 71, 60),
                noteOn(0, 74, 60)});
    // 67 lasts 7 64ths: a dotted 1/16 tied to a 1/64. 71 and 74 start together, on frets a hand
    // can hold; the bar is filled up with rests.
    EXPECT_EQ(trackText(0), "4[0] 2.~[3] 0[3] 0[10,12] 3[] 5[]");
    // Velocities 100, 80 and 60 give volume codes 1, 2 and 3; the tied continuation of 67 keeps
    // its 2.
    const auto& chords = Document.Tracks[0].Bars[0].Chords;
    EXPECT_EQ(chords[0].note(1).Volume, 1);
    EXPECT_EQ(chords[1].note(1).Volume, 2);
    EXPECT_EQ(chords[2].note(1).Volume, 2);
    EXPECT_EQ(chords[3].note(1).Volume, 3);
    // Both counts are of notes, four note-ons, not of the five chords that hold them.
    EXPECT_EQ(summary.read, 4);
    EXPECT_EQ(summary.written, 4);
}

TEST_F(MidiImport, OnsetsComeFromTheirExactTimes) {
    const struct {
        const char* name;
        std::vector<Ev> events;
        ImportOptions options;
        std::vector<int> onsets;
    } cases[] = {
        // Gaps of 1.5 64ths: rounding each gap would give 2 each and drift by half a 64th a note.
        {"gaps of 1.5", melody(9, 9), withRange("35", "80", "0"), {0, 2, 3, 5, 6, 8, 9, 11, 12}},
        // Gaps of 1/3 of a 64th: each would round to nothing and pile into one chord.
        {"gaps below a 64th", melody(7, 2), withRange("35", "80", "0"), {0, 0, 1, 1, 1, 2, 2}},
        // A note-off and the next note-on at one tick: every note is its own chord.
        {"round of quarters", melody(6, 96), {}, {0, 16, 32, 48, 64, 80}},
        // Controller events closer together than the Minimum Time move nothing.
        {"controller sweep",
         {noteOn(0, 60),
          {2, 0xB0, 1, 10},
          {2, 0xB0, 1, 20},
          {2, 0xB0, 1, 30},
          noteOff(90, 60),
          noteOn(0, 62),
          noteOff(96, 62)},
         {},
         {0, 16}},
        // Notes shorter than the Minimum Time go; the notes after them keep their places.
        {"short notes dropped",
         {noteOn(0, 60), noteOff(4, 60), noteOn(44, 62), noteOff(3, 62), noteOn(45, 64), noteOff(96, 64)},
         withRange("35", "80", "5"),
         {16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManipulation::ResetDocument();
        fullImport(c.events, c.options);
        std::vector<int> got = onsetTimes(0);
        // Equal times make one chord.
        std::vector<int> want = c.onsets;
        // onsets lists one entry per chord, so adjacent equal times in a case collapse before
        // comparing.
        want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(got, want);
        expectNoOverfullBar(0);
    }
}

TEST_F(MidiImport, MinimumTimeIsCountedOnTheLastPage) {
    // 60 lasts 4 ticks and 62 lasts 3, both below the minimum; 64 starts at 4 + 44 + 3 + 45 = 96
    // ticks, 64th 16.
    fullImport(
        {noteOn(0, 60), noteOff(4, 60), noteOn(44, 62), noteOff(3, 62), noteOn(45, 64), noteOff(96, 64)},
        withRange("35", "80", "5"));
    EXPECT_EQ(summary.read, 3);
    EXPECT_EQ(summary.tooShort, 2);
    EXPECT_EQ(summary.written, 1);
    EXPECT_NE(
        midiimport::SummaryText(summary).indexOf("2 notes shorter than the Minimum Time were left out."), -1);
    // With the minimum at 0 they stay.
    FileManipulation::ResetDocument();
    fullImport(
        {noteOn(0, 60), noteOff(4, 60), noteOn(44, 62), noteOff(3, 62), noteOn(45, 64), noteOff(96, 64)},
        withRange("35", "80", "0"));
    // Kept, the notes start at 0, 48 and 96 ticks: 0, 8 and 16 64ths.
    EXPECT_EQ(onsetTimes(0), (std::vector<int>{0, 8, 16}));
}

TEST_F(MidiImport, BarsHoldTheirTimeSignatureAndNoMore) {
    const struct {
        const char* name;
        std::vector<Ev> events;
        const char* beats;
        const char* unit;
        const char* bars;
    } cases[] = {
        // A whole note from beat 3: the half in bar 0 is tied to the half in bar 1.
        {"whole note over the bar line",
         {noteOn(288, 64), noteOff(384, 64)},
         "4",
         "4",
         "5[] 4[] 4~[0] | 5.[0] 4[]"},
        {"whole notes in 3/4",
         {noteOn(0, 64), noteOff(384, 64), noteOn(0, 65), noteOff(384, 65)},
         "3",
         "4",
         "5.~[0] | 4[0] 5~[1] | 5[1] 4[]"},
        // 7/32 bars of 14 64ths.
        {"7/32", {noteOn(0, 64), noteOff(96, 64)}, "7", "32", "3.~[0] 1~[0] | 1[0] 1[] 2[] 2[] 1[]"},
        // A silence of a 1/64 before the next note belongs to the note; a 1/8 is a rest.
        {"rests",
         {noteOn(0, 64), noteOff(90, 64), noteOn(6, 65), noteOff(72, 65), noteOn(24, 66), noteOff(96, 66)},
         "4",
         "4",
         "4[0] 3.[1] 2[] 4[2] 4[]"},
        {"nothing to import", {{0, 0xB0, 7, 100}}, "4", "4", "6[]"},
        // A drum is struck once: no tied copy strikes it again in the next bar.
        {"drum over the bar line",
         {noteOn(288, 36, 100, 9), {384, 0x89, 36, 64}},
         "4",
         "4",
         "5[] 4[] 4[D2] | 5[] 4[] 4[]"},
        {"drum under a held note",
         {noteOn(288, 36, 100, 9), noteOn(0, 64), {384, 0x89, 36, 64}, noteOff(0, 64)},
         "4",
         "4",
         "5[] 4[] 4~[0,D2] | 5.[0] 4[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManipulation::ResetDocument();
        fullImport(c.events, withRange("35", "80", "5", c.beats, c.unit));
        EXPECT_EQ(trackText(0), c.bars);
        // Every bar keeps the typed signature, and state 1 below means each is filled exactly.
        for (const Bar& b : Document.Tracks[0].Bars) {
            EXPECT_EQ(b.Beats, QString(c.beats).toInt());
            EXPECT_EQ(b.BeatUnit, QString(c.unit).toInt());
        }
        for (size_t b = 0; b < Document.Tracks[0].Bars.size(); ++b)
            EXPECT_EQ(FileManipulation::BarFillState(0, int(b)), 1) << "bar " << b;
    }
}

TEST_F(MidiImport, NotesPastTheLastBarATrackCanHoldAreCounted) {
    // Bar indexes are 16-bit: a note 40000 whole notes in cannot be written.
    fullImport({noteOn(0, 64), noteOff(96, 64), noteOn(96 * 4 * 40000, 65), noteOff(96, 65)});
    EXPECT_EQ(summary.written, 1);
    EXPECT_EQ(summary.tooLong, 1);
    EXPECT_EQ(Document.Tracks[0].Bars.size(), 1u);
    EXPECT_NE(midiimport::SummaryText(summary).indexOf("1 note came after the last bar a track can hold"),
              -1);
}

TEST_F(MidiImport, ANoteOfNoLengthAtTheEndIsWritten) {
    // The note-off at delta 0 gives 65 no length; it is written as a 1/64 and rests 1 + 2 + 4 + 8
    // + 32 fill the bar after 16 + 1.
    fullImport({noteOn(0, 64), noteOff(96, 64), noteOn(0, 65), noteOff(0, 65)}, withRange("35", "80", "0"));
    EXPECT_EQ(summary.written, 2);
    EXPECT_EQ(summary.tooLong, 0);
    EXPECT_EQ(trackText(0), "4[0] 0[1] 0[] 1[] 2[] 3[] 5[]");
}

TEST_F(MidiImport, TimeSignaturesNoBarCanHoldGiveFourFour) {
    // A bar that cannot hold the 1000/1 whole notes, a zero beat count or unit, and text that is
    // no number all fall back to 4/4.
    for (const auto& [beats, unit] : {std::pair{"1000", "1"}, {"0", "4"}, {"4", "0"}, {"x", "4"}}) {
        SCOPED_TRACE(std::string(beats) + "/" + unit);
        FileManipulation::ResetDocument();
        fullImport({noteOn(0, 64), noteOff(96, 64)}, withRange("35", "80", "5", beats, unit));
        EXPECT_EQ(trackText(0), "4[0] 4[] 5[]");
        EXPECT_EQ(Document.Tracks[0].Bars[0].Beats, 4);
        EXPECT_EQ(Document.Tracks[0].Bars[0].BeatUnit, 4);
    }
}

TEST_F(MidiImport, FullImportPreparesTheTargetTrack) {
    // Track 10 is given bars, a repeat, chords and a boost so each can be seen reset or kept by
    // the import.
    FileManipulation::ResizeTracks(10);
    Track& t = Document.Tracks[10];
    t.Bars.resize(5);
    t.Bars[0].OpenRepeat = true;
    t.Bars[0].RepeatCount = 2;
    t.Bars[0].Chords.resize(3);
    t.VolumeBoost = 9;
    t.Tuning = Document.Tracks[0].Tuning;
    // File track 2 sets program 33 on channel 3 with 0xC3 and plays 40 there; file track 1 only
    // names itself "Lead".
    openFile(mf, dir, {{trackName("Lead")}, {trackName("Bass"), {0, 0xC3, 33}, noteOn(0, 40, 90, 3)}});
    MidiConverter(mf, {}).ImportTrackOverCurrent(2, 10);
    const Track& r = Document.Tracks[10];
    EXPECT_EQ(r.Name, "Bass");
    EXPECT_EQ(r.MIDIChannel, 11);
    EXPECT_EQ(r.VolumeBoost, 0);
    EXPECT_EQ(r.Instrument, 33);
    // The five bars become one, yet bar 0's repeat marks stay; 40 lands on string 6 as an open
    // string and lasts one 64th.
    ASSERT_EQ(r.Bars.size(), 1u);
    EXPECT_TRUE(r.Bars[0].OpenRepeat);
    EXPECT_EQ(r.Bars[0].RepeatCount, 2);
    EXPECT_EQ(barText(10, 0), "0[,,,,,0] 0[] 1[] 2[] 3[] 4[] 5[]");
}

TEST_F(MidiImport, NoteOnOfVelocityZeroEndsANote) {
    // A note-on of velocity 0 after 96 ticks ends each note as a note-off would.
    fullImport({noteOn(0, 64), noteOn(96, 64, 0), noteOn(0, 67), noteOn(96, 67, 0)});
    EXPECT_EQ(trackText(0), "4[0] 4[3] 5[]");
    FileManipulation::ResetDocument();
    // Chord import gives every chord a 1/16 whatever the gap, so the 96-tick distance still yields
    // two length-2 chords.
    chordImport({noteOn(0, 64), noteOn(96, 64, 0), noteOn(96, 67), noteOn(10, 67, 0)});
    EXPECT_EQ(trackText(0), "2[0] 2[3] 3[] 4[] 5[]");
}

TEST_F(MidiImport, NotesOutsideTheRangeMoveByOctaves) {
    const struct {
        const char* name;
        int note;
        ImportOptions options;
        // The string counts follow StringsCode as ClearsStringsTheTrackLacks shows: 0 six strings,
        // 3 seven.
        int strings;  // StringsCode
        int pitch;    // 0: left out
    } cases[] = {
        {"below a six-string guitar", 28, withRange("1", "127"), 0, 40},
        {"far below", 5, withRange("1", "127"), 0, 41},
        {"above fret 29 of string 1", 100, withRange("1", "127"), 0, 88},
        {"below the Minimum Note", 50, withRange("60", "80"), 0, 62},
        {"above the Maximum Note", 85, withRange("35", "80"), 0, 73},
        {"inside stays", 60, withRange("35", "80"), 0, 60},
        {"seven strings reach lower", 35, withRange("1", "127"), 3, 35},
        {"no octave fits the chosen notes", 67, withRange("60", "65"), 0, 0},
        {"a minimum above every note", 60, withRange("9e9", "9e10"), 0, 0},
        {"limits beyond the note numbers", 60, withRange("-9e9", "9e9"), 0, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManipulation::ResetDocument();
        Document.Tracks[0].StringsCode = c.strings;
        fullImport({noteOn(0, c.note), noteOff(96, c.note)}, c.options);
        const auto got = onsets(0);
        if (c.pitch == 0) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(summary.outOfRange, 1);
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].second, std::vector<int>{c.pitch});
            // movedByOctaves is 1 only when the written pitch differs from the file's.
            EXPECT_EQ(summary.movedByOctaves, c.pitch == c.note ? 0 : 1);
        }
        EXPECT_EQ(summary.read, 1);
    }
}

TEST_F(MidiImport, ABassLineKeepsEveryNoteOnAGuitarTrack) {
    // Low notes on a six-string track were placed on string 7 and then erased with it.
    std::vector<Ev> events;
    for (int i = 0; i < 80; ++i) {
        // Eighty notes from 28 to 39, each an 1/8 long, all below the six-string track's lowest
        // open 40.
        events.push_back(noteOn(0, 28 + i % 12));
        events.push_back(noteOff(48, 28 + i % 12));
    }
    fullImport(events, withRange("1", "127"));
    // Run after the import to show the moved notes sit on strings the track has and survive the
    // clearing.
    midiimport::ClearMissingStrings(0);
    EXPECT_EQ(onsets(0).size(), 80u);
    EXPECT_EQ(summary.written, 80);
    EXPECT_EQ(summary.movedByOctaves, 80);
    EXPECT_NE(midiimport::SummaryText(summary).indexOf("80 notes were moved by octaves to fit the track."),
              -1);
}

TEST_F(MidiImport, ANoteMovedOntoASoundingNoteIsCountedForItsOwnReason) {
    // 28 fits a six-string track only an octave up, where 40 is already sounding.
    fullImport({noteOn(0, 28), noteOn(0, 40), noteOff(96, 28), noteOff(0, 40)}, withRange("1", "127"));
    EXPECT_EQ(summary.read, 2);
    EXPECT_EQ(summary.written, 1);
    EXPECT_EQ(summary.doubled, 0);
    EXPECT_EQ(summary.movedOntoSounding, 1);
    const QString text = midiimport::SummaryText(summary);
    EXPECT_NE(text.indexOf("1 note moved by octaves onto a note already sounding was written once."), -1);
    EXPECT_EQ(text.indexOf("sounding twice"), -1);
}

TEST_F(MidiImport, ChordsThatStartTogetherShareASlotAndLeftoversAreCounted) {
    // Two C major chords, the second with its G doubled and a seventh note no string can take.
    fullImport({noteOn(0, 64), noteOn(0, 60), noteOn(0, 55), noteOn(0, 52), noteOn(0, 48), noteOff(96, 64),
                noteOff(0, 60), noteOff(0, 55), noteOff(0, 52), noteOff(0, 48), noteOn(0, 48), noteOn(0, 52),
                noteOn(0, 55), noteOn(0, 55), noteOn(0, 60), noteOn(0, 64), noteOn(0, 67), noteOn(0, 72)},
               withRange("35", "80"));
    const auto got = onsets(0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].second.size(), 5u);
    EXPECT_EQ(got[1].second.size(), 6u);
    // Thirteen note-ons: 5 in the first chord and 8 in the second. The doubled 55 and the one note
    // beyond six strings are counted apart, leaving 5 + 6 written.
    EXPECT_EQ(summary.read, 13);
    EXPECT_EQ(summary.doubled, 1);
    EXPECT_EQ(summary.noString, 1);
    EXPECT_EQ(summary.written, 11);
    // 64, 60, 55, 52 and 48 take strings 1 to 5 at frets 0, 1, 0, 2, 3, the open C major shape.
    EXPECT_EQ(barText(0, 0).substr(0, 13), "4[0,1,0,2,3] ");
}

TEST_F(MidiImport, ChordImportFillsBarsWithSixteenths) {
    std::vector<Ev> events{tempo(500000), noteOn(0, 64)};
    // Seventeen notes 48 ticks apart; the program change after them still sets the instrument.
    for (int i = 1; i <= 16; ++i)
        events.push_back(noteOn(48, 64 + i % 10));
    events.push_back({0, 0xC0, 30});
    chordImport(events, withRange("35", "80", "5", "4", "4"));
    ASSERT_EQ(Document.Tracks.size(), 1u);
    const Track& t = Document.Tracks[0];
    ASSERT_EQ(t.Bars.size(), 2u);
    // Chord import ignores the 1/8 gaps: each chord is a 1/16, so sixteen fill bar 0.
    EXPECT_EQ(t.Bars[0].Chords.size(), 16u);
    for (const Chord& c : t.Bars[0].Chords)
        EXPECT_EQ(c.Length, 2);
    // The seventeenth note, 64 + 16 % 10 = 70, is fret 6 of string 1; rests of 4, 8, 16 and 32
    // 64ths fill bar 1.
    EXPECT_EQ(barText(0, 1), "2[6] 2[] 3[] 4[] 5[]");
    EXPECT_EQ(t.Bars[1].Beats, 4);
    EXPECT_EQ(t.Bars[1].BeatUnit, 4);
    EXPECT_EQ(t.Instrument, 30);
    EXPECT_EQ(t.MIDIChannel, 0);
    // Bars that 1/16 chords cannot fill end with a shorter chord.
    FileManipulation::ResetDocument();
    chordImport(melody(5, 96), withRange("35", "80", "5", "7", "32"));
    // Bars of 7/32 hold 14 64ths: three 1/16 chords and one 1/32. Pitches 60 to 63 take string 2
    // at frets 1 to 4 and 64 opens string 1.
    EXPECT_EQ(trackText(0), "2[,1] 2[,2] 2[,3] 1[,4] | 2[0] 2[] 2[] 1[]");
}

TEST_F(MidiImport, ChordImportPlacesCMajorAsAnOpenChord) {
    chordImport(
        {trackName("Chords"), noteOn(0, 48), noteOn(0, 52), noteOn(0, 55), noteOn(0, 60), noteOn(0, 64)});
    // The track name comes from the file's track name meta event.
    EXPECT_EQ(Document.Tracks[0].Name, "Chords");
    EXPECT_EQ(barText(0, 0).substr(0, 12), "2[0,1,0,2,3]");
}

TEST_F(MidiImport, ChordImportNamesTheTrackAfterTheChosenOne) {
    openFile(mf, dir, {{trackName("Tempo map")}, {trackName("Guitar"), noteOn(0, 64)}});
    // File track 1 is named "Tempo map"; the new track takes "Guitar" from track 2, the one
    // imported.
    MidiConverter(mf, {}).ImportChordsToNewDocument(2, [] { FileManipulation::ResetDocument(); });
    EXPECT_EQ(Document.Tracks[0].Name, "Guitar");
    EXPECT_EQ(barText(0, 0).substr(0, 4), "2[0]");
}

TEST_F(MidiImport, PercussionChannelWritesDrumCodes) {
    fullImport({noteOn(0, 36, 100, 9), noteOn(0, 42, 100, 9), noteOn(0, 81, 100, 9)}, withRange("1", "127"));
    // Drum codes are the note minus 34: 36 is D2 and 42 is D8; 81 lies outside 35..80 and is
    // dropped.
    EXPECT_EQ(barText(0, 0).substr(0, 9), "0[D2,D8] ");
    // A drum never moves by octaves, and the last page says so.
    EXPECT_EQ(summary.outOfRange, 0);
    EXPECT_EQ(summary.drumsOutOfRange, 1);
    const QString text = midiimport::SummaryText(summary);
    EXPECT_TRUE(text.contains("1 drum note outside the chosen notes, or outside 35 to 80, was left out."))
        << qPrintable(text);
    EXPECT_FALSE(text.contains("octave")) << qPrintable(text);
}

TEST(NotePlacement, ChoosesStringAndFret) {
    const struct {
        int note;
        bool percussion;
        const char* chord;
    } cases[] = {
        {64, false, "0[0]"},       {93, false, "0[29]"}, {94, false, "0[]"},  {63, false, "0[,4]"},
        {35, false, "0[,,,,,,0]"}, {34, false, "0[]"},   {35, true, "0[D1]"}, {80, true, "0[D46]"},
        {34, true, "0[]"},         {81, true, "0[]"},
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
    // The strings already in the chord stay: the X on string 1, string 2's technique and string
    // 3's volume.
    c.note(1).Fret = "X";
    c.note(2).Technique = "h";
    c.note(3).Volume = 5;
    midiimport::PlaceNote(70, 0, 0, 0, 127, false);
    midiimport::PlaceNote(64, 0, 0, 0, 127, false);
    // 70 takes string 2 at fret 11 because string 1 is taken; 64 then goes to string 3 at fret 9.
    // Velocity 127 writes volume code 0.
    EXPECT_EQ(barText(0, 0), "0[X,11,9]");
    EXPECT_EQ(c.note(2).Technique, "h");
    EXPECT_EQ(c.note(2).Volume, 0);
    // With strings 3 to 7 filled too, every string of the chord is taken.
    for (int s = 3; s <= 7; ++s)
        c.note(s).Fret = "1";
    midiimport::PlaceNote(40, 0, 0, 0, 100, true);  // every string taken: dropped
    EXPECT_EQ(barText(0, 0), "0[X,11,1,1,1,1,1]");
    // A missing chord is skipped quietly on the pitched path only.
    EXPECT_NO_THROW(midiimport::PlaceNote(64, 0, 0, 5, 100, false));
    EXPECT_THROW(midiimport::PlaceNote(40, 0, 0, 5, 100, true), vb::RangeError);
}

TEST(NotePlacement, ChordsGoWhereAHandCanHoldThem) {
    FileManipulation::ResetDocument();
    const midiimport::TrackStrings six = midiimport::StringsOfTrack(0);
    const struct {
        const char* name;
        std::vector<int> pitches;
        std::vector<int> strings;
    } cases[] = {
        {"the plain rule already fits", {48, 52, 55, 60, 64}, {5, 4, 3, 2, 1}},
        {"open strings need no finger", {64, 67}, {1, 2}},
        {"a fifth apart: 1 and 10 become 5 and 6", {65, 69}, {2, 1}},
        {"a close voicing high up", {71, 74}, {2, 1}},
        {"C major, top note first", {64, 60, 55, 52, 48}, {1, 2, 3, 4, 5}},
        {"an open string makes it playable", {52, 51, 50}, {5, 6, 4}},
        {"no hand can hold it: the plain rule", {53, 52, 51}, {4, 5, 6}},
        {"the plain rule leaves one out, another way keeps both", {45, 40}, {5, 6}},
        {"below string 6 twice: one stays out", {41, 40}, {6, 0}},
        {"seven notes on six strings", {40, 45, 50, 55, 59, 64, 69}, {6, 5, 4, 3, 2, 1, 0}},
    };
    // ChooseStrings returns a string for each pitch in the order given, 0 where the pitch is left
    // out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(midiimport::ChooseStrings(c.pitches, six), c.strings);
    }
    // A four-string track offers four strings only.
    Document.Tracks[0].StringsCode = 1;
    // The four strings reach down to 50, so 45 has none and 50 takes string 4.
    EXPECT_EQ(midiimport::ChooseStrings({45, 50}, midiimport::StringsOfTrack(0)), (std::vector<int>{0, 4}));
}

TEST(NotePlacement, UnplayableChordsFromRealPartsBecomePlayable) {
    // Every two-note chord up to an octave and a half wide, above the lowest two strings' shared
    // notes, arriving top note first: each has a placement within 4 frets, and it is found.
    FileManipulation::ResetDocument();
    const midiimport::TrackStrings six = midiimport::StringsOfTrack(0);
    int checked = 0;
    // 45 to 76 with partners up to 18 semitones above and no higher than 88; more than 500 pairs
    // are checked.
    for (int a = 45; a <= 76; ++a)
        for (int b = a + 1; b <= a + 18 && b <= 88; ++b) {
            const std::vector<int> pitches{b, a};
            const std::vector<int> strings = midiimport::ChooseStrings(pitches, six);
            ASSERT_NE(strings[0], strings[1]);
            int low = 99, high = 0;
            for (size_t i = 0; i < 2; ++i) {
                ASSERT_NE(strings[i], 0) << a << " " << b;
                const int fret = pitches[i] - six.open[size_t(strings[i] - 1)];
                ASSERT_GE(fret, 0);
                // Open strings need no finger, so fret 0 is left out of the span; a chord of open
                // strings only has a span of 0.
                if (fret > 0) {
                    low = std::min(low, fret);
                    high = std::max(high, fret);
                }
            }
            EXPECT_LE(high == 0 ? 0 : high - low, 4) << a << " " << b;
            ++checked;
        }
    EXPECT_GT(checked, 500);
}

TEST(Conversion, SpeedFromTheFilesTempo) {
    // Speed is four fifteenths of the beats a minute, rounded: 500000 us is 120, giving 32; 750000
    // is 80, giving 21.3 and so 21. A tempo of 0 gives the 120 default, and results stay within
    // 1..999.
    const int rows[][2] = {{500000, 32}, {1000000, 16}, {750000, 21}, {0, 32}, {1, 999}, {100000000, 1}};
    for (const auto& r : rows)
        EXPECT_EQ(midiimport::SpeedOfTempo(r[0]), r[1]) << r[0];
}

TEST(Conversion, NamesAreUtf8WhenTheyCanBe) {
    // Valid UTF-8 is kept as it is; other bytes are read one byte to a character, as the expected
    // texts show.
    const std::pair<QByteArray, QString> rows[] = {
        {QByteArray("Sp\xC3\xA5r"), QString::fromUtf8("Sp\xC3\xA5r")},
        {QByteArray("Sp\xE5r"), QString::fromUtf8("Sp\xC3\xA5r")},
        {QByteArray("Caf\xE9"), QString::fromUtf8("Caf\xC3\xA9")},
        {QByteArray("Gro\xDF"), QString::fromUtf8("Gro\xC3\x9F")},
        {QByteArray("\xF4"), QString::fromUtf8("\xC3\xB4")},
        {QByteArray("\x93Lead\x94"), QString::fromUtf8("\xE2\x80\x9CLead\xE2\x80\x9D")},
        {QByteArray("Bass"), QStringLiteral("Bass")},
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(midiimport::TextOfBytes(bytes), text) << bytes.toHex().toStdString();
}

TEST(NotePlacement, VelocityGivesVolumeCode) {
    // Each pair of rows tests both edges of a band: 0..10 give 6, 11..29 give 5, up to 110..127
    // giving 0.
    const int rows[][2] = {{0, 6},  {10, 6}, {11, 5}, {29, 5}, {30, 4},  {50, 4},  {51, 3},
                           {69, 3}, {70, 2}, {90, 2}, {91, 1}, {109, 1}, {110, 0}, {127, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(midiimport::VolumeCodeOfVelocity(r[0]), r[1]) << "velocity " << r[0];
}

TEST(Conversion, LengthCodesAndClassifiers) {
    // Powers of two from 1 to 64 map to codes 0 to 6; any other length, such as 3 or 128, gives 0.
    const int lengths[][2] = {{64, 6}, {32, 5}, {16, 4}, {8, 3}, {4, 2}, {2, 1}, {1, 0}, {3, 0}, {128, 0}};
    for (const auto& r : lengths)
        EXPECT_EQ(midiimport::LengthToCode(r[0]), r[1]) << r[0];
    // The classifiers look at the status byte's upper nibble on any channel, and the drum test at
    // channel nibble 9 only.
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
    // Halves round to the even neighbour, 2.5 to 2 and 3.5 to 4, and results clamp to 1..999.
    const std::pair<const char*, int> rows[] = {{"30", 30},   {"2.5", 2},   {"3.5", 4}, {"0.4", 1},
                                                {"9e9", 999}, {"999", 999}, {"1", 1}};
    for (const auto& [text, speed] : rows)
        EXPECT_EQ(midiimport::SpeedFromText(text), speed) << text;
}

// These tests read only the file; they never touch Document, so there is no reset.
class TrackListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::Midifile mf;
    midiimport::SongReadouts readouts;
};

TEST_F(TrackListTest, NamesTracksAndReadsTheFirstTrack) {
    openFile(
        mf, dir,
        {{trackName("Song"), trackName("Later"), tempo(500000), tempo(400000), timeSig(4, 2), timeSig(3, 2)},
         {trackName(""), trackName("Late name")},
         {noteOn(0, 60)}},
        480);
    // The first name in a track names it; an empty name gives "(null)", and a track with none gets
    // its number.
    EXPECT_EQ(midiimport::FillTrackList(mf, readouts), QStringList({"Song", "Track 2 (null)", "Track 3"}));
    // The first tempo, 500000 us or 120 beats a minute, is shown, while the time signature shown
    // is the last one, 3/4.
    EXPECT_EQ(readouts.Tempo, "120");
    EXPECT_EQ(readouts.Ticks, "480");
    EXPECT_EQ(readouts.TimeSignature, "3/4");
}

// A read-out shows what the file holds, or nothing; the division is always there.
TEST_F(TrackListTest, ReadoutsShowOnlyWhatTheFileHolds) {
    openFile(mf, dir, {{timeSig(6, 0)}, {tempo(700000)}});
    midiimport::FillTrackList(mf, readouts);
    // A tempo in track 2 only is not shown; in the first track 700000 us gives 85.7, shown
    // truncated as 85.
    EXPECT_EQ(readouts.Tempo, "");
    EXPECT_EQ(readouts.Ticks, "96");
    EXPECT_EQ(readouts.TimeSignature, "6/1");
    openFile(mf, dir, {{tempo(700000)}});
    midiimport::FillTrackList(mf, readouts);
    EXPECT_EQ(readouts.Tempo, "85");
}

// The note boxes as the wizard starts them for a target's strings: the track's own range, moved
// by whole octaves where the strings do not reach all of it.
TEST_F(TrackListTest, NoteBoxesMoveByOctavesOntoTheStrings) {
    midiimport::TrackStrings six;
    six.count = 6;
    six.open = {64, 59, 55, 50, 45, 40, 35};
    // The four high strings reach 50 to 93, fret 29 on string 1 being the top.
    midiimport::TrackStrings fourHigh = six;  // 50..93
    fourHigh.count = 4;
    const struct {
        const char* name;
        std::vector<int> pitches;
        int channel;
        const midiimport::TrackStrings* strings;
        const char* minNote;
        const char* maxNote;
    } rows[] = {
        {"within reach", {40, 64, 93}, 0, &six, "40", "93"},
        {"a bass line below", {28, 35}, 0, &six, "40", "47"},
        {"two octaves below", {28, 35}, 0, &fourHigh, "52", "59"},
        {"partly below", {36, 42}, 0, &six, "48", "54"},
        {"above", {100, 110}, 0, &six, "76", "86"},
        {"wider than the strings", {21, 108}, 0, &six, "21", "108"},
        {"drums stay", {28, 35}, 9, &six, "28", "35"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<Ev> track;
        for (int p : r.pitches)
            track.push_back(noteOn(0, p, 100, r.channel));
        openFile(mf, dir, {track});
        // Each row writes one track and asks for the boxes against the given strings rather than
        // the document's.
        const midiimport::ImportOptions o = midiimport::StartingOptions(mf, {1, -1, {}}, *r.strings);
        EXPECT_EQ(o.MinNote, r.minNote);
        EXPECT_EQ(o.MaxNote, r.maxNote);
    }
}

TEST_F(TrackListTest, RefusesWhatTheImportCannotTake) {
    openFile(mf, dir, {{tempo(0)}});
    // A tempo of 0 stops the listing with ImportError.
    EXPECT_THROW(midiimport::FillTrackList(mf, readouts), midiimport::ImportError);
    // However many events a track holds, it is listed: the import takes what a track can hold.
    std::vector<Ev> many(40000, noteOff(0, 60));
    // 40000 note-offs in track 2 still produce both rows.
    openFile(mf, dir, {{}, many});
    EXPECT_EQ(midiimport::FillTrackList(mf, readouts).size(), 2);
}

}  // namespace
