#pragma once
// The common dialog control: open, save and colour dialogs with the members the program reads.

#include "platform/dialogs/Dialogs.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace platform {

// Raised by Show* on Cancel when CancelError is set.
struct DialogCancelled : std::runtime_error {
    DialogCancelled() : std::runtime_error("Cancel was selected.") {}
};

class CommonDialog {
public:
    QString FileName;
    QString Filter; // "Description|*.ext|..."
    int FilterIndex = 1;
    QString DefaultExt;
    QString DialogTitle;
    QString InitDir;
    bool CancelError = false;
    uint32_t Color = 0; // &HBBGGRR
    int Flags = 0;      // CommonDialogFlags

    // Each gives false on Cancel (and throws DialogCancelled when CancelError is set);
    // a cancelled dialog leaves FileName and Color as they were.
    bool ShowOpen();
    bool ShowSave();
    bool ShowColor();

    bool cancelled() const { return m_cancelled; }

private:
    bool showFile(bool save);
    bool m_cancelled = false;
};

} // namespace platform
