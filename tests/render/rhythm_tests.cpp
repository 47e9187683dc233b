/*
 * Checks the rhythm marks of a drawn bar: which chords get beams, flags, rest symbols or bare
 * stems, the tick counts left in BeamGroupTicks and BeatTicks, and where stems start and end.
 * tails() fills bar 0 with the given slots and draws it with DrawBarScreen on an 800 by 600
 * RecordingSurface. It then classifies each chord by the recorded boxes and points at its stem's
 * x, so the expected strings read one entry per chord.
 */
#include "RenderFixture.h"

using namespace render;
using namespace rendertest;

namespace {

// A chord's length code and modifier; a rest is written as an empty fret on string 1.
struct Slot {
    int length;
    int mod = 0;
    bool rest = false;
};

// Draws bar 0 on a screen row (x 80, staff top 70) and names each chord's tail:
// "B<n>" beams to the next chord, "F<n>" flags, "-" stem only or nothing, "R" a rest symbol.
std::vector<std::string> tails(const std::vector<Slot>& seq, int beats = 4) {
    resetSong(1, int(seq.size()));
    fm::barAt(0, 0).Beats = int16_t(beats);
    for (size_t i = 0; i < seq.size(); ++i)
        setChord(0, int(i), seq[i].length, {seq[i].rest ? "" : "0"}, seq[i].mod);
    RecordingSurface rec(800, 600);
    // The spacing comes from the surface width, and it is stored on the bar as well as passed to
    // the draw call.
    const int sp = PageChordSpacing(0, 0, rec.Width());
    fm::barAt(0, 0).ChordSpacing = int16_t(sp);
    DrawBarScreen(rec, 0, 0, 80, 70, sp);
    std::vector<std::string> out;
    for (size_t i = 0; i < seq.size(); ++i) {
        // Chord i's stem is at 80 + 20 + i * sp + 4, so chord 0's is at 104 for any spacing.
        const int stem = 80 + 20 + int(i) * sp + 4;
        int beams = 0, flagPoints = 0, restBoxes = 0;
        for (const auto& op : rec.ops) {
            // A beam is a one-row box from this stem to the next, so each chord counts the beams
            // it starts: one for eighths, two for sixteenths.
            if (op.kind == RecordingSurface::Kind::Box && op.x1 == stem && op.x2 == stem + sp &&
                op.y2 == op.y1 - 1)
                ++beams;
            // A flag is recorded as two points at the stem, so the point count is halved below.
            if (op.kind == RecordingSurface::Kind::Point && op.x1 == stem)
                ++flagPoints;
            // Rest boxes are looked for only on rest slots, between rows 81 and 98 and from 7 left
            // of the stem to 1 right of it.
            if (op.kind == RecordingSurface::Kind::Box && op.y1 >= 70 + 93 - 82 &&
                op.y2 <= 70 + 93 - 82 + 17 && op.x1 >= stem - 7 && op.x2 <= stem + 1 && seq[i].rest)
                ++restBoxes;
        }
        // Beams win over flags and flags over rests; the last chord of a beamed group starts no
        // beam and so reads "-".
        if (beams)
            out.push_back("B" + std::to_string(beams));
        else if (flagPoints)
            out.push_back("F" + std::to_string(flagPoints / 2));
        else if (restBoxes)
            out.push_back("R");
        else
            out.push_back("-");
    }
    return out;
}

std::vector<Slot> repeat(Slot s, int n) { return std::vector<Slot>(size_t(n), s); }

std::vector<std::string> pattern(std::vector<std::string> unit, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

}  // namespace

TEST(RenderRhythmTest, BeamingDecisions) {
    // By the case names, code 3 is an eighth, 2 a sixteenth, 4 a quarter, 5 a half and 1 a 32nd.
    // Mod 1 marks a triplet and mod 2 a dotted note.
    const Slot e{3}, s{2}, q{4}, h{5}, er{3, 0, true};
    struct Case {
        const char* name;
        std::vector<Slot> seq;
        std::vector<std::string> expected;
        int beats = 4;
    };
    const Case cases[] = {
        {"eight eighths", repeat(e, 8), pattern({"B1", "-"}, 4)},
        {"sixteen sixteenths", repeat(s, 16), pattern({"B2", "B2", "B2", "-"}, 4)},
        {"thirty-two 32nds", repeat(Slot{1}, 32),
         pattern({"B3", "B3", "B3", "B3", "B3", "B3", "B3", "-"}, 4)},
        {"6/8 eighths", repeat(e, 6), pattern({"B1", "-"}, 3), 6},
        {"dotted eighth, sixteenth, quarters", {{3, 2}, s, q, q, q}, {"F1", "F2", "-", "-", "-"}},
        {"triplet eighths", {{3, 1}, {3, 1}, {3, 1}, q, h}, {"B1", "-", "F1", "-", "-"}},
        {"eighth, rest, eighths, half", {e, er, e, e, h}, {"F1", "R", "F1", "F1", "-"}},
        {"rest then seven eighths", {er, e, e, e, e, e, e, e}, {"R", "F1", "B1", "-", "B1", "-", "B1", "-"}},
        {"2/4 eighth eighth rest eighth", {e, e, er, e}, {"B1", "-", "R", "F1"}, 2},
        {"quarter eighth eighth quarters", {q, e, e, q, q}, {"-", "F1", "F1", "-", "-"}},
        {"sixteenths then eighth", {s, s, e, q, q}, {"B2", "F2", "F1", "-", "-"}},
        {"single eighth", {e}, {"F1"}},
        {"unknown length code", {{9}, e}, {"-", "F1"}},
        {"rest of unknown length", {{9, 0, true}, q}, {"-", "-"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tails(c.seq, c.beats), c.expected) << c.name;
}

TEST(RenderRhythmTest, FirstChordIsDrawnWithItsOwnLengthCounted) {
    struct Case {
        int length, mod;
        int16_t ticks;
    };
    // A quarter is 16 ticks and an eighth 8. In these cases mods 1 and 2 leave the first chord's
    // count unchanged, and unknown code 9 gives 0.
    for (const Case& c : {Case{3, 0, 8}, Case{3, 2, 8}, Case{3, 1, 8}, Case{4, 2, 16}, Case{9, 0, 0}}) {
        resetSong();
        setChord(0, 0, c.length, {"0"}, c.mod);
        RecordingSurface rec(800, 600);
        DrawBarScreen(rec, 0, 0, 80, 70, 600);
        EXPECT_EQ(BeamGroupTicks, c.ticks);
        EXPECT_EQ(BeatTicks, 16);
    }
}

TEST(RenderRhythmTest, StemsReachTheirTops) {
    struct Case {
        std::vector<Slot> seq;
        std::vector<QString> frets;  // of chord 0
        int stemTop, stemBottom;     // rows of chord 0's stem relative to the top line; 0,0 = none
    };
    // y = T + 93; stem from y - 94 + L to y - 115 + top offset.
    const Case cases[] = {
        {{{6}}, {"0"}, 0, 0},                  // whole note: no stem
        {{{4}, {4}}, {"0"}, -22 + 4, -1 + 4},  // quarter on 64: its own head
        {{{5}}, {"0", "", "", "", "", "0"}, -22 + 4, -1 + 60},
        {{{3}, {3, 0, true}},
         {"", "", "", "", "", "0"},
         -22,
         -1 + 60},  // a rest in the bar lifts the top to 0
    };
    for (const Case& c : cases) {
        resetSong(1, int(c.seq.size()));
        for (size_t i = 0; i < c.seq.size(); ++i)
            setChord(0, int(i), c.seq[i].length, {c.seq[i].rest ? "" : "0"});
        // The notes are cleared first so chord 0 holds exactly the listed frets.
        chord(0, 0).Notes = {};
        for (size_t s = 0; s < c.frets.size(); ++s)
            chord(0, 0).Notes[s].Fret = c.frets[s];
        RecordingSurface rec(800, 600);
        // With spacing 300, chord 0's stem is at 104, as computed below.
        fm::barAt(0, 0).ChordSpacing = 300;
        DrawBarScreen(rec, 0, 0, 80, 70, 300);
        const int stem = 100 + 4;
        bool found = false;
        for (const auto& op : rec.ops)
            if (op.kind == RecordingSurface::Kind::Box && op.x1 == stem && op.x2 == stem && op.y1 != op.y2) {
                found = true;
                EXPECT_EQ(op.y2 - 70, c.stemTop);
                EXPECT_EQ(op.y1 - 70, c.stemBottom);
            }
        // A stem must be found exactly when the case expects one, and the whole note has none.
        EXPECT_EQ(found, c.stemTop != 0 || c.stemBottom != 0);
    }
}
