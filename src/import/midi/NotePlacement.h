#pragma once
// Notes of the import become frets or percussion codes of the chord at the target position.

#include <array>
#include <cstdint>
#include <vector>

namespace midiimport {

// 6 - velocity / 20, halves to even: 0 "FFF" .. 6 "PP".
int16_t VolumeCodeOfVelocity(int velocity);

// One note at a time: takes the first free string (empty fret text) from string 1 down; a pitched
// note also needs the string's open pitch not above it. The conversion places whole chords through
// ChooseStrings, which starts from the same rule. Notes no string or writer takes are dropped silently.
// The pitched path swallows failures (a missing track, bar or chord writes nothing); the
// percussion path passes them on.
void PlaceNote(int note, int track, int bar, int chord, int velocity, bool percussion);
// Keys 35..80 become "D1".."D46".
void PlaceDrumNote(int note, int velocity, int track, int bar, int chord, int string);
// Frets 0..29 above the open pitch.
void PlaceGuitarNote(int note, int velocity, int track, int bar, int chord, int openPitch, int string);

// The strings a track has: open[k - 1] is the open pitch of string k, k = 1..count.
struct TrackStrings {
    int count = 6;
    std::array<int, 7> open{};
};
TrackStrings StringsOfTrack(int track);
// The strings of track 0 of a new song, where the chord import writes.
TrackStrings StringsOfNewSong();
// The lowest and highest pitch the strings sound, open to fret 29.
struct PitchSpan {
    int lowest = 0;
    int highest = 0;
};
PitchSpan PitchSpanOf(const TrackStrings& strings);

// A string for each pitch of one chord, 0 where none is left. Each note takes the first free
// string from string 1 whose open pitch is not above it, in the order given; when that leaves a
// note out, or spreads the fretted notes over more than 4 frets while a placement within 4 frets
// exists, the placement that keeps most notes, within 4 frets where it can or else over the fewest
// frets, on the lowest frets is used instead.
std::vector<int> ChooseStrings(const std::vector<int>& pitches, const TrackStrings& strings);

}  // namespace midiimport
