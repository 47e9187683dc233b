#pragma once
// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing through its own
// audio driver. Messages are applied the moment they are sent.

#include "platform/midi/DeviceProvider.h"

#include <QString>

namespace platform::midi {

struct FluidSynthOptions {
    QString soundFont;   // empty: generalMidiSoundFont()
    QString audioDriver; // empty: PLECTRONA_AUDIO_DRIVER, else the sound server's drivers in turn
    QString audioFile;   // for the "file" driver; empty: PLECTRONA_AUDIO_FILE
};

class FluidSynthDevice {
public:
    static constexpr const char *kName = "Built-in Synthesizer";
    // Reports only where a SoundFont is installed.
    static int caps(MIDIOUTCAPS &caps);
    static int open(std::unique_ptr<OutputPort> &port, const FluidSynthOptions &options = {});
};

} // namespace platform::midi
