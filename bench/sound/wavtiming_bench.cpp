// The built-in synthesizer rendering to a file for 60 s while a note is sent every second: how
// far each note's onset in the WAV lies from its line in PLECTRONA_MIDI_LOG (both count from the
// process's one MIDI time base). Wall time is the 60 s itself; the counters are what matters.

#include "FileSynth.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

namespace pm = platform::midi;

using bench::FileSynth;

std::vector<int16_t> leftChannel(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = f.readAll();
    std::vector<int16_t> out;
    for (qsizetype i = 44; i + 3 < wav.size(); i += 4)
        out.push_back(static_cast<int16_t>(uint8_t(wav[i]) | (uint8_t(wav[i + 1]) << 8)));
    return out;
}

void BM_WavAgainstTheLogOver60s(benchmark::State& state) {
    if (pm::generalMidiSoundFont().isEmpty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    QTemporaryDir dir;
    const QString log = dir.filePath("midi.log");
    const QString wav = dir.filePath("out.wav");
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(log));
    FileSynth synth(wav);
    pm::setProvider(&synth);
    for (auto _ : state) {
        int32_t h = 0;
        pm::midiOutOpen(h, -1);
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < 60; ++s) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(500 + 1000 * s));
            pm::midiOutShortMsg(h, {0x90, 64, 127});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pm::midiOutShortMsg(h, {0xB0, 120, 0});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pm::midiOutClose(h);
    }
    qunsetenv("PLECTRONA_MIDI_LOG");
    pm::setProvider(nullptr);

    std::vector<double> sent;
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.endsWith("90 40 7F"))
            sent.push_back(line.split(' ').at(0).toDouble() / 1e6);
    }
    const std::vector<int16_t> left = leftChannel(wav);
    std::vector<double> onsets;
    size_t quietSince = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 500) {
            if (i - quietSince > 4410)
                onsets.push_back(double(i) / 44100.0);
            quietSince = i;
        }
    }
    if (onsets.size() != sent.size() || sent.empty()) {
        state.SkipWithError("onsets and log lines do not pair up");
        return;
    }
    // The constant part (the sample's own attack) is taken from the first note.
    const double offset = onsets[0] - sent[0];
    double worst = 0;
    for (size_t i = 0; i < sent.size(); ++i)
        worst = std::max(worst, std::abs(onsets[i] - sent[i] - offset));
    state.counters["first_ms"] = offset * 1000;
    state.counters["worst_drift_ms"] = worst * 1000;
    state.counters["last_drift_ms"] = (onsets.back() - sent.back() - offset) * 1000;
}
BENCHMARK(BM_WavAgainstTheLogOver60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
