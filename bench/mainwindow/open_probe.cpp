// File, Open of one kz4 file in a fresh program, the way the user's first open runs: a new
// process with the main window shown, then the open until the view is repainted. Prints the
// milliseconds of the open alone, the process's resident peak in kB and its resident size in kB
// before the open; exit code 0 when the song opened.
#include "BenchApp.h"
#include "ProbeRun.h"
#include "document/FileManipulation.h"
#include "mainwindow/frmMain.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    bench::app();
    frmMain win([](QDialog&) { return 1; });
    win.resize(1600, 1200);
    win.show();
    QCoreApplication::processEvents();
    const long baseKb = benchprobe::statusKb("VmRSS:");
    win.fileDialog().FileName = QString::fromLocal8Bit(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    win.OpenTabFile(false);
    win.repaint();
    QCoreApplication::processEvents();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (Document.Tracks.size() < 2)
        return 1;  // still the new document: the open failed
    std::printf("%.3f %ld %ld\n", ms, benchprobe::statusKb("VmHWM:"), baseKb);
    std::fflush(stdout);
    // The program keeps the song open: freeing it is no part of opening it.
    std::_Exit(0);
}
