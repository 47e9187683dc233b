#include "app/CommandWiring.h"
#include "mainwindow/frmMain.h"
#include "playback/widgets/SoundCardBox.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The command line is the text after the program's name. Arguments are file names, so they
    // are decoded as every file access of the program encodes names.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    const QString commandLine = args.join(' ');

    frmMain w;
    QObject::connect(&w, &frmMain::programEnding, &app, [] { QCoreApplication::exit(0); });
    WireImportExport(w);
    WireToolbox(w);
    WireSidebar(w);
    // A lost sound card ends the program, but not before unsaved work is offered for saving.
    playback::InstallMIDIDeviceFailureHandling([&w] {
        try {
            w.GiveOptionToSave();
        } catch (...) {
        }
    });
    // Start-up opens modal windows, so it runs once the event loop is going.
    QTimer::singleShot(0, &w, [&w, commandLine] {
        try {
            w.Form_Load(commandLine);
        } catch (...) {
        }
    });
    return app.exec();
}
