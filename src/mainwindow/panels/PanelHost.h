#pragma once
// What the sidebar panels and the context menu need of the main window besides MainView: the
// commands their links start. An empty slot makes its link do nothing.

#include <functional>

namespace panels {

struct PanelHost {
    // frmMain.mnuViewSidebarOption_Click (0..6).
    std::function<void(int Index)> showSidebarOption;
    std::function<void()> fileNew;             // mnuFileNew_Click
    std::function<void()> fileOpen;            // mnuFileOPen_Click
    std::function<void()> fileSave;            // mnuFileSave_Click
    std::function<void()> printTab;            // PrintTab
    std::function<void()> playTab;             // PlayTab
    std::function<void()> toolsOptions;        // mnuToolsOptions_Click
    std::function<void()> fileProperties;      // mnuFileProperties_Click
    std::function<void()> contactTechSupport;  // mnuHelpContactTechSupport_Click
    // The Music Formatter's chord-text box Text2 takes the focus.
    std::function<void()> focusChordText;
    // The tempo prompt (panel 9 of the status window), modal.
    std::function<void()> showTempoPrompt;
    // frmToolbox.lblToolmenu_Click(page), the main window hidden, the toolbox shown modeless.
    std::function<void(int page)> showToolboxPage;
    // Arms the preview stop timer tmrStopSnd for interval milliseconds (restarting its count).
    std::function<void(int interval)> armStopTimer;
};

}  // namespace panels
