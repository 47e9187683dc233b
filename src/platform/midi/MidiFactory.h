#pragma once
// Picks the device provider: the built-in synthesizer as device -1 and the ALSA sequencer ports
// as 0..n-1, or the recording double everywhere when PLECTRONA_MIDI_DEVICE is "recording".

#include "platform/midi/DeviceProvider.h"

#include <QString>

namespace platform::midi {

DeviceProvider &defaultProvider();

// The SoundFont the synthesizer loads: the file PLECTRONA_SOUNDFONT names when it is set, else the
// system's General MIDI default, else the first General MIDI SoundFont found beside it; empty when
// there is none.
QString generalMidiSoundFont();

} // namespace platform::midi
