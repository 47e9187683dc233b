#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include "platform/midi/fluidsynth/OutputPriority.h"
#include "platform/midi/fluidsynth/SampleQueue.h"

#include "platform/midi/MidiFactory.h"
#include "platform/midi/TimeBase.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <fluidsynth.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::midi {

namespace {

using Clock = std::chrono::steady_clock;

// Small periods keep the delay from a key press to the sound short.
constexpr int kPeriodSize = 128;
// The output thread's SCHED_FIFO priority where FluidSynth names none: above the timer threads'.
constexpr int kOutputPriority = 60;
// How far the WAV file's rendering stays behind the clock (see WavWriter).
constexpr std::chrono::milliseconds kRenderLead{150};

// ---------------------------------------------------------------------------------------------
// FluidSynth's messages: errors and warnings go to stderr, except while drivers are being tried,
// when they are kept to say why a driver failed.

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
QStringList* g_capture = nullptr;

void fluidLog(int level, const char* message, void*) {
    std::lock_guard lock(logMutex());
    if (g_capture) {
        if (level <= FLUID_WARN)
            *g_capture << QString::fromLocal8Bit(message);
        return;
    }
    if (level <= FLUID_WARN)
        std::fprintf(stderr, "fluidsynth: %s\n", message);
}

void installLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, level <= FLUID_WARN ? &fluidLog : nullptr, nullptr);
    });
}

class Capture {
public:
    Capture() {
        std::lock_guard lock(logMutex());
        g_capture = &m_lines;
    }
    ~Capture() {
        std::lock_guard lock(logMutex());
        g_capture = nullptr;
    }
    bool empty() {
        std::lock_guard lock(logMutex());
        return m_lines.isEmpty();
    }
    QString text() {
        std::lock_guard lock(logMutex());
        return m_lines.isEmpty() ? QStringLiteral("no reason given") : m_lines.join(QStringLiteral("; "));
    }

private:
    QStringList m_lines;
};

// ---------------------------------------------------------------------------------------------
// Keeps the sum of many loud tracks inside full scale without flattening a peak: the output comes
// kLookahead frames late, and the gain is already down when a peak arrives. Each frame's gain is
// the mean of the last kLookahead + 1 holds, each of which is the least gain any frame of its
// window needs, so it never exceeds what the frame needs: a fall spread over the look-ahead and a
// 150 ms release. Messages go in that much earlier, so notes keep their samples.

class Limiter {
public:
    static constexpr int kLookahead = 64;
    static constexpr std::chrono::nanoseconds kDelay{int64_t(kLookahead) * 1'000'000'000 / kSampleRate};

    Limiter() { reset(); }
    void reset() {
        m_need.fill(1.0F);
        m_hold.fill(1.0F);
        m_left.fill(0.0F);
        m_right.fill(0.0F);
        m_sum = kWindow;
        m_release = 1.0F;
        m_at = 0;
    }
    void process(float* left, float* right, int frames) {
        static const float release = 1.0F - std::exp(-1.0F / (0.15F * kSampleRate));
        for (int i = 0; i < frames; ++i) {
            const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
            const int at = m_at;
            m_need[at] = peak > kCeiling ? kCeiling / peak : 1.0F;
            m_left[at] = left[i];
            m_right[at] = right[i];
            // The hold of the frame kLookahead back: the least gain its window up to now needs.
            const float need = *std::min_element(m_need.begin(), m_need.end());
            m_release = std::min(need, m_release + (1.0F - m_release) * release);
            m_sum += double(m_release) - double(m_hold[at]);
            m_hold[at] = m_release;
            m_at = (at + 1) % kWindow;
            // That frame leaves now; every hold in the mean covers it.
            const float gain = std::min(1.0F, float(m_sum / kWindow));
            left[i] = m_left[m_at] * gain;
            right[i] = m_right[m_at] * gain;
        }
    }

private:
    static constexpr int kWindow = kLookahead + 1;
    static constexpr float kCeiling = 0.944F;  // -0.5 dBFS
    std::array<float, kWindow> m_need{};
    std::array<float, kWindow> m_hold{};
    std::array<float, kWindow> m_left{};
    std::array<float, kWindow> m_right{};
    double m_sum = kWindow;
    float m_release = 1.0F;
    int m_at = 0;
};

// ---------------------------------------------------------------------------------------------
// One message into the synth. Its own answers (no voice to stop, no preset in a bank) are no
// device failure.

void applyToSynth(fluid_synth_t* synth, const WireMessage& w) {
    const int ch = w.bytes[0] & 0x0F;
    const int a = w.bytes[1];
    const int b = w.bytes[2];
    switch (w.bytes[0] & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, ch, a);
        break;
    case 0x90:
        fluid_synth_noteon(synth, ch, a, b);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, ch, a, b);
        break;
    case 0xB0:
        fluid_synth_cc(synth, ch, a, b);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, ch, a);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, ch, a);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, ch, a | (b << 7));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The "file" driver: renders in real time into a 16-bit stereo WAV. FluidSynth's own file driver
// renders one period per timer tick of whole milliseconds and falls behind. Messages are stamped
// with the sample their due time (a timer tick's deadline, MidiOut.h's DueScope) or else their
// send time falls on and enter the synth there. Nobody listens to a file as it is made, so each
// block is made kRenderLead (150 ms, more than the longest stall of the timer thread seen under
// load) after the clock reaches it: a tick that wakes up that late still puts its notes on their
// due samples, and a busy machine that delays this thread moves no note either. A message for a
// block already made lands at the start of the next.
//
// The "live-file" driver writes the same file as a live output would play it: each period is
// asked for through the live outputs' own callback two periods before the clock reaches it, as a
// sound card with two periods of buffer asks, so the file shows when a live output sounds each note.

class WavWriter {
public:
    using Render = std::function<void(int frames, float* left, float* right)>;
    using Apply = std::function<void(const WireMessage&)>;
    // Frames the synth has rendered, modulo its block; -1 when not known.
    using Phase = std::function<int()>;

    struct Timing {
        Clock::duration ahead{};    // how long before (negative: after) the clock reaches a block it is made
        Clock::duration earlier{};  // how much earlier than their due time messages go in
        OutputTestClock* clock = nullptr;
    };

    // A reopening with the same path goes on where the file ended, after the silence since.
    static std::unique_ptr<WavWriter> start(const QString& path, Render render, Apply apply, Phase phase,
                                            Timing timing, QString& error) {
        const QByteArray name = QFile::encodeName(path);
        Continued& c = continued();
        const bool goesOn = c.path == path && c.frames > 0 && QFileInfo(path).size() == qint64(44 + c.frames * 4);
        if (c.path == path && c.full) {
            // Said once: this output takes nothing, as the last one ended.
            auto w = std::unique_ptr<WavWriter>(new WavWriter(-1, path, std::move(render), std::move(apply)));
            w->m_failed = true;
            w->m_stopped.store(true);
            w->m_started = timeBase();
            return w;
        }
        const int fd = ::open(name.constData(), goesOn ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            error = QStringLiteral("cannot write %1").arg(path);
            return nullptr;
        }
        auto w = std::unique_ptr<WavWriter>(new WavWriter(fd, path, std::move(render), std::move(apply)));
        w->m_phase = std::move(phase);
        w->m_timing = timing;
        w->m_started = timeBase();
        w->m_frames = goesOn ? c.frames : 0;
        c.path = path;
        c.frames = 0;
        if (::lseek(fd, goesOn ? 0 : 44, goesOn ? SEEK_END : SEEK_SET) < 0 || !w->writeHeader(kStreaming) ||
            !w->padToNow()) {
            w->fail();
            error = QStringLiteral("cannot write %1").arg(path);
            return nullptr;
        }
        if (timing.clock)
            timing.clock->driverStarts();
        w->m_thread = std::thread([p = w.get()] { p->run(); });
        return w;
    }
    ~WavWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_stopAt = now();
        }
        m_wake.notify_all();
        if (m_timing.clock)
            m_timing.clock->wake();
        if (m_thread.joinable())
            m_thread.join();
        if (m_timing.clock)
            m_timing.clock->driverGone();
        if (!m_failed) {
            writeHeader(uint32_t(m_frames * 4));
            Continued& c = continued();
            if (c.path == m_path)
                c.frames = m_frames;
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Clock::time_point started() const { return m_started; }
    // The file could not take more: nothing more goes into it.
    bool failed() const { return m_stopped.load(std::memory_order_acquire); }

    void post(const WireMessage& message) {
        if (failed())
            return;
        const Clock::time_point due = currentDue();
        // A full queue means the writer is far behind; the message is lost, not kept for ever.
        m_queue.post(due != Clock::time_point{} ? due : now(), message);
    }

private:
    // What a file that closed holds, so a reopening goes on after it.
    struct Continued {
        QString path;
        uint64_t frames = 0;
        bool full = false;
    };
    static Continued& continued() {
        static Continued c;
        return c;
    }
    static constexpr uint32_t kStreaming = 0xFFFFFFFFU;
    // The RIFF size counts 36 bytes more than the data and must stay inside 32 bits.
    static constexpr uint64_t kMaxFrames = (0xFFFFFFFFULL - 36) / 4 / kPeriodSize * kPeriodSize;

    WavWriter(int fd, QString path, Render render, Apply apply)
        : m_fd(fd), m_path(std::move(path)), m_render(std::move(render)), m_apply(std::move(apply)) {}

    Clock::time_point now() const { return m_timing.clock ? m_timing.clock->now() : Clock::now(); }

    static int64_t nsOfFrames(uint64_t frames) {
        return int64_t(frames / kSampleRate) * 1'000'000'000 + int64_t(frames % kSampleRate) * 1'000'000'000 / kSampleRate;
    }

    bool writeAll(const void* data, size_t bytes) {
        const auto* p = static_cast<const char*>(data);
        while (bytes > 0) {
            const ssize_t n = ::write(m_fd, p, bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_errno = n < 0 ? errno : ENOSPC;
                return false;
            }
            p += n;
            bytes -= size_t(n);
        }
        return true;
    }

    // The silence from where the file ends (the time base for a new one) up to now, so its
    // timeline stays the MIDI log's.
    bool padToNow() {
        // One past the largest file stops the writer at its first period.
        const uint64_t target = std::min(framesIn(now() - m_started), kMaxFrames);
        const std::vector<int16_t> silence(static_cast<size_t>(kPeriodSize) * 2 * 64, 0);
        while (m_frames < target) {
            const uint64_t n = std::min<uint64_t>(target - m_frames, silence.size() / 2);
            if (!writeAll(silence.data(), size_t(n) * 4))
                return false;
            m_frames += n;
        }
        return true;
    }

    bool writeHeader(uint32_t dataBytes) {
        const uint32_t riff = dataBytes == kStreaming ? dataBytes : dataBytes + 36;
        uint8_t h[44];
        auto put32 = [&h](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        auto put16 = [&h](int at, uint16_t v) {
            h[at] = static_cast<uint8_t>(v);
            h[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        std::memcpy(h, "RIFF", 4);
        put32(4, riff);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, 1);  // PCM
        put16(22, 2);
        put32(24, kSampleRate);
        put32(28, kSampleRate * 4);
        put16(32, 4);
        put16(34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(40, dataBytes);
        if (::pwrite(m_fd, h, sizeof h, 0) == ssize_t(sizeof h))
            return true;
        m_errno = errno;
        return false;
    }

    // The file cannot take more: it ends with the last whole frame written, its header says so,
    // and stderr says why. The file driver plays on into nothing; the live-file one stops asking
    // for periods, as a sound card that went away.
    void fail() {
        if (m_failed)
            return;
        m_failed = true;
        m_stopped.store(true, std::memory_order_release);
        if (::ftruncate(m_fd, off_t(44 + m_frames * 4)) == 0)
            writeHeader(uint32_t(m_frames * 4));
        continued() = {m_path, 0, true};
        const QString why = m_frames >= kMaxFrames ? QStringLiteral("a WAV file holds at most 4 GiB")
                                                   : QString::fromLocal8Bit(std::strerror(m_errno));
        std::fprintf(stderr, "Plectrona: the built-in synthesizer's WAV file %s cannot take more (%s); it ends here\n",
                     qPrintable(m_path), qPrintable(why));
    }

    bool waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point at) {
        if (!m_timing.clock)
            return m_wake.wait_until(lock, at, [this] { return m_stop.load(); });
        lock.unlock();
        m_timing.clock->waitFor(at, m_stop);
        lock.lock();
        return m_stop.load();
    }

    void run() {
        std::array<float, kPeriodSize> left{}, right{};
        std::array<int16_t, kPeriodSize * 2> pcm{};
        const SampleQueue::FrameOf frameOf = [this](Clock::time_point at) {
            return framesIn(at - m_started - m_timing.earlier);
        };
        const SampleQueue::RenderPiece piece = [&](int offset, int frames) {
            m_render(frames, left.data() + offset, right.data() + offset);
        };
        std::unique_lock lock(m_mutex);
        for (;;) {
            const auto at = m_started + std::chrono::nanoseconds(nsOfFrames(m_frames));
            // At the end the file is made up to the clock, so what was sent until then sounds.
            if (waitUntil(lock, at - m_timing.ahead) && at >= m_stopAt)
                break;
            if (m_frames >= kMaxFrames) {
                fail();
                break;
            }
            const uint64_t first = m_frames;
            lock.unlock();
            left.fill(0.0F);
            right.fill(0.0F);
            m_queue.renderBlock(first, kPeriodSize, frameOf, piece, m_apply, m_phase ? m_phase() : -1);
            for (int i = 0; i < kPeriodSize; ++i) {
                pcm[2 * i] = toPcm(left[i]);
                pcm[2 * i + 1] = toPcm(right[i]);
            }
            // Written at once, so a reader sees the file grow with the audio.
            const bool written = writeAll(pcm.data(), sizeof pcm);
            lock.lock();
            if (!written) {
                fail();
                break;
            }
            m_frames += kPeriodSize;
        }
    }
    static int16_t toPcm(float v) {
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0F, 1.0F) * 32767.0F));
    }

    int m_fd;
    QString m_path;
    Render m_render;
    Apply m_apply;
    Phase m_phase;
    Timing m_timing;
    SampleQueue m_queue;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    bool m_failed = false;  // the writer's (and the opener's before it starts)
    std::atomic<bool> m_stopped{false};
    int m_errno = 0;
    Clock::time_point m_stopAt;
    uint64_t m_frames = 0;
    Clock::time_point m_started;
};

// ---------------------------------------------------------------------------------------------
// The test clock of the "live-file" driver.

}  // namespace

OutputTestClock::Clock::time_point OutputTestClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

// Stops at every instant the driver waits for on the way, as a sound card's callbacks come at
// their own times and not in bursts.
void OutputTestClock::advanceTo(Clock::time_point t) {
    std::unique_lock lock(m_mutex);
    const auto gone = [this] { return m_held || !m_driver; };
    for (;;) {
        m_changed.wait(lock, [&] { return gone() || m_waitingFor != Clock::time_point::min(); });
        if (gone() || m_waitingFor > t)
            break;
        m_now = std::max(m_now, m_waitingFor);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return gone() || m_waitingFor > m_now; });
    }
    m_now = std::max(m_now, t);
    m_changed.notify_all();
}

void OutputTestClock::hold(bool held) {
    std::lock_guard lock(m_mutex);
    m_held = held;
    m_changed.notify_all();
}

void OutputTestClock::driverStarts() {
    std::lock_guard lock(m_mutex);
    m_driver = true;
    m_waitingFor = Clock::time_point::min();
}

bool OutputTestClock::waitFor(Clock::time_point t, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_mutex);
    m_waitingFor = t;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return stop || (!m_held && m_now >= t); });
    m_waitingFor = Clock::time_point::min();
    return stop;
}

void OutputTestClock::wake() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void OutputTestClock::driverGone() {
    std::lock_guard lock(m_mutex);
    m_driver = false;
    m_changed.notify_all();
}

namespace {

// ---------------------------------------------------------------------------------------------
// How loud a SoundFont plays: the gain is chosen per SoundFont when it loads, so that a full
// six-string strum of the General MIDI nylon guitar (what a new track plays) peaks near -4 dBFS
// on any of them, leaving the limiter for several loud tracks together. FluidR3_GM plays such a
// strum 1.5-2.5 dB hotter than TimGM6mb; one fixed gain sent FluidR3 into the limiter on every
// strum.

constexpr float kStrumPeak = 0.63F;  // -4 dBFS
// A SoundFont without the reference guitar plays at the gain that suits TimGM6mb.
constexpr float kFallbackGain = 0.54F;

// Renders with the effects mixed into the dry signal, as every output does; adds to the buffers.
void renderInto(fluid_synth_t* synth, int frames, float* left, float* right) {
    float* out[2] = {left, right};
    float* fx[4] = {left, right, left, right};
    fluid_synth_process(synth, frames, 4, fx, 2, out);
}

// Every voice, and the tail in the reverb (which a reset leaves ringing for a second), gone:
// rendered to nowhere until below -90 dBFS.
void fadeOut(fluid_synth_t* synth) {
    fluid_synth_all_sounds_off(synth, -1);
    fluid_synth_system_reset(synth);
    std::array<float, kPeriodSize> left{}, right{};
    for (int block = 0; block < 3 * kSampleRate / kPeriodSize; ++block) {
        left.fill(0.0F);
        right.fill(0.0F);
        renderInto(synth, kPeriodSize, left.data(), right.data());
        float peak = 0.0F;
        for (int k = 0; k < kPeriodSize; ++k)
            peak = std::max({peak, std::fabs(left[k]), std::fabs(right[k])});
        if (block > 8 && peak < 3e-5F)
            return;
    }
}

// The loudest peak of the reference strum at gain 1 over a few phases of the chorus, which moves
// the peak by up to 2 dB.
float referenceStrumPeak(fluid_synth_t* synth) {
    std::array<float, kPeriodSize> left{}, right{};
    float peak = 0.0F;
    for (int phase = 0; phase < 3; ++phase) {
        fadeOut(synth);
        // Each phase another point of the chorus's cycle.
        for (int i = 0; i < phase * 97; ++i) {
            left.fill(0.0F);
            right.fill(0.0F);
            renderInto(synth, kPeriodSize, left.data(), right.data());
        }
        fluid_synth_program_change(synth, 0, 24);
        for (int note : {40, 47, 52, 56, 59, 64})
            fluid_synth_noteon(synth, 0, note, 127);
        for (int i = 0; i < kSampleRate / 5 / kPeriodSize; ++i) {
            left.fill(0.0F);
            right.fill(0.0F);
            renderInto(synth, kPeriodSize, left.data(), right.data());
            for (int k = 0; k < kPeriodSize; ++k)
                peak = std::max({peak, std::fabs(left[k]), std::fabs(right[k])});
        }
    }
    return peak;
}

float gainFor(fluid_synth_t* synth) {
    fluid_synth_set_gain(synth, 1.0F);
    const float peak = referenceStrumPeak(synth);
    if (!(peak > 1e-4F))
        return kFallbackGain;
    return std::clamp(kStrumPeak / peak, 0.01F, 2.0F);
}

// Each driver's failure and the "no output at all" line are said once per process, however
// often the device is opened.
void reportOnce(const QString& line) {
    static std::mutex mutex;
    static QSet<QString> said;
    std::lock_guard lock(mutex);
    if (said.contains(line))
        return;
    said.insert(line);
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

// ---------------------------------------------------------------------------------------------
// The process's one synthesizer and its audio output. The synthesizer and its SoundFont are made
// on a thread of their own, so the window is painted meanwhile (FluidR3_GM takes a second); the
// output runs from the open on and plays silence until then. Messages sent before the
// synthesizer is ready wait, in order, and enter it the moment it is.

class Synth {
public:
    ~Synth() {
        stopOutput();
        if (m_loader.joinable())
            m_loader.join();
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }

    static std::shared_ptr<Synth> create(const QString& font) {
        auto s = std::make_shared<Synth>();
        s->font = font;
        s->settings = new_fluid_settings();
        if (!s->settings)
            return nullptr;
        fluid_settings_setnum(s->settings, "synth.sample-rate", kSampleRate);
        fluid_settings_setint(s->settings, "audio.period-size", kPeriodSize);
        fluid_settings_setint(s->settings, "audio.periods", 2);
        // One mixer thread, and no sample loading in parallel, whose OpenMP workers spin on.
        fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
        // Samples are read when a program first needs them: FluidR3_GM whole is 140 MB.
        fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", 1);
        // Unconnected JACK ports play to nobody.
        fluid_settings_setint(s->settings, "audio.jack.autoconnect", 1);
        s->m_loader = std::thread([p = s.get()] { p->load(); });
        return s;
    }

    bool ready() const { return m_state.load(std::memory_order_acquire) == Ready; }
    bool failed() const { return m_state.load(std::memory_order_acquire) == Failed; }
    // Until the SoundFont has loaded or failed; true when it loaded.
    bool waitReady() {
        std::unique_lock lock(m_loadMutex);
        m_loaded.wait(lock, [this] { return m_state.load() != Loading; });
        return m_state.load() == Ready;
    }

    // Called with the mutex held, as stopOutput() and settle().
    bool startOutput(const QStringList& drivers, const QString& file, OutputTestClock* testClock) {
        stopOutput();
        ++output;
        limiter.reset();
        m_testClock = testClock;
        for (const QString& d : drivers) {
            QString why;
            if (startDriver(d, file, why))
                return true;
            report(d, why);
        }
        if (drivers.size() > 1)
            reportOnce(QStringLiteral("Plectrona: the built-in synthesizer found no audio "
                                      "output to play through (tried %1)")
                           .arg(drivers.join(QStringLiteral(", "))));
        return false;
    }

    void stopOutput() {
        // The output goes first: it renders from the synth on its own thread.
        if (m_driver)
            delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
        m_queued.store(false, std::memory_order_release);
        m_file.reset();
        m_priority.reset();
        // What still waited for its sample goes with the output; the open after resets the synth.
        m_scheduled.store(false, std::memory_order_release);
        m_live.clear();
        m_clock = OutputClock{};
        m_outputFrames = 0;
    }

    // Silence until the synthesizer is ready.
    void render(int frames, float* left, float* right) {
        if (!ready())
            return;
        renderInto(synth, frames, left, right);
        rendered += static_cast<uint64_t>(frames);
        limiter.process(left, right, frames);
    }
    // Frames rendered since the synth turned ready, while every render went through here (the
    // load's own renders are whole blocks, so they keep the phase).
    uint64_t rendered = 0;
    bool renderedKnown = true;

    // At its own sample: of the WAV when the file driver renders, kScheduleLead after its due
    // time on a live output's sample clock; into the synth now when the output has no callback
    // of ours, or for a message with no due time while nothing waits (a key press sounds at once).
    // A live output whose periods stopped coming (its sound server gone, its card unplugged) is a
    // failure, and so is one that left kCapacity messages waiting.
    int deliver(const WireMessage& w) {
        // Before the synth is ready everything waits, in order, with the loader.
        const bool wasReady = ready();
        if (wasReady)
            prepare(w);
        if (wasReady && m_queued.load(std::memory_order_acquire)) {
            std::lock_guard lock(mutex);
            if (m_file) {
                m_file->post(w);
                return MMSYSERR_NOERROR;
            }
        }
        if (m_scheduled.load(std::memory_order_acquire)) {
            const Clock::time_point now = this->now();
            if (now - Clock::time_point(Clock::duration(m_lastPeriod.load(std::memory_order_acquire))) > kStalled) {
                reportOnce(QStringLiteral("Plectrona: the built-in synthesizer's audio output stopped playing"));
                return MMSYSERR_ERROR;
            }
            const Clock::time_point due = currentDue();
            if (wasReady && (due != Clock::time_point{} || !m_live.empty())) {
                if (!m_live.post(due != Clock::time_point{} ? due : now, w)) {
                    reportOnce(QStringLiteral("Plectrona: the built-in synthesizer's audio output fell behind"));
                    return MMSYSERR_ERROR;
                }
                return MMSYSERR_NOERROR;
            }
        }
        applyNow(w, wasReady);
        return MMSYSERR_NOERROR;
    }

    // The presets these programs select are read now, on the caller's thread; kept until a
    // reopening finds them no longer wanted.
    // Before the SoundFont is in, the loader reads them.
    void usePrograms(const std::string& user, const std::vector<ProgramUse>& programs) {
        std::lock_guard api(m_api);
        m_wanted[user] = programs;
        if (ready())
            pinWanted();
    }

    // A program change's preset, unless it is read already: the work that reads it, run by the
    // sender before the send and outside every lock another sender takes. With the senders' turn
    // held (the channel's bank is as sent).
    std::function<void()> preparer(const std::shared_ptr<Synth>& self, const WireMessage& w) {
        // Before the SoundFont is in, the loader reads what waits for it.
        if (!ready() || (w.bytes[0] & 0xF0) != 0xC0)
            return {};
        const int ch = w.bytes[0] & 0x0F;
        const int bank = m_bank[size_t(ch)];
        const int program = w.bytes[1];
        if (settled(ch, bank, program))
            return {};
        return [self, ch, bank, program] {
            std::lock_guard api(self->m_api);
            self->pinProgram(ch, bank, program);
        };
    }

    // As a new synthesizer would be: every channel back to its first state, nothing sounding.
    // With the output stopped: presets no longer wanted are let go here, not on its thread.
    void reset() {
        {
            std::lock_guard lock(m_loadMutex);
            if (!ready()) {
                // The loader resets before it takes these in.
                m_early.clear();
                return;
            }
        }
        std::lock_guard api(m_api);
        fluid_synth_system_reset(synth);
        m_bank.fill(0);
        settle();
        std::bitset<kPresets> keep;
        for (int key : kDefaults)
            keep.set(size_t(key));
        for (int key : pinWanted())
            keep.set(size_t(key));
        bool unpinned = false;
        for (size_t key = 0; key < kPresets; ++key) {
            if (m_pinned.test(key) && !keep.test(key)) {
                fluid_synth_unpin_preset(synth, m_sfont, int(key) >> 7, int(key) & 0x7F);
                m_pinned.reset(key);
                unpinned = true;
            }
        }
        if (unpinned) {
            for (auto& settled : m_settled)
                settled.store(0, std::memory_order_release);
            pinWanted();
        }
    }

    void silence() {
        if (!ready())
            return;
        std::lock_guard api(m_api);
        fluid_synth_all_sounds_off(synth, -1);
        settle();
    }

    std::mutex mutex;  // the output and the settling renders: one renderer at a time
    Clock::time_point outputStarted() const { return m_started; }
    int output = 0;  // counts the outputs started; a port stops only its own

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;  // set once, before the state turns Ready
    QString font;
    Limiter limiter;

    static inline std::atomic<void (*)(bool)> s_observer{nullptr};
    static inline std::atomic<void (*)()> s_readObserver{nullptr};

private:
    enum State { Loading, Ready, Failed };
    // Bank 0..128 (128: percussion) times 128 programs.
    static constexpr size_t kPresets = 129 * 128;
    static constexpr int kDrums = 9;
    static constexpr int kDrumBank = 128;
    // What a reset selects: the piano, and the standard kit on the percussion channel.
    static constexpr int kDefaults[] = {0, kDrumBank << 7};
    // A live output whose periods stopped this long ago has gone.
    static constexpr std::chrono::milliseconds kStalled{500};

    Clock::time_point now() const { return m_testClock ? m_testClock->now() : Clock::now(); }

    void load() {
        fluid_synth_t* made = new_fluid_synth(settings);
        const int sfont = made ? fluid_synth_sfload(made, QFile::encodeName(font).constData(), 1) : FLUID_FAILED;
        if (sfont != FLUID_FAILED) {
            m_sfont = sfont;
            fluid_synth_set_gain(made, gainFor(made));
            // The reference strum goes before anything plays.
            fadeOut(made);
        } else {
            std::fprintf(stderr, "Plectrona: the built-in synthesizer cannot read the SoundFont %s\n",
                         qPrintable(font));
            if (made)
                delete_fluid_synth(made);
            made = nullptr;
        }
        std::lock_guard lock(m_loadMutex);
        synth = made;
        if (made) {
            // Ready within the lock, so a list told meanwhile is read either here or by its teller.
            std::lock_guard api(m_api);
            for (int key : kDefaults)
                pinPreset(key >> 7, key & 0x7F);
            pinWanted();
            for (const WireMessage& w : m_early) {
                prepare(w, false);
                applyToSynth(made, w);
            }
            m_state.store(Ready, std::memory_order_release);
        } else {
            m_state.store(Failed, std::memory_order_release);
        }
        m_early.clear();
        m_loaded.notify_all();
    }

    // Pinned: read, and kept however the channels change (a preset no channel holds would be
    // let go, and read again by the next program change, on the output's thread).
    bool pinPreset(int bank, int program) {
        const size_t key = size_t(bank) << 7 | size_t(program);
        if (m_pinned.test(key))
            return true;
        if (m_missing.test(key))
            return false;
        if (fluid_synth_pin_preset(synth, m_sfont, bank, program) == FLUID_OK) {
            m_pinned.set(key);
            return true;
        }
        m_missing.set(key);
        return false;
    }
    // Pins the preset a program change on the channel selects, FluidSynth's way: the percussion
    // channel plays from bank 128, and a missing preset falls back to the first of its bank (kit 0)
    // or to bank 0. Its key, -1 for none. With m_api held.
    int pinProgram(int channel, int bank, int program) {
        if (auto* o = s_readObserver.load(std::memory_order_acquire); o && !settled(channel, bank, program))
            o();
        const int key = pinProgramFor(channel, bank, program);
        if (key >= 0) {
            const size_t asked = askedKey(channel, bank, program);
            m_settled[asked / 64].fetch_or(uint64_t(1) << (asked % 64), std::memory_order_release);
        }
        return key;
    }
    // A program change's preset as the channel asks for it; settled once what it selects is read.
    static size_t askedKey(int channel, int bank, int program) {
        return size_t(channel == kDrums ? kDrumBank : bank & 0x7F) << 7 | size_t(program & 0x7F);
    }
    bool settled(int channel, int bank, int program) const {
        const size_t asked = askedKey(channel, bank, program);
        return m_settled[asked / 64].load(std::memory_order_acquire) >> (asked % 64) & 1;
    }
    int pinProgramFor(int channel, int bank, int program) {
        const auto keyIf = [this](int b, int p) { return pinPreset(b, p) ? b << 7 | p : -1; };
        if (channel == kDrums) {
            const int key = keyIf(kDrumBank, program);
            return key >= 0 ? key : keyIf(kDrumBank, 0);
        }
        for (const auto& [b, p] : {std::pair{bank, program}, std::pair{0, program}, std::pair{0, 0}})
            if (const int key = keyIf(b, p); key >= 0)
                return key;
        return -1;
    }

    // Every user's programs read; their presets' keys. With m_api held.
    std::vector<int> pinWanted() {
        std::vector<int> keys;
        for (const auto& [user, programs] : m_wanted) {
            for (const ProgramUse& p : programs) {
                const int bank = p.bank >= 0 && p.bank <= 127 ? p.bank : 0;
                if (const int key = pinProgram(p.channel & 0x0F, bank, p.program & 0x7F); key >= 0)
                    keys.push_back(key);
            }
        }
        return keys;
    }

    // On the sending thread, in send order: follows each channel's bank and reads the preset a
    // program change will select before it goes anywhere near the output's thread.
    void prepare(const WireMessage& w, bool lock = true) {
        const int ch = w.bytes[0] & 0x0F;
        switch (w.bytes[0] & 0xF0) {
        case 0xB0:
            if (w.bytes[1] == 0 && ch != kDrums)
                m_bank[size_t(ch)] = w.bytes[2];
            break;
        case 0xC0: {
            // A preset already read needs no lock: a tick never waits out the output's render.
            if (settled(ch, m_bank[size_t(ch)], w.bytes[1]))
                break;
            std::unique_lock api(m_api, std::defer_lock);
            if (lock)
                api.lock();
            pinProgram(ch, m_bank[size_t(ch)], w.bytes[1]);
            break;
        }
        default:
            break;
        }
    }

    // On a sending thread: into the synth now, or in order with the loader's messages (which
    // it prepares as it takes them in).
    void applyNow(const WireMessage& w, bool prepared) {
        if (!ready()) {
            std::lock_guard lock(m_loadMutex);
            if (m_state.load() == Loading) {
                m_early.push_back(w);
                return;
            }
            if (m_state.load() == Failed)
                return;
        }
        if (!prepared)
            prepare(w);
        std::lock_guard api(m_api);
        applyToSynth(synth, w);
    }

    // The synth works through what it was sent only while it renders; with no output running
    // this renders one block to nowhere, so a reset lands before the next output starts.
    void settle() {
        std::array<float, kPeriodSize> left{}, right{};
        render(kPeriodSize, left.data(), right.data());
    }

    // The live output's thread, once per period. Messages are handed over inside the period at
    // the sample that falls kScheduleLead after their due time, on a timeline learnt from when
    // these calls run: a timer tick that woke up late by less than the lead still sounds on time.
    // Nothing here reads a file, allocates or waits: a sender that holds the synth (reading a
    // preset, sending straight in) only makes the due messages wait for the next period.
    static int audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
        auto* s = static_cast<Synth*>(data);
        struct Observed {
            Observed() {
                if (auto* o = s_observer.load(std::memory_order_acquire))
                    o(true);
            }
            ~Observed() {
                if (auto* o = s_observer.load(std::memory_order_acquire))
                    o(false);
            }
        } observed;
        if (len <= 0)
            return FLUID_OK;
        if (s->m_priority)
            s->m_priority->periodRuns();
        const Clock::time_point now = s->now();
        s->m_lastPeriod.store(now.time_since_epoch().count(), std::memory_order_release);
        const uint64_t first = s->m_outputFrames;
        s->m_clock.observe(first, now);
        s->m_outputFrames += static_cast<uint64_t>(len);
        if (!s->ready()) {
            // Nothing waits for its sample before the synth is ready: it is all with the loader.
            for (int i = 0; i < nout; ++i)
                std::fill_n(out[i], len, 0.0F);
            for (int i = 0; i < nfx; ++i)
                std::fill_n(fx[i], len, 0.0F);
            return FLUID_OK;
        }
        const SampleQueue::FrameOf frameOf = [s](Clock::time_point at) {
            return s->m_clock.frameOf(at, kScheduleLead - Limiter::kDelay);
        };
        const SampleQueue::Apply apply = [s](const WireMessage& w) { applyToSynth(s->synth, w); };
        const bool handOver = s->m_api.try_lock();
        constexpr int kMaxBuffers = 16;
        int result = FLUID_OK;
        if (nout > kMaxBuffers || nfx > kMaxBuffers) {
            s->m_live.renderBlock(first, len, frameOf, [](int, int) {}, apply, -1, handOver);
            s->rendered += static_cast<uint64_t>(len);
            result = fluid_synth_process(s->synth, len, nfx, fx, nout, out);
        } else {
            // One pointer to capture keeps the std::function below in place: no allocation on the
            // audio thread per period.
            struct Buffers {
                Synth* s;
                int nfx, nout;
                float** fx;
                float** out;
                int result;
            } b{s, nfx, nout, fx, out, FLUID_OK};
            const SampleQueue::RenderPiece piece = [p = &b](int offset, int frames) {
                float* o[kMaxBuffers];
                float* f[kMaxBuffers];
                for (int i = 0; i < p->nout; ++i)
                    o[i] = p->out[i] + offset;
                for (int i = 0; i < p->nfx; ++i)
                    f[i] = p->fx[i] + offset;
                if (p->nfx == 0 && p->nout >= 2) {
                    // With no effect buffers of its own, the effects are mixed into the dry signal.
                    float* mixed[4] = {o[0], o[1], o[0], o[1]};
                    p->result = fluid_synth_process(p->s->synth, frames, 4, mixed, p->nout, o);
                } else {
                    p->result = fluid_synth_process(p->s->synth, frames, p->nfx, f, p->nout, o);
                }
                p->s->rendered += static_cast<uint64_t>(frames);
            };
            s->m_live.renderBlock(first, len, frameOf, piece, apply,
                                  s->renderedKnown ? int(s->rendered % kSynthBlock) : -1, handOver);
            result = b.result;
        }
        if (handOver)
            s->m_api.unlock();
        if (nout >= 2)
            s->limiter.process(out[0], out[1], len);
        return result;
    }

    bool startDriver(const QString& driver, const QString& file, QString& why) {
        m_started = now();
        m_lastPeriod.store(m_started.time_since_epoch().count(), std::memory_order_release);
        if (driver == QLatin1String("file")) {
            m_file = WavWriter::start(
                file, [this](int n, float* l, float* r) { render(n, l, r); },
                [this](const WireMessage& w) { applyNow(w, true); },
                [this] { return renderedKnown ? int(rendered % kSynthBlock) : -1; },
                {-kRenderLead, Limiter::kDelay, nullptr}, why);
            if (m_file)
                m_started = m_file->started();
            m_queued.store(bool(m_file), std::memory_order_release);
            return bool(m_file);
        }
        if (driver == QLatin1String("live-file")) {
            watchPriority();
            const auto twoPeriods = std::chrono::nanoseconds(2LL * kPeriodSize * 1'000'000'000LL / kSampleRate);
            m_file = WavWriter::start(
                file,
                [this](int n, float* l, float* r) {
                    float* out[2] = {l, r};
                    audioCallback(this, n, 0, nullptr, 2, out);
                },
                {}, {}, {twoPeriods, {}, m_testClock}, why);
            if (m_file)
                m_started = m_file->started();
            m_scheduled.store(bool(m_file), std::memory_order_release);
            return bool(m_file);
        }
        if (fluid_settings_setstr(settings, "audio.driver", driver.toLatin1().constData()) != FLUID_OK) {
            why = QStringLiteral("this FluidSynth has no such driver");
            return false;
        }
        // Trying JACK must not start a server of its own.
        if (driver == QLatin1String("jack") && !qEnvironmentVariableIsSet("JACK_NO_START_SERVER"))
            qputenv("JACK_NO_START_SERVER", "1");
        Capture capture;
        watchPriority();
        m_driver = new_fluid_audio_driver2(settings, &Synth::audioCallback, this);
        if (m_driver)
            m_scheduled.store(true, std::memory_order_release);
        // A driver without the callback form needs the synthesizer itself, plays unlimited,
        // renders past our count, and takes every message as it is sent.
        if (!m_driver && capture.empty() && waitReady()) {
            m_driver = new_fluid_audio_driver(settings, synth);
            if (m_driver)
                renderedKnown = false;
        }
        if (!m_driver)
            why = capture.text();
        return m_driver != nullptr;
    }

    // Before the output starts, and gone only after it stopped: its thread is raised to the
    // real-time priority FluidSynth's own drivers ask for, at every start (a reopening makes a new
    // thread), unless the driver raised it already.
    void watchPriority() {
        int priority = 0;
        if (fluid_settings_getint(settings, "audio.realtime-prio", &priority) != FLUID_OK || priority < 1)
            priority = kOutputPriority;
        m_priority.reset();
        m_priority = std::make_unique<OutputPriorityWatcher>(priority);
    }

    void report(const QString& driver, const QString& why) {
        reportOnce(QStringLiteral("Plectrona: the built-in synthesizer cannot play through \"%1\": %2")
                       .arg(driver, why));
    }

    fluid_audio_driver_t* m_driver = nullptr;
    std::unique_ptr<WavWriter> m_file;
    std::atomic<bool> m_queued{false};  // m_file is set: messages wait for their sample
    // A live output renders through audioCallback: messages wait in m_live for their sample.
    std::atomic<bool> m_scheduled{false};
    SampleQueue m_live;
    OutputClock m_clock;          // the output's thread alone
    uint64_t m_outputFrames = 0;  // the output's thread alone: frames asked for since it started
    std::atomic<Clock::rep> m_lastPeriod{0};  // when the output last asked for a period
    std::unique_ptr<OutputPriorityWatcher> m_priority;  // set while no output runs
    Clock::time_point m_started;
    OutputTestClock* m_testClock = nullptr;

    // Every call into the synth but the output's own. The output only tries it: a sender
    // reading a preset holds FluidSynth's own lock as long.
    std::mutex m_api;
    int m_sfont = FLUID_FAILED;
    std::bitset<kPresets> m_pinned;   // under m_api
    std::bitset<kPresets> m_missing;  // under m_api
    // The program changes whose preset is read, by askedKey: written under m_api, read without.
    std::array<std::atomic<uint64_t>, (kPresets + 63) / 64> m_settled{};
    std::array<uint8_t, 16> m_bank{};  // the senders': each channel's bank as sent
    std::map<std::string, std::vector<ProgramUse>> m_wanted;  // under m_api: each user's programs

    std::mutex m_loadMutex;  // m_early, and the turn from Loading
    std::condition_variable m_loaded;
    std::atomic<State> m_state{Loading};
    std::vector<WireMessage> m_early;
    std::thread m_loader;
};

struct Holder {
    std::mutex mutex;
    std::shared_ptr<Synth> synth;
    int created = 0;
};

Holder& holder() {
    static Holder h;
    return h;
}

class FluidSynthPort : public OutputPort {
public:
    explicit FluidSynthPort(std::shared_ptr<Synth> synth)
        : m_synth(std::move(synth)), m_started(m_synth->outputStarted()), m_output(m_synth->output) {}
    ~FluidSynthPort() override { close(); }

    int send(const ShortMessage& message) override {
        if (!m_synth)
            return MMSYSERR_INVALHANDLE;
        // The SoundFont that loaded beside the window turned out unreadable: no sound can come.
        if (m_synth->failed())
            return MMSYSERR_NODRIVER;
        const WireMessage w = toWire(message);
        if (w.size == 0)
            return MMSYSERR_NOERROR;
        const int ch = w.bytes[0] & 0x0F;
        const int a = w.bytes[1];
        switch (w.bytes[0] & 0xF0) {
        case 0x90:
            if (w.bytes[2] > 0)
                m_sounding[ch] = m_held[ch] = true;
            break;
        case 0xB0:
            // Each cut makes the synth look at every voice; a channel that started nothing since
            // its last cut has nothing to cut (the silent stepping of "Play from here" sends
            // thousands).
            if (a == 120) {
                if (!m_sounding[ch])
                    return MMSYSERR_NOERROR;
                m_sounding[ch] = m_held[ch] = false;
            } else if (a == 123) {
                if (!m_held[ch])
                    return MMSYSERR_NOERROR;
                m_held[ch] = false;
            }
            break;
        default:
            break;
        }
        return m_synth->deliver(w);
    }

    int close() override {
        if (!m_synth)
            return MMSYSERR_NOERROR;
        // Kept until the lock is released: this port may hold the last reference.
        const std::shared_ptr<Synth> synth = std::move(m_synth);
        // Not the holder's lock: at exit the holder may be gone before the last port closes.
        std::lock_guard lock(synth->mutex);
        // A port opened since owns the output now; this one leaves it sounding.
        if (synth->output == m_output) {
            synth->stopOutput();
            synth->silence();
        }
        return MMSYSERR_NOERROR;
    }

    Clock::time_point started() const override { return m_started; }

    std::function<void()> waiter() const override {
        if (!m_synth || m_synth->ready())
            return {};
        return [s = m_synth] { s->waitReady(); };
    }

    std::function<void()> usePrograms(const char* user, const std::vector<ProgramUse>& programs) override {
        if (!m_synth)
            return {};
        return [s = m_synth, user = std::string(user ? user : ""), programs] { s->usePrograms(user, programs); };
    }

    std::function<void()> preparer(const ShortMessage& message) override {
        if (!m_synth || m_synth->failed())
            return {};
        const WireMessage w = toWire(message);
        return w.size == 0 ? std::function<void()>{} : m_synth->preparer(m_synth, w);
    }

private:
    std::shared_ptr<Synth> m_synth;
    Clock::time_point m_started;
    int m_output;
    std::array<bool, 16> m_sounding{};
    std::array<bool, 16> m_held{};
};

}  // namespace

int FluidSynthDevice::caps(MIDIOUTCAPS& caps) {
    if (generalMidiSoundFont().isEmpty())
        return MMSYSERR_NODRIVER;
    caps.szPname = QString::fromLatin1(kName);
    return MMSYSERR_NOERROR;
}

QStringList FluidSynthDevice::audioDrivers() {
    installLog();
    static const QStringList drivers = [] {
        QStringList available;
        if (fluid_settings_t* s = new_fluid_settings()) {
            fluid_settings_foreach_option(s, "audio.driver", &available,
                                          [](void* data, const char*, const char* o) {
                                              static_cast<QStringList*>(data)->append(QString::fromLatin1(o));
                                          });
            delete_fluid_settings(s);
        }
        available.removeAll(QStringLiteral("file"));
        // FluidSynth's SDL driver plays only once the program has started SDL itself, which this one
        // never does; SDL would reach the same servers and cards as the drivers here anyway.
        available.removeAll(QStringLiteral("sdl2"));
        // Sound servers first, so the card stays shared; then the card itself; then the rest.
        QStringList ordered;
        for (const char* d : {"pipewire", "pulseaudio", "alsa", "jack", "oss", "portaudio"})
            if (available.removeAll(QLatin1String(d)))
                ordered << QLatin1String(d);
        return ordered + available;
    }();
    return drivers;
}

int FluidSynthDevice::open(std::unique_ptr<OutputPort>& port, const FluidSynthOptions& options) {
    installLog();
    const QString font = options.soundFont.isEmpty() ? generalMidiSoundFont() : options.soundFont;
    if (font.isEmpty() || !QFileInfo(font).isFile())
        return MMSYSERR_NODRIVER;

    QString driver = options.audioDriver;
    if (driver.isEmpty())
        driver = QString::fromLocal8Bit(qgetenv("PLECTRONA_AUDIO_DRIVER"));
    QString file = options.audioFile;
    if (file.isEmpty())
        file = QString::fromLocal8Bit(qgetenv("PLECTRONA_AUDIO_FILE"));
    if (file.isEmpty())
        file = QStringLiteral("fluidsynth.wav");
    QStringList drivers{driver};
    if (driver.isEmpty())
        drivers = options.audioDrivers.isEmpty() ? audioDrivers() : options.audioDrivers;

    Holder& h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.synth || h.synth->font != font) {
        h.synth.reset();
        h.synth = Synth::create(font);
        ++h.created;
        if (!h.synth)
            return MMSYSERR_NODRIVER;
    }
    Synth& synth = *h.synth;
    // Read once: a SoundFont that failed is not read again at every open.
    if (synth.failed())
        return MMSYSERR_NODRIVER;
    std::lock_guard synthLock(synth.mutex);
    // Nothing else renders meanwhile: a port still open loses its output to this one.
    synth.stopOutput();
    synth.reset();
    if (!synth.startOutput(drivers, file, options.testClock))
        return MMSYSERR_NODRIVER;
    port = std::make_unique<FluidSynthPort>(h.synth);
    return MMSYSERR_NOERROR;
}

QString FluidSynthDevice::outputScheduling() { return lastOutputScheduling(); }

void FluidSynthDevice::setPeriodObserver(void (*observer)(bool begins)) { Synth::s_observer = observer; }

void FluidSynthDevice::setPresetReadObserver(void (*observer)()) { Synth::s_readObserver = observer; }

bool FluidSynthDevice::waitUntilReady() {
    std::shared_ptr<Synth> synth;
    {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        synth = h.synth;
    }
    return synth && synth->waitReady();
}

int FluidSynthDevice::synthsCreated() {
    Holder& h = holder();
    std::lock_guard lock(h.mutex);
    return h.created;
}

}  // namespace platform::midi
