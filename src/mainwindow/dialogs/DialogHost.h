#pragma once
// What the dialogs need of the main window. frmMain implements it; tests implement it without a window.

#include <cstdint>

class QDialog;
class QWidget;

namespace dialogs {

class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The window that owns the dialogs.
    virtual QWidget* ownerWindow() = 0;
    // Shows the dialog modally and returns when it has closed.
    virtual int showModal(QDialog& dialog) = 0;

    // Closes and reopens the chosen MIDI device through the options dialog's device list.
    virtual void loadMIDI() = 0;
    // Background colour, cursor border colour (&HBBGGRR) and cursor shape code of the document view.
    virtual void FormatDisplay(uint32_t BackColor, uint32_t CursorColor, int16_t CursorShape) = 0;
    virtual void RefreshDrawing() = 0;
    // The main window's member that the Chords Manager reads.
    virtual bool& PlayChordsRealTime() = 0;
    // Help, Contact Technical Support.
    virtual void mnuHelpContactTechSupport_Click() = 0;
};

}  // namespace dialogs
