/*
 * Tests the drawing primitives of render: RecordingSurface captures each primitive call, so tests
 * check counts and coordinates, while ImageSurface draws into a QImage whose pixels are compared
 * against pictures or colours. Pictures are rows of characters read through the fixture's pixels
 * helper. Each test draws onto its own fresh surface.
 */
#include "RenderFixture.h"

#include <map>
#include <set>

using namespace render;
using namespace rendertest;

namespace {

using Rec = RecordingSurface;

// Expected rows against drawn pixels; 'o' marks the slanted line's points.
void expectPicture(const QImage& img, int x, int y, const std::vector<std::string>& expected) {
    // Width is taken from the first row, so every row must be at least that long.
    const int w = int(expected[0].size());
    const std::vector<std::string> got = pixels(img, x, y, w, int(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(got[r][c], expected[r][c] == 'o' ? 'X' : expected[r][c])
                << "row " << r << " col " << c << ": " << got[r];
}

// Distinct point positions; comparing their number with the op count shows whether any point was
// drawn twice.
std::set<std::pair<int, int>> points(const Rec& rec) {
    std::set<std::pair<int, int>> out;
    for (const auto& op : rec.ops)
        if (op.kind == Rec::Kind::Point)
            out.insert({op.x1, op.y1});
    return out;
}

}  // namespace

// Each flag is the nine-point stroke below, and flag i is shifted down 3 * i rows from y.
TEST(RenderGlyphTest, FlagsAreNinePointStrokesThreeRowsApart) {
    Rec rec;
    DrawNoteFlags(rec, 2, 100, 300);
    std::vector<std::pair<int, int>> got;
    for (const auto& op : rec.ops)
        got.push_back({op.x1, op.y1});
    const std::vector<std::pair<int, int>> stroke = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2},
                                                     {2, 3}, {3, 3}, {3, 4}, {3, 5}};
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 2; ++i)
        for (auto [dx, dy] : stroke)
            expected.push_back({100 + dx, 300 + 3 * i + dy});
    EXPECT_EQ(got, expected);

    // Zero and negative counts, down to -30000, draw neither flags nor beams.
    for (int count : {0, -1, -30000}) {
        Rec none;
        DrawNoteFlags(none, count, 0, 0);
        EXPECT_TRUE(none.ops.empty()) << count;
        DrawBeams(none, count, 0, 0, 10);
        EXPECT_TRUE(none.ops.empty()) << count;
    }
}

// Two beams at y 300 of width 40: rows 299-300 and 302-303 are black from column 100 through 140,
// so a beam covers width + 1 columns.
TEST(RenderGlyphTest, BeamsAreTwoRowsThickThreeApart) {
    ImageSurface s(160, 320);
    DrawBeams(s, 2, 100, 300, 40);
    const QImage& img = s.image();
    for (int row : {298, 299, 300, 301, 302, 303, 304}) {
        const bool on = row == 299 || row == 300 || row == 302 || row == 303;
        EXPECT_EQ(colourAt(img, 99, row), 0xFFFFFFu);
        EXPECT_EQ(colourAt(img, 100, row), on ? 0u : 0xFFFFFFu) << row;
        EXPECT_EQ(colourAt(img, 140, row), on ? 0u : 0xFFFFFFu) << row;
        EXPECT_EQ(colourAt(img, 141, row), 0xFFFFFFu);
    }
}

// Above, count n draws n + 1 lines from -8 * (n + 1) down to -8, so count 0 still draws one;
// below, count n draws n lines from y downward, capped at eight, so 10 draws eight. Each line runs
// from x to x + 12.
TEST(RenderGlyphTest, LedgerLinesAboveDrawOneMoreThanCountBelowAtMostEight) {
    struct Case {
        bool above;
        int count;
        std::vector<int> rows;  // relative to y, in drawing order
    };
    const Case cases[] = {
        {true, -1, {}}, {true, 0, {-8}},        {true, 2, {-24, -16, -8}},
        {false, 0, {}}, {false, 3, {0, 8, 16}}, {false, 10, {0, 8, 16, 24, 32, 40, 48, 56}},
    };
    for (const Case& c : cases) {
        Rec rec;
        if (c.above)
            DrawLedgerLinesAbove(c.count, rec, 50, 500);
        else
            DrawLedgerLinesBelow(c.count, rec, 50, 500);
        std::vector<int> rows;
        for (const auto& op : rec.ops) {
            EXPECT_EQ(op.x1, 50);
            EXPECT_EQ(op.x2, 62);
            EXPECT_EQ(op.y1, op.y2);
            rows.push_back(op.y1 - 500);
        }
        EXPECT_EQ(rows, c.rows) << c.above << " " << c.count;
    }
}

// The expected colours of each 5 by 5 dot.
TEST(RenderGlyphTest, RepeatSignsLineAndSmoothedDots) {
    const uint32_t dot[5][5] = {
        {0xDFDFDF, 0x4F4F4F, 0, 0x4F4F4F, 0xDFDFDF},
        {0x404040, 0, 0, 0, 0x404040},
        {0, 0, 0, 0, 0},
        {0x404040, 0, 0, 0, 0x404040},
        {0xE0E0E0, 0x505050, 0, 0x505050, 0xE0E0E0},
    };
    struct Case {
        bool start;
        int y, height, firstDotRow;
    };
    // Dot rows for each start or end sign, y and height; height 0 still puts the dots at y - 5.
    const Case cases[] = {{true, 300, 40, 315}, {false, 300, 40, 315}, {true, 131, 41, 146},
                          {true, 132, 41, 148}, {false, 100, 0, 95},   {true, 300, 60, 325}};
    for (const Case& c : cases) {
        ImageSurface s(200, 420);
        if (c.start)
            DrawRepeatStart(s, 100, c.y, c.height);
        else
            DrawRepeatEnd(s, 100, c.y, c.height);
        const QImage& img = s.image();
        // The line sits at column x + 2 from y through y + height inclusive.
        EXPECT_EQ(colourAt(img, 102, c.y), 0u);
        EXPECT_EQ(colourAt(img, 102, c.y + c.height), 0u);
        EXPECT_EQ(colourAt(img, 102, c.y + c.height + 1), 0xFFFFFFu);
        // A start sign puts its dots right of the line at x + 3, an end sign left of it at x - 3.
        const int col0 = c.start ? 103 : 97;
        for (int top : {c.firstDotRow, c.firstDotRow + 10})
            for (int r = 0; r < 5; ++r)
                for (int col = 0; col < 5; ++col)
                    EXPECT_EQ(colourAt(img, col0 + col, top + r), dot[r][col])
                        << "y " << c.y << " h " << c.height << " dot row " << top + r << " col " << col;
        // The gap between the two dots is white in the centre column.
        EXPECT_EQ(colourAt(img, col0 + 2, c.firstDotRow + 5), 0xFFFFFFu);
    }
}

// Fill values -1 and 1 both draw the hollow head; only 0 draws it filled.
TEST(RenderGlyphTest, NoteHeadsAndSharp) {
    ImageSurface s(40, 20);
    DrawNoteHead(s, 0, 0, -1);
    DrawNoteHead(s, 10, 0, 0);
    DrawNoteHead(s, 20, 0, 1);
    DrawSharpSign(s, 30, 0);
    const QImage& img = s.image();
    const std::vector<std::string> hollow = {"..XXXXX.", ".XX...XX", "XX....XX", "XX....XX",
                                             "XX....XX", "XX...XX.", ".XXXXX.."};
    const std::vector<std::string> filled = {"..XXXXX.", ".XXXXXXX", "XXXXXXXX", "XXXXXXXX",
                                             "XXXXXXXX", "XXXXXXX.", ".XXXXX.."};
    const std::vector<std::string> sharp = {"...X..X.", "...X..X.", ".XXXXXXX", ".XXXXXXX", "..X..X..",
                                            "XXXXXXX.", "XXXXXXX.", ".X..X...", ".X..X..."};
    EXPECT_EQ(pixels(img, 0, 0, 8, 7), hollow);
    EXPECT_EQ(pixels(img, 10, 0, 8, 7), filled);
    EXPECT_EQ(pixels(img, 20, 0, 8, 7), hollow);
    EXPECT_EQ(pixels(img, 30, 0, 8, 9), sharp);
}

// Rest kinds 1..7 are drawn 10 pixels apart; kinds 0 and 8 draw nothing, checked in the last
// column.
TEST(RenderGlyphTest, RestSymbols) {
    ImageSurface s(80, 40);
    for (int kind = 1; kind <= 7; ++kind)
        DrawRestGlyph(s, 10 * (kind - 1), 0, kind);
    DrawRestGlyph(s, 70, 0, 0);
    DrawRestGlyph(s, 70, 0, 8);
    const QImage& img = s.image();
    // Kinds 1 and 2 draw a 9-wide bar, at rows 5-9 and 9-13 respectively.
    std::vector<std::string> whole(18, "........."), half(18, ".........");
    for (int r = 5; r <= 9; ++r)
        whole[size_t(r)] = "XXXXXXXXX";
    for (int r = 9; r <= 13; ++r)
        half[size_t(r)] = "XXXXXXXXX";
    expectPicture(img, 0, 0, whole);
    expectPicture(img, 10, 0, half);
    const std::vector<std::string> pictures[5] = {
        {"..X......", "...X.....", "...XX....", "....XX...", "....XX...", "...XXX...", "..XXX....",
         ".XXXX....", ".XXX.....", "..XX.....", "...X.....", ".XXXX....", "XXXXX....", "XXXXXX...",
         "XXX......", ".XX......", "..XX.....", "...X....."},
        {"....XX.Xo", "...XXXX.o", "...XXX.o.", ".......o.", ".......o.", "......o..", "......o..",
         "......o..", ".....o...", ".....o...", ".....o...", ".....o...", "....o....", "....o....",
         "....o....", "...o.....", "...o.....", "........."},
        {"....XX.Xo", "...XXXX.o", "...XXX.o.", ".......o.", "...XX.Xo.", "..XXXXo..", "..XXX.o..",
         "......o..", ".....o...", ".....o...", ".....o...", ".....o...", "....o....", "....o....",
         "....o....", "...o.....", "...o.....", "........."},
        {"....XX.Xo", "...XXXX.o", "...XXX.o.", ".......o.", "...XX.Xo.", "..XXXXo..", "..XXX.o..",
         "......o..", "..XX.o...", ".XXXXo...", ".XXX.o...", ".....o...", "....o....", "....o....",
         "....o....", "...o.....", "...o.....", "........."},
        {"....XX.Xo", "...XXXX.o", "...XXX.o.", ".......o.", "...XX.Xo.", "..XXXXo..", "..XXX.o..",
         "......o..", "..XX.o...", ".XXXXo...", ".XXX.o...", ".....o...", ".XX.o....", "XXXXo....",
         "XXX.o....", "...o.....", "...o.....", "........."},
    };
    for (int kind = 3; kind <= 7; ++kind)
        expectPicture(img, 10 * (kind - 1), 0, pictures[kind - 3]);
    EXPECT_EQ(pixels(img, 70, 0, 9, 18), std::vector<std::string>(18, "........."));
}

// The clef's black pixels fill exactly x 5..26 and y 5..67 when drawn at (5, 5).
TEST(RenderGlyphTest, TrebleClefStaysInItsBox) {
    ImageSurface s(40, 80);
    DrawTrebleClef(s, 5, 5);
    const QImage& img = s.image();
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 40; ++x)
            if (colourAt(img, x, y) == 0) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_EQ(minX, 5);
    EXPECT_EQ(maxX, 26);
    EXPECT_EQ(minY, 5);
    EXPECT_EQ(maxY, 67);
    // The left edge at column 5 starts at row 36, not above it.
    EXPECT_EQ(colourAt(img, 5, 36), 0u);
    EXPECT_EQ(colourAt(img, 26, 41), 0u);
    EXPECT_EQ(colourAt(img, 5, 35), 0xFFFFFFu);
}

TEST(RenderGlyphTest, TechniqueFigurePointCounts) {
    // Expected point counts per code; codes not drawn here give zero points.
    const std::map<QString, size_t> counts = {
        {"0", 44}, {"1", 41}, {"6", 40}, {"7", 26}, {"m", 21}, {"9", 44}, {"a", 35},
        {"b", 54}, {"c", 37}, {"d", 56}, {"e", 37}, {"f", 43}, {"g", 34}, {"h", 53},
        {"i", 36}, {"j", 55}, {"k", 37}, {"A", 0},  {"", 0},   {"p", 0},  {"23", 0},
    };
    for (const auto& [code, n] : counts) {
        Rec rec;
        DrawPixelGlyph(rec, 100, 100, code, 0);
        EXPECT_EQ(points(rec).size(), n) << code.toStdString();
        // The op count must equal the distinct point count, so no position is set twice.
        EXPECT_EQ(rec.ops.size(), n) << code.toStdString() << ": no point is set twice";
    }
}

TEST(RenderGlyphTest, RingArrowColours) {
    ImageSurface s(30, 20);
    DrawPixelGlyph(s, 0, 0, QStringLiteral("0"), 0);
    const QImage& img = s.image();
    // One character per pixel along row 5 from x 2, mapped through the palette below.
    const char* row = "944444400000006D";
    const std::map<char, uint32_t> palette = {
        {'0', 0}, {'4', 0x424242}, {'6', 0x636363}, {'9', 0x9C9C9C}, {'D', 0xDEDEDE}};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(colourAt(img, 2 + c, 5), palette.at(row[c])) << c;
    EXPECT_EQ(colourAt(img, 2 + 6, 6), 0xDEDEDEu);
    EXPECT_EQ(colourAt(img, 2 + 10, 6), 0x212121u);
}

TEST(RenderGlyphTest, NoteMarkPlacementFollowsFretWidth) {
    struct Case {
        QString fret, code;
        int spacing;
        int minX, maxX, minY, maxY;  // relative to the chord's x and the string row's y
    };
    // A case with maxX below minX expects nothing drawn.
    const Case cases[] = {
        {"7", "m", 60, 8, 12, 5, 9},
        {"12", "m", 60, 13, 17, 5, 9},
        {"X", "m", 60, 0, -1, 0, -1},
        {"D12", "m", 60, 0, -1, 0, -1},
        {"7", "0", 60, 0, -1, 0, -1},
        // H / P arc of a one-character fret: from x + 8 to x + spacing - 5.
        {"5", "8", 60, 8, 55, 2, 5},
        // Width raised to 12: the middle run covers two columns.
        {"5", "8", 20, 8, 19, 2, 5},
    };
    for (const Case& c : cases) {
        Rec rec;
        DrawNoteTechniqueMark(rec, c.code, c.fret, 0, 0, c.spacing);
        int minX = 9999, maxX = -9999, minY = 9999, maxY = -9999;
        for (const auto& op : rec.ops) {
            minX = std::min({minX, op.x1, op.x2}), maxX = std::max({maxX, op.x1, op.x2});
            minY = std::min({minY, op.y1, op.y2}), maxY = std::max({maxY, op.y1, op.y2});
        }
        if (c.maxX < c.minX) {
            EXPECT_TRUE(rec.ops.empty()) << c.fret.toStdString() << " " << c.code.toStdString();
            continue;
        }
        // A two-character fret shifts the mark 5 pixels right, from 8..12 to 13..17.
        EXPECT_EQ(minX, c.minX) << c.fret.toStdString() << " " << c.code.toStdString() << " " << c.spacing;
        EXPECT_EQ(maxX, c.maxX) << c.fret.toStdString() << " " << c.code.toStdString() << " " << c.spacing;
        EXPECT_EQ(minY, c.minY);
        EXPECT_EQ(maxY, c.maxY);
    }
}

TEST(RenderGlyphTest, TieAtNarrowSpacingAndTextMarks) {
    resetSong(1, 2);
    // A spacing of 20 makes the tie narrow.
    fm::barAt(0, 0).ChordSpacing = 20;
    chord(0, 0).Technique = QStringLiteral("22");
    Rec rec;
    DrawChordTechniqueMark(rec, 0, 0, 0, 100, 200);
    // Tie width 15 at (96, 185): the middle run goes from column 9 back to 7.
    ASSERT_EQ(rec.ops.size(), 9u);
    EXPECT_EQ(rec.ops[4].x1, 105);
    EXPECT_EQ(rec.ops[4].x2, 103);
    EXPECT_EQ(rec.ops[4].y1, 189);
    EXPECT_EQ(rec.ops[8].x2, 96 + 15);

    struct Case {
        QString chordCode, noteCode;
        const char* text;
        int x, y;
    };
    // Where each text mark is placed: chord codes at (100, 185), note codes at (109, 199).
    for (const Case& c : {Case{"2", "", "T.", 100, 185}, Case{"5", "", "V", 100, 185},
                          Case{"", "n", "AH", 109, 199}, Case{"", "o", "NH", 109, 199}}) {
        chord(0, 0).Technique = c.chordCode;
        chord(0, 0).Notes[0] = Note{QStringLiteral("3"), 0, c.noteCode};
        Rec r;
        DrawChordTechniqueMark(r, 0, 0, 0, 100, 200);
        DrawNoteTechniques(r, 0, 0, 0, 100, 200);
        ASSERT_EQ(r.texts().size(), 1u) << c.text;
        EXPECT_EQ(r.texts()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(r.texts()[0].x1, c.x) << c.text;
        EXPECT_EQ(r.texts()[0].y1, c.y) << c.text;
    }
}

TEST(RenderGlyphTest, StrokeMarkHangsBelowTheLastString) {
    struct Case {
        int32_t stringsCode;
        int stroke;
        QString fret1, fret7;
        int top;  // relative to y; 0 = no mark
    };
    // The mark's top depends on StringsCode: 1 gives 45, 2 gives 55, 0 gives 65, 3 gives 75 and 5
    // gives no mark; stroke 0, or only an "X" fret, also gives none.
    const Case cases[] = {
        {1, 2, "3", "", 45}, {2, 2, "3", "", 55}, {0, 2, "3", "", 65},
        {3, 2, "3", "", 75}, {0, 0, "3", "", 0},  {0, 2, "X", "", 0},
        {0, 2, "", "5", 65}, {5, 2, "3", "", 0},  {0, 1, "3", "", 65},
    };
    for (const Case& c : cases) {
        resetSong();
        fm::trackAt(0).StringsCode = c.stringsCode;
        chord(0, 0).Stroke = c.stroke;
        chord(0, 0).Notes[0].Fret = c.fret1;
        chord(0, 0).Notes[6].Fret = c.fret7;
        Rec rec;
        int x = 100;
        DrawStrokeMark(rec, 0, 0, 0, x, 200);
        // x moves left by 3 in every case, even when nothing is drawn.
        EXPECT_EQ(x, 97);
        if (c.top == 0) {
            EXPECT_TRUE(rec.ops.empty()) << c.stringsCode << " " << c.stroke;
            continue;
        }
        ASSERT_FALSE(rec.ops.empty());
        if (c.stroke == 2) {
            // Stroke 2 starts with a box from x - 3 to x + 7, and its last op ends 12 rows below
            // the top.
            ASSERT_EQ(rec.ops.size(), 3u);
            EXPECT_EQ(rec.ops[0].kind, Rec::Kind::Box);
            EXPECT_EQ(rec.ops[0].x1, 97);
            EXPECT_EQ(rec.ops[0].y1, 200 + c.top);
            EXPECT_EQ(rec.ops[0].x2, 107);
            EXPECT_EQ(rec.ops[2].y2, 200 + c.top + 12);
        } else {
            ASSERT_EQ(rec.ops.size(), 2u);
            // Stroke 1 starts with a line at x - 1, and its second op ends one row above the top.
            EXPECT_EQ(rec.ops[0].kind, Rec::Kind::Line);
            EXPECT_EQ(rec.ops[0].x1, 99);
            EXPECT_EQ(rec.ops[0].y1, 200 + c.top);
            EXPECT_EQ(rec.ops[1].y2, 200 + c.top - 1);
        }
    }
}

TEST(RenderGlyphTest, StaffLinesJoinedAtBothEnds) {
    Rec rec;
    DrawStaffLines(rec, 10, 20, 50, 5, 8);
    ASSERT_EQ(rec.ops.size(), 7u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rec.ops[size_t(i)].y1, 20 + 8 * i);
        EXPECT_EQ(rec.ops[size_t(i)].x2, 60);
    }
    EXPECT_EQ(rec.ops[5].x1, 10);
    // The verticals run from the first line to the last, at y + 4 * 8 = 52.
    EXPECT_EQ(rec.ops[5].y2, 52);
    EXPECT_EQ(rec.ops[6].x1, 60);
}
