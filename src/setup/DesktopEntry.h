#pragma once
// Writing freedesktop desktop entries, which stand in for the shell's shortcuts and its
// per-program open commands.

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

namespace setup {

struct DesktopEntryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One argument of an Exec line, always quoted; "" when the text holds a control character,
// which no desktop entry can carry safely.
QString execArgument(const QString& arg);
// The program word of an Exec line. GLib refuses an entry whose first word names no program as
// it stands, before "%%" becomes "%", so a path holding '%' is started through env; "" when the
// path cannot be carried.
QString execProgram(const QString& programPath);
// A string value of a desktop entry; "" when the text holds a control character.
QString entryValue(const QString& text);
bool hasControlCharacter(const QString& text);

// Writes "[Desktop Entry]" and the keys in order, replacing a file of that name; the file is
// marked executable, as desktops ask of launchers they trust. Throws DesktopEntryError.
void writeDesktopEntry(const QString& path, const std::vector<std::pair<QString, QString>>& keys);

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share), without a closing separator.
QString userDataHome();

}  // namespace setup
