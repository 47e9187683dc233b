#include "platform/midi/fluidsynth/WavWriter.h"

#include "platform/midi/TimeBase.h"
#include "platform/savefile/SaveFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::midi {

WavWriter::WavWriter(int fd, QString path, Render render, Apply apply)
    : m_fd(fd), m_path(std::move(path)), m_render(std::move(render)), m_apply(std::move(apply)) {}

std::unique_ptr<WavWriter> WavWriter::start(const QString& path, Render render, Apply apply, Phase phase,
                                            Timing timing, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    Continued& c = continued();
    // After a writer left behind inside a write the file may still lack what that write brings:
    // the gap reads as silence until it lands.
    const qint64 size = QFileInfo(path).size();
    const bool goesOn = c.path == path && c.frames > 0 &&
                        (size == qint64(44 + c.frames * 4) ||
                         (c.afterWrite && size >= 44 && size < qint64(44 + c.frames * 4)));
    if (c.path == path && c.full) {
        // Said once: this output takes nothing, as the last one ended.
        auto w = std::unique_ptr<WavWriter>(new WavWriter(-1, path, std::move(render), std::move(apply)));
        w->m_failed = true;
        w->m_stopped.store(true);
        w->m_started = timeBase();
        return w;
    }
    QString why;
    const int fd = openRegularForWriting(name, goesOn ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC, why);
    if (fd < 0) {
        error = QStringLiteral("cannot write %1 (%2)").arg(path, why);
        return nullptr;
    }
    auto w = std::unique_ptr<WavWriter>(new WavWriter(fd, path, std::move(render), std::move(apply)));
    w->m_phase = std::move(phase);
    w->m_timing = timing;
    w->m_queue = std::make_unique<SampleQueue>(std::max<size_t>(timing.queue, 1));
    w->m_started = timeBase();
    w->m_frames = goesOn ? c.frames : 0;
    c.path = path;
    c.frames = 0;
    c.afterWrite = false;
    if (::lseek(fd, off_t(44 + w->m_frames * 4), SEEK_SET) < 0 || !w->writeHeader(kStreaming) ||
        !w->padToNow()) {
        w->fail();
        error = QStringLiteral("cannot write %1").arg(path);
        return nullptr;
    }
    if (timing.clock)
        timing.clock->driverStarts();
    w->m_thread = std::thread([p = w.get()] { p->run(); });
    // Found by its name in a listing of the process's threads (top -H, /proc/PID/task).
    pthread_setname_np(w->m_thread.native_handle(), timing.underruns ? "live-file" : "wav-file");
    return w;
}

WavWriter::~WavWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopAt = now();
        m_stop = true;
    }
    m_wakeup.signal();
    if (m_timing.clock)
        m_timing.clock->wake();
    if (m_thread.joinable())
        m_thread.join();
    closeFile();
}

bool WavWriter::finish(std::unique_ptr<WavWriter>& writer) {
    if (!writer)
        return true;
    WavWriter& w = *writer;
    std::unique_lock lock(w.m_mutex);
    w.m_stopAt = w.now();
    w.m_stop = true;
    w.m_wakeup.signal();
    if (w.m_timing.clock)
        w.m_timing.clock->wake();
    // A writer still making the file up to the clock gets the time it needs; one that stopped
    // moving is a stuck driver, and the program does not wait for it.
    uint64_t seen = w.m_progress.load();
    while (!w.m_ended) {
        if (w.m_endedChanged.wait_for(lock, kStuck, [&w] { return w.m_ended; }))
            break;
        const uint64_t now = w.m_progress.load();
        if (now == seen)
            break;
        seen = now;
    }
    if (w.m_ended) {
        lock.unlock();
        writer.reset();
        return true;
    }
    w.m_abandoned = true;
    w.m_leftBehind.store(true, std::memory_order_seq_cst);
    // Pairs with the fence before each write: either the writer sees it is left behind before it
    // writes, or this sees it inside a write, and then the file is not cut under it nor its
    // descriptor closed (the number could be given to another file it would then write into).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (w.m_inWrite.load(std::memory_order_seq_cst)) {
        w.m_closesItsFile = true;
        lock.unlock();
        w.leaveMidWrite();
    } else {
        lock.unlock();
        w.closeFile();
    }
    w.m_thread.detach();
    (void)writer.release();
    return false;
}

void WavWriter::closeFile() {
    if (m_timing.clock)
        m_timing.clock->driverGone();
    if (!m_failed) {
        // A period written by a thread left behind, not yet counted, goes.
        if (::ftruncate(m_fd, off_t(44 + m_frames * 4)) == 0)
            writeHeader(uint32_t(m_frames * 4));
        Continued& c = continued();
        if (c.path == m_path)
            c.frames = m_frames;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failed = true;
    if (const int n = m_underruns.load(std::memory_order_relaxed); n > 0)
        std::fprintf(stderr,
                     "Plectrona: the built-in synthesizer's live-file output had %d underruns (periods "
                     "played as silence)\n",
                     n);
}

bool WavWriter::post(const WireMessage& message) {
    // A file that could take no more plays on into nothing.
    if (failed())
        return true;
    const Clock::time_point due = currentDue();
    // A full queue means the writer is far behind; the message is lost, and the send says so.
    if (!m_queue->post(due != Clock::time_point{} ? due : now(), message))
        return false;
    wake();
    return true;
}

void WavWriter::wake() {
    // Pairs with the fence in restsNow(): either the writer sees what was sent before it rests,
    // or this sees it resting.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_dozing.load())
        return;
    m_wakeup.signal();
    if (m_timing.clock)
        m_timing.clock->wake();
}

// With m_mutex held, before the writer waits.
bool WavWriter::restsNow() {
    m_dozing.store(false);
    if (!m_timing.resting || !m_queue->empty())
        return false;
    // A wake-up given before this point was for a writer that was not resting.
    m_wakeup.take();
    m_dozing.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_queue->empty() && m_timing.resting())
        return true;
    m_dozing.store(false);
    return false;
}

// Where the silence written at rest ends: every period the writer would have made by now (or,
// stopping, every one that begins before the stop), as it makes them one at a time.
uint64_t WavWriter::restingUpTo(bool stopping) const {
    uint64_t upTo = 0;
    if (stopping) {
        const uint64_t f = framesIn(m_stopAt - m_started);
        upTo = std::max((f + kPeriodSize - 1) / kPeriodSize * kPeriodSize, m_frames + kPeriodSize);
    } else {
        const auto due = now() + m_timing.ahead - m_started;
        if (due < Clock::duration::zero())
            return m_frames;
        upTo = (framesIn(due) / kPeriodSize + 1) * kPeriodSize;
    }
    return std::min(upTo, kMaxFrames);
}

WavWriter::Continued& WavWriter::continued() {
    static Continued c;
    return c;
}

namespace {

// Silence is written from here, a batch at a time, without allocating.
constexpr uint64_t kSilenceFrames = uint64_t(kPeriodSize) * 32;
constexpr std::array<int16_t, kSilenceFrames * 2> kSilence{};

int64_t nsOfFrames(uint64_t frames) {
    return int64_t(frames / kSampleRate) * 1'000'000'000 +
           int64_t(frames % kSampleRate) * 1'000'000'000 / kSampleRate;
}

}  // namespace

bool WavWriter::writeAll(const void* data, size_t bytes) {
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
// timeline stays the MIDI log's. It stops as much earlier as messages go in before their due
// time: one due at the open still finds its sample unwritten, and sounds on it.
bool WavWriter::padToNow() {
    // One past the largest file stops the writer at its first period.
    const uint64_t target = std::min(framesIn(now() - m_started - m_timing.earlier), kMaxFrames);
    const std::vector<int16_t> silence(static_cast<size_t>(kPeriodSize) * 2 * 64, 0);
    while (m_frames < target) {
        const uint64_t n = std::min<uint64_t>(target - m_frames, silence.size() / 2);
        if (!writeAll(silence.data(), size_t(n) * 4))
            return false;
        m_frames += n;
    }
    return true;
}

bool WavWriter::writeHeader(uint32_t dataBytes) {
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
void WavWriter::fail() {
    if (m_failed)
        return;
    m_failed = true;
    m_stopped.store(true, std::memory_order_release);
    if (::ftruncate(m_fd, off_t(44 + m_frames * 4)) == 0)
        writeHeader(uint32_t(m_frames * 4));
    continued() = {m_path, 0, true};
    const QString why = m_frames >= kMaxFrames ? QStringLiteral("a WAV file holds at most 4 GiB")
                                               : QString::fromLocal8Bit(std::strerror(m_errno));
    std::fprintf(stderr,
                 "Plectrona: the built-in synthesizer's WAV file %s cannot take more (%s); it ends here\n",
                 qPrintable(m_path), qPrintable(why));
}

// At rest a send ends the wait too.
bool WavWriter::waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point at, bool resting) {
    lock.unlock();
    if (!m_timing.clock) {
        // A stop sets m_stop before it wakes the writer, so a wake-up taken here is never a stop
        // missed.
        while (!m_stop.load() && Clock::now() < at) {
            if (resting) {
                if (m_wakeup.woken())
                    break;
            } else if (m_wakeup.take()) {
                continue;
            }
            m_wakeup.waitUntil(at);
        }
    } else {
        m_timing.clock->waitFor(at, m_stop, resting ? &m_wakeup.word() : nullptr, resting);
    }
    lock.lock();
    return m_stop.load();
}

void WavWriter::run() {
    std::array<float, kPeriodSize> left{}, right{};
    std::array<int16_t, kPeriodSize * 2> pcm{};
    const SampleQueue::FrameOf frameOf = [this](Clock::time_point at) {
        return framesIn(at - m_started - m_timing.earlier);
    };
    const SampleQueue::RenderPiece piece = [&](int offset, int frames) {
        m_render(frames, left.data() + offset, right.data() + offset);
    };
    // The file was padded up to the open: the first period begins there, however late this
    // thread came, and is no underrun (a sound card's stream begins with its first period).
    bool begun = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto at = m_started + std::chrono::nanoseconds(nsOfFrames(m_frames));
        // At rest the writer sleeps past the period due next, until a batch of them is due or
        // something is sent.
        const bool resting = restsNow();
        const auto wakeAt =
            at - m_timing.ahead + (resting ? Clock::duration(kRestBatch) : Clock::duration::zero());
        // At the end the file is made up to the clock, so what was sent until then sounds.
        const bool stopping = waitUntil(lock, wakeAt, resting);
        m_dozing.store(false);
        if (m_abandoned || (stopping && at >= m_stopAt))
            break;
        if (m_frames >= kMaxFrames) {
            fail();
            break;
        }
        const uint64_t first = m_frames;
        uint64_t upTo = first + kPeriodSize;
        bool late = false;
        if (resting) {
            // What a sound card would have asked for meanwhile is silence, written as it is and
            // not rendered. Woken before the next period is due, the writer waits for it.
            upTo = restingUpTo(stopping);
            if (upTo <= first)
                continue;
        } else if (m_timing.underruns && !stopping && now() > at) {
            // As a sound card: a period the clock has passed is played as silence up to the
            // period it is in now, and what is made from here on comes out that much later.
            late = true;
            upTo = std::clamp((framesIn(now() - m_started) / kPeriodSize + 1) * kPeriodSize,
                              first + kPeriodSize, std::max(kMaxFrames, first + kPeriodSize));
        }
        const bool underrun = late && begun;
        begun = true;
        lock.unlock();
        m_writingTo.store(upTo, std::memory_order_relaxed);
        m_inWrite.store(true, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_leftBehind.load(std::memory_order_seq_cst)) {
            m_inWrite.store(false);
            lock.lock();
            break;
        }
        bool written = true;
        if (resting || late) {
            if (underrun) {
                m_underruns.fetch_add(1, std::memory_order_relaxed);
                s_underruns.fetch_add(1, std::memory_order_relaxed);
            }
            for (uint64_t f = first; f < upTo && written; f += kSilenceFrames)
                written = writeAll(kSilence.data(), size_t(std::min<uint64_t>(upTo - f, kSilenceFrames)) * 4);
            if (resting && written && m_timing.rested)
                m_timing.rested(int(upTo - first));
        } else {
            left.fill(0.0F);
            right.fill(0.0F);
            m_queue->renderBlock(first, kPeriodSize, frameOf, piece, m_apply, m_phase ? m_phase() : -1);
            for (int i = 0; i < kPeriodSize; ++i) {
                pcm[2 * i] = toPcm(left[i]);
                pcm[2 * i + 1] = toPcm(right[i]);
            }
            // Written at once, so a reader sees the file grow with the audio.
            written = writeAll(pcm.data(), sizeof pcm);
        }
        m_inWrite.store(false, std::memory_order_release);
        m_progress.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        if (m_abandoned)
            break;
        if (!written) {
            fail();
            break;
        }
        m_frames = upTo;
    }
    // Left behind inside a write, it ends the file's use itself: the stopper did not touch it.
    if (m_closesItsFile && m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_ended = true;
    m_endedChanged.notify_all();
}

// The stopper's, for a writer left behind inside a write: the header counts what that write
// brings once it ends, and an output opened again on the file goes on after it (a write that
// never ends leaves silence there).
void WavWriter::leaveMidWrite() {
    if (m_timing.clock)
        m_timing.clock->driverGone();
    const uint64_t upTo = m_writingTo.load(std::memory_order_relaxed);
    writeHeader(uint32_t(std::min(upTo, kMaxFrames) * 4));
    Continued& c = continued();
    if (c.path == m_path) {
        c.frames = upTo;
        c.afterWrite = true;
    }
}

int16_t WavWriter::toPcm(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0F, 1.0F) * 32767.0F));
}

}  // namespace platform::midi
