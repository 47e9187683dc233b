/*
 * Works out how long an edit's chord preview sounds, arms the stop timer with it, and ends the
 * preview when it fires; a count of playing sequencers decides whether the end silences whole
 * channels or only the preview's own keys.
 */
#include "playback/PlayCommands.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/Sequencer.h"

#include <algorithm>
#include <atomic>

namespace playback {

namespace fm = FileManipulation;

int32_t PreviewStopInterval(int16_t speed, int16_t ticks) {
    // Example: speed 8 and 3 ticks give 125 ms per tick, so 375 ms.
    const double perTick = 1000.0 / std::max<int16_t>(speed, 1);
    return vb::CLng(perTick * ticks);
}

int32_t PreviewStopInterval(const Chord& chord) {
    return PreviewStopInterval(Document.Speed, PlayedTicks(chord.Length, chord.LengthMod));
}

void ArmPreviewStop(QTimer& tmrStopSnd, int32_t interval) {
    tmrStopSnd.stop();
    tmrStopSnd.setInterval(std::max<int32_t>(interval, 1));
    tmrStopSnd.start();
}

void ArmPreviewStop(QTimer& tmrStopSnd, int track, int bar, int chord) {
    ArmPreviewStop(tmrStopSnd, PreviewStopInterval(fm::readChord(track, bar, chord)));
}

void tmrStopSnd_Timer(QTimer& tmrStopSnd) {
    EndPreview();
    tmrStopSnd.stop();
}

namespace {
std::atomic<int> g_playing{0};
}  // namespace

bool SongPlaying() { return g_playing.load() > 0; }

void SetSongPlaying(bool playing) {
    // An unmatched stop clamps the count to 0, so the next start still reads as playing.
    if (playing)
        ++g_playing;
    else if (--g_playing < 0)
        g_playing = 0;
}

void EndPreview() {
    if (SongPlaying()) {
        EndPreviewNotes();
        return;
    }
    ForgetPreviewNotes();
    SilenceAllChannels();
}

}  // namespace playback
