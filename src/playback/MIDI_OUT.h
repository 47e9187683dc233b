#pragma once
// The program's one MIDI output: device list, open, close, the send routine and the failure rule.
// Sends may come from the playback timer's thread as well as the user-interface thread; the
// device layer orders them. A device failure seen on another thread is reported on the
// user-interface thread.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// The list box the devices are listed into (the options dialog's lstDevices).
class MIDIDeviceList {
public:
    virtual ~MIDIDeviceList() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const QString& text) = 0;
    virtual int NewIndex() const = 0;  // position of the entry added last, -1 when none
    virtual void SetItemData(int index, int32_t data) = 0;
    virtual int32_t ItemData(int index) const = 0;  // vb::RangeError outside the list
};

// A plain list of (name, device id), for callers that copy it into a widget, and for tests.
class MIDIDeviceEntries : public MIDIDeviceList {
public:
    struct Entry {
        QString text;
        int32_t data = 0;
    };
    std::vector<Entry> entries;

    void Clear() override;
    void AddItem(const QString& text) override;
    int NewIndex() const override { return m_newIndex; }
    void SetItemData(int index, int32_t data) override;
    int32_t ItemData(int index) const override;

private:
    int m_newIndex = -1;
};

// Handle of the open output; 0 when none is open.
extern std::atomic<int32_t> MIDIOutHandle;

// Clears the list, then adds the synthesizer (-1) and devices 0..n-1 that report themselves.
void FillMIDIDeviceList(MIDIDeviceList& list);
// Closes any open output, then opens the device; a failure goes to MIDIOutError.
// A reopen like this is the program's own doing: a send from another thread waits for it to end.
void OpenMIDIOut(int16_t deviceId);
// Marks a longer reopen of the program's own (close, list, open) for its scope's life: sends
// from other threads (the timer threads of playback and the toolbox loops) wait until it ends
// instead of finding the output closed, which would read as a lost device. Nests; one thread.
class MIDIOutReopening {
public:
    MIDIOutReopening();
    ~MIDIOutReopening();
    MIDIOutReopening(const MIDIOutReopening&) = delete;
    MIDIOutReopening& operator=(const MIDIOutReopening&) = delete;
};
void CloseMIDIOut();
// Returns once the open output can sound: the built-in synthesizer reads its SoundFont beside the
// window after start-up. Time-keeping loops wait here before their first tick counts.
void WaitForMIDIOut();
// True when WaitForMIDIOut would return at once; never waits.
bool MIDIOutReady();
// The programs (channel, bank as ProgramChange gets it, program) that `user` (the song, a tool)
// is about to play on the open output, each user's list replacing its last: the built-in
// synthesizer reads their samples now, so no first note waits for the disk. Never a failure.
struct MIDIProgram {
    int16_t channel = 0;
    int16_t bank = 0;
    int16_t program = 0;
};
void UseMIDIPrograms(const char* user, const std::vector<MIDIProgram>& programs);
// Packs and sends on MIDIOutHandle; vb::OverflowError (nothing sent) when data1 is outside
// -128..127. channelInRange tells the device layer that status holds a channel above 15.
void SendShortMessage(int16_t status, int16_t data1, int16_t data2, bool channelInRange = true);
// As SendShortMessage, but wanted(context) decides whether the message goes, under the device
// layer's lock that orders every send and right before the hand-over
// (platform::midi::midiOutShortMsgIf); false when it did not go.
bool SendShortMessageIf(int16_t status, int16_t data1, int16_t data2, bool channelInRange,
                        bool (*wanted)(void*), void* context);
// status + 256 x data1 + 65536 x data2, nothing masked; vb::OverflowError as for sending.
int32_t PackShortMessage(int16_t status, int16_t data1, int16_t data2);
// With MIDIDeviceCheck on: the "Sound Card Unavailable" box, then the save prompt, then the end.
void MIDIOutError(int16_t code);

inline const char* const kSoundCardTitle = "Sound Card Unavailable";
inline const char* const kSoundCardText =
    "Plectrona cannot access your sound card and will now close. Please close all applications "
    "that use MIDI, and restart Plectrona. If the problem persists, please contact Tech Support.";

// Shows the box (prompt, title). InstallSoundCardBox() of playback/widgets sets platform::MsgBox.
void SetMIDIOutErrorBox(std::function<void(const QString& prompt, const QString& title)> box);
// Runs after the box and before the program ends: the main window offers its save prompt here.
// The program ends (std::exit) when it returns.
void SetMIDIOutBeforeEnd(std::function<void()> hook);
