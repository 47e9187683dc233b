/*
 * Creates the Music Formatter and the Percussion Assistant for the main window and gives the
 * formatter a Host whose callbacks reach back into that window. It then points the window's refill
 * and chord-length hooks at formatter methods and keeps the pair for installed().
 */
#include "formatter/Install.h"

#include "formatter/MusicFormatter.h"
#include "formatter/PercussionAssistant.h"
#include "mainwindow/dialogs/frmHelp.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/sidebar/SidebarFrame.h"

#include <QLineEdit>

namespace formatter {

namespace {
// Both pointers stay null until Install runs.
Installed g_installed;
}

Installed Install(frmMain& w) {
    Host host;
    // Both callbacks capture the window by reference, so the window must outlive the formatter.
    host.showSidebarOption = [&w](int Index) { w.mnuViewSidebarOption_Click(Index); };
    host.showHelp = [&w](int page) {
        frmHelp& help = w.helpWindow();
        help.ShowHelp(static_cast<int16_t>(page));
        w.showModal(help);
    };
    // The formatter's QObject parent is the sidebar panel, so the panel deletes it.
    auto* fm = new MusicFormatter(w.sidebarFrame->panel(sidebar::MusicFormatter), w, std::move(host));
    auto* pa = new PercussionAssistant(w.lstPercussion, w, w.tmrStopSnd);
    w.sidebarFrame->setLinkArray(sidebar::lblPropertiesOptions, fm->lblPropertiesOptions);
    w.hooks.setMusicFormatter = [fm](mainwindow::MainView&) { fm->SetMusicFormatter(); };
    w.hooks.selectChordLength = [fm](mainwindow::MainView&, int entry) { fm->selectChordLength(entry); };
    w.updateCommandStates();
    g_installed = Installed{fm, pa};
    return g_installed;
}

const Installed& installed() { return g_installed; }

}  // namespace formatter
