#pragma once
// The page's view of the chord-type files. Kept apart from the toolbox window's header because
// both name InitChordTypes in namespace toolbox (an initialiser step there, the folder set-up here).

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace toolbox::chordpage {

constexpr int kIntervals = 22;
using IntervalFlags = std::array<int16_t, kIntervals>;

// The chord-type folder ("" when it cannot be named).
QString typesFolder();
// Creates the folder and, when it is new, the built-in types; onFailure hears each type not written.
void createBuiltInTypes(const std::function<void(const QString& name)>& onFailure);
// Writes text and CR LF as the file name; throws when the name is unsafe or the write fails.
void writeType(const QString& name, const QString& text);
// The flags of the file name; all 0 when it cannot be read.
IntervalFlags readTypeFlags(const QString& name);
// The folder's files as the list shows them.
QStringList listTypes();

}  // namespace toolbox::chordpage
