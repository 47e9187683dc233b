#include "platform/midi/MidiOut.h"

#include "platform/midi/DeviceProvider.h"
#include "platform/midi/MidiFactory.h"
#include "platform/midi/recording/RecordingMidi.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace platform::midi {

namespace {

QString hexField(int32_t v) {
    if (v >= 0 && v <= 0xFF)
        return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    // Out-of-byte values stay visible as they were built, sign included.
    const QString digits = QString::number(qAbs(qint64(v)), 16).toUpper();
    return (v < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, QLatin1Char('0'));
}

struct OpenPort {
    std::unique_ptr<OutputPort> port;
    std::chrono::steady_clock::time_point opened;
};

struct State {
    DeviceProvider *override = nullptr;
    std::map<int32_t, OpenPort> ports;
    int32_t nextHandle = 1;
    std::FILE *log = nullptr;
    QByteArray logPath;

    ~State() {
        for (auto &[h, p] : ports)
            p.port->close();
        ports.clear();
        if (log)
            std::fclose(log);
    }
};

State &state() {
    // The providers must outlive the ports that State closes at exit, so they come first.
    [[maybe_unused]] static const bool providersFirst = (defaultProvider(), RecordingMidi::instance(), true);
    static State s;
    return s;
}

// Looked up at every open, so a run can point the log elsewhere between devices.
void refreshLog() {
    State &s = state();
    const QByteArray path = qgetenv("PLECTRONA_MIDI_LOG");
    if (path == s.logPath)
        return;
    if (s.log)
        std::fclose(s.log);
    s.log = path.isEmpty() ? nullptr : std::fopen(path.constData(), "a");
    s.logPath = path;
}

void logMessage(const OpenPort &open, const ShortMessage &m) {
    State &s = state();
    if (!s.log)
        return;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - open.opened)
            .count();
    std::fprintf(s.log, "%lld %s\n", static_cast<long long>(us), m.text().toLatin1().constData());
    std::fflush(s.log);
}

// Sends come from the playback timer's thread and the user-interface thread.
std::mutex &deviceMutex() {
    static std::mutex m;
    return m;
}

void closeAll() {
    State &s = state();
    for (auto &[h, p] : s.ports)
        p.port->close();
    s.ports.clear();
}

} // namespace

QString ShortMessage::text() const {
    QString t = hexField(status) + QLatin1Char(' ') + hexField(data1);
    if (!oneDataByte())
        t += QLatin1Char(' ') + hexField(data2);
    return t;
}

WireMessage toWire(const ShortMessage &m) {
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

DeviceProvider &provider() {
    State &s = state();
    return s.override ? *s.override : defaultProvider();
}

void setProvider(DeviceProvider *p) {
    std::lock_guard<std::mutex> lock(deviceMutex());
    closeAll();
    state().override = p;
}

int midiOutGetNumDevs() {
    const int n = provider().count();
    return n < 0 ? 0 : n;
}

int midiOutGetDevCaps(int32_t deviceId, MIDIOUTCAPS &caps) {
    MIDIOUTCAPS c;
    const int r = provider().caps(deviceId, c);
    if (r == MMSYSERR_NOERROR) {
        c.szPname.truncate(31);
        caps = c;
    }
    return r;
}

int midiOutOpen(int32_t &handle, int32_t deviceId) {
    std::lock_guard<std::mutex> lock(deviceMutex());
    handle = 0;
    refreshLog();
    std::unique_ptr<OutputPort> port;
    const int r = provider().open(deviceId, port);
    if (r != MMSYSERR_NOERROR)
        return r;
    if (!port)
        return MMSYSERR_ERROR;
    State &s = state();
    int32_t h = s.nextHandle++;
    if (s.nextHandle <= 0)
        s.nextHandle = 1;
    s.ports[h] = OpenPort{std::move(port), std::chrono::steady_clock::now()};
    handle = h;
    return MMSYSERR_NOERROR;
}

int midiOutShortMsg(int32_t handle, const ShortMessage &message) {
    std::lock_guard<std::mutex> lock(deviceMutex());
    State &s = state();
    auto it = s.ports.find(handle);
    if (it == s.ports.end())
        return MMSYSERR_INVALHANDLE;
    logMessage(it->second, message);
    return it->second.port->send(message);
}

int midiOutClose(int32_t handle) {
    std::lock_guard<std::mutex> lock(deviceMutex());
    State &s = state();
    auto it = s.ports.find(handle);
    if (it == s.ports.end())
        return MMSYSERR_INVALHANDLE;
    std::unique_ptr<OutputPort> port = std::move(it->second.port);
    s.ports.erase(it);
    return port->close();
}

} // namespace platform::midi
