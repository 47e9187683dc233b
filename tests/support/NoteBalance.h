#pragma once
// Every note-on of an exported MIDI file ends: one note-off on its channel and key for each, none
// while the key is silent, none left at the track's end. Two strings may sound one key at once.
// A note-on of velocity 0 is a time filler here, not an end.

#include "platform/midifile/Midifile.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

inline testing::AssertionResult EveryNoteEnds(const platform::SmfFile& file) {
    for (size_t t = 0; t < file.Tracks.size(); ++t) {
        std::map<std::pair<int, int>, int> open;
        int64_t at = 0;
        for (const platform::MidiEvent& e : file.Tracks[t].Events) {
            at += e.Delta;
            const std::pair<int, int> key{e.Status & 0x0F, e.Data1};
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0)
                ++open[key];
            if ((e.Status & 0xF0) == 0x80 && open[key]-- == 0)
                return testing::AssertionFailure() << "track " << t << ": key " << int(e.Data1) << " ended while silent at " << at;
        }
        for (const auto& [key, n] : open)
            if (n != 0)
                return testing::AssertionFailure() << "track " << t << ": key " << key.second << " does not end " << n << " times";
    }
    return testing::AssertionSuccess();
}
