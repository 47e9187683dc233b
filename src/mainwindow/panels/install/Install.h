#pragma once
// Puts the Common Tasks, Chords Manager, Track Properties, Internet Tools and Shortcut Keys panels
// into the main window's sidebar and the items into its document context menu, and connects the
// window's track-list, panel-fill and chord-type hooks to them.

#include <functional>

class frmMain;

namespace panels {

class CommonTasks;
class ChordsManager;
class TrackProperties;
class InternetTools;
class ShortcutKeys;
class RightMenuItems;

struct InstalledPanels {
    CommonTasks* commonTasks = nullptr;
    ChordsManager* chordsManager = nullptr;
    TrackProperties* trackProperties = nullptr;
    InternetTools* internetTools = nullptr;
    ShortcutKeys* shortcutKeys = nullptr;
    RightMenuItems* rightMenu = nullptr;
};

// Once per window, after it is built and after formatter::Install, before Form_Load.
// showToolboxPage is frmToolbox.lblToolmenu_Click(page) with the main window hidden and the toolbox
// shown modeless; without it the page links open the toolbox through the window's own command.
InstalledPanels Install(frmMain& window, std::function<void(int page)> showToolboxPage = {});
// What Install made (empty before it ran). The toolbox refreshes chordsManager->refreshTypes()
// and internetTools->refreshSites() after it saves or deletes a file.
const InstalledPanels& installed();

}  // namespace panels
