/*
 * Entry points the rest of the program uses to open, show or stop the toolbox. Each opening goes
 * through frmToolbox::Load, which builds the one window if needed and gives nullptr when its
 * loading failed and unloaded it.
 */
#include "toolbox/shell/ToolboxCommands.h"

#include "toolbox/shell/frmToolbox.h"

#include "playback/ctlHiPreTimer.h"

#include <QApplication>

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

// Searches every top-level frmToolbox, not only the loaded instance, so a window awaiting
// deleteLater is stopped too.
void StopToolLoops() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmToolbox*>(w))
            for (ctlHiPreTimer* loop : w->findChildren<ctlHiPreTimer*>())
                loop->setEnabled(false);  // joins its thread
}

}  // namespace toolbox
