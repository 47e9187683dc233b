#pragma once
// What a song may hold: the values a kz4 file keeps and reads back. The reader refuses anything
// else, Save will not write it, the imports bring what they read within it, and the Music
// Formatter offers nothing beyond it.

#include "document/FileStructure.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace document {

inline constexpr int kMinBeats = 1;
inline constexpr int kMaxBeats = 32;
inline constexpr std::array<int, 6> kBeatUnits = {1, 2, 4, 8, 16, 32};
inline constexpr int kMaxRepeatCount = 15;
// A file may list this many tracks; the main window and the imports make at most kMaxTracksMade.
inline constexpr int kMaxTracks = 16;
inline constexpr int kMaxTracksMade = 15;
// Tracks, bars and chords are counted by a 16-bit last index.
inline constexpr std::size_t kMaxListLength = 32768;
// The longest text (a title, the lyrics, a track name) in characters. A kz4 file keeps each text
// on one line of one byte a character, so this is also its longest line: a longer line, or a
// source with no line ends, is refused at once.
inline constexpr std::size_t kMaxTextLength = std::size_t(64) << 20;
inline constexpr std::size_t kMaxLineBytes = kMaxTextLength;

bool beatsHeld(int beats);
bool beatUnitHeld(int unit);
bool meterHeld(int beats, int unit);
bool repeatCountHeld(int count);

// Why a file cannot hold the value, as the user reads it after a place ("bar 3: ..."); empty
// when it can.
QString beatsFault(int beats);
QString beatUnitFault(int unit);
QString repeatCountFault(int count);
QString trackCountFault(std::size_t tracks);
// what names the text ("lyrics", "name").
QString textLengthFault(const QString& text, const char* what);
// The characters of text as a file counts them: a character beyond 16 bits is one.
std::size_t textLength(const QString& text);

// The first place in the song that a kz4 file cannot hold and why ("Track 1 ("Bass"), bar 3:
// ..."), or nothing when the whole song can be saved and read back.
std::optional<QString> whatFileCannotHold(const TabFile& file);
// In the same words, a text too long to read, met in a file ("The song: the lyrics text has more
// than ... characters."). readSoFar is the song read up to it, which tells its place: the song's
// header, the last track's name, or the last chord of the last bar; what names the text.
QString overlongTextFault(const TabFile& readSoFar, const char* what);

struct Meter {
    int beats = 4;
    int unit = 4;
    bool operator==(const Meter&) const = default;
};

// A time signature a file can hold for beats / unit: itself when it is one; else the one whose
// bar has the same length in 64ths (rounded as a bar counts it) where there is one, the nearest
// length where there is not, then the lower number nearest the given one. Nothing for a
// numerator or denominator below 1, which is no time signature.
std::optional<Meter> heldMeterFor(int beats, int unit);
// A bar's length in 64ths as the program counts it: beats / unit x 64, rounded half to even.
int64_t barTicksOf(int beats, int unit);

}  // namespace document
