#pragma once
// Time in the imported tablature counted exactly, in thirds of a 64th: a complete group of three
// equal triplets lasts its plain length (three 1/8 triplets are a 1/4).

#include "document/FileManipulation.h"

#include <string>

namespace miditest {

inline int chordThirds(const Chord& c) {
    if (c.LengthMod == 1)
        return 2 * FileManipulation::LengthCodeToTicks(c.Length);
    return 3 * FileManipulation::StrumTicks(c.Length, c.LengthMod);
}

// 1 when the bar holds exactly its time signature, 2 when more, 0 when less; -1 when a triplet
// stands outside a complete group of three equal ones that starts on a multiple of its group.
inline int barState(const Bar& b) {
    int total = 0;
    int run = 0;
    int runLength = -1;
    for (const Chord& c : b.Chords) {
        if (c.LengthMod == 1) {
            if (run == 0 && total % (3 * chordThirds(c)) != 0)
                return -1;
            if (run > 0 && c.Length != runLength)
                return -1;
            runLength = c.Length;
            run = (run + 1) % 3;
        } else if (run != 0) {
            return -1;
        }
        total += chordThirds(c);
    }
    if (run != 0)
        return -1;
    const int length = 3 * int(double(b.Beats) / b.BeatUnit * 64.0 + 0.5);
    return total == length ? 1 : total > length ? 2 : 0;
}

// A bar as "len[fret1,...]" with trailing empty strings left out, chords joined by blanks: "." dotted,
// "t" triplet, "~" tied, "{text}" chord text.
inline std::string barText(const Bar& bar) {
    std::string out;
    for (const Chord& c : bar.Chords) {
        int last = 0;
        for (int s = 1; s <= 7; ++s)
            if (!c.note(s).Fret.isEmpty())
                last = s;
        std::string frets;
        for (int s = 1; s <= last; ++s)
            frets += (s > 1 ? "," : "") + c.note(s).Fret.toStdString();
        out += (out.empty() ? "" : " ") + std::to_string(c.Length) + (c.LengthMod == 2 ? "." : "") +
               (c.LengthMod == 1 ? "t" : "") + (c.Technique == "22" ? "~" : "") + "[" + frets + "]" +
               (c.Text.isEmpty() ? "" : "{" + c.Text.toStdString() + "}");
    }
    return out;
}

}  // namespace miditest
