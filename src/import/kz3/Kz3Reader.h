#pragma once
// Reader of the earlier kz3 text format: a song header, track headers, tunings and a grid of
// fretted and drum cells, one value per line, meaning given by position only. Qt Core only.

#include "document/FileStructure.h"
#include "document/SongLimits.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kz3 {

// The box every failed import shows, whatever went wrong.
inline constexpr char16_t kImportFailedText[] =
    u"The file was not imported successfully. It is recommended that you restart Plectrona.";
// The box for a file refused before it was read as a song, followed by the reason.
inline constexpr char16_t kImportRefusedText[] = u"The file was not imported successfully.";
inline constexpr char16_t kImportFailedTitle[] = u"Error";
inline constexpr char16_t kRepeatRemovedText[] = u"Rpt Info Removed!";
inline constexpr char16_t kImportDoneTitle[] = u"Import";
inline constexpr char16_t kOpenFilter[] = u"Plectrona 3.0 Music|*.kz3";

// The import keeps at most this many tracks; the cells of any further track are read and dropped.
inline constexpr int kMaxTracks = document::kMaxTracksMade;
inline constexpr int kSlotsPerBar = 32;

struct GhostChordOptions {
    bool GhostChords = true;
    int16_t GhostVolume = 0; // volume code written into filled notes, 0 FFF .. 6 PP
};

// The song read, or why and where the read stopped.
struct ReadResult {
    std::optional<TabFile> song;
    QString reason; // for logs and tests; the user sees kImportFailedText
    // Why the file was refused before it was read as a song (not a file, too large, no lines), or
    // why Save would refuse the song it holds (document::whySaveRefuses), as the user reads it;
    // empty when the read itself failed.
    QString refusal;
    int line = 0;   // 1-based line where the read stopped, 0 when not at a line
    // What the import changed so that a Plectrona file can hold the song, for the user.
    QStringList changes;

    bool ok() const { return song.has_value(); }
};

// Reads kz3 bytes (Windows-1252, CR LF lines) into a new song. Document is used as the work area
// and holds the song it held before when this returns. Never throws.
ReadResult ReadKz3(std::string_view bytes, const GhostChordOptions &options);
// Reads the kz3 file at path. Never throws.
ReadResult ReadKz3File(const QString &path, const GhostChordOptions &options);

// True when a fret text of strings 1..6 of that chord of Document is exactly ">";
// RangeError for a chord outside it.
bool ChordHasRepeatMarker(int track, int bar, int chord);

// Percussion fret text of a drum cell: "D1".."D46" for keys 35..80; nullopt for anything else.
std::optional<QString> DrumCellFret(const QString &cell);

// Removes from Document every chord that holds no numeric fret, dead note or percussion code,
// later chords moving down; a bar keeps its last remaining chord.
void RemoveAssumedRests();

// The two choices the options dialog applies to Document after a successful import.
void ApplyImportChoices(bool keepReverb, bool removeRests);

} // namespace kz3
