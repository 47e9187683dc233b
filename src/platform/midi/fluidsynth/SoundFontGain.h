#pragma once
// How loud a SoundFont plays: the gain is chosen per SoundFont when it loads, so that a full
// six-string strum of the General MIDI nylon guitar (what a new track plays) peaks near -4 dBFS
// on any of them, leaving the limiter for several loud tracks together. FluidR3_GM plays such a
// strum 1.5-2.5 dB hotter than TimGM6mb; one fixed gain sent FluidR3 into the limiter on every
// strum.

#include <fluidsynth.h>

namespace platform::midi {

// Renders with the effects mixed into the dry signal, as every output does; adds to the buffers.
void renderInto(fluid_synth_t* synth, int frames, float* left, float* right);
// Every voice, and the tail in the reverb (which a reset leaves ringing for a second), gone:
// rendered to nowhere until below -90 dBFS.
void fadeOut(fluid_synth_t* synth);
// The gain that puts the reference strum near -4 dBFS; renders, and leaves the strum ringing.
float gainFor(fluid_synth_t* synth);

}  // namespace platform::midi
