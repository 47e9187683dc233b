#pragma once
// The main window's chord-type and site lists read their folders again. Apart from the pages'
// file because the chord panel's header and the toolbox window's header cannot meet in one file.

namespace toolbox::pages {

void refreshMainTypes();
void refreshMainSites();

}  // namespace toolbox::pages
