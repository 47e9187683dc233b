#include "playback/MIDI_OUT.h"

#include "platform/midi/MidiOut.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace pm = platform::midi;

std::atomic<int32_t> MIDIOutHandle{0};

namespace {

std::function<void(const QString&, const QString&)> g_errorBox;
std::function<void()> g_beforeEnd;
// The box or the save prompt is up.
std::atomic<bool> g_ending{false};
// A report from another thread is on its way to the user-interface thread: a tick's further
// failures add none while it is there or its box is up, nor while a box of the user-interface
// thread's own is up.
std::atomic<bool> g_reportQueued{false};

// The one owner of the output: a close and open the program makes itself is a span that a send
// from another thread (a tick) waits out, so it never finds the output closed on the way; a send
// in flight holds the span off until the device has it.
struct Owner {
    std::mutex mutex;
    std::condition_variable free;
    int reopening = 0;            // nested spans of the reopening thread
    std::thread::id reopener;
    bool ending = false;          // the failure box is up: nobody waits for a device any more
};

Owner& owner() {
    static Owner o;
    return o;
}

// Held by a send made outside the reopening thread.
class SendingTurn {
public:
    SendingTurn() : m_lock(owner().mutex) {
        Owner& o = owner();
        if (o.reopening > 0 && o.reopener == std::this_thread::get_id()) {
            m_lock.unlock();
            return;
        }
        o.free.wait(m_lock, [&o] {
            return o.reopening == 0 || o.ending || o.reopener == std::this_thread::get_id();
        });
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

void setEnding(bool ending) {
    {
        std::lock_guard lock(owner().mutex);
        owner().ending = ending;
    }
    owner().free.notify_all();
}

}  // namespace

void MIDIDeviceEntries::Clear() {
    entries.clear();
    m_newIndex = -1;
}

void MIDIDeviceEntries::AddItem(const QString& text) {
    entries.push_back({text, 0});
    m_newIndex = static_cast<int>(entries.size()) - 1;
}

void MIDIDeviceEntries::SetItemData(int index, int32_t data) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        throw vb::RangeError();
    entries[static_cast<size_t>(index)].data = data;
}

int32_t MIDIDeviceEntries::ItemData(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        throw vb::RangeError();
    return entries[static_cast<size_t>(index)].data;
}

void FillMIDIDeviceList(MIDIDeviceList& list) {
    list.Clear();
    pm::MIDIOUTCAPS caps;
    if (pm::midiOutGetDevCaps(-1, caps) == pm::MMSYSERR_NOERROR) {
        list.AddItem(caps.szPname);
        list.SetItemData(list.NewIndex(), -1);
    }
    const int16_t n = vb::checked16(pm::midiOutGetNumDevs());
    for (int32_t id = 0; id < n; ++id) {
        if (pm::midiOutGetDevCaps(id, caps) != pm::MMSYSERR_NOERROR)
            continue;
        list.AddItem(caps.szPname);
        list.SetItemData(list.NewIndex(), id);
    }
}

MIDIOutReopening::MIDIOutReopening() {
    Owner& o = owner();
    std::lock_guard lock(o.mutex);
    ++o.reopening;
    o.reopener = std::this_thread::get_id();
}

MIDIOutReopening::~MIDIOutReopening() {
    Owner& o = owner();
    {
        std::lock_guard lock(o.mutex);
        if (--o.reopening == 0)
            o.reopener = {};
    }
    o.free.notify_all();
}

void OpenMIDIOut(int16_t deviceId) {
    const MIDIOutReopening reopening;
    CloseMIDIOut();
    int32_t handle = 0;
    const int r = pm::midiOutOpen(handle, deviceId);
    MIDIOutHandle = handle;
    if (r != pm::MMSYSERR_NOERROR) {
        MIDIOutHandle = 0;
        MIDIOutError(static_cast<int16_t>(r));
    }
}

void CloseMIDIOut() {
    if (MIDIOutHandle == 0)
        return;
    const int32_t handle = MIDIOutHandle;
    // Forgotten before the failure is reported, so the handle is gone whatever the user answers.
    MIDIOutHandle = 0;
    const int r = pm::midiOutClose(handle);
    if (r != pm::MMSYSERR_NOERROR)
        MIDIOutError(static_cast<int16_t>(r));
}

void WaitForMIDIOut() { pm::midiOutWaitReady(MIDIOutHandle); }

bool MIDIOutReady() { return pm::midiOutReady(MIDIOutHandle); }

int32_t PackShortMessage(int16_t status, int16_t data1, int16_t data2) {
    const int64_t high = int64_t(data2) * 65536;
    const int16_t mid = vb::mul16(data1, 256);
    return vb::checked32(high + mid + status);
}

void SendShortMessage(int16_t status, int16_t data1, int16_t data2, bool channelInRange) {
    SendShortMessageIf(status, data1, data2, channelInRange, nullptr, nullptr);
}

bool SendShortMessageIf(int16_t status, int16_t data1, int16_t data2, bool channelInRange,
                        bool (*wanted)(void*), void* context) {
    PackShortMessage(status, data1, data2);
    const pm::ShortMessage m{status, data1, data2, channelInRange};
    int r;
    bool sent = false;
    // A program nobody announced is read before the locks a tick's send takes too.
    pm::midiOutPrepare(MIDIOutHandle, m);
    {
        const SendingTurn turn;
        r = pm::midiOutShortMsgIf(MIDIOutHandle, m, wanted, context, sent);
    }
    if (r != pm::MMSYSERR_NOERROR)
        MIDIOutError(static_cast<int16_t>(r));
    return sent;
}

void MIDIOutError(int16_t code) {
    // The box and the save prompt belong to the user-interface thread; a tick only reports there.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() != app->thread()) {
        if (MIDIDeviceCheck && !g_ending && !g_reportQueued.exchange(true))
            QMetaObject::invokeMethod(
                app,
                [code] {
                    // The failure's episode ends with its report however the report ends; nothing
                    // escapes into the event loop.
                    struct Reported {
                        ~Reported() { g_reportQueued = false; }
                    } reported;
                    try {
                        MIDIOutError(code);
                    } catch (...) {
                    }
                },
                Qt::QueuedConnection);
        return;
    }
    // A failure while the box or the save prompt is up (a tick of playback) stays quiet.
    if (!MIDIDeviceCheck || g_ending)
        return;
    g_ending = true;
    // A tick waiting for a reopen that failed goes on, and fails quietly behind the box.
    setEnding(true);
    struct Reset {
        ~Reset() {
            g_ending = false;
            setEnding(false);
        }
    } reset;
    const QString text = QString::fromLatin1(kSoundCardText);
    const QString title = QString::fromLatin1(kSoundCardTitle);
    if (g_errorBox)
        g_errorBox(text, title);
    else
        qCritical("%s: %s", qPrintable(title), qPrintable(text));
    if (g_beforeEnd)
        g_beforeEnd();
    std::exit(EXIT_FAILURE);
}

void SetMIDIOutErrorBox(std::function<void(const QString&, const QString&)> box) {
    g_errorBox = std::move(box);
}

void SetMIDIOutBeforeEnd(std::function<void()> hook) { g_beforeEnd = std::move(hook); }

void UseMIDIPrograms(const char* user, const std::vector<MIDIProgram>& programs) {
    std::vector<pm::ProgramUse> uses;
    for (const MIDIProgram& p : programs)
        uses.push_back({p.channel, p.bank, p.program});
    pm::midiOutUsePrograms(MIDIOutHandle, user, uses);
}
