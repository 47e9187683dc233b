#pragma once
// A small song to draw, and ways of reading what was drawn.

#include "document/FileManipulation.h"
#include "render/Drawing.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rendertest {

namespace fm = FileManipulation;

// One six-string track in standard tuning (string 1 = 64 .. string 6 = 40).
inline void resetSong(int bars = 1, int chordsPerBar = 1) {
    fm::ResetDocument();
    if (bars > 1)
        fm::ResizeBars(0, bars - 1);
    for (int b = 0; b < bars; ++b) {
        Bar& bar = fm::barAt(0, b);
        bar.Beats = 4;
        bar.BeatUnit = 4;
        bar.Chords.assign(size_t(chordsPerBar), Chord{});
    }
}

inline Chord& chord(int bar, int c) { return fm::chordAt(0, bar, c); }

// A chord of the given length code with frets on strings 1.. (empty texts skipped).
inline void setChord(int bar, int c, int length, std::vector<QString> frets, int mod = 0) {
    Chord& ch = chord(bar, c);
    ch.Length = int16_t(length);
    ch.LengthMod = int16_t(mod);
    for (size_t s = 0; s < frets.size(); ++s)
        ch.Notes[s].Fret = frets[s];
}

// The pixels of a region: '.' white, 'X' black, '?' anything else.
inline std::vector<std::string> pixels(const QImage& img, int x, int y, int w, int h) {
    std::vector<std::string> rows;
    for (int r = 0; r < h; ++r) {
        std::string row;
        for (int c = 0; c < w; ++c) {
            const QRgb p = img.pixel(x + c, y + r) & 0xFFFFFF;
            row += p == 0xFFFFFF ? '.' : p == 0 ? 'X' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// &HBBGGRR of one pixel.
inline uint32_t colourAt(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return uint32_t(qBlue(p)) << 16 | uint32_t(qGreen(p)) << 8 | uint32_t(qRed(p));
}

}  // namespace rendertest
