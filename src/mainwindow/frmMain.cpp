#include "mainwindow/frmMain.h"

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    setWindowTitle("Plectrona");
    resize(800, 600);
}
