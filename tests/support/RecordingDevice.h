#pragma once
// How a test that listens to what the program sends starts and ends: the recording double as the
// device provider, the device check off, bank select 128, device -1 open and its record empty.

#include "mainwindow/options/Options.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_OUT.h"

inline void openRecordingMidi(platform::midi::RecordingMidi& rec) {
    platform::midi::setProvider(&rec);
    rec.reset();
    MIDIOutHandle = 0;
    MIDIDeviceCheck = false;
    BankSelectValue = 128;
    OpenMIDIOut(-1);
    rec.clearRecord();
}

inline void closeRecordingMidi() {
    CloseMIDIOut();
    platform::midi::setProvider(nullptr);
}
