/*
 * Draws small notation glyphs pixel by pixel or as thin boxes: note flags from a nine-point
 * pattern, stacked beams, ledger lines above or below a note, and repeat signs. Repeat starts and
 * ends share one helper that draws the bar line and two smoothed dots, and differ only in which
 * side of the line the dots fall.
 */
#include "render/Drawing.h"
#include "render/Internal.h"

#include "platform/vb/Vb.h"

namespace render {

using internal::kBlack;

void DrawNoteFlags(DrawingSurface& target, int count, int x, int y) {
    // Each (dx, dy) pair is one pixel of a flag; flag i repeats the pattern 3 pixels lower.
    static constexpr int stroke[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2},
                                        {2, 3}, {3, 3}, {3, 4}, {3, 5}};
    // A negative count (only a damaged value) draws nothing rather than running on.
    for (int i = 0; i < count; ++i)
        for (const auto& p : stroke)
            target.PSet(x + p[0], y + 3 * i + p[1], kBlack);
}

void DrawBeams(DrawingSurface& target, int count, int x, int y, int length) {
    for (int i = 0; i < count; ++i)
        target.LineBox(x, y + 3 * i, x + length, y + 3 * i - 1, kBlack);
}

void DrawLedgerLinesAbove(int count, DrawingSurface& target, int x, int y) {
    // count+1 lines are drawn, 8 apart above y: count 2 gives lines at y-24, y-16 and y-8, and a
    // count of -1 draws none.
    for (int k = count + 1; k >= 1; --k)
        target.LineBox(x, y - 8 * k, x + 12, y - 8 * k, kBlack);
}

void DrawLedgerLinesBelow(int count, DrawingSurface& target, int x, int y) {
    // At most 8 lines are drawn, the first on y itself.
    for (int i = 0; i < count && i < 8; ++i)
        target.LineBox(x, y + 8 * i, x + 12, y + 8 * i, kBlack);
}

namespace {

// The repeat dot, row by row: grey corners and edges smooth it against the page.
constexpr uint32_t kRepeatDot[5][5] = {
    {0xDFDFDF, 0x4F4F4F, 0x000000, 0x4F4F4F, 0xDFDFDF}, {0x404040, 0x000000, 0x000000, 0x000000, 0x404040},
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, {0x404040, 0x000000, 0x000000, 0x000000, 0x404040},
    {0xE0E0E0, 0x505050, 0x000000, 0x505050, 0xE0E0E0},
};

void drawRepeatSign(DrawingSurface& target, int x, int y, int height, int dotColumn) {
    target.LineBox(x + 2, y, x + 2, y + height, kBlack);
    // The dots sit 5 above and below the middle of the height, rounded half to even: y 0 and
    // height 32 put their tops at 11 and 21.
    const int t1 = int(vb::roundHalfEven(y + height / 2.0 - 5));
    const int t2 = int(vb::roundHalfEven(y + height / 2.0 + 5));
    for (int top : {t1, t2})
        for (int c = 0; c < 5; ++c)
            for (int r = 0; r < 5; ++r)
                target.PSet(dotColumn + c, top + r, kRepeatDot[r][c]);
}

}  // namespace

void DrawRepeatStart(DrawingSurface& target, int x, int y, int height) {
    // The dots go right of the line at x+2 for a start, and left of it for an end.
    drawRepeatSign(target, x, y, height, x + 3);
}

void DrawRepeatEnd(DrawingSurface& target, int x, int y, int height) {
    drawRepeatSign(target, x, y, height, x - 3);
}

}  // namespace render
