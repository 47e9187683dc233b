/*
 * Builds a test document with the given number of bars, each given 16 chords whose values follow
 * modular patterns of the global chord index k = bar * 16 + chord, so lengths, modifiers, strokes,
 * techniques, texts, rests, dead notes and repeats all occur. bars must be at least 1 for the
 * resize to be meaningful. The title and author fields are fixed texts.
 */
#pragma once
// A song that uses every mark the score can show: all lengths, rests, modifiers, strokes,
// techniques, volumes, dead notes, percussion, repeats, texts, ledger lines and sharps.

#include "document/FileManipulation.h"

#include <QString>

namespace rendertest {

inline void buildRichSong(int bars) {
    namespace fm = FileManipulation;
    fm::ResetDocument();
    Document.Title = QStringLiteral("Every Mark");
    Document.Artist = QStringLiteral("The Testers");
    Document.Author = QStringLiteral("render");
    fm::ResizeBars(0, bars - 1);
    // Indexed by k % 12; the last three entries are empty, so a quarter of chords get no chord
    // technique.
    static const char* chordCodes[] = {"0", "1", "2", "3", "4", "5", "6", "7", "22", "", "", ""};
    // Eighteen note codes indexed by k % 18; the last is empty.
    static const char* noteCodes[] = {"8", "9", "a", "b", "c", "d", "e", "f", "g",
                                      "h", "i", "j", "k", "l", "m", "n", "o", ""};
    // Indexed by (i + b) % 16, so the pattern shifts by one chord in each following bar.
    static const int lengths[] = {3, 3, 2, 2, 2, 2, 4, 1, 1, 3, 3, 5, 0, 3, 6, 3};
    for (int b = 0; b < bars; ++b) {
        Bar& bar = fm::barAt(0, b);
        // Every third bar (b % 3 == 2, such as bar 2) is 6/8; the rest are 4/4.
        bar.Beats = int16_t(b % 3 == 2 ? 6 : 4);
        bar.BeatUnit = int16_t(b % 3 == 2 ? 8 : 4);
        // Bar 0 and every fifth bar after open a repeat, and the bar following each closes it with
        // a count of 2.
        bar.OpenRepeat = b % 5 == 0;
        bar.RepeatCount = int16_t(b % 5 == 1 ? 2 : 0);
        bar.Chords.assign(16, Chord{});
        for (int i = 0; i < 16; ++i) {
            Chord& c = bar.Chords[size_t(i)];
            const int k = b * 16 + i;
            c.Length = int16_t(lengths[(i + b) % 16]);
            // k % 7 of 3 gives modifier 1 and of 5 gives 2; for example k = 10 gives 1.
            c.LengthMod = int16_t(k % 7 == 3 ? 1 : k % 7 == 5 ? 2 : 0);
            c.Stroke = k % 4 == 1 ? 1 : k % 4 == 2 ? 2 : 0;
            c.Technique = QString::fromLatin1(chordCodes[k % 12]);
            // The tempo text wins when both patterns match the same chord.
            if (k % 9 == 4)
                c.Text = QStringLiteral("t=120");
            else if (k % 11 == 7)
                c.Text = QStringLiteral("Am");
            if (k % 8 == 6)
                continue;  // a rest of this chord's length
            // For example k = 9 is not a rest (9 % 8 = 1) and takes this branch.
            if (k % 13 == 9) {
                c.Notes[1].Fret = QStringLiteral("X");
                c.Notes[4].Fret = QStringLiteral("D12");
                continue;  // dead note and percussion only: drawn as a rest
            }
            // Fret in 0..21; k = 5 gives 25 % 22 = 3.
            const int fret = (k * 5) % 22;
            c.Notes[0].Fret = QString::number(fret);
            c.Notes[0].Technique = QString::fromLatin1(noteCodes[k % 18]);
            c.Notes[0].Volume = int16_t(k % 8);
            c.Notes[2].Fret = QString::number((k * 3) % 13);
            c.Notes[2].Volume = int16_t((k + 3) % 8);
            c.Notes[2].Technique = QString::fromLatin1(noteCodes[(k + 5) % 18]);
            // Notes[5] is filled only on every third chord, and the fret cycles 0..3.
            if (k % 3 == 0) {
                c.Notes[5].Fret = QString::number(k % 4);
                c.Notes[5].Volume = int16_t((k + 1) % 7);
            }
            // Notes[3] gets a dead note on chords with k % 10 == 2.
            if (k % 10 == 2)
                c.Notes[3].Fret = QStringLiteral("X");
        }
    }
}

}  // namespace rendertest
