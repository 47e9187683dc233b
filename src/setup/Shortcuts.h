#pragma once
// Special folders and the program shortcut.

#include <QString>

#include <cstdint>

namespace setup {

inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_STARTMENU = 11;

// The folder's path without a closing separator, or "" when it cannot be found. The desktop is
// the XDG desktop folder; the Start menu is the user's applications folder, made when missing.
// The owner window is not needed here and is kept for the callers' sake.
QString GetSpecialFolderPath(std::uintptr_t ownerWindow, int folderNumber);

// Writes "Plectrona 3.5.desktop" into the folder, starting InstallFolder's program from
// InstallFolder. Throws DesktopEntryError; an empty folder is refused rather than resolved
// against the file-system root.
void CreateProgramShortcut(const QString& folder);

// Copies the program's SVG icon into the user's icon theme ($XDG_DATA_HOME/icons/hicolor) as
// kIconName. "" when it is there, else why not.
QString InstallProgramIcon(const QString& source);

}  // namespace setup
