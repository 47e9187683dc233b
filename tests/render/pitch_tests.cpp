/*
 * Checks how pitches map to staff rows, ledger lines and black keys, how a chord's lowest and
 * highest pitch depend on the track's string count, and how one notation note is drawn. Each
 * drawing case resets the song through the fixture, writes a chord with setChord and draws into a
 * RecordingSurface. Heads, sharps and ledger lines are then recognised by the exact box
 * coordinates they are expected at, so a shift of one unit in the drawing code changes the counts.
 */
#include "RenderFixture.h"

using namespace render;
using namespace rendertest;

TEST(RenderPitchTest, StaffOffsets) {
    // From 28 to 105 the offset falls by 4 per natural step upward: 64 gives 4, 65 gives 0 and 67
    // gives -4. A black key shares the offset of the natural below it, so 61 and 60 both give 12,
    // and every pitch outside 23 to 105 gives 0.
    const std::pair<int, int> cases[] = {
        {22, 0},   {23, 97},  {24, 94},  {25, 94},  {26, 91},   {27, 91}, {28, 88}, {29, 84},  {40, 60},
        {48, 40},  {52, 32},  {60, 12},  {61, 12},  {64, 4},    {65, 0},  {66, 0},  {67, -4},  {68, -4},
        {79, -32}, {88, -52}, {96, -72}, {97, -72}, {105, -92}, {106, 0}, {200, 0}, {-200, 0}, {-32768, 0},
    };
    for (auto [pitch, offset] : cases)
        EXPECT_EQ(PitchToStaffOffset(pitch), offset) << pitch;
}

TEST(RenderPitchTest, EveryNaturalStepIsFourUnitsFromTwentyEight) {
    // The walk starts at 28 because below it the steps are 3 units, as 23, 24 and 26 map to 97, 94
    // and 91.
    int previous = PitchToStaffOffset(28);
    for (int p = 29; p <= 105; ++p) {
        const int r = p % 12;
        const bool black = r == 1 || r == 3 || r == 6 || r == 8 || r == 10;
        const int o = PitchToStaffOffset(p);
        EXPECT_EQ(o, black ? previous : previous - 4) << p;
        previous = o;
    }
}

TEST(RenderPitchTest, LedgerLineCounts) {
    // Pitches 50 to 71 need no ledger lines, and the count grows toward both ends of 23 to 105, up
    // to 10. Below 23 it is 0 and above 105 it is -1.
    const std::pair<int, int> cases[] = {
        {-5, 0}, {22, 0}, {23, 10}, {25, 9}, {27, 8}, {28, 7},  {32, 6},   {35, 5},   {39, 4},   {42, 3},
        {46, 2}, {47, 1}, {49, 1},  {50, 0}, {68, 0}, {69, 0},  {71, 0},   {72, 1},   {76, 2},   {79, 3},
        {85, 4}, {88, 5}, {89, 6},  {95, 7}, {96, 8}, {102, 9}, {103, 10}, {105, 10}, {106, -1}, {32767, -1},
    };
    for (auto [pitch, count] : cases)
        EXPECT_EQ(LedgerLineCount(pitch), count) << pitch;
}

TEST(RenderPitchTest, BlackKeys) {
    const std::pair<const char*, bool> cases[] = {
        {"25", true},   {"61", true},  {"104", true},   {"66", true},  {"22", false},
        {"106", false}, {"60", false}, {"25.5", false}, {"13", false}, {" 27 ", true},
    };
    // 34 is the number of black keys from 23 to 105: five in each of the six octaves from 24 to 95
    // and four more up to 104. Pitches outside that range, such as 13 or 106, must not count.
    int count = 0;
    for (int p = -10; p < 130; ++p)
        count += IsBlackKeyPitch(QString::number(p)) ? 1 : 0;
    EXPECT_EQ(count, 34);
    for (auto [text, black] : cases)
        EXPECT_EQ(IsBlackKeyPitch(QString::fromLatin1(text)), black) << text;
    // The table shows surrounding spaces being ignored and a fraction giving false, while text
    // that is not a number throws.
    EXPECT_THROW(IsBlackKeyPitch(QStringLiteral("X")), vb::TypeMismatchError);
}

TEST(RenderPitchTest, ChordExtremesLookOnlyAtTheTracksStrings) {
    struct Case {
        int32_t stringsCode;
        std::vector<QString> frets;  // strings 1..7
        int lowest, highest;
    };
    // With StringsCode 0, string 1 open is 64 and string 3 fret 2 is 57, which gives the row 57
    // and 67. A chord with no usable fret leaves the values 200 and -200, both of which
    // PitchToStaffOffset maps to 0.
    const Case cases[] = {
        {0, {"0", "", "", "", "", "", ""}, 64, 64},
        {0, {"", "", "", "", "", "2", "0"}, 42, 42},   // string 7 ignored on six strings
        {1, {"", "", "", "0", "0", "0", ""}, 50, 50},  // four strings: 5 and 6 ignored
        {3, {"5", "", "", "", "", "", "0"}, 35, 69},
        {0, {"", "X", "D5", "", "", "", ""}, 200, -200},
        {0, {"3", "", "2", "", "", "", ""}, 57, 67},
        {0, {"99999", "1", "", "", "", "", ""}, 60, 60},  // a pitch past 16 bits is skipped
    };
    for (const Case& c : cases) {
        resetSong();
        fm::trackAt(0).StringsCode = c.stringsCode;
        setChord(0, 0, 3, c.frets);
        EXPECT_EQ(LowestPitchInChord(0, 0, 0), c.lowest);
        EXPECT_EQ(HighestPitchInChord(0, 0, 0), c.highest);
        EXPECT_EQ(LowestNoteStaffOffset(0, 0, 0), PitchToStaffOffset(c.lowest));
        EXPECT_EQ(HighestNoteStaffOffset(0, 0, 0), PitchToStaffOffset(c.highest));
    }
}

TEST(RenderPitchTest, HighestOffsetInBarCountsRestsAsTopLine) {
    resetSong(1, 2);
    setChord(0, 0, 3, {"", "", "", "", "", "0"});  // pitch 40
    setChord(0, 1, 3, {"", "", "", "", "", "0"});
    EXPECT_EQ(HighestNoteOffsetInBar(0, 0), 60);
    fm::barAt(0, 0).Chords.push_back(Chord{});
    EXPECT_EQ(HighestNoteOffsetInBar(0, 0), 0);
    fm::barAt(0, 0).Chords.clear();
    EXPECT_EQ(HighestNoteOffsetInBar(0, 0), 0);
}

namespace {

struct NoteDrawing {
    int heads = 0, sharps = 0;
    std::vector<int> ledgerRows;  // relative to the top line T
    std::vector<RecordingSurface::Op> texts;
};

// Draws string 1's note of chord 0 at x 100 with the reference row T + 93, T = 300.
NoteDrawing drawNote(const RecordingSurface& rec) {
    NoteDrawing d;
    for (const auto& op : rec.ops) {
        // A ledger line is a flat box from 100 to 112; its row is kept relative to the top line so
        // the table rows read as staff offsets.
        if (op.kind == RecordingSurface::Kind::Box && op.x1 == 100 && op.x2 == 112 && op.y1 == op.y2)
            d.ledgerRows.push_back(op.y1 - 300);
        if (op.kind == RecordingSurface::Kind::Box && op.x1 == 102 && op.x2 == 106)
            ++d.heads;  // stroke 4 of the head
        if (op.kind == RecordingSurface::Kind::Box && op.x1 == 93 && op.x2 == 99)
            ++d.sharps;  // the upper bar of the sharp
    }
    d.texts = rec.texts();
    return d;
}

}  // namespace

TEST(RenderPitchTest, NotationNoteHeadSharpLedgerLinesAndMarks) {
    struct Case {
        std::vector<QString> frets;
        int length, mod;
        int heads, sharps;
        std::vector<int> ledgerRows;
        const char* text;
    };
    // Fret 5 on string 1 is pitch 69 with offset -8, so one ledger line runs at -8. Mod 1 with
    // length 3 adds the mark "3" and mod 2 with length 5 adds ".", while X and a pitch past 16
    // bits draw no head.
    const Case cases[] = {
        {{"5"}, 3, 0, 1, 0, {-8}, nullptr},                               // 69: one line through the head
        {{"15"}, 3, 0, 1, 0, {-32, -24, -16, -8}, nullptr},               // 79
        {{"2"}, 3, 0, 1, 1, {}, nullptr},                                 // 66: sharp on the top line
        {{"0", "", "", "", "", "0"}, 3, 0, 1, 0, {40, 48, 56}, nullptr},  // string 1 with a low E below
        {{"X"}, 3, 1, 0, 0, {}, nullptr},
        {{"0"}, 3, 1, 1, 0, {}, "3"},
        {{"0"}, 5, 2, 1, 0, {}, "."},
        {{"99999"}, 3, 1, 0, 0, {}, nullptr},  // damaged pitch: nothing, no failure
    };
    for (const Case& c : cases) {
        resetSong();
        setChord(0, 0, c.length, c.frets, c.mod);
        RecordingSurface rec;
        DrawNotationNote(rec, 0, 0, 0, c.frets[0], c.length, 100, 393, 1);
        const NoteDrawing d = drawNote(rec);
        EXPECT_EQ(d.heads, c.heads) << c.frets[0].toStdString();
        EXPECT_EQ(d.sharps, c.sharps) << c.frets[0].toStdString();
        EXPECT_EQ(d.ledgerRows, c.ledgerRows) << c.frets[0].toStdString();
        if (c.text) {
            ASSERT_EQ(d.texts.size(), 1u);
            EXPECT_EQ(d.texts[0].text, QString::fromLatin1(c.text));
            // The mark is drawn at font size 8 in colour 0, and the surface still holds these
            // after drawing.
            EXPECT_EQ(rec.FontSize, 8);
            EXPECT_EQ(rec.ForeColor, 0u);
        } else {
            EXPECT_TRUE(d.texts.empty());
        }
    }
}

TEST(RenderPitchTest, TripletMarkUnderLowestNoteAndHollowHalfNotes) {
    resetSong();
    setChord(0, 0, 5, {"0", "", "", "", "", "0"}, 1);  // half-note triplet, 64 and 40
    RecordingSurface rec;
    DrawNotationNote(rec, 0, 0, 0, QStringLiteral("0"), 5, 100, 393, 1);
    const auto texts = rec.texts();
    ASSERT_EQ(texts.size(), 1u);
    // The mark sits 3 right of the note's x and at 393 - 84 + 60. Here 60 is the offset of pitch
    // 40, the chord's lowest note, not string 1's 64. The mark is size 7 in red.
    EXPECT_EQ(texts[0].x1, 103);
    EXPECT_EQ(texts[0].y1, 393 - 84 + 60);
    EXPECT_EQ(texts[0].colour, 0xFF0000u);
    EXPECT_EQ(texts[0].size, 7);
    // Hollow: no fill stroke from (x + 1, y + 1) to (x + 6, y + 5).
    for (const auto& op : rec.ops)
        EXPECT_FALSE(op.kind == RecordingSurface::Kind::Box && op.x1 == 101 && op.x2 == 106);
}
