#include "app/CommandWiring.h"
#include "app/StartupTrace.h"
#include "mainwindow/frmMain.h"
#include "platform/commandline/CommandLine.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/FocusStyle.h"
#include "platform/dialogs/QtDialogs.h"

#include <QApplication>
#include <QList>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    startuptrace::installFromEnvironment();
    controls::installFocusStyle();
    controls::installButtonKeys();
    platform::removeStaleFolderLinks();
    QApplication::setWindowIcon(ProgramIcon());
    WireSettingsFailures();
    // The command line is the text after the program's name. Arguments are file names: each keeps
    // the bytes it came in, so a name from a disk in another encoding still reaches its file.
    QList<platform::CommandLineArgument> args;
    for (int i = 1; i < argc; ++i)
        args << platform::decodeArgument(QByteArray(argv[i]));
    platform::setCommandLineArguments(args);
    const QString commandLine = platform::commandLineText();

    frmMain w;
    QObject::connect(&w, &frmMain::programEnding, &app, [] { QCoreApplication::exit(0); });
    WireImportExport(w);
    WireToolbox(w);
    WireSidebar(w);
    WireDeviceFailure(w);
    // Start-up opens modal windows, so it runs once the event loop is going.
    QTimer::singleShot(0, &w, [&w, commandLine] {
        try {
            w.Form_Load(commandLine);
        } catch (...) {
        }
    });
    return app.exec();
}
