/*
 * Builds the sidebar panels and the document context menu for one main window and wires them into
 * it. One static PanelHost is filled with callbacks into the window and the formatter, then passed
 * to each panel's constructor. The panels are built into the SidebarFrame's boxes, and their link
 * arrays are registered with the frame so its hover reset reaches them. The window's hooks and its
 * loadToolbox command are then replaced by lambdas that call the panels. The result is kept in
 * g_installed, which installed() returns afterwards.
 */
#include "mainwindow/panels/install/Install.h"

#include "formatter/Install.h"
#include "formatter/MusicFormatter.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/panels/ChordsManager.h"
#include "mainwindow/panels/LinkPanels.h"
#include "mainwindow/panels/PanelHost.h"
#include "mainwindow/panels/TrackProperties.h"
#include "mainwindow/sidebar/SidebarFrame.h"
#include "platform/userdata/UserData.h"
#include "platform/vb/Vb.h"
#include "playback/PlayCommands.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QLineEdit>
#include <QTimer>

namespace panels {

namespace {
// Holds what the last Install made. It stays default-constructed, all null, until then, and that
// is what installed() returns before Install runs.
InstalledPanels g_installed;
}

InstalledPanels Install(frmMain& w, std::function<void(int page)> showToolboxPage) {
    // Lives as long as the window.
    static PanelHost host;
    // These callbacks capture the window by reference, so they are usable only while w lives. The
    // static host itself outlives this call.
    host.showSidebarOption = [&w](int Index) { w.mnuViewSidebarOption_Click(Index); };
    host.fileNew = [&w] { w.mnuFileNew_Click(); };
    host.fileOpen = [&w] { w.mnuFileOPen_Click(); };
    host.fileSave = [&w] { w.mnuFileSave_Click(); };
    host.printTab = [&w] { w.PrintTab(); };
    host.playTab = [&w] { w.PlayTab(); };
    host.toolsOptions = [&w] { w.mnuToolsOptions_Click(); };
    host.fileProperties = [&w] { w.mnuFileProperties_Click(); };
    host.contactTechSupport = [&w] { w.mnuHelpContactTechSupport_Click(); };
    // The formatter is looked up when the callback runs, not when it is installed. With no
    // formatter, or no Text2, the callback does nothing.
    host.focusChordText = [] {
        if (formatter::MusicFormatter* fm = formatter::installed().musicFormatter; fm && fm->Text2)
            fm->Text2->setFocus();
    };
    host.showTempoPrompt = [] {
        if (formatter::MusicFormatter* fm = formatter::installed().musicFormatter)
            fm->ShowTempoPrompt();
    };
    // Uses the caller's page opener when one was given. With the default empty function it falls
    // back to the window's Guitar Toolbox command, which does not take the page.
    host.showToolboxPage = [&w, showToolboxPage](int page) {
        if (showToolboxPage)
            showToolboxPage(page);
        else
            w.mnuToolsGuitarToolbox_Click();
    };
    host.armStopTimer = [&w](int interval) { playback::ArmPreviewStop(*w.tmrStopSnd, interval); };

    sidebar::SidebarFrame& frame = *w.sidebarFrame;
    InstalledPanels p;
    p.commonTasks = new CommonTasks(frame.panel(sidebar::CommonTasks), host);
    p.chordsManager = new ChordsManager(frame.panel(sidebar::ChordsManager), w, host,
                                        platform::userDataFolder("My Chord Types"));
    p.trackProperties = new TrackProperties(frame.panel(sidebar::TrackProperties), w, host);
    p.internetTools =
        new InternetTools(frame.panel(sidebar::InternetTools), w, host, platform::userDataFolder("My Websites"));
    p.shortcutKeys = new ShortcutKeys(frame.panel(sidebar::ShortcutKeys));
    // The context menu is built only when the window has both the menu and the shadow widget;
    // otherwise rightMenu stays null.
    if (w.picRightMenu && w.picRightShadow)
        p.rightMenu = new RightMenuItems(w.picRightMenu, w.picRightShadow, host);

    // Registers each panel's links with the frame so that ResetSidebarHover can clear them.
    // lblPropertiesOptions is not set here and stays an empty array.
    frame.setLinkArray(sidebar::lblCommonTask, p.commonTasks->lblCommonTask);
    frame.setLinkArray(sidebar::lblChordOptions, p.chordsManager->lblChordOptions);
    frame.setLinkArray(sidebar::lblInternetOptions, p.internetTools->lblInternetOptions);
    frame.setLinkArray(sidebar::lblTrackOptions, p.trackProperties->lblTrackOptions);

    TrackProperties* tp = p.trackProperties;
    ChordsManager* cm = p.chordsManager;
    InternetTools* it = p.internetTools;
    // Each hook ignores its MainView argument and acts on the captured panel.
    w.hooks.showTrackProperties = [tp](mainwindow::MainView&) { tp->ShowTrackProperties(); };
    w.hooks.refreshTrackList = [tp](mainwindow::MainView&) { tp->RefreshTrackList(); };
    // An empty folder on the window means the list keeps its current folder, so both setters
    // always run before the chord type list is clicked to fill it.
    w.hooks.lstTypeClick = [cm, it, &w](mainwindow::MainView&) {
        // Start-up has just pointed the lists at their folders.
        cm->setChordTypesFolder(w.chordTypesFolder.isEmpty() ? cm->chordTypesFolder() : w.chordTypesFolder);
        it->setSitesFolder(w.websitesFolder.isEmpty() ? it->sitesFolder() : w.websitesFolder);
        cm->lstType_Click();
    };

    // The first start writes the built-in chord types; the toolbox's own loading does the same
    // once it is there, and the second call finds the folder and leaves it alone.
    auto loadToolbox = w.commands.loadToolbox;
    // Wraps the window's previous loadToolbox. The chord types are written first; then the
    // previous command runs, or, when there was none, the window is shown maximized.
    w.commands.loadToolbox = [loadToolbox, cm, &w] {
        vb::guarded([cm] {
            // If the inner guarded call does not complete, wrote keeps this initial true and the
            // types are still refreshed.
            bool wrote = true;
            // What could not be written is told by the toolbox's loading, which tries again.
            vb::guarded([&] { wrote = toolbox::InitChordTypes(); });
            if (wrote)
                cm->refreshTypes();
        });
        if (loadToolbox)
            loadToolbox();
        else
            w.showMaximized();
    };
    w.updateCommandStates();
    // Stores the pointers in the file-level copy before returning: callers get their own copy, and
    // installed() returns the stored one.
    g_installed = p;
    return g_installed;
}

const InstalledPanels& installed() { return g_installed; }

}  // namespace panels
