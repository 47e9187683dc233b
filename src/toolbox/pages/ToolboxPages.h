#pragma once
// Registers the Guitar Lessons, Band Manager, Chords Manager, Site Manager and Scale Manager pages
// with the toolbox window, and connects their help, status-window panels, sound-off timer, hover
// reset and the main window's chord-type and site lists.

#include <functional>

namespace toolbox::pages {

// The main window's lists that read the same folders as the pages; empty ones are skipped.
struct MainLists {
    std::function<void()> refreshChordTypes;  // frmMain.lstType.Refresh
    std::function<void()> refreshSites;       // frmMain.lstSites.Refresh
};

// Once, from the program's wiring.
void install(MainLists lists = {});

}  // namespace toolbox::pages
