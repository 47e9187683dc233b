#pragma once
// A saved tuning: one file per tuning in "My Tunings", named after it, whose first field holds seven
// capital letters, lowest string first; "A" + i names item i of that string's 25-note list. Qt Core only.

#include <QByteArray>

#include <array>
#include <optional>

namespace toolbox::tuner {

// A tuning file is one short line; more than this is not read.
constexpr qint64 kMaxTuningBytes = 64 * 1024;

// The seven list items a file names, lowest string first; nullopt when the file is damaged: its first
// field does not start with seven letters "A" to "Y". Characters after the seventh are ignored.
std::optional<std::array<int, 7>> readTuning(const QByteArray& bytes);

}  // namespace toolbox::tuner
