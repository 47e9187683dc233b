#pragma once
// The installer's shared texts and the places it reads its payload from.

#include <QString>

namespace setup {

// The folder the program goes into: the desktop from the wizard's start, then the chosen
// folder followed by "/Plectrona 3.5" once the run begins.
extern QString InstallFolder;
// The system folder typed at the "Register Dependencies" prompt.
extern QString SystemFolder;

// The folder holding the running installer and its payload; tests point it elsewhere.
QString installerFolder();
void setInstallerFolder(const QString& folder);  // "" restores the program's own folder

// The installed program's file name (the Windows build's "kz350.exe").
inline constexpr const char* kProgramFile = "kz350";
inline constexpr const char* kProgramFolder = "Plectrona 3.5";
// The program's icon: the payload's "plectrona.svg", installed into the user's icon theme under
// this name, which the shortcuts, the menu entry and the kz4 type name.
inline constexpr const char* kIconName = "plectrona";

}  // namespace setup
