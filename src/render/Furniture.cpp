/*
 * Draws the fixed parts of a staff line: horizontal staff lines closed by vertical end lines, a
 * treble clef built from a table of box strokes, a time signature read from the bar's Beats and
 * BeatUnit, and a per-chord stroke mark. Every shape goes through the target's LineBox or Line in
 * black, offset from the caller's x and y. DrawTimeSignatureDigit changes the target's font and
 * puts only the face back, so callers see size 8 afterwards. DrawStrokeMark moves the caller's x
 * left by 3 before it checks anything.
 */
#include "render/Drawing.h"
#include "render/Internal.h"

namespace render {

using namespace internal;
namespace fm = FileManipulation;

// Lines sit spacing apart going down from y, so five lines at spacing 8 span y to y+32, and the
// two verticals at x and x+width cover exactly that span.
void DrawStaffLines(DrawingSurface& target, int x, int y, int width, int count, int spacing) {
    for (int i = 0; i < count; ++i)
        target.LineBox(x, y + i * spacing, x + width, y + i * spacing, kBlack);
    target.LineBox(x, y, x, y + (count - 1) * spacing, kBlack);
    target.LineBox(x + width, y, x + width, y + (count - 1) * spacing, kBlack);
}

void DrawTrebleClef(DrawingSurface& target, int x, int y) {
    // Each row is x1, y1, x2, y2 as offsets from (x, y) handed to LineBox, so the clef only moves
    // and never scales.
    static constexpr int strokes[65][4] = {
        {11, 8, 11, 24},  {12, 6, 12, 9},   {13, 4, 13, 6},   {14, 2, 14, 5},   {15, 1, 15, 4},
        {16, 0, 16, 3},   {17, 1, 17, 3},   {18, 3, 18, 16},  {19, 6, 19, 13},  {17, 10, 17, 18},
        {16, 13, 16, 19}, {15, 15, 15, 20}, {14, 16, 14, 21}, {13, 17, 13, 22}, {12, 18, 12, 28},
        {10, 20, 10, 25}, {8, 21, 9, 26},   {7, 22, 7, 27},   {6, 23, 6, 28},   {5, 24, 5, 29},
        {4, 25, 4, 31},   {3, 26, 3, 32},   {2, 28, 2, 34},   {1, 29, 1, 30},   {0, 31, 1, 39},
        {1, 40, 1, 41},   {2, 41, 2, 42},   {3, 43, 3, 43},   {4, 44, 4, 44},   {5, 45, 5, 45},
        {6, 46, 7, 46},   {7, 47, 16, 47},  {14, 48, 14, 49}, {15, 50, 15, 58}, {8, 53, 5, 59},
        {4, 54, 4, 60},   {3, 55, 3, 58},   {5, 60, 5, 61},   {9, 55, 9, 58},   {6, 61, 6, 61},
        {7, 62, 11, 62},  {12, 61, 13, 61}, {14, 59, 14, 60}, {13, 60, 13, 60}, {13, 29, 13, 30},
        {12, 30, 12, 30}, {10, 31, 17, 34}, {13, 35, 13, 39}, {14, 39, 14, 46}, {9, 32, 9, 36},
        {8, 33, 8, 42},   {7, 34, 7, 41},   {6, 35, 6, 39},   {9, 42, 9, 42},   {10, 43, 10, 43},
        {10, 35, 11, 35}, {18, 32, 18, 37}, {16, 35, 17, 35}, {17, 36, 17, 36}, {19, 33, 19, 44},
        {20, 34, 20, 43}, {21, 36, 21, 41}, {18, 44, 18, 45}, {17, 45, 17, 46}, {16, 46, 16, 46},
    };
    for (const auto& s : strokes)
        target.LineBox(x + s[0], y + s[1], x + s[2], y + s[3], kBlack);
}

void DrawTimeSignature(DrawingSurface& target, int track, int bar, int x, int y) {
    const Bar& b = fm::readBar(track, bar);
    const int beats = b.Beats, unit = b.BeatUnit;
    DrawTimeSignatureDigit(target, beats, x, y);
    // The second number sits 16 below the first.
    DrawTimeSignatureDigit(target, unit, x, y + 16);
}

void DrawTimeSignatureDigit(DrawingSurface& target, int value, int x, int y) {
    target.CurrentX = x;
    target.CurrentY = y;
    const QString face = target.FontName;
    target.FontSize = 14;
    target.FontName = QStringLiteral("MS Serif");
    target.PrintNumber(value);
    // The size is left at 8 whatever it was before the call, while the face is put back.
    target.FontSize = 8;
    target.FontName = face;
}

void DrawStrokeMark(DrawingSurface& target, int track, int bar, int chord, int& x, int y) {
    // x is a reference and shrinks by 3 even when nothing is drawn, so the caller's position
    // shifts on every call.
    x -= 3;
    const int32_t stroke = fm::readChord(track, bar, chord).Stroke;
    if (stroke == 0)
        return;
    if (fm::IsRestChord(track, bar, chord))
        return;
    // The mark hangs under the tablature: by stringPresent, codes 1, 2, 0 and 3 show 4, 5, 6 and 7
    // strings, and the offset grows 10 per string, from y+45 to y+75.
    int t = 0;
    switch (fm::trackAt(track).StringsCode) {
    case 1:
        t = y + 45;
        break;
    case 2:
        t = y + 55;
        break;
    case 0:
        t = y + 65;
        break;
    case 3:
        t = y + 75;
        break;
    default:
        return;  // no staff to hang the mark under
    }
    // Stroke 2 draws a box with two legs, stroke 1 a V of two lines; any other nonzero value draws
    // nothing.
    if (stroke == 2) {
        target.LineBox(x, t, x + 10, t + 5, kBlack);
        target.LineBox(x, t + 6, x, t + 12, kBlack);
        target.LineBox(x + 10, t + 6, x + 10, t + 12, kBlack);
    } else if (stroke == 1) {
        target.Line(x + 2, t, x + 6, t + 12, kBlack);
        target.Line(x + 6, t + 12, x + 10, t - 1, kBlack);
    }
}

}  // namespace render
