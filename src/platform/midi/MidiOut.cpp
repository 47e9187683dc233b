#include "platform/midi/MidiOut.h"

#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/TimeBase.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/savefile/SaveFile.h"

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::midi {

namespace {

using Clock = std::chrono::steady_clock;

QString hexField(int32_t v) {
    if (v >= 0 && v <= 0xFF)
        return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    // Out-of-byte values stay visible as they were built, sign included.
    const QString digits = QString::number(qAbs(qint64(v)), 16).toUpper();
    return (v < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, QLatin1Char('0'));
}

// The log line without building strings: the silent stepping of "Play from here" logs
// hundreds of thousands of messages while the user waits.
void appendHex(std::string& out, int32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    if (v >= 0 && v <= 0xFF) {
        out += digits[v >> 4];
        out += digits[v & 0xF];
    } else {
        out += hexField(v).toStdString();
    }
}

thread_local Clock::time_point t_due{};

void appendLine(std::string& out, long long us, const ShortMessage& m, long long dueUs, bool due) {
    char time[24];
    const int n = std::snprintf(time, sizeof time, "%lld ", us);
    out.append(time, static_cast<size_t>(n));
    appendHex(out, m.status);
    out += ' ';
    appendHex(out, m.data1);
    if (m.hasSecondByte()) {
        out += ' ';
        appendHex(out, m.data2);
    }
    if (due) {
        const int n = std::snprintf(time, sizeof time, " @%lld", dueUs);
        out.append(time, static_cast<size_t>(n));
    }
    out += '\n';
}

// Lines are gathered in memory and written by a thread of their own every few milliseconds, so
// a send costs no write or flush; a reader of the file sees each line within 20 ms while lines
// come, and the first after a rest within half a second (a writer that woke every 20 ms at rest
// cost more than the whole program otherwise does). Nobody waits long for that thread: a disk
// that blocks holds neither a close nor the exit.
class LogFile {
public:
    LogFile(int fd, QByteArray path) : m_fd(fd), m_path(std::move(path)) {
        struct stat st {};
        m_size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
        m_pending.reserve(kRoom);
        m_writing.reserve(kRoom);
        m_thread = std::thread([this] { run(); });
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Ends the log with what its writer writes. One that stops moving for kWait (its disk blocks)
    // is left behind with its file: it is never freed, and the file ends on the last whole piece
    // it wrote.
    static void close(std::shared_ptr<LogFile>& log) {
        if (!log)
            return;
        LogFile& l = *log;
        {
            std::unique_lock lock(l.m_stopMutex);
            l.m_stop = true;
            l.m_wake.notify_all();
            if (!l.waitWhileMoving(lock, [&l] { return l.m_ended; })) {
                l.m_thread.detach();
                // Kept for ever: its thread may still write.
                (void)new std::shared_ptr<LogFile>(std::move(log));
                return;
            }
        }
        l.m_thread.join();
        ::close(l.m_fd);
        log.reset();
    }
    // With mutex() held. Lines the writer cannot take fast enough (a disk that blocks) are not
    // gathered for ever: past kMaxPending the log ends.
    std::string* lines() {
        if (m_pending.size() < kMaxPending)
            return &m_pending;
        m_behind.store(true, std::memory_order_release);
        return nullptr;
    }
    std::mutex& mutex() { return m_mutex; }
    // The file could not take more: lines are no longer gathered.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Returns once what was logged so far is written, or once the writer stopped moving for kWait;
    // while it has not come back from that write, at once.
    void flush() {
        std::unique_lock lock(m_stopMutex);
        if (m_late || m_ended)
            return;
        const uint64_t asked = ++m_asked;
        m_wake.notify_all();
        if (!waitWhileMoving(lock, [this, asked] { return m_done >= asked; }))
            m_late = true;
    }

private:
    // With m_stopMutex held: a writer busy with a long log gets the time it needs.
    template <class Done> bool waitWhileMoving(std::unique_lock<std::mutex>& lock, Done done) {
        uint64_t seen = m_progress.load(std::memory_order_acquire);
        while (!m_written.wait_for(lock, kWait, done)) {
            const uint64_t now = m_progress.load(std::memory_order_acquire);
            if (now == seen)
                return false;
            seen = now;
        }
        return true;
    }

    // Whether there was anything to write.
    bool writePending() {
        // Swapped, not moved out: both buffers keep their room, so a sender appends without
        // allocating (a tick sends from its timer thread).
        std::string& out = m_writing;
        out.clear();
        {
            std::lock_guard lock(m_mutex);
            out.swap(m_pending);
        }
        if (out.empty() || failed())
            return false;
        if (m_behind.load(std::memory_order_acquire)) {
            end("the disk does not keep up");
            return false;
        }
        size_t done = 0;
        while (done < out.size()) {
            // In pieces of whole lines no longer than PIPE_BUF: a pipe takes each whole or not at
            // all, so a log read through one never shows a torn line, also where this thread
            // was left behind.
            size_t piece = std::min(out.size() - done, size_t(PIPE_BUF));
            if (done + piece < out.size())
                if (const size_t nl = out.rfind('\n', done + piece - 1);
                    nl != std::string::npos && nl >= done)
                    piece = nl + 1 - done;
            const ssize_t n = ::write(m_fd, out.data() + done, piece);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                // The log ends on its last whole line.
                const size_t whole = out.rfind('\n', done == 0 ? std::string::npos : done - 1);
                const off_t keep = m_size + off_t(whole == std::string::npos || done == 0 ? 0 : whole + 1);
                if (::ftruncate(m_fd, keep) == 0)
                    m_size = keep;
                end(std::strerror(error));
                return false;
            }
            done += size_t(n);
            m_progress.fetch_add(1, std::memory_order_release);
        }
        m_size += off_t(done);
        return true;
    }
    void end(const char* why) {
        m_failed.store(true, std::memory_order_release);
        std::fprintf(stderr, "Plectrona: the MIDI log %s cannot take more (%s); it ends here\n", m_path.constData(),
                     why);
    }
    // Sleeps on a lock of its own: the senders' lock is held only for the swap. At the stop it
    // writes what is left, then ends.
    void run() {
        std::unique_lock lock(m_stopMutex);
        bool busy = true;
        for (;;) {
            m_wake.wait_for(lock, busy ? kBusyWake : kRestWake, [this] { return m_stop || m_asked > m_done; });
            const uint64_t asked = m_asked;
            const bool stop = m_stop;
            lock.unlock();
            busy = writePending();
            lock.lock();
            m_done = asked;
            m_late = false;
            m_written.notify_all();
            if (stop)
                break;
        }
        m_ended = true;
        m_written.notify_all();
    }

    int m_fd;
    QByteArray m_path;
    off_t m_size = 0;  // the writer's: what the file holds
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_behind{false};
    std::atomic<uint64_t> m_progress{0};  // pieces written
    std::mutex m_mutex;                   // m_pending
    std::mutex m_stopMutex;               // everything below but the buffers
    std::condition_variable m_wake;
    std::condition_variable m_written;
    static constexpr size_t kRoom = 64 * 1024;
    // Far more than "Play from here" logs at once.
    static constexpr size_t kMaxPending = 16 * 1024 * 1024;
    // How long a writer may make no progress before a close or the exit stops waiting for it.
    static constexpr std::chrono::milliseconds kWait{300};
    static constexpr std::chrono::milliseconds kBusyWake{20};
    static constexpr std::chrono::milliseconds kRestWake{500};
    std::string m_pending;
    std::string m_writing;  // the writer's
    bool m_stop = false;
    bool m_ended = false;
    bool m_late = false;   // a flush stopped waiting, and the writer has not come back since
    uint64_t m_asked = 0;  // flushes asked for
    uint64_t m_done = 0;   // of them, written
    std::thread m_thread;
};

struct OpenPort {
    std::unique_ptr<OutputPort> port;
    // The notes the program started and has not ended, by channel: a device that keeps sounding
    // after its close gets their note-offs then.
    std::array<std::bitset<128>, 16> sounding{};
};

void follow(OpenPort& p, const ShortMessage& m) {
    const WireMessage w = toWire(m);
    if (w.size == 0)
        return;
    auto& channel = p.sounding[w.bytes[0] & 0x0F];
    switch (w.bytes[0] & 0xF0) {
    case 0x80:
        channel.reset(w.bytes[1]);
        break;
    case 0x90:
        channel.set(w.bytes[1], w.bytes[2] > 0);
        break;
    case 0xB0:
        if (w.bytes[1] == 120 || w.bytes[1] == 123)
            channel.reset();
        break;
    default:
        break;
    }
}

// Everything below is reached from the user-interface thread and from the timer thread. The lock
// is held for a copy: a send hands its message over; a device's opening and closing and the log's
// writes are done outside it.
struct State {
    std::recursive_mutex mutex;
    // Held by an open or a close, one at a time, outside `mutex` (taken first when both are).
    std::mutex devices;
    DeviceProvider* override = nullptr;
    std::map<int32_t, OpenPort> ports;
    int32_t nextHandle = 1;
    std::shared_ptr<LogFile> log;
    QByteArray logPath;

    ~State() {
        for (auto& [h, p] : ports)
            p.port->close();
        ports.clear();
        LogFile::close(log);
    }
};

State& state() {
    // The providers must outlive the ports that State closes at exit, so they come first.
    [[maybe_unused]] static const bool providersFirst = (defaultProvider(), RecordingMidi::instance(), true);
    static State s;
    return s;
}

// Looked up at every open, so a run can point the log elsewhere between devices. Under the lock:
// the log to flush, and the one it replaces (closed by the caller once the lock is let go).
std::shared_ptr<LogFile> refreshLog(std::shared_ptr<LogFile>& replaced) {
    State& s = state();
    const QByteArray path = qgetenv("PLECTRONA_MIDI_LOG");
    if (path == s.logPath)
        return s.log;
    replaced = std::move(s.log);
    if (!path.isEmpty()) {
        QString why;
        if (const int fd = openRegularForWriting(path, O_WRONLY | O_APPEND | O_CREAT, why); fd >= 0)
            s.log = std::make_shared<LogFile>(fd, path);
        else
            std::fprintf(stderr, "Plectrona: the MIDI log %s cannot be written (%s)\n", path.constData(),
                         qUtf8Printable(why));
    }
    s.logPath = path;
    return nullptr;
}

void logMessage(const ShortMessage& m) {
    State& s = state();
    if (!s.log || s.log->failed())
        return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - timeBase()).count();
    const bool due = t_due != Clock::time_point{};
    const auto dueUs = due ? std::chrono::duration_cast<std::chrono::microseconds>(t_due - timeBase()).count() : 0;
    std::lock_guard lock(s.log->mutex());
    if (std::string* lines = s.log->lines())
        appendLine(*lines, static_cast<long long>(us), m, static_cast<long long>(dueUs), due);
}

void closeAll() {
    State& s = state();
    for (auto& [h, p] : s.ports)
        p.port->close();
    s.ports.clear();
    if (s.log)
        s.log->flush();
}

}  // namespace

DueScope::DueScope(Clock::time_point due) : m_previous(t_due) { t_due = due; }

DueScope::~DueScope() { t_due = m_previous; }

Clock::time_point currentDue() { return t_due; }

QString ShortMessage::text() const {
    QString t = hexField(status) + QLatin1Char(' ') + hexField(data1);
    if (hasSecondByte())
        t += QLatin1Char(' ') + hexField(data2);
    return t;
}

WireMessage toWire(const ShortMessage& m) {
    WireMessage w;
    if (!m.channelInRange || m.status < 0x80 || m.status > 0xEF)
        return w;
    if (m.data1 < 0 || m.data1 > 0x7F)
        return w;
    int32_t d2 = m.data2;
    const bool noteOn = (m.status & 0xF0) == 0x90;
    if (noteOn && d2 > 0x7F)
        d2 = 0x7F;
    if (!m.oneDataByte() && (d2 < 0 || d2 > 0x7F))
        return w;
    w.bytes[0] = static_cast<uint8_t>(m.status);
    w.bytes[1] = static_cast<uint8_t>(m.data1);
    w.bytes[2] = static_cast<uint8_t>(m.oneDataByte() ? 0 : d2);
    w.size = m.oneDataByte() ? 2 : 3;
    return w;
}

DeviceProvider& provider() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.override ? *s.override : defaultProvider();
}

void setProvider(DeviceProvider* p) {
    std::lock_guard lock(state().mutex);
    closeAll();
    state().override = p;
}

int midiOutGetNumDevs() {
    std::lock_guard lock(state().mutex);
    const int n = provider().count();
    return n < 0 ? 0 : n;
}

int midiOutGetDevCaps(int32_t deviceId, MIDIOUTCAPS& caps) {
    std::lock_guard lock(state().mutex);
    MIDIOUTCAPS c;
    const int r = provider().caps(deviceId, c);
    if (r == MMSYSERR_NOERROR) {
        c.szPname.truncate(31);
        caps = c;
    }
    return r;
}

int midiOutOpen(int32_t& handle, int32_t deviceId) {
    handle = 0;
    State& s = state();
    std::shared_ptr<LogFile> log;
    std::shared_ptr<LogFile> replaced;
    DeviceProvider* devices = nullptr;
    {
        std::lock_guard lock(s.mutex);
        log = refreshLog(replaced);
        devices = &provider();
    }
    LogFile::close(replaced);
    if (log)
        log->flush();
    timeBase();  // taken before the device starts, so the device's output can count from it too
    // Opens and closes take turns under a lock of their own, which no send takes: a device that
    // takes its time to open holds no send, no stop's silence and no start's question.
    std::lock_guard devicesLock(s.devices);
    std::unique_ptr<OutputPort> port;
    const int r = devices->open(deviceId, port);
    if (r != MMSYSERR_NOERROR)
        return r;
    if (!port)
        return MMSYSERR_ERROR;
    std::lock_guard lock(s.mutex);
    int32_t h = s.nextHandle++;
    if (s.nextHandle <= 0)
        s.nextHandle = 1;
    s.ports[h] = OpenPort{std::move(port)};
    handle = h;
    return MMSYSERR_NOERROR;
}

int midiOutShortMsg(int32_t handle, const ShortMessage& message) {
    bool sent = false;
    return midiOutShortMsgIf(handle, message, nullptr, nullptr, sent);
}

int midiOutShortMsgIf(int32_t handle, const ShortMessage& message, SendWanted wanted, void* context,
                      bool& sent) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    sent = false;
    if (wanted && !wanted(context))
        return MMSYSERR_NOERROR;
    sent = true;
    auto it = s.ports.find(handle);
    if (it == s.ports.end())
        return MMSYSERR_INVALHANDLE;
    logMessage(message);
    const int r = it->second.port->send(message);
    if (r == MMSYSERR_NOERROR)
        follow(it->second, message);
    return r;
}

namespace {

// The work an open port hands out is done after the lock is let go: sends from other threads go
// on meanwhile.
template <class Take> void runPortWork(int32_t handle, Take take) {
    std::function<void()> work;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        auto it = s.ports.find(handle);
        if (it != s.ports.end())
            work = take(*it->second.port);
    }
    if (work)
        work();
}

}  // namespace

void midiOutWaitReady(int32_t handle) {
    runPortWork(handle, [](OutputPort& port) { return port.waiter(); });
}

bool midiOutReady(int32_t handle) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.ports.find(handle);
    return it == s.ports.end() || !it->second.port->waiter();
}

void midiOutUsePrograms(int32_t handle, const char* user, const std::vector<ProgramUse>& programs) {
    runPortWork(handle, [&](OutputPort& port) { return port.usePrograms(user, programs); });
}

void midiOutPrepare(int32_t handle, const ShortMessage& message) {
    // Only a program change selects something to read: other sends take the lock once.
    if ((message.status & 0xF0) != 0xC0)
        return;
    runPortWork(handle, [&](OutputPort& port) { return port.preparer(message); });
}

int midiOutClose(int32_t handle) {
    State& s = state();
    std::unique_ptr<OutputPort> port;
    std::shared_ptr<LogFile> log;
    std::lock_guard devicesLock(s.devices);
    {
        std::lock_guard lock(s.mutex);
        auto it = s.ports.find(handle);
        if (it == s.ports.end())
            return MMSYSERR_INVALHANDLE;
        // What still sounds (a percussion hit, a track the program's silencing does not reach)
        // ends before the device goes, in the log too.
        if (it->second.port->endsNotesAtClose()) {
            for (int ch = 0; ch < 16; ++ch) {
                const auto& notes = it->second.sounding[size_t(ch)];
                for (int note = 0; notes.any() && note < 128; ++note) {
                    if (!notes.test(size_t(note)))
                        continue;
                    const ShortMessage off{0x80 + ch, note, 0};
                    logMessage(off);
                    it->second.port->send(off);
                }
            }
        }
        port = std::move(it->second.port);
        s.ports.erase(it);
        log = s.log;
    }
    // Out of the list, so no send reaches it: the device may take its time to stop.
    const int r = port->close();
    // Outside the lock: the log's writer may be slow.
    if (log)
        log->flush();
    return r;
}

}  // namespace platform::midi
