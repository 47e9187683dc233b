#pragma once
// One bar of a track as lines of plain-text tablature.

#include "document/FileStructure.h"

#include <QString>

namespace exporter {

constexpr int kTechniqueLine = 9;

// Dashes put in front until the text is width long; a longer text comes back unchanged.
QString PadWithDashes(const QString &text, int width);

// Export letter of a chord or note technique code; "" when the code has none.
QString TechniqueLetter(const QString &code);

// Line 1..7 (string lines) or 9 (technique line) of bar `bar` of `track`; any other line,
// or a string line above `strings`, is empty.
QString BuildTabLine(const Track &track, int bar, int line, int strings);
// The same for track `track` of the global Document; vb::RangeError for a missing track or bar.
QString BuildTabLine(int track, int bar, int line, int strings);

} // namespace exporter
