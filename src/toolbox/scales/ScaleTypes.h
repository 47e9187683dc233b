#pragma once
// Scale types: one file per type in "My Scale Types", named after the type, holding one line of
// six five-digit groups (low E, A, D, G, B, high E). Digit d of 0..5 is a note at fret offset d
// from the key; 6..9 mark an empty slot. Also the pure rules of the page: key offsets, what a type
// shows, the creator grid's hit bands and the looper's stepping. Qt Core only.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace toolbox::scales {

constexpr int kStrings = 6;        // file order: low E, A, D, G, B, high E
constexpr int kSlots = 5;          // note slots per string
constexpr int kDigits = kStrings * kSlots;
constexpr int kFretDots = 19;      // fretboard dots 0..18 per string
constexpr uint32_t kHighlight = 0x0584EB;

// Open pitches of the strings in file order.
constexpr std::array<int16_t, kStrings> kOpenPitch{40, 45, 50, 55, 59, 64};

struct BuiltInScaleType {
    const char* name;
    std::array<const char*, kStrings> groups;  // as passed to the writer, before padding
};
constexpr int kBuiltInScaleTypeCount = 36;
const std::array<BuiltInScaleType, kBuiltInScaleTypeCount>& builtInScaleTypes();

// The scale-type folder ("" when it cannot be named).
QString scaleTypesFolder();
// The type files of a folder, sorted by name without regard to case, as the file list shows them.
QStringList listScaleTypes(const QString& folder);

// A group padded with "9" to five characters; five or more characters stay as they are.
QString padGroup(const QString& group);
// Writes the six padded groups, low E first, as the one CR LF line of folder/name, replacing a
// file of that name. Throws std::runtime_error for a name that is not a safe file name or a file
// that cannot be written.
void WriteScaleFile(const QString& folder, const QString& name, const std::array<QString, kStrings>& groups);
// Creates the folder and writes the built-in types as toolbox::seedBuiltIns does; throws
// platform::WriteError saying why when one cannot be written. In a folder with files, a built-in
// type file that still holds the wrong notes an earlier version wrote is mended; the user's own
// stay as they are.
void ensureBuiltInScaleTypes(const QString& folder);

// A scale type's line: six groups of five digits.
bool isScaleLine(const QString& line);

using ScaleDigits = std::array<QString, kDigits>;
// Character n of the line, or "" past its end (ReadScaleDigit).
QString ReadScaleDigit(const QString& line, int n);
ScaleDigits digitsOfLine(const QString& line);

// "A", "A#", ... "G#": the key list in its order.
const QStringList& scaleKeys();
// Fret offset of a key ("E" 0 .. "D#" 11); 0 for any other text.
int keyOffset(const QString& key);

// Marker colour of the scroll bar's value 0..7 (&HBBGGRR); yellow outside.
uint32_t markerColour(int value);

// What a type shows: per string (file order) the five label texts, the fretboard dots and the
// creator dots.
struct ScaleShown {
    std::array<std::array<QString, kSlots>, kStrings> labels{};
    std::array<std::array<bool, kFretDots>, kStrings> dots{};
    std::array<std::array<bool, kSlots>, kStrings> creator{};
};
// Throws vb::TypeMismatchError when any of the thirty digits is not a number (the fretboard and
// labels are then empty and the creator grid keeps its dots: the caller shows nothing).
ScaleShown showScale(int keyOffset, const ScaleDigits& digits);

// The creator grid's dots, per string in file order.
using CreatorDots = std::array<std::array<bool, kSlots>, kStrings>;
// The grid as drawn, in pixels: dot (string, column) has its top-left corner at
// (creatorDotLeft(column), creatorDotTop(string)) and covers kCreatorDotSize pixels each way. Rows
// lie 16 pixels apart, so a dot's last row is the first of the dot below, which is painted over
// it. Clicks are read from the same figures.
constexpr int kCreatorDotSize = 17;
int creatorDotLeft(int column);
int creatorDotTop(int string);
// Column of a mouse x in pixels: the column whose dot centre lies nearest, held within 0..4.
int creatorColumn(double x);
// String (file order) of a mouse y in pixels: the row whose dot is painted there (the top row for
// anything above it, the bottom row for anything below); -1 for y of 0 or less.
int creatorString(double y);
// A mouse down at (x, y) pixels: the notes sounded, in order, and the dot switched.
struct CreatorClick {
    std::vector<int16_t> notes;
    int string = -1;  // file order; -1: no row holds y and nothing changes
    int column = 0;
};
CreatorClick creatorMouseDown(CreatorDots& dots, double x, double y);
// The six groups a save writes: digit i where dot i is shown, else "9".
std::array<QString, kStrings> creatorGroups(const CreatorDots& dots);

// One tick of the looper over the thirty label texts (file order): the step played, if any.
// step is ScaleLoopStep, left ready for the next tick.
std::optional<int> loopTick(int16_t& step, const std::array<QString, kDigits>& labels);

}  // namespace toolbox::scales
