#include "playback/MIDI_CMD.h"

#include "platform/vb/Vb.h"
#include "playback/MIDI_OUT.h"

#include <bitset>
#include <cstddef>

namespace {

void send(int base, int16_t channel, int16_t data1, int16_t data2) {
    const int16_t status = vb::add16(base, channel);
    SendShortMessage(status, data1, data2, channel >= 0 && channel <= 15);
}

// Keys a preview left sounding, one bit per channel and key; only the window thread previews.
std::bitset<16 * 128> g_previewKeys;
// Scopes open on this thread: a tick on a thread of its own never counts as a preview.
thread_local int t_previewDepth = 0;

void notePreviewKey(int16_t channel, int16_t note, bool on) {
    if (t_previewDepth == 0 || channel < 0 || channel > 15 || note < 0 || note > 127)
        return;
    g_previewKeys.set(size_t(channel) * 128 + size_t(note), on);
}

} // namespace

void NoteOn(int16_t channel, int16_t note, int16_t velocity) {
    send(0x90, channel, note, velocity);
    notePreviewKey(channel, note, velocity > 0);
}

void NoteOff(int16_t channel, int16_t note) {
    send(0x90, channel, note, 0);
    notePreviewKey(channel, note, false);
}

PreviewScope::PreviewScope() { ++t_previewDepth; }

PreviewScope::~PreviewScope() { --t_previewDepth; }

void EndPreviewNotes() {
    // Taken first: a note-off that fails leaves nothing to end twice.
    const std::bitset<16 * 128> keys = g_previewKeys;
    g_previewKeys.reset();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys.test(i))
            vb::guarded([i] { send(0x90, int16_t(i / 128), int16_t(i % 128), 0); });
}

void ForgetPreviewNotes() { g_previewKeys.reset(); }

void SendControlChange(int16_t channel, int16_t controller, int16_t value) {
    send(0xB0, channel, controller, value);
}

void ProgramChange(int16_t channel, int16_t bank, int16_t program) {
    SendControlChange(channel, 0, bank);
    // A program past what packs (a file may hold up to 255) cannot be sent; the notes that
    // follow still sound, on the channel's program.
    if (program < -128 || program > 127)
        return;
    send(0xC0, channel, program, 0);
}

void SilenceChannel(int16_t channel) {
    SendControlChange(channel, 120, 0);
    SendControlChange(channel, 123, 0);
}

void SilenceAllChannels() {
    for (int16_t channel = 0; channel <= 8; ++channel)
        SilenceChannel(channel);
}
