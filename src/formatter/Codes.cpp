/*
 * Builds the fixed item lists for the formatter's drop-downs and converts between a list's item
 * index and the code stored in a note or chord. Note values map to fret text, note techniques to a
 * base-36 digit and chord techniques to decimal codes with a special last item. Each code function
 * has an inverse that the refill uses to pick the item for a stored code.
 */
#include "formatter/Codes.h"

#include "document/PercussionNames.h"
#include "document/SongLimits.h"
#include "platform/vb/Vb.h"

#include <cmath>

namespace formatter {

namespace {
const char* const kNoteTechniques[18] = {"(none)", "H / P",  "Bu 0.5", "Bu 1.0", "Bu 1.5", "Bu 2.0",
                                         "Bu 2.5", "Bu 3.0", "Pb 0.5", "Pb 1.0", "Pb 1.5", "Pb 2.0",
                                         "Pb 2.5", "Pb 3.0", "Slide",  "Stacc.", "AH",     "NH"};
const char* const kChordTechniques[10] = {"(none)", "Ring", "Fade In", "Tapping", "Slap",
                                          "Pop",    "Dive", "Vibrato", "Whammy",  "Tie"};

// Copies the first n entries as Latin-1 text; n must not exceed the array's length, which each
// caller passes as the table's own size.
QStringList fromArray(const char* const* items, int n) {
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QString::fromLatin1(items[i]);
    return l;
}
}  // namespace

// 32 items: the two specials then 0..29, so item i from 2 up is fret i - 2, the rule
// fretOfNoteValueItem applies.
QStringList noteValueItems() {
    QStringList l{"(none)", "(dead)"};
    for (int i = 0; i <= 29; ++i)
        l << QString::number(i);
    return l;
}

// Index 0 gives an empty fret (no note) and 1 the dead mark; index 7, for example, gives "5". An
// index of -1 or 32 and up gives nullopt, so the caller writes nothing.
std::optional<QString> fretOfNoteValueItem(int index) {
    if (index == 0)
        return QString();
    if (index == 1)
        return QStringLiteral("X");
    if (index >= 2 && index <= 31)
        return QString::number(index - 2);
    return std::nullopt;
}

QStringList noteTechniqueItems() { return fromArray(kNoteTechniques, 18); }

QString noteTechniqueCode(int index) {
    // Item 0 and any index out of range share the empty code, so an empty stored code finds item 0
    // again.
    if (index < 1 || index > 17)
        return {};
    // Item i is the base-36 digit of i + 7: "8", "9", then "a".."o".
    return QString::number(index + 7, 36);
}

// Linear search over all 18 items, stopping at the first match. Worked: "a" matches item 3 (3 + 7
// = 10); "A" matches nothing, because QString::number writes base-36 digits in lower case.
std::optional<int> noteTechniqueItem(const QString& code) {
    for (int i = 0; i <= 17; ++i)
        if (noteTechniqueCode(i) == code)
            return i;
    return std::nullopt;
}

QStringList chordTechniqueItems() { return fromArray(kChordTechniques, 10); }

// Worked: item 3 gives "2" and item 9 gives "22"; item -1 (typed text) gives nullopt.
std::optional<QString> chordTechniqueCode(int index) {
    if (index == 0)
        return QString();
    if (index >= 1 && index <= 8)
        return QString::number(index - 1);
    if (index == 9)
        return QStringLiteral("22");
    return std::nullopt;
}

// Worked: "3" gives 4; "2.5" gives 3.5, which rounds half to even to 4. "8" gives 9, the Tie item,
// whose own code is "22", which is why the refill checks the round trip.
std::optional<int> chordTechniqueItem(const QString& code) {
    if (code.isEmpty())
        return 0;
    if (!vb::IsNumeric(code))
        return std::nullopt;
    const double v = vb::toDouble(code);
    // Tested before rounding, because 22 + 1 = 23 would fall outside 0..9 and be rejected.
    if (v == 22)
        return 9;
    const double item = vb::roundHalfEven(v + 1);
    // Only the eight one-digit codes have an item of their own; -1 (a code of -2) clears the
    // list in the form, which leaves nothing to show either.
    if (item < 0 || item > 9)
        return std::nullopt;
    return static_cast<int>(item);
}

QStringList chordLengthItems() {
    return {"1/1 Note", "1/2 Note", "1/4 Note", "1/8 Note", "1/16 Note", "1/32 Note", "1/64 Note"};
}
QStringList strokeItems() { return {"(none)", "Upward", "Downward"}; }
QStringList lengthModItems() { return {"Normal", "Triplet", "Dotted"}; }
QStringList volumeItems() { return {"FFF", "FF", "F", "MF", "MP", "P", "PP"}; }

QStringList beatItems() {
    QStringList l;
    // Both limits inclusive, taken from SongLimits.
    for (int i = document::kMinBeats; i <= document::kMaxBeats; ++i)
        l << QString::number(i);
    return l;
}

QStringList beatUnitItems() {
    QStringList l;
    for (const int unit : document::kBeatUnits)
        l << QString::number(unit);
    return l;
}

QStringList percussionEntries() {
    QStringList l;
    // Reads exactly 46 names, so kPercussionNames must hold at least that many. Entry i is
    // labelled D(i + 1), the same number percussionCode gives it.
    for (int i = 0; i < 46; ++i)
        l << QStringLiteral("D%1. %2").arg(i + 1).arg(QString::fromLatin1(document::kPercussionNames[i]));
    return l;
}

QString percussionCode(int index) { return QStringLiteral("D%1").arg(index + 1); }

QString noteValueText(const QString& fret) {
    if (fret == QLatin1String("X"))
        return QStringLiteral("(dead)");
    // The emptiness test comes first, so an empty fret shows "(none)" without reaching IsNumeric.
    if (!fret.isEmpty() && vb::IsNumeric(fret))
        return fret;
    return QStringLiteral("(none)");
}

}  // namespace formatter
