#include "platform/midi/MidiFactory.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pm = platform::midi;

namespace {

// The peak of the 16-bit samples in the WAV's data chunk; -1 when it is no such file.
int peakOfWav(const QByteArray &wav) {
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return -1;
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const auto *p = reinterpret_cast<const uint8_t *>(wav.constData() + pos + 4);
        const qsizetype size = p[0] | (p[1] << 8) | (p[2] << 16) | (qsizetype(p[3]) << 24);
        if (id == "data") {
            int peak = 0;
            const qsizetype end = std::min(wav.size(), pos + 8 + size);
            for (qsizetype i = pos + 8; i + 1 < end; i += 2) {
                const auto s = static_cast<int16_t>(uint8_t(wav[i]) | (uint8_t(wav[i + 1]) << 8));
                peak = std::max(peak, std::abs(int(s)));
            }
            return peak;
        }
        pos += 8 + size + (size & 1);
    }
    return -1;
}

TEST(BuiltInSynth, RendersAChordIntoAWavThatIsNotSilence) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("chord.wav"));
    std::unique_ptr<pm::OutputPort> port;
    ASSERT_EQ(pm::FluidSynthDevice::open(port, {{}, QStringLiteral("file"), wav}), pm::MMSYSERR_NOERROR);

    // Nylon guitar, E minor; bank 128 goes nowhere, as on the wire.
    port->send({0xB0, 0, 128});
    port->send({0xC0, 24, 0});
    for (int note : {40, 47, 52, 55, 59, 64})
        EXPECT_EQ(port->send({0x90, note, 100}), pm::MMSYSERR_NOERROR);

    // The file driver renders at the pace of the audio; wait for half a second of it.
    const qint64 wanted = 44 + 44100 * 4 / 2;
    QDeadlineTimer deadline(20000);
    while (QFileInfo(wav).size() < wanted && !deadline.hasExpired())
        QThread::msleep(20);
    port->close();

    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const int peak = peakOfWav(f.readAll());
    ASSERT_GE(peak, 0) << "not a 16-bit WAV";
    EXPECT_GT(peak, 1000);
}

TEST(BuiltInSynth, WithoutItsSoundFontTheOpenFails) {
    std::unique_ptr<pm::OutputPort> port;
    EXPECT_NE(pm::FluidSynthDevice::open(
                  port, {QStringLiteral("/nonexistent/none.sf2"), QStringLiteral("file"), {}}),
              pm::MMSYSERR_NOERROR);
    EXPECT_EQ(port, nullptr);
}

} // namespace
