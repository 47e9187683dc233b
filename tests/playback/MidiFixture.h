#pragma once
// Every test here talks to the recording device; a device failure with the check on ends in
// ProgramEnded (not a std::exception, so guarded steps let it through) instead of the exit.

#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"

#include <QStringList>

#include <gtest/gtest.h>

struct ProgramEnded {};

class MidiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::midi::setProvider(&rec);
        rec.reset();
        MIDIOutHandle = 0;
        MIDIDeviceCheck = false;
        BankSelectValue = 128;
        boxes.clear();
        SetMIDIOutErrorBox(
            [this](const QString &prompt, const QString &title) { boxes << title + ": " + prompt; });
        SetMIDIOutBeforeEnd([] { throw ProgramEnded{}; });
    }
    void TearDown() override {
        MIDIDeviceCheck = false;
        CloseMIDIOut();
        SetMIDIOutErrorBox({});
        SetMIDIOutBeforeEnd({});
        platform::midi::setProvider(nullptr);
    }
    void openRecording() {
        OpenMIDIOut(-1);
        ASSERT_NE(MIDIOutHandle, 0);
        rec.clearRecord();
    }
    QStringList sent() const { return rec.messageTexts(); }

    platform::midi::RecordingMidi &rec = platform::midi::RecordingMidi::instance();
    QStringList boxes;
};
