/*
 * Implements the editor's value rules: two-digit fret entry, cursor width by fret length, and a
 * string count of 0 for unknown codes.
 */
#include "editor/EditRules.h"

#include "document/FileManipulation.h"

#include "platform/vb/Vb.h"

namespace editor {

QString NewFretText(const QString& old, const QString& digit) {
    // Typing 1 then 5 gives "15"; typing 3 then 5 gives "5".
    if (old == QLatin1String("1") || old == QLatin1String("2"))
        return old + digit;
    return digit;
}

int16_t CursorWidthForFret(const QString& fret) {
    switch (fret.size()) {
    case 2:
        return 17;
    case 3:
        return 24;
    default:
        return 11;
    }
}

int16_t StringCountOfCode(int32_t stringsCode) {
    return FileManipulation::StringCountOfCode(stringsCode).value_or(0);
}

}  // namespace editor
