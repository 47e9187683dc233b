/*
 * Holds the installer's shared folder strings and finds its payload folder: a folder set through
 * setInstallerFolder wins, else the running application's folder, or "" without an application.
 */
#include "setup/Globals.h"

#include <QCoreApplication>

namespace setup {

QString InstallFolder;
QString SystemFolder;

namespace {
QString& folderOverride() {
    static QString f;
    return f;
}
}  // namespace

QString installerFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void setInstallerFolder(const QString& folder) { folderOverride() = folder; }

}  // namespace setup
