/*
 * Checks that a MIDI send with no open output and device checking on shows one critical, OK-only
 * box, and only then calls the installed handler that would offer to save and end the program.
 */
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/widgets/SoundCardBox.h"

#include <gtest/gtest.h>

namespace {

// Thrown by the handler so the test returns from NoteOn instead of ending.
struct ProgramEnded {};

TEST(SoundCardBox, ADeviceFailureShowsTheBoxAndThenOffersTheSavePrompt) {
    auto &rec = platform::midi::RecordingMidi::instance();
    platform::midi::setProvider(&rec);
    rec.reset();
    platform::RecordingDialogs dialogs;
    dialogs.answerMsgBox(platform::vbOK);
    int saveOffered = 0;
    playback::InstallMIDIDeviceFailureHandling([&] {
        ++saveOffered;
        EXPECT_EQ(dialogs.shown().size(), 1u); // the box came first
        throw ProgramEnded{};
    });
    MIDIDeviceCheck = true;
    MIDIOutHandle = 0;
    EXPECT_THROW(NoteOn(0, 60, 100), ProgramEnded);
    EXPECT_EQ(saveOffered, 1);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto &box = dialogs.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Sound Card Unavailable"));
    EXPECT_EQ(box.prompt, QString::fromLatin1(kSoundCardText));
    EXPECT_EQ(box.buttons(), platform::vbOKOnly);
    EXPECT_EQ(box.icon(), platform::vbCritical);

    // These are global settings, so they are put back for later tests.
    MIDIDeviceCheck = false;
    SetMIDIOutErrorBox({});
    SetMIDIOutBeforeEnd({});
    platform::midi::setProvider(nullptr);
}

} // namespace
