#pragma once
// The song the export benchmarks write: 15 tracks of `bars` bars, eight chords a bar, with
// techniques and a repeat every eight bars.
#include "document/FileManipulation.h"

namespace exportbench {

inline void buildSong(int bars) {
    FileManipulation::ResetDocument();
    Track t = Document.Tracks[0];
    Bar b = t.Bars[0];
    b.Chords.assign(8, b.Chords[0]);
    for (int k = 0; k < 8; ++k) {
        Chord& c = b.Chords[size_t(k)];
        c.Length = 3;
        c.note(1 + k % 6).Fret = QString::number(k + 3);
        c.note(1 + (k + 2) % 6).Fret = QString::number(k + 10);
        c.note(1 + (k + 2) % 6).Technique = QStringLiteral("8");
        c.Technique = k == 0 ? QStringLiteral("2") : QString();
    }
    t.Bars.assign(size_t(bars), b);
    for (int j = 3; j < bars; j += 8) {
        t.Bars[size_t(j - 2)].OpenRepeat = true;
        t.Bars[size_t(j)].RepeatCount = 1;
    }
    Document.Tracks.assign(15, t);
    for (int i = 0; i < 15; ++i)
        Document.Tracks[size_t(i)].MIDIChannel = int16_t(i < 9 ? i : i + 1 > 15 ? 15 : i + 1);
}

}  // namespace exportbench
