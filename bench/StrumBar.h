#pragma once
// The bar the playback and start-up benchmarks repeat: 4/4, eight eighth-note chords of six
// fretted notes each.
#include "document/FileStructure.h"

namespace benchsong {

inline Bar eightStrums() {
    Bar bar;
    bar.Beats = 4;
    bar.BeatUnit = 4;
    for (int c = 0; c < 8; ++c) {
        Chord chord;
        chord.Length = 3;
        for (int s = 1; s <= 6; ++s)
            chord.note(s).Fret = QString::number((c + s) % 12);
        bar.Chords.push_back(chord);
    }
    return bar;
}

}  // namespace benchsong
