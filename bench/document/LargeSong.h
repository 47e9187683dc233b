#pragma once
// The large song of the kz4 benchmarks: 15 tracks x 999 bars x 32 chords, about 41 MB as kz4.
#include "document/FileStructure.h"

#include <algorithm>
#include <random>

namespace kz4bench {

inline TabFile makeLargeDocument() {
    std::mt19937 rng(7);
    TabFile f;
    f.Title = QStringLiteral("Large");
    f.Speed = 10;
    f.Tracks.resize(15);
    for (size_t t = 0; t < f.Tracks.size(); ++t) {
        Track& tr = f.Tracks[t];
        tr.Name = QStringLiteral("Track %1").arg(t);
        tr.Instrument = 24;
        tr.MIDIChannel = int16_t(t < 9 ? t : t + 1);
        tr.Tuning = {35, 40, 45, 50, 55, 59, 64};
        tr.Bars.resize(999);
        for (Bar& b : tr.Bars) {
            b.Beats = 4;
            b.BeatUnit = 4;
            b.Chords.resize(32);
            for (Chord& c : b.Chords) {
                c.Length = 1;
                for (int s = 1; s <= 6; ++s) {
                    if (rng() % 3 == 0) {
                        c.note(s).Fret = QString::number(rng() % 24);
                        c.note(s).Volume = int16_t(rng() % 7);
                    }
                }
                if (rng() % 50 == 0)
                    c.Text = QStringLiteral("t=120");
                if (rng() % 20 == 0)
                    c.note(1).Technique = QStringLiteral("8");
            }
        }
    }
    return f;
}

// The large song cut to about `bytes` of kz4: the same bars, fewer of them (about 2.75 kB each),
// on all 15 tracks from 2.75 MB up and on one track below.
inline TabFile makeDocumentOfSize(double bytes) {
    TabFile f = makeLargeDocument();
    const double bars = std::max(1.0, bytes / 41.3e6 * 15 * 999);
    const size_t tracks = bars >= 15 * 64 ? 15 : 1;
    f.Tracks.resize(tracks);
    for (Track& t : f.Tracks)
        t.Bars.resize(std::min<size_t>(999, size_t(bars / double(tracks) + 0.5)));
    return f;
}

}  // namespace kz4bench
