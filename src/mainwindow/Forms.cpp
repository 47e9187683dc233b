/*
 * Keeps two replaceable functions in function-local statics. runModal and endProgram call the one
 * that is set, or else fall back to QDialog::exec and QCoreApplication::exit(0).
 */
#include "mainwindow/Forms.h"

#include <QCoreApplication>
#include <QDialog>

namespace mainwindow {

namespace {
std::function<int(QDialog&)>& modalRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}
std::function<void()>& programEnder() {
    static std::function<void()> ender;
    return ender;
}
} // namespace

int runModal(QDialog& dialog) {
    // An empty function, including one set empty again, restores the default.
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog.exec();
}

void setModalRunner(std::function<int(QDialog&)> runner) { modalRunner() = std::move(runner); }

void endProgram() {
    if (programEnder()) {
        programEnder()();
        return;
    }
    QCoreApplication::exit(0);
}

void setProgramEnder(std::function<void()> ender) { programEnder() = std::move(ender); }

} // namespace mainwindow
