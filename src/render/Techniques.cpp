/*
 * Draws a tab's technique marks in three ways: point figures stored as text rows, short printed
 * letters, and ties and slides traced as runs of black lines. DrawPixelGlyph maps a one- or
 * two-character technique code to its drawing. DrawChordTechniqueMark and DrawNoteTechniqueMark
 * work out where a mark goes and how wide it spans, then pass the code on to DrawPixelGlyph. Each
 * figure carries its own offset from the reference point, so every part of a composite mark, such
 * as a bend arrow with its number, is painted from the same point.
 */
#include "render/Drawing.h"
#include "render/Internal.h"

#include "platform/vb/Vb.h"

#include <algorithm>
#include <string_view>

namespace render {

using namespace internal;
namespace fm = FileManipulation;

namespace {

// A point figure: one text row per row; each character a colour of the palette, '.' untouched.
struct Figure {
    // Added to the caller's point before the column and row index: kStaccato's dx 1, dy 7 puts its
    // first character at (x+1, y+7).
    int dx, dy;  // offset of the first column and row from the reference point
    std::initializer_list<std::string_view> rows;
};

// Any character outside the five palette codes, including '0', yields black, so the solid figures
// are written with '0'.
uint32_t paletteColour(char c) {
    switch (c) {
    case '2':
        return 0x212121;
    case '4':
        return 0x424242;
    case '6':
        return 0x636363;
    case '9':
        return 0x9C9C9C;
    case 'D':
        return 0xDEDEDE;
    default:
        return 0x000000;
    }
}

// Walks the rows top to bottom, with r counting rows and c columns, and sets one pixel per non-'.'
// character at (x + dx + c, y + dy + r); a shorter row just paints fewer pixels.
void paint(DrawingSurface& target, int x, int y, const Figure& f) {
    int r = 0;
    for (std::string_view row : f.rows) {
        for (size_t c = 0; c < row.size(); ++c)
            if (row[c] != '.')
                target.PSet(x + f.dx + int(c), y + f.dy + r, paletteColour(row[c]));
        ++r;
    }
}

const Figure kRing{2,
                   2,
                   {
                       ".....9D.........",
                       ".....D049.......",
                       "......900069D...",
                       "944444400000006D",
                       "......D000269D..",
                       "......206D......",
                       ".....99D........",
                   }};

const Figure kFadeIn{2,
                     1,
                     {
                         "...................000",
                         "...............0000...",
                         "...........0000.......",
                         ".......0000...........",
                         "...0000...............",
                         "000...................",
                         "...0000...............",
                         ".......0000...........",
                         "...........0000.......",
                         "...............0000...",
                         "...................000",
                     }};

// One period of the vibrato wave, six columns wide, so case '6' can tile it every 6 pixels without
// a gap.
const Figure kVibratoTile{0, 5, {".000..", "0.000.", "...000"}};
const Figure kWhammyTile{0, 4, {"..00.....", ".0.00....", "0...00...", ".....00.0", "......00."}};
const Figure kStaccato{1, 7, {".000.", "00000", "00000", "00000", ".000."}};

const Figure kUpArrow{1,
                      0,
                      {
                          ".9..",
                          ".6D.",
                          ".49.",
                          "D04.",
                          "900D",
                          "6469",
                          ".9..",
                          ".9..",
                          ".9..",
                          ".9..",
                          ".9..",
                          ".9..",
                          ".9..",
                          ".9..",
                          ".9..",
                      }};
const Figure kDownArrow{1,
                        2,
                        {
                            ".9..",
                            ".9..",
                            ".9..",
                            ".9..",
                            ".9..",
                            ".9..",
                            ".9..",
                            ".9..",
                            ".9..",
                            "646.",
                            "900D",
                            "D04.",
                            ".49.",
                            ".6D.",
                            ".9..",
                        }};
// The "k" arrow keeps the point that the other pre-bends drop.
const Figure kDownArrowFull{1,
                            2,
                            {
                                ".9..",
                                ".9..",
                                ".9..",
                                ".9..",
                                ".9..",
                                ".9..",
                                ".9..",
                                ".9..",
                                ".9..",
                                "6469",
                                "900D",
                                "D04.",
                                ".49.",
                                ".6D.",
                                ".9..",
                            }};

const Figure kOne{0, 5, {".0.", "00.", ".0.", ".0.", ".0.", ".0.", "000"}};
const Figure kTwo{0, 5, {"000.", "...0", "...0", "..0.", ".0..", "0...", "0000"}};
const Figure kThree{0, 5, {"000.", "...0", "...0", ".00.", "...0", "...0", "000."}};
const Figure kHalf{
    0, 5, {".0...0..", "00..0...", ".0..0...", ".0.0.00.", "..0....0", "..0...0.", ".0...000"}};

// One bend code: the arrow is drawn at the reference point, a number figure firstColumn pixels to
// the right, and optionally a second figure further right; second is null when there is none.
struct BendGlyph {
    char code;
    const Figure* arrow;
    const Figure* first;
    int firstColumn;
    const Figure* second;
    int secondColumn;
};

// Searched in order by DrawPixelGlyph after its switch. Codes '9' to 'e' use the up arrow and 'f'
// to 'k' the down arrow. The half's column depends on the number it follows.
const BendGlyph kBends[] = {
    {'9', &kUpArrow, &kHalf, 6, nullptr, 0},   {'a', &kUpArrow, &kOne, 6, nullptr, 0},
    {'b', &kUpArrow, &kOne, 6, &kHalf, 11},    {'c', &kUpArrow, &kTwo, 6, nullptr, 0},
    {'d', &kUpArrow, &kTwo, 6, &kHalf, 12},    {'e', &kUpArrow, &kThree, 6, nullptr, 0},
    {'f', &kDownArrow, &kHalf, 5, nullptr, 0}, {'g', &kDownArrow, &kOne, 6, nullptr, 0},
    {'h', &kDownArrow, &kOne, 6, &kHalf, 9},   {'i', &kDownArrow, &kTwo, 6, nullptr, 0},
    {'j', &kDownArrow, &kTwo, 6, &kHalf, 11},  {'k', &kDownArrowFull, &kThree, 6, nullptr, 0},
};

// A one-pixel-high black run from column a to b on the given row; the tie and slide shapes are
// built from these steps.
void run(DrawingSurface& target, int a, int b, int row) { target.LineBox(a, row, b, row, kBlack); }

// Places the text cursor, then prints in the surface's current font, colour and size.
void printAt(DrawingSurface& target, int x, int y, const char* text) {
    target.CurrentX = x;
    target.CurrentY = y;
    target.Print(QString::fromLatin1(text));
}

}  // namespace

// Only "22" is drawn among longer codes; any other code that is not exactly one character draws
// nothing. width is used only for "22", '8' and 'l'.
void DrawPixelGlyph(DrawingSurface& target, int x, int y, const QString& code, int width) {
    const int w = width;
    // A tie built from mirrored steps: the left end starts on row y and steps to row y+4 for a
    // flat run, then the right half steps back to row y. With width 20 the flat run covers x+9 to
    // x+12 and the right end finishes at x+20.
    if (code == QLatin1String("22")) {
        run(target, x, x + 1, y);
        run(target, x + 2, x + 4, y + 1);
        run(target, x + 5, x + 6, y + 2);
        run(target, x + 7, x + 8, y + 3);
        run(target, x + 9, x + w - 8, y + 4);
        run(target, x + w - 7, x + w - 5, y + 3);
        run(target, x + w - 4, x + w - 3, y + 2);
        run(target, x + w - 2, x + w - 1, y + 1);
        run(target, x + w - 1, x + w, y);
        return;
    }
    if (code.size() != 1)
        return;
    // toLatin1 turns a character outside Latin-1 into 0, which matches no case below and no bend.
    const char c = code.at(0).toLatin1();
    switch (c) {
    case '0':
        paint(target, x, y, kRing);
        return;
    case '1':
        paint(target, x, y, kFadeIn);
        return;
    case '2':
        printAt(target, x, y, "T.");
        return;
    case '3':
        printAt(target, x, y, "S.");
        return;
    case '4':
        printAt(target, x, y, "P.");
        return;
    case '5':
        printAt(target, x, y, "V");
        return;
    case '6':
        // Four copies of the six-column tile, 24 pixels in all.
        for (int i = 0; i < 4; ++i)
            paint(target, x + 6 * i, y, kVibratoTile);
        return;
    case '7':
        paint(target, x + 3, y, kWhammyTile);
        paint(target, x + 12, y, kWhammyTile);
        return;
    case '8':
        // The tie turned over: single pixels on row y+9 at both ends, with steps up to a flat run
        // on row y+6. With width 25 the run covers x+6 to x+18 and the right end pixel is x+24.
        target.PSet(x, y + 9, kBlack);
        run(target, x + 1, x + 2, y + 8);
        run(target, x + 3, x + 5, y + 7);
        run(target, x + 6, x + w - 7, y + 6);
        run(target, x + w - 6, x + w - 4, y + 7);
        run(target, x + w - 3, x + w - 2, y + 8);
        target.PSet(x + w - 1, y + 9, kBlack);
        return;
    case 'l':
        // One slanted line from (x+2, y+11) up to (x+w, y+4), so its length follows width.
        target.Line(x + 2, y + 11, x + w, y + 4, kBlack);
        return;
    case 'm':
        paint(target, x, y, kStaccato);
        return;
    case 'n':
        printAt(target, x + 2, y + 1, "AH");
        return;
    case 'o':
        printAt(target, x + 2, y + 1, "NH");
        return;
    default:
        break;
    }
    // Codes the switch did not handle fall through to the bend table; a code found in neither
    // draws nothing.
    for (const BendGlyph& b : kBends) {
        if (b.code != c)
            continue;
        paint(target, x, y, *b.arrow);
        paint(target, x + b.firstColumn, y, *b.first);
        if (b.second)
            paint(target, x + b.secondColumn, y, *b.second);
        return;
    }
}

void DrawChordTechniqueMark(DrawingSurface& target, int track, int bar, int chord, int x, int y) {
    // The tie spans the bar's chord spacing less 12, but never under 15 pixels: a spacing of 40
    // gives 28, and a spacing of 20 gives 15.
    const int tieWidth = std::max(15, fm::readBar(track, bar).ChordSpacing - 12);
    const QString code = fm::readChord(track, bar, chord).Technique;
    struct Place {
        const char* code;
        int dx;
    };
    static constexpr Place places[] = {{"0", -2}, {"1", -6}, {"2", 0},  {"3", 0},  {"4", 0},
                                       {"5", 0},  {"6", -4}, {"7", -4}, {"22", -4}};
    // Only the nine codes in places are drawn, each lifted 15 pixels above y and shifted by its
    // dx; only "22" gets the width.
    for (const Place& p : places)
        if (code == QLatin1String(p.code)) {
            DrawPixelGlyph(target, x + p.dx, y - 15, code, code == QLatin1String("22") ? tieWidth : 0);
            return;
        }
}

void DrawNoteTechniqueMark(DrawingSurface& target, const QString& code, const QString& fretText, int x, int y,
                           int spacing) {
    // An empty or non-numeric fret text draws no mark.
    if (fretText.isEmpty() || !vb::IsNumeric(fretText))
        return;
    // One- and two-character frets as laid down; longer ones (only from a file) go on by the same steps.
    const int len = int(fretText.size());
    // The mark starts past the fret digits, 5 pixels further right per character, while the span
    // shrinks by 3 per character but stays at least 12. For fret "12" at spacing 40: anchor x+15,
    // width max(12, 40-9-6) = 25.
    const int anchor = x + 5 + 5 * len;
    const int width = std::max(12, spacing - 9 - 3 * len);
    if (code.size() != 1)
        return;
    const char c = code.at(0).toLatin1();
    // '8' sits two pixels lower than the other marks and takes the width, as 'l' does. The bends
    // and 'm', 'n', 'o' have a fixed size and get 0. Other codes, including the chord codes '0' to
    // '7', draw nothing here.
    if (c == '8')
        DrawPixelGlyph(target, anchor - 2, y - 4, code, width);
    else if ((c >= '9' && c <= '9') || (c >= 'a' && c <= 'k') || c == 'm' || c == 'n' || c == 'o')
        DrawPixelGlyph(target, anchor - 3, y - 2, code, 0);
    else if (c == 'l')
        DrawPixelGlyph(target, anchor - 3, y - 2, code, width);
}

}  // namespace render
