#pragma once
// Chord-type files: one file per chord type in "My Chord Types", named after the type, holding
// one line of 22 characters "0" or "1" (character i: the note i semitones above the root) and
// CR LF. The folder is filled with the built-in types when it is new (and, type by type, until a
// start has written them all), so a user's deletions and changes last until the whole folder is
// removed.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace toolbox {

constexpr int kChordTypeIntervals = 22;
using ChordTypeFlags = std::array<int16_t, kChordTypeIntervals>;

struct BuiltInChordType {
    const char* name;
    const char* mask;
};
constexpr int kBuiltInChordTypeCount = 33;
const std::array<BuiltInChordType, kBuiltInChordTypeCount>& builtInChordTypes();

// The chord-type folder ("" when the user-data root cannot be named).
QString chordTypesFolder();

// The built-in files of a user-data folder, written by `write` in the order of `names`: into a
// new folder, and, each one still missing, into a folder that a start before could not fill (or
// that holds nothing). A folder once filled keeps the user's deletions. Returns true when a file
// was written. A file that cannot be written does not stop the others; then throws
// platform::WriteError, e.g. for `what` "chord types", saying why.
bool seedBuiltIns(const QString& folder, const QString& what, const QStringList& names,
                  const std::function<void(const QString& name)>& write);

// Creates the folder and writes the built-in types into it, in table order, as seedBuiltIns.
// Returns true when a type was written; throws platform::WriteError when one could not be.
bool InitChordTypes();

// Writes text and CR LF as the one line of folder/name, replacing a file of that name.
// Throws std::runtime_error when the name is not a safe file name or the file cannot be written.
void writeChordTypeFile(const QString& folder, const QString& name, const QString& text);

// The first field of a user-data file (chord type, scale type, tuning): its first line up to the
// first comma (a quoted field up to its closing quote), blanks around it dropped.
QString firstField(const QByteArray& bytes);
// Such a file is one short line; no more than this is read of it.
constexpr qint64 kFirstFieldBytes = 64 * 1024;
// The first field of the file at path; "" when the file cannot be read.
QString readFirstField(const QString& path);

// How reading a chord or scale type went: a file larger than kFirstFieldBytes, or whose field
// is not one of its kind, is Damaged and gives "".
enum class TypeRead { Ok, CannotOpen, Damaged };
QString readTypeField(const QString& path, bool (*isValid)(const QString&), TypeRead* status);
// A chord type's interval mask: digits only, at least one (past the 22nd they are not read).
bool isChordTypeMask(const QString& field);
// What to tell the user when a type file is damaged, e.g. kind "chord type".
QString damagedTypeText(const char* kind, const QString& name);

// Characters 0..21 of a field as numbers: a digit gives its value, anything else or a missing
// position gives 0; characters after the 22nd are ignored.
ChordTypeFlags chordTypeFlags(const QString& field);

// The chord-type files of a folder, sorted by name as the file list shows them.
QStringList listChordTypes(const QString& folder);

}  // namespace toolbox
