#pragma once
// Starting playback (the Sequencer's PlayTab, PlayFromCursor and StartPlayTimer live in
// PlayCommands.cpp) and the preview stop that silences a chord sounded by an edit.

#include <QString>
#include <QTimer>

#include <cstdint>

namespace playback {

inline const char* const kSpeedErrorText = "Playback speed must be a numeric value between 1 and 999 SFNPS.";
inline const char* const kSpeedErrorTitle = "Error";
inline const char* const kUnreachableText =
    "Playback cannot reach the current bar from the start of the song.";
inline const char* const kUnreachableTitle = "Error";

// Milliseconds a previewed chord of the given ticks sounds at the song speed: 1000 / speed first,
// then times the ticks, rounded once, halves to even. A speed below 1 counts as 1.
int32_t PreviewStopInterval(int16_t speed, int16_t ticks);
// Restarts tmrStopSnd for the chord's length (a chord that does not exist: nothing happens).
void ArmPreviewStop(QTimer& tmrStopSnd, int track, int bar, int chord);
// The preview stop's tick: channels 0 to 8 silenced, then the timer disarmed.
void tmrStopSnd_Timer(QTimer& tmrStopSnd);

}  // namespace playback
