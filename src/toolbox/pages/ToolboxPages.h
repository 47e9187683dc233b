#pragma once
// Registers the Guitar Lessons, Band Manager, Chords Manager, Site Manager and Scale Manager pages
// with the toolbox window, and connects their help, status-window panels, sound-off timer, hover
// reset and the main window's chord-type and site lists.

namespace toolbox::pages {

// Once, from the program's wiring; the main window's panels may be installed later.
void install();

}  // namespace toolbox::pages
