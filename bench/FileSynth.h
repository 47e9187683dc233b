#pragma once
// The built-in synthesizer rendering into a WAV file in real time, as device -1 without a sound
// card, so a benchmark measures the synth's own path on any machine.

#include "platform/midi/DeviceProvider.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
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

// Notes when the first note-on after arming reaches the synth, and which key it struck.
struct FirstNote {
    std::atomic<bool> armed{false};
    std::atomic<int64_t> at{0};  // steady_clock ticks; 0 while none came
    std::atomic<int> pitch{0};
};

class WatchedPort : public platform::midi::OutputPort {
public:
    WatchedPort(std::unique_ptr<platform::midi::OutputPort> port, FirstNote& first)
        : m_port(std::move(port)), m_first(first) {}
    int send(const platform::midi::ShortMessage& m) override {
        const int r = m_port->send(m);
        if ((m.status & 0xF0) == 0x90 && m.data2 > 0 && m.channelInRange && m_first.armed.exchange(false)) {
            m_first.pitch = m.data1;
            m_first.at = std::chrono::steady_clock::now().time_since_epoch().count();
        }
        return r;
    }
    int close() override { return m_port->close(); }
    std::chrono::steady_clock::time_point started() const override { return m_port->started(); }

private:
    std::unique_ptr<platform::midi::OutputPort> m_port;
    FirstNote& m_first;
};

class WatchedSynth : public FileSynth {
public:
    WatchedSynth(const QString& wav, FirstNote& first) : FileSynth(wav), m_first(first) {}
    int open(int32_t id, std::unique_ptr<platform::midi::OutputPort>& port) override {
        const int r = FileSynth::open(id, port);
        if (r == platform::midi::MMSYSERR_NOERROR)
            port = std::make_unique<WatchedPort>(std::move(port), m_first);
        return r;
    }

private:
    FirstNote& m_first;
};

}  // namespace bench
