#pragma once
// The play commands' messages, and the preview stop that silences a chord sounded by an edit.
// The commands themselves are Sequencer's (Sequencer.cpp).

#include "document/FileStructure.h"

#include <QString>
#include <QTimer>

#include <cstdint>

namespace playback {

inline const char* const kSpeedErrorText = "Playback speed must be a numeric value between 1 and 999 SFNPS.";
inline const char* const kSpeedErrorTitle = "Error";
inline const char* const kUnreachableText =
    "Playback cannot reach the current bar from the start of the song.";
inline const char* const kUnreachableTitle = "Error";

// The one preview-stop rule, for the editor, the Chords Manager, the Percussion Assistant and
// playback alike. Milliseconds a previewed chord of the given ticks sounds at the song speed:
// 1000 / speed first, then times the ticks, rounded once, halves to even. A speed below 1 (a file
// can hold 0) counts as 1, so a preview always ends.
int32_t PreviewStopInterval(int16_t speed, int16_t ticks);
// For a chord of Document at its speed; a chord of 0 ticks counts as 1, as playback counts it.
int32_t PreviewStopInterval(const Chord& chord);
// Restarts tmrStopSnd for the interval: stopping first restarts the countdown, so the latest
// preview decides.
void ArmPreviewStop(QTimer& tmrStopSnd, int32_t interval);
// Restarts tmrStopSnd for the chord's length (a chord that does not exist throws, nothing armed).
void ArmPreviewStop(QTimer& tmrStopSnd, int track, int bar, int chord);
// The preview stop's tick: the preview ended (EndPreview), then the timer disarmed.
void tmrStopSnd_Timer(QTimer& tmrStopSnd);
// Ends what previews sound. While a song plays, each key a preview struck gets a note-off of its
// own, so the song's notes ring to their own ends; otherwise channels 0 to 8 are silenced.
void EndPreview();
// True from a playback's timer start to its stop (any sequencer's).
bool SongPlaying();
// Counts a sequencer in or out of playing.
void SetSongPlaying(bool playing);

}  // namespace playback
