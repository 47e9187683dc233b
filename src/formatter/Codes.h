#pragma once
// The fixed lists of the Music Formatter and the Percussion Assistant and the codes their items
// stand for. Qt Core only, so the tables can be checked without a window.

#include <QString>
#include <QStringList>

#include <optional>

namespace formatter {

// lstNoteValue: "(none)", "(dead)", "0".."29".
QStringList noteValueItems();
// Fret text stored for an item; nullopt for no item (index -1 or out of the list).
std::optional<QString> fretOfNoteValueItem(int index);

// lstNoteTechnique: 18 items; code of item i ("" for 0, "8", "9", "a".."o").
QStringList noteTechniqueItems();
// The code of an item; any index outside 0..17 gives "" (none).
QString noteTechniqueCode(int index);
// The item showing a code; nullopt for a code of no item (exact, case-sensitive).
std::optional<int> noteTechniqueItem(const QString& code);

// lstChordTechnique: 10 items; "" for 0, "0".."7" for 1..8, "22" (Tie) for 9.
QStringList chordTechniqueItems();
// The code of an item; nullopt outside 0..9 (nothing is stored).
std::optional<QString> chordTechniqueCode(int index);
// The item the refill selects for a stored code: "" gives 0, "22" the last item, any other number
// its value + 1 rounded half to even. nullopt when the code is not a number or no item shows it.
std::optional<int> chordTechniqueItem(const QString& code);

QStringList chordLengthItems();  // "1/1 Note" .. "1/64 Note": item i is length code 6 - i
QStringList strokeItems();       // "(none)", "Upward", "Downward"
QStringList lengthModItems();    // "Normal", "Triplet", "Dotted"
QStringList volumeItems();       // "FFF" .. "PP"
QStringList beatItems();         // "1" .. "32"
QStringList beatUnitItems();     // "1", "2", "4", "8", "16", "32"

// The 46 entries of lstPercussion, "D1. Acoustic Bass Drum" .. "D46. Open Triangle".
QStringList percussionEntries();
// "D" + (index + 1).
QString percussionCode(int index);

// What the value box shows for a fret text: the number itself, "(dead)" for "X" and "(none)"
// for everything else (no note, a percussion code, a text the list cannot show).
QString noteValueText(const QString& fret);

}  // namespace formatter
