/*
 * Chooses the process's MIDI device provider and finds the SoundFont the built-in synthesizer
 * loads. The provider is picked once, at the first call, from PLECTRONA_MIDI_DEVICE and kept for
 * the process's life. The SoundFont is looked up afresh at each call.
 */
#include "platform/midi/MidiFactory.h"

#include "platform/midi/alsa/AlsaSeqOut.h"
#include "platform/midi/fluidsynth/FluidLog.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/midi/recording/RecordingMidi.h"

#include <QDir>
#include <QFileInfo>

namespace platform::midi {

namespace {

// Device -1 is the synthesizer, in the place where the system's mapper stood; 0..n-1 are ALSA.
class SystemDevices : public DeviceProvider {
public:
    // Only ALSA ports are counted, so device -1 stays outside 0..count-1.
    int count() override { return AlsaSeqDevices::count(); }
    int caps(int32_t deviceId, MIDIOUTCAPS &caps) override {
        if (deviceId == -1)
            return FluidSynthDevice::caps(caps);
        return AlsaSeqDevices::caps(deviceId, caps);
    }
    int open(int32_t deviceId, std::unique_ptr<OutputPort> &port) override {
        if (deviceId == -1)
            return FluidSynthDevice::open(port);
        return AlsaSeqDevices::open(deviceId, port);
    }
};

} // namespace

DeviceProvider &defaultProvider() {
    // Runs once, at the first call; a later change to the variable switches nothing.
    static DeviceProvider *chosen = []() -> DeviceProvider * {
        if (qgetenv("PLECTRONA_MIDI_DEVICE") == "recording")
            return &RecordingMidi::instance();
        static SystemDevices system;
        return &system;
    }();
    return *chosen;
}

QString generalMidiSoundFont() {
    // A run that must hear a given SoundFont names it; one that names no file hears none.
    if (const QString named = qEnvironmentVariable("PLECTRONA_SOUNDFONT"); !named.isEmpty()) {
        const QFileInfo f(named);
        if (f.isFile())
            return f.canonicalFilePath();
        // A named file that is missing is reported, and no system SoundFont is tried in its place.
        reportOnce(QStringLiteral("Plectrona: PLECTRONA_SOUNDFONT names no SoundFont file: %1").arg(named));
        return {};
    }
    const QString dir = QStringLiteral("/usr/share/sounds/sf2/");
    // The first one that exists wins: with both default-GM.sf2 and FluidR3_GM.sf2 present,
    // default-GM.sf2 is used.
    for (const char *name : {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"}) {
        const QFileInfo f(dir + QLatin1String(name));
        if (f.exists() && f.isFile())
            return f.canonicalFilePath();
    }
    return {};
}

} // namespace platform::midi
