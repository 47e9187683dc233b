#pragma once

#include <chrono>

namespace platform::midi {

// The one instant the MIDI log and a rendered WAV count from, taken at the process's first
// device open: lines from several opens, and a WAV begun at a reopening, share one timeline.
inline std::chrono::steady_clock::time_point timeBase() {
    static const auto base = std::chrono::steady_clock::now();
    return base;
}

}  // namespace platform::midi
