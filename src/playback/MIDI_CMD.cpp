#include "playback/MIDI_CMD.h"

#include "platform/vb/Vb.h"
#include "playback/MIDI_OUT.h"

namespace {

void send(int base, int16_t channel, int16_t data1, int16_t data2) {
    const int16_t status = vb::add16(base, channel);
    SendShortMessage(status, data1, data2, channel >= 0 && channel <= 15);
}

} // namespace

void NoteOn(int16_t channel, int16_t note, int16_t velocity) {
    send(0x90, channel, note, velocity);
}

void NoteOff(int16_t channel, int16_t note) {
    send(0x90, channel, note, 0);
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
    SendControlChange(channel, 120, 0);
    SendControlChange(channel, 123, 0);
}

void SilenceAllChannels() {
    for (int16_t channel = 0; channel <= 8; ++channel)
        SilenceChannel(channel);
}
