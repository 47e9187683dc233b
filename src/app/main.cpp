#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The command line is the text after the program's name.
    QStringList args = app.arguments();
    args.removeFirst();
    const QString commandLine = args.join(' ');

    frmMain w;
    // Start-up opens modal windows, so it runs once the event loop is going.
    QTimer::singleShot(0, &w, [&w, commandLine] {
        try {
            w.Form_Load(commandLine);
        } catch (...) {
        }
    });
    return app.exec();
}
