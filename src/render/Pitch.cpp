/*
 * Places pitches on the notation staff and draws note heads, sharps, ledger lines and length
 * marks. A note's pitch comes from its text through soundingPitch and becomes a vertical offset
 * via octave and natural-note tables; the offset moves 4 pixels per natural step, so a sharp
 * shares its natural's step and gets a sharp sign. A larger pitch gives a smaller offset and so is
 * drawn higher. Chord helpers scan the strings the track's strings code shows for the lowest and
 * highest pitch, and these extremes decide ledger lines and where the blue 3 goes.
 */
#include "render/Drawing.h"
#include "render/Internal.h"

#include "platform/vb/Vb.h"

#include <array>
#include <cmath>

namespace render {

using namespace internal;
namespace fm = FileManipulation;

namespace {

// Offsets of C D E F G A B for the octaves whose C is 24, 36, ... 96.
constexpr std::array<std::array<int16_t, 7>, 7> kOctaveOffsets{{
    {94, 91, 88, 84, 80, 76, 72},
    {68, 64, 60, 56, 52, 48, 44},
    {40, 36, 32, 28, 24, 20, 16},
    {12, 8, 4, 0, -4, -8, -12},
    {-16, -20, -24, -28, -32, -36, -40},
    {-44, -48, -52, -56, -60, -64, -68},
    {-72, -76, -80, -84, -88, -92, 0},
}};
// Semitone within the octave to its natural's column; a sharp shares its natural's step.
constexpr std::array<int, 12> kNaturalColumn{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

// Only pitches 25 to 104 count; within that, residues 1, 3, 6, 8 and 10 of the octave are the
// black keys, with C at residue 0.
bool isBlackKeyValue(int pitch) {
    if (pitch < 25 || pitch > 104)
        return false;
    const int r = pitch % 12;
    return r == 1 || r == 3 || r == 6 || r == 8 || r == 10;
}

}  // namespace

namespace internal {

std::optional<int16_t> soundingPitch(int track, int bar, int chord, int string) {
    // A fret that is not numeric has no pitch, whatever NotePitchText would give.
    if (!vb::IsNumeric(fm::readChord(track, bar, chord).note(string).Fret))
        return std::nullopt;
    try {
        // Rounds half to even before the range check, so 32767.5 becomes 32768 and is refused; a
        // parse overflow is refused too.
        const double v = vb::roundHalfEven(vb::toDouble(fm::NotePitchText(track, bar, chord, string)));
        if (v < -32768.0 || v > 32767.0)
            return std::nullopt;
        return int16_t(v);
    } catch (const vb::OverflowError&) {
        return std::nullopt;
    }
}

}  // namespace internal

int16_t PitchToStaffOffset(int pitch) {
    // Outside 23 to 105 the offset is 0, so such a pitch lands where pitch 65 does.
    if (pitch < 23 || pitch > 105)
        return 0;
    // 23 falls before the table's first octave, which starts at 24, so it has its own offset.
    if (pitch == 23)
        return 97;
    // The row is the octave counted from the C at 24, the column the natural: pitch 64 gives row
    // 3, column 2, offset 4, and pitch 60 gives 12.
    return kOctaveOffsets[size_t(pitch / 12 - 2)][size_t(kNaturalColumn[size_t(pitch % 12)])];
}

bool IsBlackKeyPitch(const QString& pitchText) {
    const double v = vb::toDouble(pitchText);
    // Only whole numbers count, so "61.5" is not a black key even though 61 is.
    return v == std::floor(v) && v >= 25 && v <= 104 && isBlackKeyValue(int(v));
}

int16_t LedgerLineCount(int pitch) {
    struct Span {
        int from, to;
        int16_t count;
    };
    static constexpr Span spans[] = {
        {23, 23, 10}, {24, 25, 9}, {26, 27, 8}, {28, 28, 7}, {29, 32, 6},   {33, 35, 5},    {36, 39, 4},
        {40, 42, 3},  {43, 46, 2}, {47, 49, 1}, {72, 75, 1}, {76, 78, 2},   {79, 82, 3},    {83, 85, 4},
        {86, 88, 5},  {89, 92, 6}, {93, 95, 7}, {96, 99, 8}, {100, 102, 9}, {103, 105, 10},
    };
    // Above 105 gives -1, which DrawLedgerLinesAbove turns into no lines; 50 to 71 and anything
    // below 23 give 0.
    if (pitch > 105)
        return -1;
    for (const Span& s : spans)
        if (pitch >= s.from && pitch <= s.to)
            return s.count;
    return 0;
}

namespace {

template <typename Better> int16_t chordExtreme(int track, int bar, int chord, int16_t start, Better better) {
    const int32_t code = fm::trackAt(track).StringsCode;
    int16_t result = start;
    // String 1 seeds the result whenever it has a pitch, replacing the start value outright;
    // strings 2 to 7 replace it only when better and shown by the strings code.
    if (auto p = soundingPitch(track, bar, chord, 1))
        result = *p;
    for (int k = 2; k <= 7; ++k) {
        if (!stringPresent(code, k))
            continue;
        if (auto p = soundingPitch(track, bar, chord, k); p && better(*p, result))
            result = *p;
    }
    // With no numeric fret the start value comes back: 200 for lowest and -200 for highest, both
    // mapping to offset 0.
    return result;
}

}  // namespace

int16_t LowestPitchInChord(int track, int bar, int chord) {
    return chordExtreme(track, bar, chord, 200, [](int16_t a, int16_t b) { return a < b; });
}

int16_t HighestPitchInChord(int track, int bar, int chord) {
    return chordExtreme(track, bar, chord, -200, [](int16_t a, int16_t b) { return a > b; });
}

ChordExtremes ChordPitchExtremes(int track, int bar, int chord) {
    return {LowestPitchInChord(track, bar, chord), HighestPitchInChord(track, bar, chord)};
}

int16_t LowestNoteStaffOffset(int track, int bar, int chord) {
    return PitchToStaffOffset(LowestPitchInChord(track, bar, chord));
}

int16_t HighestNoteStaffOffset(int track, int bar, int chord) {
    return PitchToStaffOffset(HighestPitchInChord(track, bar, chord));
}

int16_t HighestNoteOffsetInBar(int track, int bar) {
    if (fm::readBar(track, bar).Chords.empty())
        return 0;
    // The smallest offset belongs to the highest note in the bar; the first chord seeds the
    // minimum.
    int16_t result = HighestNoteStaffOffset(track, bar, 0);
    const int last = lastChordOf(track, bar);
    for (int i = 0; i <= last; ++i)
        result = std::min(result, HighestNoteStaffOffset(track, bar, i));
    return result;
}

void DrawNoteHead(DrawingSurface& target, int x, int y, int hollow) {
    static constexpr int strokes[][4] = {
        {0, 2, 1, 5}, {1, 6, 5, 6}, {1, 1, 2, 1}, {2, 0, 6, 0}, {6, 1, 7, 4}, {5, 5, 6, 5},
    };
    for (const auto& s : strokes)
        target.LineBox(x + s[0], y + s[1], x + s[2], y + s[3], kBlack);
    // Zero fills the head's inside; any other value leaves it hollow.
    if (hollow == 0)
        target.LineBox(x + 1, y + 1, x + 6, y + 5, kBlack);
}

void DrawSharpSign(DrawingSurface& target, int x, int y) {
    static constexpr int strokes[][4] = {
        {3, 0, 3, 1}, {6, 0, 6, 1}, {1, 2, 7, 3}, {2, 4, 2, 5},
        {5, 4, 5, 5}, {0, 5, 6, 6}, {1, 7, 1, 8}, {4, 7, 4, 8},
    };
    for (const auto& s : strokes)
        target.LineBox(x + s[0], y + s[1], x + s[2], y + s[3], kBlack);
}

void DrawNotationNote(DrawingSurface& target, int track, int bar, int chord, const QString& fretText,
                      int lengthCode, int x, int y, int string) {
    // Works out the chord's extremes for this one note; the other overload lets a caller reuse one
    // result across the chord's notes.
    DrawNotationNote(target, track, bar, chord, fretText, lengthCode, x, y, string,
                     ChordPitchExtremes(track, bar, chord));
}

void DrawNotationNote(DrawingSurface& target, int track, int bar, int chord, const QString& fretText,
                      int lengthCode, int x, int y, int string, const ChordExtremes& extremes) {
    if (!vb::IsNumeric(fretText))
        return;
    const std::optional<int16_t> pitch = soundingPitch(track, bar, chord, string);
    if (!pitch)
        return;  // a pitch beyond 16 bits: nothing to place
    const int offset = PitchToStaffOffset(*pitch);
    const int ticks = fm::LengthCodeToTicks(lengthCode);
    // 64 and 32 ticks draw hollow heads, every other length a filled one.
    DrawNoteHead(target, x, y - 96 + offset, (ticks == 64 || ticks == 32) ? -1 : 0);
    if (IsBlackKeyPitch(fm::NotePitchText(track, bar, chord, string)))
        DrawSharpSign(target, x - 8, y - 97 + offset);
    const int16_t lowest = extremes.lowest;
    // Ledger lines come from the chord's extremes, not from this note, so every note of a chord
    // draws the same lines.
    if (lowest < 52)
        DrawLedgerLinesBelow(LedgerLineCount(lowest), target, x, y - 53);
    const int16_t highest = extremes.highest;
    if (highest > 68)
        DrawLedgerLinesAbove(LedgerLineCount(highest), target, x, y - 93);
    const int16_t mod = fm::readChord(track, bar, chord).LengthMod;
    if (mod == 1) {
        target.CurrentX = x + 3;
        // Placed from the chord's lowest note, so every note of the chord prints it at the same
        // spot.
        target.CurrentY = y - 84 + PitchToStaffOffset(lowest);
        target.FontSize = 7;
        target.ForeColor = kBlue;
        target.Print(QStringLiteral("3"));
        target.FontSize = 8;
        target.ForeColor = kBlack;
    }
    if (mod == 2) {
        // The dot keeps to a space: beside the head of a note in a space, above a note on a line, so
        // no staff or ledger line runs through it.
        const bool onLine = (offset % 8 + 8) % 8 == 0;
        target.CurrentX = x + 6;
        target.CurrentY = y - 122 + offset + (onLine ? 0 : 3);
        target.FontSize = 21;
        target.Print(QStringLiteral("."));
        target.FontSize = 8;
    }
}

}  // namespace render
