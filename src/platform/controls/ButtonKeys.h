#pragma once
// Return and Enter press the push button that has the keyboard, in every window of the program,
// as Space does: a dialog's default button answers them only while the keyboard is on a control
// that is not a button. Buttons once made non-default to keep Return for OK need nothing more.

namespace controls {

// Puts the rule over the whole application; needs a QApplication. Later calls do nothing.
void installButtonKeys();

}  // namespace controls
