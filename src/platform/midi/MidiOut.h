#pragma once
// MIDI output in the shape the program was written against: numbered devices, 32-bit handles,
// one short message per call, 0 for success and a non-zero code for a failure.
//
// Device -1 is the built-in synthesizer, devices 0..n-1 the ALSA sequencer ports; with
// PLECTRONA_MIDI_DEVICE=recording every device is the recording double instead.
// PLECTRONA_MIDI_LOG=FILE appends every message handed to an open device to FILE, one line each:
// "<sent> <bytes in hex>", and " @<due>" after them for a message sent with a due time; both
// times in microseconds from the process's MIDI time base (TimeBase.h).
// Every call may come from any thread.

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

namespace platform::midi {

enum MidiResult : int {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
};

// What a device reports of itself; only the product name is used.
struct MIDIOUTCAPS {
    QString szPname;  // at most 31 characters
};

// A channel message as the program built it, before anything is checked for the wire.
struct ShortMessage {
    int32_t status = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
    bool channelInRange = true;  // false when the channel added into status was outside 0..15

    // Program change and channel pressure carry one data byte.
    bool oneDataByte() const { return status >= 0xC0 && status <= 0xDF; }
    // A channel above 15 carried into the status's kind, so every byte built is shown.
    bool hasSecondByte() const { return !oneDataByte() || !channelInRange; }
    // "B0 00 80", "C2 19": bytes in hex as the program produced them.
    QString text() const;
    bool operator==(const ShortMessage&) const = default;
};

// The bytes a real device may put on the wire: a data byte of 0x80 or more, a channel above
// 15 or a status outside the channel messages drops the message; a note-on velocity above 127
// goes out as 127.
struct WireMessage {
    uint8_t bytes[3] = {0, 0, 0};
    int size = 0;  // 0: nothing goes out
};
WireMessage toWire(const ShortMessage& m);

// The instant the messages sent on this thread are due, for the scope's life (scopes nest): the
// log notes it, and the built-in synth's WAV places them at its sample however late they come.
class DueScope {
public:
    explicit DueScope(std::chrono::steady_clock::time_point due);
    ~DueScope();
    DueScope(const DueScope&) = delete;
    DueScope& operator=(const DueScope&) = delete;

private:
    std::chrono::steady_clock::time_point m_previous;
};
// The due time set on this thread; the clock's epoch when none is.
std::chrono::steady_clock::time_point currentDue();

// A device that keeps time itself (the built-in synth's sample clock, an ALSA sequencer queue)
// plays each message this long after its due time (else its send time): a timer thread that
// wakes up late by less than this moves no note.
inline constexpr std::chrono::milliseconds kScheduleLead{20};

int midiOutGetNumDevs();
int midiOutGetDevCaps(int32_t deviceId, MIDIOUTCAPS& caps);
// Stores a non-zero handle on success; leaves handle 0 on failure.
int midiOutOpen(int32_t& handle, int32_t deviceId);
int midiOutShortMsg(int32_t handle, const ShortMessage& message);
// As midiOutShortMsg, but `wanted(context)` decides whether the message goes at all, under the lock
// that orders every send, right before the hand-over: a send that another thread makes after the
// decision is handed over after this message. Not wanted: nothing is sent, MMSYSERR_NOERROR, and
// `sent` false. The decision may only change a word or two (other senders wait for it).
using SendWanted = bool (*)(void* context);
int midiOutShortMsgIf(int32_t handle, const ShortMessage& message, SendWanted wanted, void* context,
                      bool& sent);
int midiOutClose(int32_t handle);
// A program a user of the device is about to play, as its program change would select it.
struct ProgramUse {
    int channel = 0;
    int bank = 0;  // the bank select's value; above 127 none goes out
    int program = 0;
    bool operator==(const ProgramUse&) const = default;
};
// The programs `user` (the song, a tool) is about to play; each user's list replaces its last.
// The built-in synthesizer reads their samples now, so no first note waits for the disk. Kept
// across reopens of the device; nothing for any other device or an unknown handle.
void midiOutUsePrograms(int32_t handle, const char* user, const std::vector<ProgramUse>& programs);
// Reads now, on the caller's thread and holding no lock a send from another thread takes, what a
// program change about to be sent will select, so its send holds those locks only for a copy.
// Nothing for other messages, a program already read, any other device or an unknown handle.
void midiOutPrepare(int32_t handle, const ShortMessage& message);
// Returns once the open device can sound: the built-in synthesizer loads its SoundFont beside the
// program after the open. At once for any other device or an unknown handle.
void midiOutWaitReady(int32_t handle);
// Whether midiOutWaitReady would return at once: asked without waiting, so a caller that must stay
// answerable (a stop may come) waits in steps of its own.
bool midiOutReady(int32_t handle);

}  // namespace platform::midi
