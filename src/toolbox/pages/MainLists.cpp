/*
 * Asks the installed chord manager and internet tools panels to reread their chord types and
 * sites; a panel that is not installed is skipped.
 */
#include "toolbox/pages/MainLists.h"

#include "mainwindow/panels/ChordsManager.h"
#include "mainwindow/panels/LinkPanels.h"
#include "mainwindow/panels/install/Install.h"

namespace toolbox::pages {

void refreshMainTypes() {
    if (panels::ChordsManager* c = panels::installed().chordsManager)
        c->refreshTypes();
}

void refreshMainSites() {
    if (panels::InternetTools* t = panels::installed().internetTools)
        t->refreshSites();
}

}  // namespace toolbox::pages
