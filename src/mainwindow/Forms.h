#pragma once
// How forms are shown modally and how the program ends, both swappable so tests never block on a
// window or stop the test program.

#include <functional>

class QDialog;

namespace mainwindow {

// Shows the dialog modally and returns when it has closed; the default runs its own event loop.
int runModal(QDialog& dialog);
void setModalRunner(std::function<int(QDialog&)> runner);

// Ends the program; the default leaves the event loop.
void endProgram();
void setProgramEnder(std::function<void()> ender);

} // namespace mainwindow
