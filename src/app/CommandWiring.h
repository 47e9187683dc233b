#pragma once
// Connects the main window's import and export commands to their subsystems.

class QIcon;
class frmMain;

// The program's own icon, the one the installer puts in the icon theme, for every window.
QIcon ProgramIcon();

void WireImportExport(frmMain& w);

// Connects the Guitar Toolbox, its pages and the hidden keyboard instruments.
void WireToolbox(frmMain& w);

// Puts the sidebar's panels into the window (after WireToolbox), their page links opening the toolbox.
void WireSidebar(frmMain& w);

// A lost sound card ends the program, but not before unsaved work is offered for saving.
void WireDeviceFailure(frmMain& w);

// A setting the disk refused is told to the user, with the reason; so, once, is a settings file
// that cannot be read, which the program then leaves as it is.
void WireSettingsFailures();
