#pragma once
// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing through an audio
// driver of FluidSynth's or into a WAV file. Messages are applied the moment they are sent.
//
// One synthesizer per process: the SoundFont is read beside the caller, from the first open on,
// and kept while the device is closed and opened again (the options dialog does that on every
// load). The open returns once the output runs; until the SoundFont is in, the output plays
// silence and messages wait in order, then play as far apart as they were sent. Only the audio
// output stops with the device. Its gain suits the SoundFont (a full strum near -4 dBFS) and a
// look-ahead limiter keeps loud passages from clipping. The output's thread only selects presets
// whose samples are already read: each is read on the sending thread (or when the port is told it
// will be used), never in a period.

#include "platform/midi/DeviceProvider.h"

#include "platform/midi/fluidsynth/OutputTestClock.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform::midi {

struct FluidSynthOptions {
    QString soundFont;         // empty: generalMidiSoundFont()
    QString audioDriver;       // empty: PLECTRONA_AUDIO_DRIVER, else every driver FluidSynth has in turn
    QString audioFile;         // for the "file" driver; empty: PLECTRONA_AUDIO_FILE, else fluidsynth.wav
    QStringList audioDrivers;  // tried in turn when audioDriver is empty; empty: audioDrivers() below
    OutputTestClock* testClock = nullptr;  // "file", "live-file": the time the output keeps
};

class FluidSynthDevice {
public:
    static constexpr const char* kName = "Built-in Synthesizer";
    // Reports only where a SoundFont is installed.
    static int caps(MIDIOUTCAPS& caps);
    // A failure to start any audio driver is reported on stderr, one line per driver tried.
    static int open(std::unique_ptr<OutputPort>& port, const FluidSynthOptions& options = {});
    // Until the synthesizer has its SoundFont (or could not read it); false when there is none.
    static bool waitUntilReady();
    // How many synthesizers (SoundFont loads) this process has made.
    static int synthsCreated();
    // The drivers tried when none is named, in order.
    static QStringList audioDrivers();
    // What the last output's thread runs at ("SCHED_FIFO 60", "nice -10 (rtkit)", "default"),
    // once its first period has run; empty before.
    static QString outputScheduling();
    // The periods a "live-file" output played as silence because they were not made in time
    // (underruns), by every output of this process so far.
    static int underruns();
    // For tests: called on the output's own thread as each period it renders begins and ends.
    static void setPeriodObserver(void (*observer)(bool begins));
    // For tests: called on the reading thread as a program's preset not yet read is about to be.
    static void setPresetReadObserver(void (*observer)());
    // For tests: called on the loading thread before it reads the SoundFont; the load waits for it.
    static void setLoadGate(void (*gate)());
};

}  // namespace platform::midi
