#include "playback/MIDI_CMD.h"

#include "platform/vb/Vb.h"
#include "playback/MIDI_OUT.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

namespace {

void send(int base, int16_t channel, int16_t data1, int16_t data2) {
    const int16_t status = vb::add16(base, channel);
    SendShortMessage(status, data1, data2, channel >= 0 && channel <= 15);
}

// Who holds each key, two bits a key in one word so one exchange decides between them: the
// preview alone (kPreview), or another sender, the song or a tool (kOther). A key another sender
// strikes becomes its own; a preview never takes a key another sender sounds. The tick writes
// here too, so only lock-free exchanges, and nothing allocates.
constexpr uint64_t kPreview = 1, kOther = 2;
constexpr size_t kKeysPerWord = 32;
constexpr size_t kWordsPerChannel = 128 / kKeysPerWord;
constexpr uint64_t kPreviewBits = 0x5555555555555555ull;
std::array<std::atomic<uint64_t>, 16 * kWordsPerChannel> g_keys{};
// Scopes open on this thread: a tick on a thread of its own never counts as a preview.
thread_local int t_previewDepth = 0;

bool isKey(int16_t channel, int16_t note) { return channel >= 0 && channel <= 15 && note >= 0 && note <= 127; }

std::atomic<uint64_t>& wordOf(int16_t channel, int16_t note) {
    return g_keys[size_t(channel) * kWordsPerChannel + size_t(note) / kKeysPerWord];
}

int shiftOf(int16_t note) { return int(size_t(note) % kKeysPerWord) * 2; }

// Replaces the key's two bits by change(bits); returns the bits it had.
template <class Change> uint64_t exchangeKey(int16_t channel, int16_t note, Change change) {
    std::atomic<uint64_t>& word = wordOf(channel, note);
    const int shift = shiftOf(note);
    const uint64_t mask = uint64_t(3) << shift;
    uint64_t was = word.load();
    while (!word.compare_exchange_weak(was, (was & ~mask) | (change((was & mask) >> shift) << shift))) {
    }
    return (was & mask) >> shift;
}

// A preview's note-off is decided under the device layer's send lock, right before its
// hand-over, never earlier: the tick takes the key (kOther) before its note-on reaches that lock,
// so either the decision sees the song's key and nothing goes out, or the tick's note-on is
// handed over after the note-off. A song's note-off or cut of the key meanwhile at worst makes
// the note-off one too many. The window's work between the preview's choice and its send (a
// guarded step, a program read, a wait for a reopening) can then split nothing, and the tick
// never waits for more than that decision and a copy.
bool previewEndWanted(void* key) {
    const auto* k = static_cast<const std::pair<int16_t, int16_t>*>(key);
    // A key only another sender sounds stays that sender's; a key nobody holds may still sound
    // from the preview (a channel cut made it forget), and its end does no harm.
    return !(exchangeKey(k->first, k->second, [](uint64_t b) { return b & kOther; }) & kOther);
}

// A preview's strike takes its key under the same lock: a song's note-off or cut that clears the
// key after that is handed over after the strike, so it ends the sound it cleared; one that
// cleared it before may go either side of the strike, and at worst the preview's own note-off
// then finds nothing sounding. No preview note sounds on with nobody holding its key.
bool previewStrikeWanted(void* key) {
    const auto* k = static_cast<const std::pair<int16_t, int16_t>*>(key);
    exchangeKey(k->first, k->second, [](uint64_t b) { return b & kOther ? b : kPreview; });
    return true;
}

std::function<void(int16_t, int16_t, bool)> g_previewSendSeam;

void sendPreviewEnd(int16_t channel, int16_t note, int16_t velocity = 0) {
    if (g_previewSendSeam)
        g_previewSendSeam(channel, note, true);
    std::pair<int16_t, int16_t> key{channel, note};
    SendShortMessageIf(vb::add16(0x90, channel), note, velocity, true, previewEndWanted, &key);
}

// The key's end as a sender asks it; false when the note-off is not to go out by the plain send:
// a preview's end goes through sendPreviewEnd.
bool endKey(int16_t channel, int16_t note, int16_t velocity) {
    if (!isKey(channel, note))
        return true;
    if (t_previewDepth > 0) {
        sendPreviewEnd(channel, note, velocity);
        return false;
    }
    exchangeKey(channel, note, [](uint64_t) { return uint64_t(0); });
    return true;
}

void forgetChannel(int16_t channel) {
    if (channel < 0 || channel > 15)
        return;
    for (size_t w = 0; w < kWordsPerChannel; ++w)
        g_keys[size_t(channel) * kWordsPerChannel + w].store(0);
}

} // namespace

void NoteOn(int16_t channel, int16_t note, int16_t velocity) {
    if (velocity <= 0) {
        if (endKey(channel, note, velocity))
            send(0x90, channel, note, velocity);
        return;
    }
    if (isKey(channel, note)) {
        if (t_previewDepth > 0) {
            if (g_previewSendSeam)
                g_previewSendSeam(channel, note, false);
            std::pair<int16_t, int16_t> key{channel, note};
            SendShortMessageIf(vb::add16(0x90, channel), note, velocity, true, previewStrikeWanted, &key);
            return;
        }
        exchangeKey(channel, note, [](uint64_t) { return kOther; });
    }
    send(0x90, channel, note, velocity);
}

void NoteOff(int16_t channel, int16_t note) {
    if (endKey(channel, note, 0))
        send(0x90, channel, note, 0);
}

PreviewScope::PreviewScope() { ++t_previewDepth; }

PreviewScope::~PreviewScope() { --t_previewDepth; }

void EndPreviewNotes() {
    for (size_t w = 0; w < g_keys.size(); ++w) {
        // Only a choice: each key is taken as its note-off goes (sendPreviewEnd). A note-off that
        // fails has taken its key all the same, so nothing is ended twice.
        const uint64_t chosen = g_keys[w].load() & kPreviewBits;
        for (size_t k = 0; k < kKeysPerWord; ++k) {
            if (!(chosen & (uint64_t(1) << (2 * k))))
                continue;
            const auto channel = int16_t(w / kWordsPerChannel);
            const auto note = int16_t(w % kWordsPerChannel * kKeysPerWord + k);
            vb::guarded([channel, note] { sendPreviewEnd(channel, note); });
        }
    }
}

void SetPreviewSendSeam(std::function<void(int16_t channel, int16_t note, bool end)> seam) {
    g_previewSendSeam = std::move(seam);
}

void ForgetPreviewNotes() {
    for (std::atomic<uint64_t>& word : g_keys)
        word.fetch_and(~kPreviewBits);
}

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
    // Whoever cuts the channel ends every key on it.
    forgetChannel(channel);
    SendControlChange(channel, 120, 0);
    SendControlChange(channel, 123, 0);
}

void SilenceAllChannels() {
    for (int16_t channel = 0; channel <= 8; ++channel)
        SilenceChannel(channel);
}
