#pragma once
// One accepted note-on becomes one note of the chord at the import's target position.

#include <cstdint>

namespace midiimport {

// 6 - velocity / 20, halves to even: 0 "FFF" .. 6 "PP".
int16_t VolumeCodeOfVelocity(int velocity);

// Takes the first free string (empty fret text) from string 1 down; a pitched note also needs
// the string's open pitch not above it. Notes no string or writer takes are dropped silently.
// The pitched path swallows failures (a missing track, bar or chord writes nothing); the
// percussion path passes them on.
void PlaceNote(int note, int track, int bar, int chord, int velocity, bool percussion);
// Keys 35..80 become "D1".."D46".
void PlaceDrumNote(int note, int velocity, int track, int bar, int chord, int string);
// Frets 0..29 above the open pitch.
void PlaceGuitarNote(int note, int velocity, int track, int bar, int chord, int openPitch, int string);

}  // namespace midiimport
