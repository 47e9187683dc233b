#pragma once
// Test double of the MIDI devices: lists what the test scripts, keeps every message as the
// program built it, and fails where the test asks it to.

#include "platform/midi/DeviceProvider.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::midi {

class RecordingMidi : public DeviceProvider {
public:
    // The one double that PLECTRONA_MIDI_DEVICE=recording selects.
    static RecordingMidi &instance();

    RecordingMidi() { reset(); }

    // Back to one device, the synthesizer's place (-1), that reports, opens and sends.
    void reset();

    // Script.
    std::optional<QString> mapperName; // nullopt: device -1 cannot report its capabilities
    QStringList deviceNames;           // devices 0..n-1
    std::vector<int32_t> capsFailures; // ids whose capabilities fail
    int openResult = MMSYSERR_NOERROR;
    int sendResult = MMSYSERR_NOERROR; // for every message from number failFrom (0-based) on
    size_t failFrom = 0;
    int closeResult = MMSYSERR_NOERROR;

    // What happened, in order: "caps -1", "open 0", "close", each message as its text.
    QStringList calls;
    std::vector<ShortMessage> messages; // every message sent to an open port, also failed ones
    QStringList messageTexts() const;
    void clearRecord() {
        calls.clear();
        messages.clear();
    }
    int openPorts() const { return m_openPorts; }

    // A load the device is still busy with, as the built-in synthesizer reading its SoundFont:
    // from holdLoad to endLoad (or reset) a port's waiter waits and midiOutReady says no. Any thread.
    void holdLoad();
    void endLoad();
    // Times a port was asked to wait while a load was held (midiOutWaitReady or midiOutReady).
    int loadAsked() const { return m_loadAsked; }

    int count() override;
    int caps(int32_t deviceId, MIDIOUTCAPS &caps) override;
    int open(int32_t deviceId, std::unique_ptr<OutputPort> &port) override;

private:
    friend class RecordingPort;
    // The record: a device opens and closes outside the lock the sends of other devices hold.
    std::mutex m_record;
    int m_openPorts = 0;
    std::mutex m_loadLock;
    std::condition_variable m_loadEnded;
    bool m_loadHeld = false;
    std::atomic<int> m_loadAsked{0};
};

} // namespace platform::midi
