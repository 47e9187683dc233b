#pragma once
// File, Import, "Plectrona 3.0 Music": the whole command, with what it needs of the main window.

#include <cstdint>
#include <functional>

class QWidget;

namespace platform {
class CommonDialog;
}

namespace kz3 {

// What the main window lends the import. Every member may be empty.
struct ImportHost {
    // The save prompt; false when the user cancelled it, which ends the command.
    std::function<bool()> offerToSave;
    // Document now holds the imported song: forget the file name, put the cursor on track 0,
    // bar 0, chord 0 and scroll to the top (what starting a new document does to the window).
    std::function<void()> documentReplaced;
    std::function<void()> mnuViewRefresh_Click;
    std::function<void()> RefreshDrawing;
    std::function<void()> RefreshTrackList;
};

// Offers to save, shows the options dialog modally over owner and imports on its OK.
void mnuFileImportKZ3_Click(QWidget *owner, const ImportHost &host);

// Asks for the file and reads it; Document is replaced only when that succeeded. A failure shows
// the import's error box; a cancelled file dialog shows nothing. True when Document was replaced.
bool ImportKZ3(bool GhostChords, int16_t GhostVolume, const ImportHost &host);

// The open dialog the import uses; it keeps the last file name between imports.
platform::CommonDialog &ImportKZ3Dialog();

} // namespace kz3
