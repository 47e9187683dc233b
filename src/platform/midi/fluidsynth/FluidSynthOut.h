#pragma once
// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing through an audio
// driver of FluidSynth's or into a WAV file. Messages are applied the moment they are sent.
//
// One synthesizer per process: the SoundFont is read beside the caller, from the first open on,
// and kept while the device is closed and opened again (the options dialog does that on every
// load). The open returns once the output runs; until the SoundFont is in, the output plays
// silence and messages wait in order. Only the audio output stops with the device. Its gain suits
// the SoundFont (a full strum near -4 dBFS) and a look-ahead limiter keeps loud passages from
// clipping. The output's thread only selects presets whose samples are already read: each is
// read on the sending thread (or when the port is told it will be used), never in a period.

#include "platform/midi/DeviceProvider.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::midi {

// A clock a test moves by hand, for the "live-file" driver: the driver asks for each period only
// as this clock passes it, and the output reads the time from it. Held, the driver asks for
// nothing, as a sound card that went away.
class OutputTestClock {
public:
    using Clock = std::chrono::steady_clock;
    explicit OutputTestClock(Clock::time_point start) : m_now(start) {}
    Clock::time_point now() const;
    // Returns once the driver has asked for every period due by `t` (at once while held).
    void advanceTo(Clock::time_point t);
    void advanceBy(Clock::duration d) { advanceTo(now() + d); }
    void hold(bool held);

    // The driver's side: it begins, waits until `t` is reached and not held (or `stop` is set),
    // and goes.
    void driverStarts();
    bool waitFor(Clock::time_point t, const std::atomic<bool>& stop);
    void wake();
    void driverGone();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_now;
    Clock::time_point m_waitingFor = Clock::time_point::min();
    bool m_held = false;
    bool m_driver = false;
};

struct FluidSynthOptions {
    QString soundFont;         // empty: generalMidiSoundFont()
    QString audioDriver;       // empty: PLECTRONA_AUDIO_DRIVER, else every driver FluidSynth has in turn
    QString audioFile;         // for the "file" driver; empty: PLECTRONA_AUDIO_FILE, else fluidsynth.wav
    QStringList audioDrivers;  // tried in turn when audioDriver is empty; empty: audioDrivers() below
    OutputTestClock* testClock = nullptr;  // "live-file" only: the time the output keeps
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
    // For tests: called on the output's own thread as each period it renders begins and ends.
    static void setPeriodObserver(void (*observer)(bool begins));
    // For tests: called on the reading thread as a program's preset not yet read is about to be.
    static void setPresetReadObserver(void (*observer)());
};

}  // namespace platform::midi
