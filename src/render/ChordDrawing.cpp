/*
 * Draws one chord of a track's bar onto a DrawingSurface, reading the chord, bar and track through
 * FileManipulation. DrawChordFull stacks fret numbers on white boxes shaded by volume, note and
 * chord technique marks, the stroke mark, notation notes, rhythm, green chord text and rest marks.
 * DrawChordTabOnly keeps only the fret numbers, technique marks and text. Each printing helper
 * sets CurrentX, CurrentY, ForeColor or FontSize itself and then puts black and size 8 back, so
 * the next helper starts from those defaults.
 */
#include "render/Drawing.h"
#include "render/Internal.h"

namespace render {

using namespace internal;
namespace fm = FileManipulation;

// Volume code 0 gives black, and each higher code a lighter grey: code 3 gives 0x727272. Any code
// outside 0..7 falls back to black.
uint32_t VolumeToGray(int volume) {
    static constexpr uint32_t greys[8] = {0x000000, 0x414141, 0x585858, 0x727272,
                                          0x919191, 0xA0A0A0, 0xC0C0C0, 0xDBDBDB};
    return (volume >= 0 && volume <= 7) ? greys[volume] : 0x000000;
}

void DrawTextBackground(const QString& text, uint32_t colour, DrawingSurface& target, int x, int y) {
    // As wide as the text, or to the edge for one that runs past it.
    const qsizetype shown = std::min(text.size(), target.textRoom(x) + 1);
    // Each shown character takes 8 units. For the text "12" at x = 100 with room to spare, right =
    // 116, and the box spans 98..116.
    int right = x + 8 * int(shown);
    if (target.TextRight)  // the text stops at the bar's end, and so does its box
        right = std::min(right, *target.TextRight - 1);
    // The TextRight clamp can pull right left of the box's start; then no box is drawn.
    if (right < x - 2)
        return;
    target.LineBox(x - 2, y, right, y + 4, colour);
}

void DrawTextOnBox(DrawingSurface& target, const QString& text, int x, int y, uint32_t colour) {
    if (text.isEmpty())
        return;
    // The box is drawn 7 units below the print position, so it lies under the printed text.
    DrawTextBackground(text, kWhite, target, x, y + 7);
    target.CurrentX = x;
    target.CurrentY = y;
    target.ForeColor = colour;
    target.Print(text);
    target.ForeColor = kBlack;
}

void DrawFretNumbers(DrawingSurface& target, int track, int bar, int chord, int x, int y) {
    const int32_t code = fm::trackAt(track).StringsCode;
    const Chord& c = fm::readChord(track, bar, chord);
    // Strings 1 to 7 go downward, 10 units apart; a string missing from the track's StringsCode
    // gets no number.
    for (int k = 1; k <= 7; ++k) {
        if (!stringPresent(code, k))
            continue;
        const Note& n = c.note(k);
        DrawTextOnBox(target, n.Fret, x, y + 10 * (k - 1), VolumeToGray(n.Volume));
    }
}

void DrawNotationNotes(DrawingSurface& target, int track, int bar, int chord, int x, int y) {
    const int32_t code = fm::trackAt(track).StringsCode;
    const ChordExtremes extremes = ChordPitchExtremes(track, bar, chord);
    for (int k = 7; k >= 1; --k) {
        if (!stringPresent(code, k))
            continue;
        const Chord& c = fm::readChord(track, bar, chord);
        DrawNotationNote(target, track, bar, chord, c.note(k).Fret, c.Length, x, y, k, extremes);
    }
}

void DrawNoteTechniques(DrawingSurface& target, int track, int bar, int chord, int x, int y) {
    const int spacing = fm::readBar(track, bar).ChordSpacing;
    // Unlike the fret numbers, every one of the seven strings is passed on here, whether or not
    // the track has it.
    for (int k = 7; k >= 1; --k) {
        const Note& n = fm::readChord(track, bar, chord).note(k);
        DrawNoteTechniqueMark(target, n.Technique, n.Fret, x, y + 10 * (k - 1), spacing);
    }
}

void DrawChordText(const QString& text, DrawingSurface& target, int x, int y) {
    target.CurrentX = x;
    target.CurrentY = y;
    target.ForeColor = kGreen;
    target.Print(text);
    target.ForeColor = kBlack;
}

void DrawChordFull(DrawingSurface& target, int track, int bar, int chord, int x, int y, int /*spacing*/) {
    DrawFretNumbers(target, track, bar, chord, x, y);
    DrawNoteTechniques(target, track, bar, chord, x, y);
    DrawChordTechniqueMark(target, track, bar, chord, x, y);
    DrawStrokeMark(target, track, bar, chord, x, y);  // from here on x stands 3 units left
    DrawNotationNotes(target, track, bar, chord, x, y);
    DrawRhythm(target, track, bar, chord, x, y, fm::readBar(track, bar).ChordSpacing);
    const Chord& c = fm::readChord(track, bar, chord);
    if (!c.Text.isEmpty())
        DrawChordText(c.Text, target, x, y - 15);
    const bool rest = fm::IsRestChord(track, bar, chord);
    // Only a rest chord gets these marks: LengthMod 1 gives a small blue "3", and LengthMod 2
    // gives a large dot.
    if (rest && c.LengthMod == 1) {
        target.CurrentX = x + 3;
        target.CurrentY = y - 54;
        target.FontSize = 7;
        target.ForeColor = kBlue;
        target.Print(QStringLiteral("3"));
        target.FontSize = 8;
        target.ForeColor = kBlack;
    }
    if (rest && c.LengthMod == 2) {
        target.CurrentX = x;
        target.CurrentY = y - 60;
        target.FontSize = 21;
        target.Print(QStringLiteral("."));
        target.FontSize = 8;
    }
}

void DrawChordTabOnly(DrawingSurface& target, int track, int bar, int chord, int x, int y, int /*spacing*/) {
    // Only the tab parts are drawn here: no stroke, notation, rhythm or rest marks.
    DrawFretNumbers(target, track, bar, chord, x, y);
    DrawNoteTechniques(target, track, bar, chord, x, y);
    DrawChordTechniqueMark(target, track, bar, chord, x, y);
    const QString text = fm::readChord(track, bar, chord).Text;
    if (!text.isEmpty())
        DrawChordText(text, target, x, y - 15);
}

}  // namespace render
