#pragma once
// The address box's command words: a few words run main-window commands, anything else is opened as a
// web or mail address.

#include <QString>

#include <cstdint>
#include <functional>

namespace dialogs {

// The commands the words run; an empty slot does nothing (the toolbox and the keyboard instruments).
struct AddressCommands {
    std::function<void()> options;    // "SHORTCUT.OPTIONS"
    std::function<void()> toolbox;    // "SHORTCUT.TOOLS"
    std::function<void()> drumKit;    // "HIDDEN.TOMTOMS"
    std::function<void()> piano;      // "HIDDEN.ORGAN"
    std::function<void()> exit;       // "SHORTCUT.EXIT"
    std::function<void()> fileOpen;   // "FILE.OPEN"
    std::function<void()> fileSave;   // "FILE.SAVE"
    std::function<void()> filePrint;  // "FILE.PRINT"
};

// What the box holds: far past the longest address, so that blanks around a long one pasted there
// still leave it too long and refused, never cut to another address. A text that fills it is
// taken as cut.
inline constexpr int kAddressBoxChars = 1 << 20;

enum class AddressAction { Options, Toolbox, DrumKit, Piano, Exit, FileOpen, FileSave, FilePrint, Address };

// Which action the box's text stands for: the whole text, upper-cased, against each word in turn.
AddressAction addressAction(const QString& text);

// imgGotoSite_Click: runs the word's command, or opens the text as typed as an address (http, https and
// mailto only); anything refused, or that no program opens, is told with the reason.
AddressAction imgGotoSite_Click(const QString& text, const AddressCommands& commands);

// txtWebAddress_KeyDown: Enter (13), with any shift state, runs the text; other keys are left to the box.
// True when the text was run.
bool txtWebAddress_KeyDown(int16_t KeyCode, int16_t Shift, const QString& text,
                           const AddressCommands& commands);

}  // namespace dialogs
