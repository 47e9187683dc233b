#pragma once
// The large song of the kz4 benchmarks: 15 tracks x 999 bars x 32 chords, about 41 MB as kz4.
#include "document/FileStructure.h"
#include "document/Kz4File.h"

#include <algorithm>
#include <cstdint>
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

// A song of exactly `bytes` as kz4: the large song's bars, cut to about the size or repeated past
// it, then bars taken off the longest tracks until it is no longer, and the extra text made as long
// as the rest.
inline TabFile makeDocumentOfExactSize(int64_t bytes) {
    // A bar's own lines: a track of two copies less a track of one.
    const auto barBytes = [](const Bar& b) {
        TabFile one;
        one.Tracks.resize(1);
        one.Tracks[0].Bars = {b};
        const int64_t single = document::tabFileSize(one);
        one.Tracks[0].Bars = {b, b};
        return document::tabFileSize(one) - single;
    };
    TabFile f = makeDocumentOfSize(double(bytes) * 1.02);
    int64_t size = document::tabFileSize(f);
    for (size_t i = 0; size <= bytes; ++i) {
        Track& t = f.Tracks[i % f.Tracks.size()];
        t.Bars.push_back(t.Bars[(i / f.Tracks.size()) % t.Bars.size()]);
        size += barBytes(t.Bars.back());
    }
    // Counted again at the end: a last index may have taken a digit more.
    for (;;) {
        while (size > bytes) {
            Track& t =
                *std::max_element(f.Tracks.begin(), f.Tracks.end(), [](const Track& a, const Track& b) {
                    return a.Bars.size() < b.Bars.size();
                });
            size -= barBytes(t.Bars.back());
            t.Bars.pop_back();
        }
        size = document::tabFileSize(f);
        if (size <= bytes)
            break;
    }
    f.ExtraInfo = QString(qsizetype(bytes - size), u'x');
    return f;
}

// A song of about a megabyte whose lyrics take `lyricsBytes` more: the shape of a song that is
// mostly text.
inline TabFile makeTextHeavyDocument(int64_t lyricsBytes) {
    TabFile f = makeDocumentOfSize(1e6);
    f.Lyrics = QString(qsizetype(lyricsBytes), u'l');
    return f;
}

}  // namespace kz4bench
