#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/TimeBase.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"
#include "platform/midi/fluidsynth/WavWriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace pm = platform::midi;

namespace {

using Clock = std::chrono::steady_clock;

// The 16-bit stereo samples of the WAV's data chunk, left and right interleaved; empty when it
// is no such file.
std::vector<int16_t> samplesOfWav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = f.readAll();
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const auto* p = reinterpret_cast<const uint8_t*>(wav.constData() + pos + 4);
        const qsizetype size = p[0] | (p[1] << 8) | (p[2] << 16) | (qsizetype(p[3]) << 24);
        if (id == "data") {
            std::vector<int16_t> out;
            const qsizetype end = std::min(wav.size(), pos + 8 + size);
            for (qsizetype i = pos + 8; i + 1 < end; i += 2)
                out.push_back(static_cast<int16_t>(uint8_t(wav[i]) | (uint8_t(wav[i + 1]) << 8)));
            return out;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

int peakOf(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

double dbfs(int peak) { return 20.0 * std::log10(std::max(peak, 1) / 32768.0); }

// The synth rendering into a WAV in the test's folder; the file is complete once it closes.
class FileSynth : public ::testing::Test {
protected:
    void SetUp() override {
        if (pm::generalMidiSoundFont().isEmpty())
            GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
        wav = dir.filePath(QStringLiteral("out.wav"));
        openSynth();
    }
    // A reopening begins its WAV with the silence since the process's first open.
    // Waits for the SoundFont, which loads beside the caller, so what is sent sounds at once.
    void openSynth() {
        ASSERT_EQ(pm::FluidSynthDevice::open(port, {{}, driver, wav, {}, testClock.get()}), pm::MMSYSERR_NOERROR);
        ASSERT_TRUE(pm::FluidSynthDevice::waitUntilReady());
        openedBytes = QFileInfo(wav).size();
    }
    // Waits until the file holds this much audio after the open (it renders at the pace of the
    // clock, the "file" output its lead behind it), then closes.
    std::vector<int16_t> renderFor(double seconds) {
        const qint64 wanted = openedBytes + qint64(44100 * seconds) * 4;
        if (testClock) {
            const auto lead = driver == QLatin1String("file") ? std::chrono::nanoseconds(pm::kRenderLead)
                                                              : std::chrono::nanoseconds::zero();
            testClock->advanceBy(std::chrono::nanoseconds(int64_t(seconds * 1e9)) +
                                 std::chrono::milliseconds(10) + lead);
        }
        QDeadlineTimer deadline(30000);
        while (QFileInfo(wav).size() < wanted && !deadline.hasExpired())
            QThread::msleep(10);
        port->close();
        return samplesOfWav(wav);
    }
    void strum(int channel, int velocity, int program = 24) {
        port->send({0xC0 + channel, program, 0});
        for (int note : {40, 47, 52, 56, 59, 64})
            port->send({0x90 + channel, note, velocity});
    }

    // Strikes one note twice about 300 ms apart by their due times, the first due as the output
    // opens, the second handed over `late` after its due time, as a timer thread that woke late
    // would; the file keeps the due spacing.
    void expectALateMessageOnItsDueSample(std::chrono::milliseconds late, double toleranceMs);

    // The time the live file keeps, where a test moves it by hand; else the steady clock.
    Clock::time_point now() const { return testClock ? testClock->now() : Clock::now(); }
    void waitUntil(Clock::time_point t) {
        if (testClock)
            testClock->advanceTo(t);
        else
            std::this_thread::sleep_until(t);
    }

    QString driver = QStringLiteral("file");
    std::unique_ptr<pm::OutputTestClock> testClock;
    QTemporaryDir dir;
    QString wav;
    qint64 openedBytes = 0;
    std::unique_ptr<pm::OutputPort> port;
};

// The same synth as a live output plays it: each period asked for through the live outputs'
// callback, messages placed on its sample clock a lead after their due time. Its time is the
// test's: the periods come exactly when the test moves its clock.
class LiveFileSynth : public FileSynth {
protected:
    void SetUp() override {
        driver = QStringLiteral("live-file");
        // From the WAV's first frame on (the process's MIDI time base).
        testClock = std::make_unique<pm::OutputTestClock>(std::max(Clock::now(), pm::timeBase()));
        FileSynth::SetUp();
    }
};

// The "file" output on a clock the test moves: it makes nothing until the clock passes a period
// (and its 150 ms lead), so what is sent meanwhile waits in its queue.
class FileSynthByHand : public FileSynth {
protected:
    void SetUp() override {
        testClock = std::make_unique<pm::OutputTestClock>(std::max(Clock::now(), pm::timeBase()));
        FileSynth::SetUp();
    }
};

// The WAV's frame an instant falls on: its timeline begins at the process's time base.
size_t frameAt(Clock::time_point t) {
    return size_t(std::chrono::duration_cast<std::chrono::nanoseconds>(t - pm::timeBase()).count() * 441 / 10'000'000);
}

int peakIn(const std::vector<int16_t>& samples, size_t fromFrame, size_t toFrame) {
    const size_t from = std::min(2 * fromFrame, samples.size());
    const size_t to = std::min(2 * toFrame, samples.size());
    return peakOf(std::vector<int16_t>(samples.begin() + qsizetype(from), samples.begin() + qsizetype(to)));
}

// Whichever General MIDI SoundFont the system has (TimGM6mb, FluidR3_GM): a full strum of the
// nylon guitar a new track plays peaks at -6..-3 dBFS, below the limiter; the steel-string guitar
// too stays below it (the limiter holds its output at -0.5 dBFS, so a lower peak was never
// limited); four tracks strumming together do not clip.
TEST_F(FileSynth, OneFullStrumPeaksNearMinus3dBFSAndFourTracksTogetherDoNotClip) {
    const QString font = QFileInfo(pm::generalMidiSoundFont()).fileName();
    strum(0, 127);
    const std::vector<int16_t> one = renderFor(1.0);
    ASSERT_FALSE(one.empty()) << "not a 16-bit WAV";
    EXPECT_GE(dbfs(peakOf(one)), -6.0) << font.toStdString();
    EXPECT_LE(dbfs(peakOf(one)), -3.0) << font.toStdString();

    openSynth();
    strum(0, 127, 25);
    EXPECT_LT(dbfs(peakOf(renderFor(1.0))), -1.0) << font.toStdString();

    openSynth();
    for (int channel = 0; channel < 4; ++channel)
        strum(channel, 127);
    const std::vector<int16_t> four = renderFor(1.0);
    EXPECT_LT(peakOf(four), 32700) << "clipped";
    EXPECT_GT(peakOf(four), peakOf(one));
    // The limiter looks ahead: a peak is brought down, not flattened. The instant one it replaced
    // held the output on its -0.5 dBFS ceiling for runs of 16-19 samples (sox's flat factor 14-17):
    // here no two neighbours near the ceiling are within a step of each other.
    size_t flat = 0;
    for (int side = 0; side < 2; ++side) {
        size_t run = 0;
        for (size_t i = size_t(side) + 2; i < four.size(); i += 2) {
            const bool onTop = std::abs(int(four[i])) >= 30777 && std::abs(four[i] - four[i - 2]) <= 1;
            run = onTop ? run + 1 : 0;
            flat = std::max(flat, run);
        }
    }
    EXPECT_LE(flat, 1U) << font.toStdString();
}

// The SoundFont loads beside the caller: what is sent before it is in waits, in order, and
// sounds once it is.
TEST(BuiltInSynth, WhatIsSentWhileTheSoundFontLoadsSoundsOnceItIsIn) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("early.wav"));
    std::unique_ptr<pm::OutputPort> port;
    ASSERT_EQ(pm::FluidSynthDevice::open(port, {{}, QStringLiteral("file"), wav, {}}), pm::MMSYSERR_NOERROR);
    port->send({0xC9, 0, 0});
    port->send({0x99, 38, 127});  // snare on the percussion channel
    if (const auto wait = port->waiter())
        wait();
    EXPECT_EQ(port->waiter(), nullptr);
    const qint64 ready = QFileInfo(wav).size();
    QDeadlineTimer deadline(30000);
    while (QFileInfo(wav).size() < ready + 44100 * 2 && !deadline.hasExpired())
        QThread::msleep(10);
    port->close();
    EXPECT_GT(peakOf(samplesOfWav(wav)), 1000);
}

TEST_F(FileSynth, TheFileKeepsTheTimeOfTheMessages) {
    // The same note twice, 1.5 s apart: the onsets must lie as far apart in the file. FluidSynth's
    // own file driver rendered 3% slow, which put the second one 50 ms early.
    // Paced from now: the WAV's timeline begins at the process's first open, which an earlier
    // test in this process may have made long ago.
    // The send stamps its message between the clock's readings on either side of it, however
    // long a busy machine holds this thread up in between.
    const auto begin = Clock::now();
    std::vector<double> sent;
    std::vector<double> sentBy;
    const auto seconds = [this](Clock::time_point t) {
        return std::chrono::duration<double>(t - port->started()).count();
    };
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(200 + 1500 * i));
        sent.push_back(seconds(Clock::now()));
        port->send({0x90, 64, 127});
        sentBy.push_back(seconds(Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port->send({0xB0, 120, 0});
    }
    const std::vector<int16_t> samples = renderFor(2.0);
    ASSERT_FALSE(samples.empty());
    std::vector<double> onsets;
    bool quiet = true;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        const bool loud = std::abs(samples[i]) > 500 || std::abs(samples[i + 1]) > 500;
        if (quiet && loud)
            onsets.push_back(double(i / 2) / 44100.0);
        // Silent again after the cut: ready for the next onset.
        if (loud)
            quiet = false;
        else if (!onsets.empty() && double(i / 2) / 44100.0 > onsets.back() + 0.2)
            quiet = true;
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_GE(onsets[1] - onsets[0], sent[1] - sentBy[0] - 0.025);
    EXPECT_LE(onsets[1] - onsets[0], sentBy[1] - sent[0] + 0.025);
    // Each lands at most a period and a little after the time it was sent.
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(onsets[i], sent[i] - 0.025) << i;
        EXPECT_LE(onsets[i], sentBy[i] + 0.025) << i;
    }
}

TEST(BuiltInSynth, ReadsItsSoundFontOnceWhateverTheOpensAndCloses) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    const pm::FluidSynthOptions toFile{{}, QStringLiteral("file"), dir.filePath(QStringLiteral("a.wav")), {}};
    std::unique_ptr<pm::OutputPort> port;
    ASSERT_EQ(pm::FluidSynthDevice::open(port, toFile), pm::MMSYSERR_NOERROR);
    const int created = pm::FluidSynthDevice::synthsCreated();
    for (int i = 0; i < 3; ++i) {
        port->close();
        ASSERT_EQ(pm::FluidSynthDevice::open(port, toFile), pm::MMSYSERR_NOERROR);
    }
    port->close();
    EXPECT_EQ(pm::FluidSynthDevice::synthsCreated(), created);

    // A failing output keeps it too.
    EXPECT_NE(pm::FluidSynthDevice::open(port, {{}, QStringLiteral("nonesuch"), {}, {}}),
              pm::MMSYSERR_NOERROR);
    ASSERT_EQ(pm::FluidSynthDevice::open(port, toFile), pm::MMSYSERR_NOERROR);
    port->close();
    EXPECT_EQ(pm::FluidSynthDevice::synthsCreated(), created);
}

TEST(BuiltInSynth, TriesEachAudioDriverInTurnAndSaysWhichFailedAndWhy) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    std::unique_ptr<pm::OutputPort> port;
    // Names no other test here uses: each failure is said once per process.
    ::testing::internal::CaptureStderr();
    const int r = pm::FluidSynthDevice::open(port, {{},
                                                    {},
                                                    dir.filePath(QStringLiteral("a.wav")),
                                                    {QStringLiteral("absent"), QStringLiteral("file")}});
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(r, pm::MMSYSERR_NOERROR);
    port->close();
    EXPECT_TRUE(said.contains(QStringLiteral("\"absent\": Couldn't find"))) << said.toStdString();

    // Said once per process, however often the device opens.
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(pm::FluidSynthDevice::open(port, {{}, {}, dir.filePath(QStringLiteral("b.wav")),
                                                {QStringLiteral("absent"), QStringLiteral("file")}}),
              pm::MMSYSERR_NOERROR);
    port->close();
    EXPECT_EQ(QString::fromStdString(::testing::internal::GetCapturedStderr()), QString());

    port.reset();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        pm::FluidSynthDevice::open(port, {{}, {}, {}, {QStringLiteral("none1"), QStringLiteral("none2")}}),
        pm::MMSYSERR_NODRIVER);
    const QString failed = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(failed.contains(QStringLiteral("\"none2\""))) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("tried none1, none2"))) << failed.toStdString();
    EXPECT_EQ(port, nullptr);

    // The list this FluidSynth offers: sound servers before the card, never the file.
    const QStringList drivers = pm::FluidSynthDevice::audioDrivers();
    EXPECT_FALSE(drivers.contains(QStringLiteral("file")));
    if (drivers.contains(QStringLiteral("pulseaudio")) && drivers.contains(QStringLiteral("alsa"))) {
        EXPECT_LT(drivers.indexOf(QStringLiteral("pulseaudio")), drivers.indexOf(QStringLiteral("alsa")));
    }
}

// The built-in synthesizer as device -1, rendering into a file.
class SynthToFile : public pm::DeviceProvider {
public:
    explicit SynthToFile(QString wav, QString driver = QStringLiteral("file"), pm::OutputTestClock* clock = nullptr)
        : m_wav(std::move(wav)), m_driver(std::move(driver)), m_clock(clock) {}
    int count() override { return 0; }
    int caps(int32_t, pm::MIDIOUTCAPS& caps) override { return pm::FluidSynthDevice::caps(caps); }
    int open(int32_t, std::unique_ptr<pm::OutputPort>& port) override {
        return pm::FluidSynthDevice::open(port, {{}, m_driver, m_wav, {}, m_clock});
    }

private:
    QString m_wav;
    QString m_driver;
    pm::OutputTestClock* m_clock;
};

void FileSynth::expectALateMessageOnItsDueSample(std::chrono::milliseconds late, double toleranceMs) {
    // Each strike is cut after 150 ms. FluidSynth starts a note only at a boundary of its 64-frame
    // blocks, so the due times lie a whole number of blocks apart (13248 frames): both then sound
    // the same distance after their due samples, whatever the block phase. Every message carries its due time, so
    // where this thread is woken changes nothing.
    constexpr auto spacing = std::chrono::nanoseconds(300'408'164);  // 13248 frames, rounded up
    const auto first = now();
    const auto second = first + spacing;
    // How late the most belated hand-over came, on the steady clock.
    Clock::duration held{};
    const auto sendAt = [this, &held](Clock::time_point due, pm::ShortMessage m) {
        const pm::DueScope scope(due);
        port->send(m);
        if (!testClock)
            held = std::max(held, Clock::now() - due);
    };
    sendAt(first, {0x90, 64, 127});
    waitUntil(first + std::chrono::milliseconds(150));
    sendAt(first + std::chrono::milliseconds(150), {0xB0, 120, 0});
    waitUntil(second + late);
    sendAt(second, {0x90, 64, 127});
    // Cut too, so the decaying note cannot swell back over the threshold and count again.
    waitUntil(second + std::chrono::milliseconds(150));
    sendAt(second + std::chrono::milliseconds(150), {0xB0, 120, 0});
    // A machine so busy that this thread handed any of them over later than the output's lead is
    // not what is tested (the live file asks for each period two periods, 5.8 ms, before the
    // clock reaches it; its clock here is the test's).
    if (held > std::chrono::milliseconds(140))
        GTEST_SKIP() << "the test thread was held up past the output's lead";
    const qint64 opened = openedBytes;
    const std::vector<int16_t> samples = renderFor(1.0);
    ASSERT_FALSE(samples.empty());
    // Loud is well above the reverb's tail after the cut; an onset follows 50 ms without. Only
    // what this open added to the file counts.
    std::vector<size_t> onsets;
    size_t lastLoud = 0;
    for (size_t i = size_t(std::max<qint64>(opened - 44, 0) / 2); i + 1 < samples.size(); i += 2) {
        if (std::abs(samples[i]) > 2000 || std::abs(samples[i + 1]) > 2000) {
            if (onsets.empty() || i / 2 - lastLoud > 2205)
                onsets.push_back(i / 2);
            lastLoud = i / 2;
        }
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_NEAR(double(onsets[1] - onsets[0]) / 44.1, 300.408, toleranceMs);
}

TEST_F(FileSynth, AMessageSentLateLandsOnItsDueSample) {
    expectALateMessageOnItsDueSample(std::chrono::milliseconds(30), 1.0);
}

// On a clock that stands still from the open until the test moves it, the first strike is due on
// the open's very instant, which used to fall on samples the open had already written as silence
// (messages go in the limiter's look-ahead early) and sound a block late. The second is handed
// over up to the 150 ms lead late. Each opens a file of its own a while after the last.
TEST_F(FileSynthByHand, AMessageDueAtTheOpenOrSentLateWithinTheLeadLandsOnItsDueSample) {
    for (const int late : {0, 30, 140}) {
        SCOPED_TRACE(late);
        testClock->advanceBy(std::chrono::milliseconds(20));
        wav = dir.filePath(QStringLiteral("late%1.wav").arg(late));
        openSynth();
        expectALateMessageOnItsDueSample(std::chrono::milliseconds(late), 1.0);
    }
}

// Within the lead a late tick moves no note on a live output either: handed over as sent, the
// second strike would be 8 ms (and 18 ms: the lead less the limiter's look-ahead, 18.5 ms) late.
// FluidSynth starts notes on its own 64-frame blocks, so half a block either way.
TEST_F(LiveFileSynth, AMessageSentLateWithinTheLeadLandsOnItsDueSample) {
    expectALateMessageOnItsDueSample(std::chrono::milliseconds(8), 0.8);
    openSynth();
    expectALateMessageOnItsDueSample(std::chrono::milliseconds(18), 0.8);
}

// A full ring while the output is held: the send after says it failed; the ring is bounded.
TEST_F(LiveFileSynth, AQueueThatFillsWhileTheOutputIsHeldFailsItsSends) {
    testClock->advanceBy(std::chrono::milliseconds(20));
    testClock->hold(true);
    int failedAt = -1;
    {
        const pm::DueScope due(now());
        for (int i = 0; i < 10000 && failedAt < 0; ++i)
            if (port->send({0xB0, 7, 100 - i % 20}) != pm::MMSYSERR_NOERROR)
                failedAt = i;
    }
    EXPECT_GT(failedAt, 100) << "the queue holds a few ticks' worth";
    EXPECT_LT(failedAt, 9000) << "the queue is bounded";
    testClock->hold(false);
    port->close();
}

// The output's clock moved with the steady clock, as a sound card's periods come; the test makes
// the output hang (stick) as a sound server that stops answering does, the whole output opened
// again meanwhile too.
class CardPump {
public:
    explicit CardPump(pm::OutputTestClock& clock) : m_clock(clock) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_clock.advanceTo(std::max(m_clock.now(), Clock::now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~CardPump() {
        m_stop = true;
        m_thread.join();
    }

private:
    pm::OutputTestClock& m_clock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A tick every 10 ms through the device layer (a note and its cut on channel 1), each send timed:
// the longest, and when the first failed.
class Ticker {
public:
    Ticker(int32_t handle, pm::OutputTestClock& clock) : m_handle(handle), m_clock(clock) {
        m_thread = std::thread([this] {
            while (!m_stop.load() && !m_failedAt) {
                const pm::DueScope due(m_clock.now());
                for (const pm::ShortMessage m :
                     {pm::ShortMessage{0x91, 72, 1}, pm::ShortMessage{0xB1, 120, 0}}) {
                    const auto before = Clock::now();
                    const int r = pm::midiOutShortMsg(m_handle, m);
                    m_longest = std::max(m_longest, Clock::now() - before);
                    if (r != pm::MMSYSERR_NOERROR) {
                        m_failedAt = m_clock.now();
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    // Until it has failed, or for good.
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    ~Ticker() { stop(); }
    std::optional<Clock::time_point> failedAt() const { return m_failedAt; }
    std::chrono::milliseconds longest() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_longest);
    }

private:
    int32_t m_handle;
    pm::OutputTestClock& m_clock;
    std::atomic<bool> m_stop{false};
    std::optional<Clock::time_point> m_failedAt;
    Clock::duration m_longest{};
    std::thread m_thread;
};

// An output that hangs is brought back by a thread of its own while every send goes on handing its
// message over (a copy: a reopening waits 400 ms for a hung writer); one that comes back at any
// point within five seconds plays on, what was sent meanwhile kept (a held organ note's note-off
// too), and later notes sound; one that never does fails the sends (the sound card's failure box)
// five seconds after they first found it stopped.
TEST(BuiltInSynth, AnOutputThatHangsIsBroughtBackOnItsOwnThreadAndOnlyOneThatNeverReturnsFails) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    struct Row {
        const char* name;
        std::chrono::milliseconds hangs;  // 0: for good
    } rows[] = {
        {"a pause of 0.6 s", std::chrono::milliseconds(600)},
        {"0.6 s, and 0.6 s more for the output opened meanwhile", std::chrono::milliseconds(1200)},
        {"back after 3 s", std::chrono::milliseconds(3000)},
        {"never back", std::chrono::milliseconds(0)},
    };
    // A send is a copy; a reopening takes hundreds of milliseconds. Generous for a loaded machine.
    constexpr auto kSendBound = std::chrono::milliseconds(150);
    QTemporaryDir dir;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString wav = dir.filePath(QStringLiteral("hang%1.wav").arg(++n));
        // Never freed: outputs left behind hang on it until it lets them go.
        auto* clock = new pm::OutputTestClock(std::max(Clock::now(), pm::timeBase()));
        SynthToFile synth(wav, QStringLiteral("live-file"), clock);
        pm::setProvider(&synth);
        int32_t h = 0;
        ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
        pm::midiOutWaitReady(h);
        std::optional<CardPump> pump(std::in_place, *clock);
        const auto sendNow = [&](pm::ShortMessage m) {
            const pm::DueScope due(clock->now());
            return pm::midiOutShortMsg(h, m);
        };
        sendNow({0xC0, 16, 0});  // a drawbar organ sounds as long as it is held
        sendNow({0x90, 60, 110});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        ::testing::internal::CaptureStderr();
        clock->stick(true);
        const Clock::time_point hungAt = clock->now();
        std::optional<Ticker> ticker(std::in_place, h, *clock);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(sendNow({0x80, 60, 0}), pm::MMSYSERR_NOERROR) << "the organ's note-off";
        if (row.hangs.count() > 0) {
            std::this_thread::sleep_until(hungAt + row.hangs);
            clock->stick(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        } else {
            QDeadlineTimer deadline(20000);
            while (!ticker->failedAt() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ticker->stop();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("opening it again"), std::string::npos) << said;
        EXPECT_LT(ticker->longest(), kSendBound);
        if (row.hangs.count() > 0) {
            EXPECT_FALSE(ticker->failedAt())
                << "a send failed " << (*ticker->failedAt() - hungAt) / std::chrono::milliseconds(1)
                << " ms into the stall";
            const Clock::time_point noteAt = clock->now();
            EXPECT_EQ(sendNow({0x92, 64, 110}), pm::MMSYSERR_NOERROR) << "after the gap";
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            pump.reset();
            pm::midiOutClose(h);
            const std::vector<int16_t> all = samplesOfWav(wav);
            ASSERT_GE(all.size() / 2, frameAt(noteAt + std::chrono::milliseconds(300)));
            // The organ was ended when the output came back: only the reverb's tail is left.
            EXPECT_LT(peakIn(all, frameAt(noteAt - std::chrono::milliseconds(150)), frameAt(noteAt)), 1000);
            EXPECT_GT(peakIn(all, frameAt(noteAt), frameAt(noteAt + std::chrono::milliseconds(300))), 1000)
                << "no note after the gap";
        } else {
            ASSERT_TRUE(ticker->failedAt());
            const auto after =
                std::chrono::duration_cast<std::chrono::milliseconds>(*ticker->failedAt() - hungAt);
            EXPECT_GT(after, std::chrono::milliseconds(5000));
            EXPECT_LT(after, std::chrono::milliseconds(6500));
            clock->stick(false);
            pump.reset();
            pm::midiOutClose(h);
        }
        ticker.reset();
        pm::setProvider(nullptr);
    }
}

// Runs each piece of work on a thread of its own in turn; how long each took, or none for those
// still not back after `within` (then the rest are not run).
std::vector<std::optional<std::chrono::milliseconds>>
timedInTurn(const std::vector<std::function<void()>>& work, std::chrono::milliseconds within,
            std::thread& runner) {
    auto times = std::make_shared<std::vector<std::optional<std::chrono::milliseconds>>>(work.size());
    auto done = std::make_shared<std::atomic<size_t>>(0);
    runner = std::thread([work, times, done] {
        for (size_t i = 0; i < work.size(); ++i) {
            const auto before = Clock::now();
            work[i]();
            (*times)[i] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
            done->fetch_add(1);
        }
    });
    QDeadlineTimer deadline(int(within.count()));
    while (done->load() < work.size() && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::optional<std::chrono::milliseconds>> got(work.size());
    for (size_t i = 0; i < done->load(); ++i)
        got[i] = (*times)[i];
    return got;
}

// An output's thread that stops inside a render (starved, or held by a debugger) holds nothing
// the rest need: a note sent straight in, a program change that reads its preset and the port's
// close each come back; once the thread goes on, it hands over nothing the close dropped, and the
// queue is empty again: the next output comes to rest.
TEST_F(LiveFileSynth, AnOutputHeldInsideItsRenderHoldsUpNoSendNorTheClose) {
    static std::atomic<int> periods{0};
    pm::FluidSynthDevice::setPeriodObserver([](bool begins) {
        if (begins)
            periods.fetch_add(1);
    });
    testClock->advanceBy(std::chrono::milliseconds(20));
    {
        // Sounding, so the output renders (at rest it writes silence without the synth).
        const pm::DueScope due(now());
        port->send({0x90, 60, 100});
    }
    testClock->advanceBy(std::chrono::milliseconds(100));
    testClock->holdRenders(true);
    std::thread mover([this] { testClock->advanceBy(std::chrono::milliseconds(100)); });
    ASSERT_TRUE(testClock->renderHeld(std::chrono::seconds(20)));
    std::thread runner;
    const auto took = timedInTurn({[this] {
                                       port->send({0x90, 64, 100});
                                   },  // nothing waits: straight into the synth
                                   [this] {
                                       port->send({0xC2, 33, 0});
                                   },  // a bass nobody announced: its preset is read now
                                   [this] {
                                       // Waits for its sample, and goes with the output.
                                       const pm::DueScope due(now());
                                       port->send({0x91, 70, 100});
                                       port->close();
                                   }},
                                  std::chrono::seconds(20), runner);
    testClock->holdRenders(false);
    runner.join();
    mover.join();
    const char* what[] = {"a note sent straight in", "a program change", "the close"};
    for (size_t i = 0; i < took.size(); ++i) {
        ASSERT_TRUE(took[i]) << what[i] << " waited for the held thread";
        // The close leaves the held thread behind after 400 ms without progress.
        EXPECT_LT(*took[i], i < 2 ? std::chrono::milliseconds(150) : std::chrono::milliseconds(2000))
            << what[i];
    }

    // Nothing is left waiting from the output that closed: the next one rests once quiet.
    openSynth();
    testClock->advanceBy(std::chrono::seconds(6));
    const int before = periods.load();
    testClock->advanceBy(std::chrono::seconds(2));
    EXPECT_EQ(periods.load(), before) << "the synth was asked for periods at rest";
    pm::FluidSynthDevice::setPeriodObserver(nullptr);
    port->close();
}

// A "file" output far behind takes messages until its queue is full; the send after says it
// failed, and every message it took goes into the WAV, in order: the volume alternates between 0
// and 127 on a held note, so the last one taken decides whether the note is heard after it.
TEST_F(FileSynthByHand, AFullQueueFailsTheSendAndLosesNothingItTook) {
    testClock->advanceBy(std::chrono::milliseconds(20));
    port->send({0xC0, 16, 0});  // a drawbar organ sounds as long as it is held
    const Clock::time_point noteAt = now();
    {
        const pm::DueScope due(noteAt);
        ASSERT_EQ(port->send({0x90, 60, 120}), pm::MMSYSERR_NOERROR);
    }
    // The clock stands still: the writer takes nothing from the queue meanwhile. Two messages a
    // frame, no more than FluidSynth takes in one of its blocks.
    const Clock::time_point volumeAt = noteAt + std::chrono::milliseconds(500);
    constexpr auto kStep = std::chrono::microseconds(11);
    int failedAt = -1;
    for (int i = 0; i < 1'000'000 && failedAt < 0; ++i) {
        const pm::DueScope due(volumeAt + i * kStep);
        if (port->send({0xB0, 7, i % 2 == 0 ? 0 : 127}) != pm::MMSYSERR_NOERROR)
            failedAt = i;
    }
    ASSERT_GT(failedAt, 1000) << "the queue holds a burst of a song's sends";
    const bool heardAfter = (failedAt - 1) % 2 == 1;
    const Clock::time_point lastAt = volumeAt + failedAt * kStep;
    testClock->advanceTo(lastAt + std::chrono::seconds(3));
    port->close();

    const std::vector<int16_t> all = samplesOfWav(wav);
    ASSERT_GE(all.size() / 2, frameAt(lastAt + std::chrono::seconds(2)));
    EXPECT_GT(peakIn(all, frameAt(noteAt + std::chrono::milliseconds(100)), frameAt(volumeAt)), 1000);
    // The reverb of what sounded before rings a while after a volume of 0.
    const int after =
        peakIn(all, frameAt(lastAt + std::chrono::milliseconds(1500)), frameAt(lastAt + std::chrono::seconds(2)));
    if (heardAfter) {
        EXPECT_GT(after, 1000) << failedAt << " taken, the last at 127";
    } else {
        EXPECT_LT(after, 50) << failedAt << " taken, the last at 0";
    }
}

// At rest (nothing sounds, nothing waits) the "live-file" output writes silence without asking
// the synth for a period, up to the clock and no further; a note sent then starts as far after
// its due time as one sent while playing, on the same timeline.
TEST_F(LiveFileSynth, AtRestSilenceIsWrittenWithoutRenderingAndANoteThenStartsOnTime) {
    static std::atomic<int> periods{0};
    pm::FluidSynthDevice::setPeriodObserver([](bool begins) {
        if (begins)
            periods.fetch_add(1);
    });
    const auto strike = [this] {
        const Clock::time_point at = now();
        {
            const pm::DueScope due(at);
            port->send({0x90, 64, 127});
        }
        testClock->advanceBy(std::chrono::milliseconds(150));
        const pm::DueScope due(at + std::chrono::milliseconds(150));
        port->send({0xB0, 120, 0});
        return at;
    };
    testClock->advanceBy(std::chrono::milliseconds(50));
    const Clock::time_point playing = strike();
    // The reverb dies away, and a second of quiet after it the output rests.
    testClock->advanceBy(std::chrono::seconds(6));
    const int before = periods.load();
    testClock->advanceBy(std::chrono::seconds(2));
    EXPECT_EQ(periods.load(), before) << "the synth was asked for periods at rest";
    // Every period a sound card would have asked for by now is in the file, and none after.
    constexpr int64_t kAheadNs = 2LL * 128 * 1'000'000'000LL / 44100;
    const uint64_t asked = (frameAt(now() + std::chrono::nanoseconds(kAheadNs)) / 128 + 1) * 128;
    EXPECT_NEAR(double(QFileInfo(wav).size() - 44) / 4, double(asked), 128.0);

    const Clock::time_point atRest = strike();
    testClock->advanceBy(std::chrono::milliseconds(500));
    EXPECT_GT(periods.load(), before) << "the synth plays again";
    pm::FluidSynthDevice::setPeriodObserver(nullptr);
    port->close();

    // Where each strike begins against its due time: within one of the synth's 64-frame blocks.
    const std::vector<int16_t> all = samplesOfWav(wav);
    const auto onsetAfter = [&all](Clock::time_point due) -> int64_t {
        for (size_t f = frameAt(due); 2 * f + 1 < all.size(); ++f)
            if (std::abs(all[2 * f]) > 2000 || std::abs(all[2 * f + 1]) > 2000)
                return int64_t(f) - int64_t(frameAt(due));
        return -1;
    };
    const int64_t whilePlaying = onsetAfter(playing);
    const int64_t whileResting = onsetAfter(atRest);
    ASSERT_GE(whilePlaying, 0);
    ASSERT_GE(whileResting, 0) << "the note sent at rest is missing";
    EXPECT_NEAR(double(whileResting), double(whilePlaying), 64.0);
}

// As a sound card does: a period its writer has not made by the time it is played is played as
// silence, which the WAV shows and the count says, and what is made after comes that much later.
TEST_F(LiveFileSynth, APeriodNotMadeInTimeIsPlayedAsSilenceAndCounted) {
    testClock->advanceBy(std::chrono::milliseconds(20));
    port->send({0xC0, 16, 0});  // a drawbar organ sounds as long as it is held
    {
        const pm::DueScope due(now());
        port->send({0x90, 60, 120});
    }
    testClock->advanceBy(std::chrono::milliseconds(300));
    const int before = pm::FluidSynthDevice::underruns();
    testClock->hold(true);
    testClock->advanceBy(std::chrono::milliseconds(50));
    testClock->hold(false);
    testClock->advanceBy(std::chrono::milliseconds(300));
    EXPECT_EQ(pm::FluidSynthDevice::underruns() - before, 1);
    port->close();

    // The longest run of silent frames inside the held note is the underrun's, a period or so
    // short of the 50 ms the writer was held.
    const std::vector<int16_t> all = samplesOfWav(wav);
    const size_t from = size_t(std::max<qint64>(openedBytes - 44, 0) / 4) + 44100 / 10;
    size_t run = 0, longest = 0;
    for (size_t f = from; 2 * f + 1 < all.size(); ++f) {
        run = all[2 * f] == 0 && all[2 * f + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, size_t(44100 * 40 / 1000));
    EXPECT_LE(longest, size_t(44100 * 55 / 1000));
}

// The output's thread runs at a real-time priority, as FluidSynth's own drivers ask for theirs,
// where the system lets the process have one; a reopening (an options visit) makes a new thread,
// which is raised again.
TEST_F(LiveFileSynth, TheOutputThreadIsRaisedAtEveryOpen) {
    sched_param param{};
    param.sched_priority = 60;
    std::atomic<bool> mayRaise{false};
    std::thread probe([&] { mayRaise = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0; });
    probe.join();
    for (int open = 0; open < 2; ++open) {
        if (open > 0)
            openSynth();
        QDeadlineTimer deadline(10000);
        while (pm::FluidSynthDevice::outputScheduling().isEmpty() && !deadline.hasExpired()) {
            testClock->advanceBy(std::chrono::milliseconds(3));
            QThread::msleep(1);
        }
        const QString got = pm::FluidSynthDevice::outputScheduling();
        EXPECT_FALSE(got.isEmpty()) << "open " << open;
        if (mayRaise) {
            EXPECT_EQ(got, QStringLiteral("SCHED_FIFO 60")) << "open " << open;
        }
        port->close();
    }
}

// Every open of the same file goes on after what the last one left, with the silence between:
// forty options visits keep everything played since the first.
TEST_F(FileSynth, AReopeningAppendsToTheFileItsHeaderCountsEveryFrame) {
    port->send({0x90, 64, 127});
    renderFor(0.3);
    const qint64 first = QFileInfo(wav).size();
    openSynth();
    EXPECT_GE(openedBytes, first) << "the reopening began the file again";
    port->send({0x90, 67, 127});
    const std::vector<int16_t> samples = renderFor(0.3);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    EXPECT_EQ(p[40] | (p[41] << 8) | (p[42] << 16) | (qint64(p[43]) << 24), bytes.size() - 44);
    EXPECT_EQ(p[4] | (p[5] << 8) | (p[6] << 16) | (qint64(p[7]) << 24), bytes.size() - 8);
    // Both notes are there, each in its own part of the file.
    const size_t split = size_t(first - 44) / 2;
    ASSERT_GT(samples.size(), split);
    EXPECT_GT(peakOf({samples.begin(), samples.begin() + qsizetype(split)}), 1000);
    EXPECT_GT(peakOf({samples.begin() + qsizetype(split), samples.end()}), 1000);
}

// Plays into the file with the file size limited as a full disk would; ends the process.
[[noreturn]] void playOntoAFullDisk(const QString& wav, rlim_t size) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size, size};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::unique_ptr<pm::OutputPort> port;
    if (pm::FluidSynthDevice::open(port, {{}, QStringLiteral("file"), wav, {}}) != pm::MMSYSERR_NOERROR)
        std::exit(2);
    pm::FluidSynthDevice::waitUntilReady();
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (port->send({0x90, 64, 100}) != pm::MMSYSERR_NOERROR)
            std::exit(3);
        QThread::msleep(50);
        if (QFileInfo(wav).size() >= qint64(size) - 4)
            break;
    }
    QThread::msleep(300);
    port->close();
    std::exit(0);
}

// A disk that fills up: the file ends with the last whole frame written, its header says exactly
// that much, stderr says why, and the program plays on.
TEST(BuiltInSynthDeathTest, AFullDiskEndsTheWavWithAHeaderThatMatchesAndSaysSo) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("full.wav"));
    constexpr rlim_t kLimit = 200'001;  // about a second of sound, not a whole frame
    EXPECT_EXIT(playOntoAFullDisk(wav, kLimit),
        ::testing::ExitedWithCode(0), "WAV file .*full.wav cannot take more \\(File too large\\)");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_LE(bytes.size(), qint64(kLimit));
    EXPECT_GT(bytes.size(), qint64(kLimit) - 1000);
    EXPECT_EQ((bytes.size() - 44) % 4, 0);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    EXPECT_EQ(p[40] | (p[41] << 8) | (p[42] << 16) | (qint64(p[43]) << 24), bytes.size() - 44);
}

TEST(BuiltInSynthDeathTest, EndingWithTheDeviceStillOpenLeavesACompleteWav) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("end.wav"));
    // As the device-failure path ends the program: std::exit with the output open.
    EXPECT_EXIT(
        {
            static SynthToFile synth(wav);
            pm::setProvider(&synth);
            int32_t h = 0;
            pm::midiOutOpen(h, -1);
            pm::midiOutWaitReady(h);
            // The file opens with the silence since the process's time base; the note follows.
            const qint64 opened = QFileInfo(wav).size();
            pm::midiOutShortMsg(h, {0x90, 64, 127});
            // Until about 0.3 s of sound is on disk, however busy the machine.
            QDeadlineTimer deadline(10000);
            while (QFileInfo(wav).size() <= opened + 44100 && !deadline.hasExpired())
                QThread::msleep(10);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 44 + 44100);  // about 0.3 s of stereo samples
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + 40);
    EXPECT_EQ(p[0] | (p[1] << 8) | (p[2] << 16) | (qint64(p[3]) << 24), bytes.size() - 44);
    EXPECT_GT(peakOf(samplesOfWav(wav)), 1000);
}

// An output whose thread hangs (a sound server that stopped answering) does not hold the program:
// ending it while the output is stuck takes well under the alarm's bound (it used to wait for the
// thread for ever), and the WAV ends whole, its header counting what it holds.
TEST(BuiltInSynthDeathTest, EndingWhileTheOutputHangsDoesNotWaitForItAndLeavesACompleteWav) {
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("stuck.wav"));
    EXPECT_EXIT(
        {
            ::alarm(60);  // a program that waits for the thread dies of the alarm instead
            // Never freed: the hanging thread waits on it to the end.
            auto* clock = new pm::OutputTestClock(std::max(Clock::now(), pm::timeBase()));
            static SynthToFile synth(wav, QStringLiteral("live-file"), clock);
            pm::setProvider(&synth);
            int32_t h = 0;
            pm::midiOutOpen(h, -1);
            pm::midiOutWaitReady(h);
            pm::midiOutShortMsg(h, {0x90, 64, 127});
            clock->advanceBy(std::chrono::milliseconds(300));
            clock->stick(true);
            clock->advanceBy(std::chrono::milliseconds(300));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 44);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    EXPECT_EQ(p[4] | (p[5] << 8) | (p[6] << 16) | (qint64(p[7]) << 24), bytes.size() - 8);
    EXPECT_EQ(p[40] | (p[41] << 8) | (p[42] << 16) | (qint64(p[43]) << 24), bytes.size() - 44);
    EXPECT_GT(peakOf(samplesOfWav(wav)), 1000);
}

TEST(BuiltInSynth, WithoutItsSoundFontTheOpenFails) {
    std::unique_ptr<pm::OutputPort> port;
    EXPECT_NE(pm::FluidSynthDevice::open(
                  port, {QStringLiteral("/nonexistent/none.sf2"), QStringLiteral("file"), {}, {}}),
              pm::MMSYSERR_NOERROR);
    EXPECT_EQ(port, nullptr);
}

}  // namespace
