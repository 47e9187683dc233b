#pragma once
// Builders of every channel message the program sends, each one SendShortMessage per message,
// and the option globals.

#include <QString>

#include <cstdint>
#include <functional>

void NoteOn(int16_t channel, int16_t note, int16_t velocity);
// A note-on with velocity 0.
void NoteOff(int16_t channel, int16_t note);
void SendControlChange(int16_t channel, int16_t controller, int16_t value);
// Bank select (controller 0) with the bank, then the program change.
void ProgramChange(int16_t channel, int16_t bank, int16_t program);
// All sound off, then all notes off.
void SilenceChannel(int16_t channel);
// SilenceChannel for channels 0 to 8 only: percussion on 9 and channels 10-15 keep sounding.
void SilenceAllChannels();

// A preview (a chord sounded by an edit, the sidebar's chord player, the keyboard piano) sends
// its notes inside a PreviewScope, which keeps the keys it alone leaves sounding: ending the
// preview can then end those and leave a playing song's notes alone. A key another sender (the
// song, a tool) strikes is that sender's from then on, also when a preview struck it first; a
// preview neither takes such a key nor sends it a note-off, however the song's tick and the
// preview's send fall; a channel cut ends every key on it. Scopes are the window thread's and may
// nest; the song's tick keeps its keys from its own thread.
class PreviewScope {
public:
    PreviewScope();
    ~PreviewScope();
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;
};
// A note-off for every key a preview alone still holds, then none is kept.
void EndPreviewNotes();
// Forgets the preview's keys (a channel cut ended them).
void ForgetPreviewNotes();
// For tests: runs on the window thread between a preview's choice of a key to strike or end and
// the send, where a tick may strike or end the key meanwhile; empty for none.
void SetPreviewSendSeam(std::function<void(int16_t channel, int16_t note, bool end)> seam);

// The option globals ("OPT1".."OPTG") live with the option store.
#include "mainwindow/options/Options.h"
