/*
 * Registers the rhythm tool pages: for each page id, the toolbox window gets a factory that builds
 * that page on a given panel.
 */
#include "toolbox/rhythm/Install.h"

#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/MetronomePage.h"
#include "toolbox/shell/frmToolbox.h"

namespace toolbox::rhythm {

void install() {
    frmToolbox::registerToolPage(DrumMachine, [](frmToolbox& w, ToolPanel& p) { new DrumMachinePage(w, p); });
    frmToolbox::registerToolPage(Metronome, [](frmToolbox& w, ToolPanel& p) { new MetronomePage(w, p); });
}

}  // namespace toolbox::rhythm
