#pragma once
// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing through an audio
// driver of FluidSynth's or into a WAV file. Messages are applied the moment they are sent.
//
// One synthesizer per process: the SoundFont is read at the first open and kept while the device
// is closed and opened again (the options dialog does that on every load). Only the audio output
// stops with the device. Its output goes through a limiter, so a loud passage never clips.

#include "platform/midi/DeviceProvider.h"

#include <QString>
#include <QStringList>

namespace platform::midi {

struct FluidSynthOptions {
    QString soundFont;         // empty: generalMidiSoundFont()
    QString audioDriver;       // empty: PLECTRONA_AUDIO_DRIVER, else every driver FluidSynth has in turn
    QString audioFile;         // for the "file" driver; empty: PLECTRONA_AUDIO_FILE, else fluidsynth.wav
    QStringList audioDrivers;  // tried in turn when audioDriver is empty; empty: audioDrivers() below
};

class FluidSynthDevice {
public:
    static constexpr const char* kName = "Built-in Synthesizer";
    // Reports only where a SoundFont is installed.
    static int caps(MIDIOUTCAPS& caps);
    // A failure to start any audio driver is reported on stderr, one line per driver tried.
    static int open(std::unique_ptr<OutputPort>& port, const FluidSynthOptions& options = {});
    // How many synthesizers (SoundFont loads) this process has made.
    static int synthsCreated();
    // The drivers tried when none is named, in order.
    static QStringList audioDrivers();
};

}  // namespace platform::midi
