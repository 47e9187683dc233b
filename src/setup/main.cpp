#include "platform/controls/FocusStyle.h"
#include "setup/frmGradient.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    controls::installFocusStyle();
    QApplication::setApplicationName(QStringLiteral("Plectrona 3.5 Setup"));
    setup::frmGradient backdrop;
    // The wizard runs modally inside the backdrop's load; every way out of it ends the installer.
    backdrop.Form_Load();
    return 0;
}
