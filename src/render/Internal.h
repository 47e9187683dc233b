#pragma once
// Shared bits of the renderer's own files.

#include "document/FileManipulation.h"
#include "document/FileStructure.h"
#include "render/DrawingSurface.h"

#include <QString>

#include <algorithm>

#include <cstdint>
#include <optional>

namespace render::internal {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x008000;

// Whether a track with this strings code shows string k (1 = highest).
inline bool stringPresent(int32_t stringsCode, int k) {
    switch (k) {
    case 5:
        return stringsCode != 1;
    case 6:
        return stringsCode != 1 && stringsCode != 2;
    case 7:
        return stringsCode == 3;
    default:
        return k >= 1 && k <= 4;
    }
}

// The bar's last chord index; an empty chord list gives -1 so that nothing is drawn for it.
inline int lastChordOf(int track, int bar) {
    if (FileManipulation::readBar(track, bar).Chords.empty())
        return -1;
    return FileManipulation::LastChordIndex(track, bar).value_or(0);
}

// The string's sounding pitch as a 16-bit integer; empty for a fret that is not numeric or a
// pitch that does not fit (only a damaged file holds one).
std::optional<int16_t> soundingPitch(int track, int bar, int chord, int string);

}  // namespace render::internal
