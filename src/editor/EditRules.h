#pragma once
// The editor's small value rules, kept apart from the window so they can be checked on their own.

#include <QString>

#include <cstdint>

namespace editor {

// Key codes the document view works with (the platform's virtual-key numbering).
namespace key {
constexpr int16_t Delete = 46;
constexpr int16_t Left = 37;
constexpr int16_t Up = 38;
constexpr int16_t Right = 39;
constexpr int16_t Down = 40;
constexpr int16_t Digit0 = 48;
constexpr int16_t Digit9 = 57;
constexpr int16_t A = 65;
constexpr int16_t D = 68;
constexpr int16_t H = 72;
constexpr int16_t J = 74;
constexpr int16_t M = 77;
constexpr int16_t R = 82;
constexpr int16_t Refresh = 84;  // T: claimed by no key, so it only redraws
constexpr int16_t X = 88;
constexpr int16_t Z = 90;
constexpr int16_t KeypadPlus = 107;
constexpr int16_t KeypadMinus = 109;
}  // namespace key

// Cursor geometry of the document view, in pixels.
constexpr int kCursorLeft = 97;
constexpr int kCursorTop = 165;
constexpr int kStringGap = 10;
// A string's tab line runs through its cursor, this far below the cursor's top; a click picks the
// string whose line is nearest.
constexpr int kLineBelowCursorTop = 5;

// The fret text after typing digit on a note holding old: only "1" or "2" take a second digit.
QString NewFretText(const QString& old, const QString& digit);

// 11, 17 or 24 px for a fret text of up to one, two or three characters; longer texts 11.
int16_t CursorWidthForFret(const QString& fret);

// Strings of a track by its strings code; 0 for a code that names no string count.
int16_t StringCountOfCode(int32_t stringsCode);

}  // namespace editor
