/*
 * Names the 46 General MIDI percussion keys in key order: entry i is key 35 + i, so "Acoustic Bass
 * Drum" at index 0 is key 35 and "Open Triangle" at index 45 is key 80.
 */
#include "document/PercussionNames.h"

namespace document {

// The order is the key order, so moving or dropping an entry shifts every later key's name; the
// size must stay 46 to match the header's declaration.
const char* const kPercussionNames[46] = {
    "Acoustic Bass Drum", "Bass Drum 1",    "Side Stick",     "Acoustic Snare",
    "Hand Clap",          "Electric Snare", "Low Floor Tom",  "Closed High-Hat",
    "High Floor Tom",     "Pedal High-Hat", "Low Tom",        "Open High-Hat",
    "Low-Mid Tom",        "High-Mid Tom",   "Crash Cymbal 2", "High Tom",
    "Ride Cymbal 2",      "Chinese Cymbal", "Ride Bell",      "Tambourine",
    "Crash Cymbal 1",     "Cowbell",        "Splash Cymbal",  "Vibraslap",
    "Ride Cymbal 1",      "High Bongo",     "Low Bongo",      "Mute High Conga",
    "Open High Conga",    "Low Conga",      "High Timbale",   "Low Timbale",
    "High Agogo",         "Cabasa",         "Maracas",        "Short Whistle",
    "Long Whistle",       "Short Guiro",    "Long Guiro",     "Claves",
    "High Wood Block",    "Low Wood Block", "Mute Cuica",     "Open Cuica",
    "Mute Triangle",      "Open Triangle"};

}  // namespace document
