#include "playback/MIDI_OUT.h"

#include "platform/midi/MidiOut.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <cstdlib>

namespace pm = platform::midi;

std::atomic<int32_t> MIDIOutHandle{0};

namespace {

std::function<void(const QString&, const QString&)> g_errorBox;
std::function<void()> g_beforeEnd;
bool g_ending = false;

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

void OpenMIDIOut(int16_t deviceId) {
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

int32_t PackShortMessage(int16_t status, int16_t data1, int16_t data2) {
    const int64_t high = int64_t(data2) * 65536;
    const int16_t mid = vb::mul16(data1, 256);
    return vb::checked32(high + mid + status);
}

void SendShortMessage(int16_t status, int16_t data1, int16_t data2, bool channelInRange) {
    PackShortMessage(status, data1, data2);
    const pm::ShortMessage m{status, data1, data2, channelInRange};
    const int r = pm::midiOutShortMsg(MIDIOutHandle, m);
    if (r != pm::MMSYSERR_NOERROR)
        MIDIOutError(static_cast<int16_t>(r));
}

void MIDIOutError(int16_t code) {
    // The box and the save prompt belong to the user-interface thread; a tick only reports there.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() != app->thread()) {
        if (MIDIDeviceCheck)
            QMetaObject::invokeMethod(
                app, [code] { MIDIOutError(code); }, Qt::QueuedConnection);
        return;
    }
    // A failure while the box or the save prompt is up (a tick of playback) stays quiet.
    if (!MIDIDeviceCheck || g_ending)
        return;
    g_ending = true;
    struct Reset {
        ~Reset() { g_ending = false; }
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
