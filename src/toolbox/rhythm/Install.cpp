#include "toolbox/rhythm/Install.h"

#include "mainwindow/frmMisc.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/MetronomePage.h"
#include "toolbox/shell/frmToolbox.h"

#include <QPointer>

namespace toolbox::rhythm {

void install() {
    frmToolbox::registerToolPage(DrumMachine, [](frmToolbox& w, ToolPanel& p) { new DrumMachinePage(w, p); });
    frmToolbox::registerToolPage(Metronome, [](frmToolbox& w, ToolPanel& p) {
        auto* page = new MetronomePage(w, p);
        QPointer<MetronomePage> guard(page);
        frmMisc::handlers().stopMetronome = [guard] {
            if (guard)
                guard->StopMetronome();
        };
    });
}

}  // namespace toolbox::rhythm
