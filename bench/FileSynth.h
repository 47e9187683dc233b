#pragma once
// The built-in synthesizer rendering into a WAV file in real time, as device -1 without a sound
// card, so a benchmark measures the synth's own path on any machine.

#include "platform/midi/DeviceProvider.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QString>

#include <memory>
#include <utility>

namespace bench {

class FileSynth : public platform::midi::DeviceProvider {
public:
    explicit FileSynth(QString wav) : m_wav(std::move(wav)) {}
    int count() override { return 0; }
    int caps(int32_t, platform::midi::MIDIOUTCAPS& caps) override {
        return platform::midi::FluidSynthDevice::caps(caps);
    }
    int open(int32_t, std::unique_ptr<platform::midi::OutputPort>& port) override {
        platform::midi::FluidSynthOptions options;
        options.audioDriver = QStringLiteral("file");
        options.audioFile = m_wav;
        return platform::midi::FluidSynthDevice::open(port, options);
    }

private:
    QString m_wav;
};

}  // namespace bench
