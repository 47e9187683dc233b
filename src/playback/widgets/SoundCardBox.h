#pragma once
// The user-interface side of a MIDI device failure.

#include <functional>

namespace playback {

// Shows "Sound Card Unavailable" through platform::MsgBox when the device fails with the check on,
// then runs offerSave (the main window's save prompt) before the program ends.
void InstallMIDIDeviceFailureHandling(std::function<void()> offerSave);

} // namespace playback
