#include "toolbox/shell/ToolboxCommands.h"

#include "toolbox/shell/frmToolbox.h"

namespace toolbox {

void LoadAndUnloadToolbox() {
    if (frmToolbox::Load())
        frmToolbox::Unload();
}

void ShowToolbox() {
    if (frmToolbox* w = frmToolbox::Load()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void ShowToolboxPage(int page) {
    frmToolbox* w = frmToolbox::Load();
    if (!w)
        return;
    w->lblToolmenu_Click(page);
    if (host().hideMainWindow)
        host().hideMainWindow();
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace toolbox
