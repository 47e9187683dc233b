/*
 * Exercises the read-only queries: tick lengths of length codes, chord start ticks, bar fill
 * state, tick milliseconds, ties, last indices, string counts, rest detection and pitch text.
 * Ticks are 64ths of a whole note, so a bar of beats/unit lasts beats / unit * 64 ticks. The
 * central rule is that BarFillState agrees with ChordStartTicks and ChordTicksAt. A bar is full
 * (1) when its chords' played ticks sum to that length, short (0) below it and over (2) above it.
 * makeBar rebuilds the global Document with one bar before each check.
 */
#include "document/FileManipulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

using namespace FileManipulation;

TEST(Queries, StrumTicksTable) {
    // Code c plays 2^c ticks, from 1/64 as 1 tick to a whole note as 64. Triplets take two thirds,
    // rounded: code 3 gives 8 * 2 / 3 = 5.33, which rounds to 5. Dotted lengths take one and a
    // half: code 0 gives 1.5, which rounds to 2.
    const int plain[] = {1, 2, 4, 8, 16, 32, 64};
    const int triplet[] = {1, 1, 3, 5, 11, 21, 43};
    const int dotted[] = {2, 3, 6, 12, 24, 48, 96};
    for (int code = 0; code <= 6; ++code) {
        EXPECT_EQ(LengthCodeToTicks(code), plain[code]);
        EXPECT_EQ(StrumTicks(code, 0), plain[code]) << code;
        EXPECT_EQ(StrumTicks(code, 1), triplet[code]) << code;
        EXPECT_EQ(StrumTicks(code, 2), dotted[code]) << code;
        // Modifiers other than 1 and 2, such as 3 and -1, play the plain length.
        EXPECT_EQ(StrumTicks(code, 3), plain[code]) << code;
        EXPECT_EQ(StrumTicks(code, -1), plain[code]) << code;
    }
    // Codes outside 0..6 have no length.
    for (int code : {-1, 7, 9, 32767}) {
        EXPECT_EQ(LengthCodeToTicks(code), 0);
        EXPECT_EQ(StrumTicks(code, 2), 0);
    }
}

namespace {

// A chord's length code and modifier, where 1 is a triplet and 2 is dotted.
struct ChordLen {
    int16_t length;
    int16_t mod;
};

// Needs at least one chord: an empty list asks ResizeChords for last index -1, which it refuses.
void makeBar(int beats, int unit, const std::vector<ChordLen>& chords) {
    ResetDocument();
    ResizeChords(0, 0, int(chords.size()) - 1);
    // The unit comes before the beats.
    SetTimeSignature(0, 0, unit, beats);
    for (size_t i = 0; i < chords.size(); ++i) {
        Document.Tracks[0].Bars[0].Chords[i].Length = chords[i].length;
        Document.Tracks[0].Bars[0].Chords[i].LengthMod = chords[i].mod;
    }
}

}  // namespace

TEST(Queries, BarFillStateTable) {
    // The table's abbreviations are: quarter, 1/8 triplet, quarter triplet, plain 1/64 and dotted
    // 1/64.
    const ChordLen q{4, 0}, e3{3, 1}, q3{4, 1}, s64{0, 0}, d64{0, 2};
    struct Case {
        const char* name;
        int beats, unit;
        std::vector<ChordLen> chords;
        int expected;
    } cases[] = {
        {"four quarters fill 4/4", 4, 4, {q, q, q, q}, 1},
        {"plus a 1/64 triplet is over", 4, 4, {q, q, q, q, {0, 1}}, 2},
        {"twelve 1/8 triplets fill 4/4", 4, 4, std::vector<ChordLen>(12, e3), 1},
        {"eleven 1/8 triplets are short", 4, 4, std::vector<ChordLen>(11, e3), 0},
        {"dotted whole is over", 4, 4, {{6, 2}}, 2},
        {"three quarter triplets fill 2/4", 2, 4, {q3, q3, q3}, 1},
        {"four quarter triplets overfill 2/4", 2, 4, {q3, q3, q3, q3}, 2},
        {"3/8 is 24 ticks", 3, 8, {{3, 2}, {3, 0}, {2, 0}}, 1},
        {"1/32 bar: plain then dotted 1/64 rounds to 2", 1, 32, {s64, d64}, 1},
        {"1/32 bar: two dotted 1/64 round to 4", 1, 32, {d64, d64}, 2},
        {"modifier 3 plays its plain length, so the bar is over", 1, 32, {{1, 0}, {6, 3}}, 2},
        // The running sum once rounded this to a full bar that plays in 66 ticks.
        {"1/64, dotted 1/64, half, 1/8, 1/16, 1/32, 1/64, three 1/8 triplets", 4, 4,
         {s64, d64, {5, 0}, {3, 0}, {2, 0}, {1, 0}, s64, e3, e3, e3}, 2},
        {"1/3 bar is 21 ticks", 1, 3, {{4, 0}, {2, 0}, {0, 0}}, 1},
        {"rests count like notes", 1, 16, {{2, 0}}, 1},
    };
    for (const auto& c : cases) {
        makeBar(c.beats, c.unit, c.chords);
        EXPECT_EQ(BarFillState(0, 0), c.expected) << c.name;
    }
}

TEST(Queries, TripletGroupsCountTheirPlainLength) {
    const ChordLen q{4, 0}, e{3, 0}, h{5, 0}, dq{4, 2}, e3{3, 1}, q3{4, 1}, f64{0, 0}, t64{0, 1}, d64{0, 2};
    // Expected starts for chords that each play exactly one tick: 0, 1, ..., n.
    const auto ticksFrom0To = [](int32_t n) {
        std::vector<int32_t> v(size_t(n) + 1);
        for (int32_t k = 0; k <= n; ++k)
            v[size_t(k)] = k;
        return v;
    };
    struct Case {
        const char* name;
        int beats, unit;
        std::vector<ChordLen> chords;
        std::vector<int32_t> starts;
        int fill;
    } cases[] = {
        {"4/4: dotted quarter, eighth, 1/8 triplets, quarter",
         4,
         4,
         {dq, e, e3, e3, e3, q},
         {0, 24, 32, 37, 43, 48, 64},
         1},
        {"4/4: the same with the old 1/64 filler keeps its lengths",
         4,
         4,
         {dq, e, e3, e3, e3, q, f64},
         {0, 24, 32, 37, 42, 47, 63, 64},
         1},
        {"4/4: twelve 1/8 triplets",
         4,
         4,
         std::vector<ChordLen>(12, e3),
         {0, 5, 11, 16, 21, 27, 32, 37, 43, 48, 53, 59, 64},
         1},
        {"4/4: 1/4 triplets and a half", 4, 4, {q3, q3, q3, h}, {0, 11, 21, 32, 64}, 1},
        {"4/4: two 1/8 triplets are no group", 4, 4, {dq, e, e3, e3, q}, {0, 24, 32, 37, 43, 59}, 0},
        {"4/4: a group past a full bar", 4, 4, {q, q, q, q, e3, e3, e3}, {0, 16, 32, 48, 64, 69, 75, 80}, 2},
        {"2/4: 1/4 triplets", 2, 4, {q3, q3, q3}, {0, 11, 21, 32}, 1},
        {"2/4: 1/8 triplets and a quarter", 2, 4, {e3, e3, e3, q}, {0, 5, 11, 16, 32}, 1},
        {"2/4: 1/8 triplets, the old filler and a quarter",
         2,
         4,
         {e3, e3, e3, f64, q},
         {0, 5, 10, 15, 16, 32},
         1},
        {"3/4: quarter and 1/4 triplets", 3, 4, {q, q3, q3, q3}, {0, 16, 27, 37, 48}, 1},
        {"3/4: two groups of 1/8 triplets and a quarter",
         3,
         4,
         {e3, e3, e3, e3, e3, e3, q},
         {0, 5, 11, 16, 21, 27, 32, 48},
         1},
        {"3/4: 1/8 triplets, the old filler and a half",
         3,
         4,
         {e3, e3, e3, f64, h},
         {0, 5, 10, 15, 16, 48},
         1},
        {"3/4: 1/4 triplets with a filler are over", 3, 4, {q3, q3, q3, f64, q}, {0, 11, 21, 32, 33, 49}, 2},
        // A chord plays at least a tick, so 1/64 triplets play a tick each: the bar is as long.
        {"1/32: three 1/64 triplets play 3 ticks", 1, 32, {t64, t64, t64}, {0, 1, 2, 3}, 2},
        {"4/4: 96 1/64 triplets play 96 ticks", 4, 4, std::vector<ChordLen>(96, t64), ticksFrom0To(96), 2},
        {"1/32: a dotted 1/64 and a 1/64 triplet play 3 ticks", 1, 32, {d64, t64}, {0, 2, 3}, 2},
        {"4/4: three 1/64 triplets take their third tick from the 1/32 after them",
         4,
         4,
         {t64, t64, t64, {1, 0}, {2, 0}, {3, 0}, q, h},
         {0, 1, 2, 3, 4, 8, 16, 32, 64},
         1},
        {"1/16: a chord of no length plays a tick", 1, 16, {{1, 0}, {7, 0}, {0, 0}}, {0, 2, 3, 4}, 1},
    };
    for (const auto& c : cases) {
        makeBar(c.beats, c.unit, c.chords);
        // Each start list has one entry per chord plus the bar's end tick.
        EXPECT_EQ(ChordStartTicks(Document.Tracks[0].Bars[0]), c.starts) << c.name;
        EXPECT_EQ(BarFillState(0, 0), c.fill) << c.name;
    }
    // A chord that rounds to no tick still takes one; outside the bar nothing.
    const std::vector<int32_t> starts{0, 1, 1, 2};
    // A chord's ticks are the gap to the next start, but never less than 1 inside the list. Chord
    // 1's gap here is 0 yet it plays 1. Index 3 has no next start and -1 is outside, so both give
    // 0.
    EXPECT_EQ(ChordTicksAt(starts, 1), 1);
    EXPECT_EQ(ChordTicksAt(starts, 2), 1);
    EXPECT_EQ(ChordTicksAt(starts, 3), 0);
    EXPECT_EQ(ChordTicksAt(starts, -1), 0);
}

// The editor's fill and the players' lengths are one rule: on bars made at random, a bar is full
// exactly when the ticks its chords play sum to its time signature's length.
TEST(Queries, BarFillStateIsWhereThePlayedChordsEnd) {
    // The fixed seed makes every round's bar the same on each run.
    std::mt19937 random(37);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    int full = 0;
    for (int round = 0; round < 3000; ++round) {
        // Beats 1..7 over a unit of 1, 2, 4 or 8.
        const int beats = 1 + pick(7), unit = 1 << pick(4);
        std::vector<ChordLen> chords(size_t(1 + pick(12)));
        // Short chords and triplets often: a 1/64 triplet rounds to no tick of its own.
        const int longest = pick(2) == 0 ? 2 : 7;
        for (ChordLen& c : chords)
            c = {int16_t(pick(40) == 0 ? 7 : pick(longest)), int16_t(pick(3) == 0 ? 1 + pick(2) : 0)};
        // Some bars of plain eighths, which fill most signatures.
        if (pick(3) == 0)
            chords.assign(size_t(std::max(1, beats * 8 / unit)), ChordLen{3, 0});
        makeBar(beats, unit, chords);
        const Bar& bar = Document.Tracks[0].Bars[0];
        const std::vector<int32_t> starts = ChordStartTicks(bar);
        int32_t end = 0;
        for (int c = 0; c < int(bar.Chords.size()); ++c) {
            // Every chord plays at least one tick.
            EXPECT_GE(ChordTicksAt(starts, c), 1);
            end += ChordTicksAt(starts, c);
        }
        // The bar length is computed here independently of the library, rounded with vb::CInt: 3/8
        // gives 24.
        const int16_t length = vb::CInt(double(beats) / unit * 64.0);
        const int16_t fill = BarFillState(0, 0);
        EXPECT_EQ(fill == 1, end == length) << round;
        EXPECT_EQ(fill == 2, end > length) << round;
        full += fill == 1 ? 1 : 0;
    }
    // Makes sure the random bars reach the full state often, not only short and over.
    EXPECT_GT(full, 300);
}

TEST(Queries, TickMillisecondsAndTies) {
    // The values are 1000 / tempo, rounded, with a floor of 1: 64 gives 15.625, which rounds to
    // 16, and 5000 gives 1, not 0.
    const std::pair<double, int32_t> ticks[] = {{1, 1000}, {10, 100}, {16, 62}, {27, 37}, {64, 16}, {999, 1}, {5000, 1}};
    for (auto [tempo, ms] : ticks)
        EXPECT_EQ(TickMilliseconds(tempo), ms) << tempo;
    EXPECT_THROW(TickMilliseconds(0), vb::DivisionByZeroError);

    Chord before, after;
    before.Technique = QStringLiteral("22");
    before.note(1).Fret = QStringLiteral("5");
    before.note(2).Fret = QStringLiteral("X");
    before.note(3).Fret = QStringLiteral("D4");
    before.note(4).Fret = QStringLiteral("7");
    // Both chords have the same frets except string 4; only `before` keeps technique "22".
    after = before;
    after.Technique.clear();
    after.note(4).Fret = QStringLiteral("8");
    EXPECT_TRUE(NoteContinuesTie(before, after, 1));
    EXPECT_FALSE(NoteContinuesTie(before, after, 2));  // a dead note is struck
    EXPECT_FALSE(NoteContinuesTie(before, after, 3));  // so is a drum
    EXPECT_FALSE(NoteContinuesTie(before, after, 4));  // another fret
    EXPECT_FALSE(NoteContinuesTie(before, after, 5));  // nothing there
    // String 8 is out of range and answers false without throwing.
    EXPECT_FALSE(NoteContinuesTie(before, after, 8));
    before.Technique = QStringLiteral("2");
    // With technique "2" instead of "22", even the matching fret on string 1 does not tie.
    EXPECT_FALSE(NoteContinuesTie(before, after, 1));
}

TEST(Queries, BarFillStateFailures) {
    makeBar(4, 0, {{4, 0}});
    // A unit of 0 divides by zero.
    EXPECT_THROW(BarFillState(0, 0), vb::DivisionByZeroError);
    makeBar(32767, 1, {{4, 0}});
    // 32767 whole beats are 32767 * 64 ticks, past int16_t.
    EXPECT_THROW(BarFillState(0, 0), vb::OverflowError);
    makeBar(4, 4, {{4, 0}});
    EXPECT_THROW(BarFillState(0, 3), vb::RangeError);  // one pass for chord 0 of a missing bar
    // A bar with an empty chord list has no chord 0 to read.
    Document.Tracks[0].Bars[0].Chords.clear();
    EXPECT_THROW(BarFillState(0, 0), vb::RangeError);
}

TEST(Queries, LastIndices) {
    // With no tracks at all, LastTrackIndex throws rather than returning -1.
    Document.Tracks.clear();
    EXPECT_THROW(LastTrackIndex(), vb::RangeError);
    ResetDocument();
    EXPECT_EQ(LastTrackIndex(), 0);
    EXPECT_EQ(LastBarIndex(0), 0);
    EXPECT_EQ(LastChordIndex(0, 0), std::optional<int32_t>(0));
    // LastChordIndex answers nullopt for a missing track or bar, where LastBarIndex throws.
    EXPECT_EQ(LastChordIndex(0, 5), std::nullopt);
    EXPECT_EQ(LastChordIndex(3, 0), std::nullopt);
    EXPECT_EQ(LastChordIndex(-1, 0), std::nullopt);
    EXPECT_THROW(LastBarIndex(5), vb::RangeError);
    EXPECT_THROW(LastBarIndex(-1), vb::RangeError);
    // Tracks added by ResizeTracks have no bar list, and bars added by ResizeBars have no chord
    // list.
    ResizeTracks(2);
    ResizeBars(2, 4);
    EXPECT_EQ(LastTrackIndex(), 2);
    EXPECT_THROW(LastBarIndex(1), vb::RangeError);  // a track without a bar list
    EXPECT_EQ(LastBarIndex(2), 4);
    EXPECT_EQ(LastChordIndex(2, 4), std::nullopt);  // a bar without a chord list
}

TEST(Queries, StringCountOfTrack) {
    ResetDocument();
    const struct {
        int32_t code;
        std::optional<int16_t> count;
    } cases[] = {{0, 6}, {1, 4}, {2, 5}, {3, 7}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases) {
        Document.Tracks[0].StringsCode = c.code;
        EXPECT_EQ(StringCountOfTrack(0), c.count) << c.code;
    }
    EXPECT_THROW(StringCountOfTrack(1), vb::RangeError);
}

TEST(Queries, IsRestChord) {
    const struct {
        std::array<const char*, 7> frets;
        bool rest;
    } cases[] = {
        {{"", "", "", "", "", "", ""}, true},
        {{"X", "X", "X", "X", "X", "X", "X"}, true},
        {{"D1", "D46", "", "", "D5", "", ""}, true},
        {{"", "", "", "", "", "", "0"}, false},  // even on a string the track lacks
        {{"", " 5", "", "", "", "", ""}, false},
        {{"X", "", "", "", "", "", "2.5"}, false},
    };
    for (const auto& c : cases) {
        ResetDocument();
        for (int s = 1; s <= 7; ++s)
            Document.Tracks[0].Bars[0].Chords[0].note(s).Fret = QString::fromLatin1(c.frets[size_t(s - 1)]);
        EXPECT_EQ(IsRestChord(0, 0, 0), c.rest) << c.frets[0] << c.frets[6];
    }
    EXPECT_THROW(IsRestChord(0, 0, 1), vb::RangeError);
}

TEST(Queries, NotePitchText) {
    ResetDocument();
    Chord& c = Document.Tracks[0].Bars[0].Chords[0];
    c.note(1).Fret = QStringLiteral("3");
    c.note(7).Fret = QStringLiteral("0");
    c.note(6).Fret = QStringLiteral("12");
    c.note(5).Fret = QStringLiteral("-50");
    c.note(4).Fret = QStringLiteral("1.5");
    c.note(3).Fret = QStringLiteral("X");
    // The pitch is the tuning plus the fret, with string s reading Tuning[7 - s]. String 1 gives
    // 64 + 3 = 67, string 5 gives 45 - 50 = -5 and string 4 gives 50 + 1.5 = 51.5.
    EXPECT_EQ(NotePitchText(0, 0, 0, 1), QStringLiteral("67"));
    EXPECT_EQ(NotePitchText(0, 0, 0, 7), QStringLiteral("35"));
    EXPECT_EQ(NotePitchText(0, 0, 0, 6), QStringLiteral("52"));
    EXPECT_EQ(NotePitchText(0, 0, 0, 5), QStringLiteral("-5"));
    EXPECT_EQ(NotePitchText(0, 0, 0, 4), QStringLiteral("51.5"));
    // Strings 0 and 8 give an empty text without throwing.
    EXPECT_EQ(NotePitchText(0, 0, 0, 0), QString());
    EXPECT_EQ(NotePitchText(0, 0, 0, 8), QString());
    // A fret that is not a number, "X" or empty, cannot be added to the tuning.
    EXPECT_THROW(NotePitchText(0, 0, 0, 3), vb::TypeMismatchError);
    EXPECT_THROW(NotePitchText(0, 0, 0, 2), vb::TypeMismatchError);  // empty fret
    EXPECT_THROW(NotePitchText(0, 1, 0, 1), vb::RangeError);
}
