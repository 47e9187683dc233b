#pragma once
// How the rest of the program opens the toolbox.

namespace toolbox {

// The start-up pass: load the window once (its initialisers make the user-data folders) and unload it,
// which shows the main window.
void LoadAndUnloadToolbox();
// Tools menu and "SHORTCUT.TOOLS": the toolbox on its design page, modeless.
void ShowToolbox();
// A page link of the main window: page (0..7) chosen, the main window hidden, the toolbox shown.
void ShowToolboxPage(int page);
// The program ends: every loop of a toolbox window (metronome, drum machine, scale and tuning
// loops), also of one unloaded and not yet gone, stops, and its tick has returned.
void StopToolLoops();

}  // namespace toolbox
