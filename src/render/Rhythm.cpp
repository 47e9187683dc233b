/*
 * Draws stems, flags, beams and rests for one chord, keeping beat grouping in three globals shared
 * with the bar drawers. At each bar's start those drawers zero BeamGroupTicks, set BeatTicks to 16
 * and BarTopOffset to the bar's highest note offset, then add each chord's ticks to BeamGroupTicks
 * before drawing it. DrawRhythm compares the running sum with the beat to choose no tail, flags or
 * a beam to the next chord, and resets the sum when a group closes.
 */
#include "render/Drawing.h"
#include "render/Internal.h"

namespace render {

using namespace internal;
namespace fm = FileManipulation;

// Ticks collected in the current beam group.
int16_t BeamGroupTicks = 0;
// The tick count that closes a group.
int16_t BeatTicks = 16;
// Staff offset of the bar's highest note; every short-note stem ends at it, so the beams line up.
int16_t BarTopOffset = 0;

void ResetBeatGroup() { BeamGroupTicks = 0; }

namespace {

// Flags or beams by plain length: an eighth 1 .. a sixty-fourth 4.
int tailCount(int ticks) {
    switch (ticks) {
    case 8:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    case 1:
        return 4;
    default:
        return 0;
    }
}

int restKind(int ticks) {
    switch (ticks) {
    case 64:
        return 1;
    case 32:
        return 2;
    case 16:
        return 3;
    case 8:
        return 4;
    case 4:
        return 5;
    case 2:
        return 6;
    case 1:
        return 7;
    default:
        return 0;
    }
}

}  // namespace

void DrawRhythm(DrawingSurface& target, int track, int bar, int chord, int x, int y, int spacing) {
    const int c = fm::LengthCodeToTicks(fm::readChord(track, bar, chord).Length);
    const bool isLast = chord == lastChordOf(track, bar);
    // The last chord has no successor, so its next length counts as 0 and never matches.
    const int n = isLast ? 0 : fm::LengthCodeToTicks(fm::readChord(track, bar, chord + 1).Length);

    if (fm::IsRestChord(track, bar, chord)) {
        if (const int kind = restKind(c))
            DrawRestGlyph(target, x, y - 82, kind);
        return;
    }
    const int low = LowestNoteStaffOffset(track, bar, chord);
    // Only lengths under 16 ticks take flags or beams. Two 8-tick chords with a beat of 16: at the
    // first the sum is 8 and the next is also 8, so it beams on; at the second the sum is 16 and
    // the previous is a note, so no tail is drawn and the group resets.
    if (c < 16) {
        enum class Tail { None, Flags, Beam } tail;
        const int g = BeamGroupTicks, b = BeatTicks;
        if (g == b) {
            // A beat that closes right after a rest has nothing beamed into it, so it takes flags.
            tail = (chord > 0 && fm::IsRestChord(track, bar, chord - 1)) ? Tail::Flags : Tail::None;
            if (!isLast)
                ResetBeatGroup();
        } else if (g > b) {
            tail = Tail::Flags;
            if (!isLast)
                ResetBeatGroup();
        } else {
            tail = (!isLast && !fm::IsRestChord(track, bar, chord + 1) && n == c) ? Tail::Beam : Tail::Flags;
            // A change of length ends the group even though the beat is unfinished.
            if (!isLast && n != c)
                ResetBeatGroup();
        }
        const int k = tailCount(c);
        if (tail == Tail::Flags)
            DrawNoteFlags(target, k, x + 7, y - 116 + BarTopOffset);
        else if (tail == Tail::Beam)
            DrawBeams(target, k, x + 7, y - 115 + BarTopOffset, spacing);
        // The stem runs from the lowest note up to the bar's shared stem top.
        target.LineBox(x + 7, y - 94 + low, x + 7, y - 115 + BarTopOffset, kBlack);
    } else if (c < 64) {
        // Lengths 16 to 63 stem only to their own highest note; 64 and above get no stem.
        target.LineBox(x + 7, y - 94 + low, x + 7, y - 115 + HighestNoteStaffOffset(track, bar, chord),
                       kBlack);
    }
}

void DrawRestGlyph(DrawingSurface& target, int x, int y, int kind) {
    auto box = [&](int c1, int c2, int r1, int r2) {
        target.LineBox(x + c1, y + r1, x + c2, y + r2, kBlack);
    };
    // Kinds 1 and 2 are boxes at different heights and 3 is a drawn shape; kinds 4 to 7 share a
    // base, and other kinds draw nothing.
    switch (kind) {
    case 1:
        box(0, 8, 5, 9);
        return;
    case 2:
        box(0, 8, 9, 13);
        return;
    case 3:
        box(2, 2, 0, 0);
        box(3, 3, 1, 2);
        box(4, 4, 2, 7);
        box(5, 5, 3, 5);
        box(3, 3, 5, 13);
        box(2, 2, 6, 9);
        box(1, 1, 7, 8);
        box(4, 4, 11, 13);
        box(5, 5, 13, 13);
        box(1, 2, 11, 15);
        box(0, 0, 12, 14);
        box(2, 3, 16, 16);
        box(3, 3, 17, 17);
        return;
    default:
        break;
    }
    if (kind < 4 || kind > 7)
        return;
    box(3, 3, 1, 2);
    box(4, 5, 0, 2);
    box(6, 6, 1, 1);
    box(7, 7, 0, 0);
    target.Line(x + 8, y, x + 3, y + 16, kBlack);
    // Each higher kind adds one more hook below the last, so kind 7 draws all three.
    if (kind >= 5) {
        box(6, 6, 4, 4);
        box(5, 5, 5, 5);
        box(3, 4, 4, 6);
        box(2, 2, 5, 6);
    }
    if (kind >= 6) {
        box(4, 4, 9, 9);
        box(2, 3, 8, 10);
        box(1, 1, 9, 10);
    }
    if (kind >= 7) {
        box(3, 3, 13, 13);
        box(1, 2, 12, 14);
        box(0, 0, 13, 14);
    }
}

}  // namespace render
