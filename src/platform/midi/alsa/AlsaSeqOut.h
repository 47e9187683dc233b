#pragma once
// ALSA sequencer output ports, numbered 0..n-1 in the order ALSA lists them and named
// "Client:Port c:p". Each open port plays through a timestamped queue of its own (AlsaQueue.h).
// Where there is no sequencer (no /dev/snd/seq) there are no ports and nothing fails.

#include "platform/midi/DeviceProvider.h"

namespace platform::midi {

class AlsaSeqDevices {
public:
    static int count();
    static int caps(int32_t port, MIDIOUTCAPS &caps);
    static int open(int32_t port, std::unique_ptr<OutputPort> &out);
};

} // namespace platform::midi
