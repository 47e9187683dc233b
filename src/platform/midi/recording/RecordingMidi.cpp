/*
 * Implements the recording provider and the port it hands out. open checks the scripted result and
 * the device id under m_record, then builds a RecordingPort that counts itself among the open
 * ports until it is closed or destroyed. Each send appends the message to the record and answers
 * with the scripted sendResult once the count of messages passes failFrom. A held load makes a
 * port's waiter block until endLoad clears it. m_record guards the record and the open count;
 * m_loadLock guards the load state.
 */
#include "platform/midi/recording/RecordingMidi.h"

#include <algorithm>

namespace platform::midi {

class RecordingPort : public OutputPort {
public:
    // Takes no lock: open builds ports while it already holds m_record.
    explicit RecordingPort(RecordingMidi &owner) : m_owner(owner) { ++m_owner.m_openPorts; }
    ~RecordingPort() override {
        const std::lock_guard lock(m_owner.m_record);
        // A port that was closed has already left the count, so it is not taken off twice.
        if (m_open)
            --m_owner.m_openPorts;
    }
    int send(const ShortMessage &message) override {
        const std::lock_guard lock(m_owner.m_record);
        m_owner.messages.push_back(message);
        m_owner.calls << message.text();
        // With failFrom 2, the first two sends succeed and the third one on (size 3 > 2) gets
        // sendResult; with failFrom 0, every send gets it.
        return m_owner.messages.size() > m_owner.failFrom ? m_owner.sendResult : MMSYSERR_NOERROR;
    }
    int close() override {
        const std::lock_guard lock(m_owner.m_record);
        m_owner.calls << QStringLiteral("close");
        if (m_open) {
            m_open = false;
            --m_owner.m_openPorts;
        }
        return m_owner.closeResult;
    }
    // With no load held there is nothing to wait for, so the function is empty; otherwise the ask
    // is counted when the waiter is handed out, not when it is called.
    std::function<void()> waiter() const override {
        const std::lock_guard lock(m_owner.m_loadLock);
        if (!m_owner.m_loadHeld)
            return {};
        ++m_owner.m_loadAsked;
        // The predicate covers an endLoad that comes before the wait starts, as well as spurious
        // wakeups.
        return [owner = &m_owner] {
            std::unique_lock lock(owner->m_loadLock);
            owner->m_loadEnded.wait(lock, [owner] { return !owner->m_loadHeld; });
        };
    }

private:
    RecordingMidi &m_owner;
    bool m_open = true;
};

RecordingMidi &RecordingMidi::instance() {
    static RecordingMidi r;
    return r;
}

void RecordingMidi::reset() {
    mapperName = QStringLiteral("Recording MIDI Device");
    deviceNames.clear();
    capsFailures.clear();
    openResult = sendResult = closeResult = MMSYSERR_NOERROR;
    failFrom = 0;
    clearRecord();
    endLoad();
}

void RecordingMidi::holdLoad() {
    const std::lock_guard lock(m_loadLock);
    m_loadHeld = true;
    m_loadAsked = 0;
}

void RecordingMidi::endLoad() {
    {
        const std::lock_guard lock(m_loadLock);
        m_loadHeld = false;
    }
    // The flag is cleared under the lock before waiters are woken, so each of them sees it false.
    m_loadEnded.notify_all();
}

QStringList RecordingMidi::messageTexts() const {
    QStringList out;
    for (const auto &m : messages)
        out << m.text();
    return out;
}

int RecordingMidi::count() {
    return static_cast<int>(deviceNames.size());
}

int RecordingMidi::caps(int32_t deviceId, MIDIOUTCAPS &caps) {
    const std::lock_guard lock(m_record);
    calls << QStringLiteral("caps %1").arg(deviceId);
    if (std::find(capsFailures.begin(), capsFailures.end(), deviceId) != capsFailures.end())
        return MMSYSERR_ERROR;
    // Device -1 reports only while a mapper name is scripted.
    if (deviceId == -1) {
        if (!mapperName)
            return MMSYSERR_NODRIVER;
        caps.szPname = *mapperName;
        return MMSYSERR_NOERROR;
    }
    if (deviceId < 0 || deviceId >= deviceNames.size())
        return MMSYSERR_BADDEVICEID;
    caps.szPname = deviceNames.at(deviceId);
    return MMSYSERR_NOERROR;
}

int RecordingMidi::open(int32_t deviceId, std::unique_ptr<OutputPort> &port) {
    std::unique_ptr<OutputPort> made;
    {
        const std::lock_guard lock(m_record);
        calls << QStringLiteral("open %1").arg(deviceId);
        if (openResult != MMSYSERR_NOERROR)
            return openResult;
        const bool known =
            deviceId == -1 ? mapperName.has_value() : deviceId >= 0 && deviceId < deviceNames.size();
        if (!known)
            return MMSYSERR_BADDEVICEID;
        made = std::make_unique<RecordingPort>(*this);
    }
    // A port it replaces takes the record's lock as it goes.
    port = std::move(made);
    return MMSYSERR_NOERROR;
}

} // namespace platform::midi
