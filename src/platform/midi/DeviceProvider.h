#pragma once
// The backends behind MidiOut.h: one provider lists and opens devices, each open device is a port.

#include "platform/midi/MidiOut.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace platform::midi {

class OutputPort {
public:
    virtual ~OutputPort() = default;
    // Called from any thread, never at the same time as another call on the same port.
    virtual int send(const ShortMessage& message) = 0;
    virtual int close() { return MMSYSERR_NOERROR; }
    // A device that sounds on after its close (a synthesizer) is sent a note-off for every note
    // still on before it closes; a recording of what the program sent is not.
    virtual bool endsNotesAtClose() const { return false; }
    // Where the device's own timeline starts (the first sample of a rendered file); the time
    // of the open when the device has none.
    virtual std::chrono::steady_clock::time_point started() const { return {}; }
    // Waits until the device can sound (the built-in synth's SoundFont is in); empty when it
    // already can. Safe to call after the port has closed.
    virtual std::function<void()> waiter() const { return {}; }
    // See midiOutUsePrograms. What it returns runs outside the device layer's lock (reading
    // samples takes a while, and sends from other threads go on meanwhile); safe after a close.
    virtual std::function<void()> usePrograms(const char* /*user*/, const std::vector<ProgramUse>& /*programs*/) {
        return {};
    }
    // See midiOutPrepare: a program change's reading, run outside the lock; empty when there is
    // nothing to read. Called in send order with send.
    virtual std::function<void()> preparer(const ShortMessage& /*message*/) { return {}; }
};

class DeviceProvider {
public:
    virtual ~DeviceProvider() = default;
    // Number of devices 0..n-1; -1 is asked for separately through caps/open.
    virtual int count() = 0;
    virtual int caps(int32_t deviceId, MIDIOUTCAPS& caps) = 0;
    virtual int open(int32_t deviceId, std::unique_ptr<OutputPort>& port) = 0;
};

// The provider in use: chosen by the factory on first use unless one was set.
DeviceProvider& provider();
// Not owned; nullptr goes back to the factory's choice. Open handles are closed first.
void setProvider(DeviceProvider* p);

}  // namespace platform::midi
