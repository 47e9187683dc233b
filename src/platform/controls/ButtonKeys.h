#pragma once
// Return and Enter press the push button that has the keyboard, in every window of the program,
// as Space does: a dialog's default button answers them only while the keyboard is on a control
// that is not a button. Buttons once made non-default to keep Return for OK need nothing more.
//
// What a dialog's Return does elsewhere is named once per dialog, or per page or panel of one
// (confirmWith): Return or Enter that no control inside takes (a text box, a check box, a closed
// drop-down) presses that button, whatever Qt would have made the default.

class QPushButton;
class QWidget;

namespace controls {

// Puts the rule over the whole application; needs a QApplication. Later calls do nothing.
void installButtonKeys();

// Names the button that confirms scope (a dialog, or a page or panel of one): Return there presses
// it, and it is the window's default button while scope shows. A null button names none: Return
// there does nothing, and no button of scope is made the default in its place.
void confirmWith(QWidget* scope, QPushButton* button);
// The confirming button named for the scope nearest around w; null when none is named or the one
// named is none. named says whether a scope around w names one at all.
QPushButton* confirmButtonFor(const QWidget* w, bool* named = nullptr);

}  // namespace controls
