#include "playback/PlayCommands.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/Sequencer.h"

#include <algorithm>

namespace playback {

namespace fm = FileManipulation;

int32_t PreviewStopInterval(int16_t speed, int16_t ticks) {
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
    ArmPreviewStop(tmrStopSnd, PreviewStopInterval(fm::chordAt(track, bar, chord)));
}

void tmrStopSnd_Timer(QTimer& tmrStopSnd) {
    SilenceAllChannels();
    tmrStopSnd.stop();
}

}  // namespace playback
