#pragma once
// Connects the main window's import and export commands to their subsystems.

class frmMain;

void WireImportExport(frmMain& w);
