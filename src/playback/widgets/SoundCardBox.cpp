/*
 * Hooks MIDI output failures to the interface: the error shows in a critical OK-only box, and
 * offerSave becomes the before-end hook.
 */
#include "playback/widgets/SoundCardBox.h"

#include "platform/dialogs/Dialogs.h"
#include "playback/MIDI_OUT.h"

namespace playback {

void InstallMIDIDeviceFailureHandling(std::function<void()> offerSave) {
    SetMIDIOutErrorBox([](const QString &prompt, const QString &title) {
        platform::MsgBox(prompt, platform::vbOKOnly | platform::vbCritical, title);
    });
    SetMIDIOutBeforeEnd(std::move(offerSave));
}

} // namespace playback
