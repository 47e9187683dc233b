#include "import/midiui/MidiImportCommand.h"

#include "import/midiui/frmMidiImport.h"

namespace midiimport {

void mnuFileImportMIDI_Click(QWidget* owner, const ImportHost& host) {
    try {
        frmMidiImport wizard(host, owner);
        if (wizard.Form_Load())
            wizard.exec();
        wizard.Form_Unload();
    } catch (...) {
        // A menu command never lets a failure reach the event loop.
    }
}

}  // namespace midiimport
