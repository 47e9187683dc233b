/*
 * Maps the Windows special-folder numbers the installer asks for onto freedesktop locations,
 * writes the program's desktop entry into a given folder, and installs the program's icon into the
 * user's icon theme. CreateProgramShortcut reads InstallFolder, so it must run after the
 * installation has set it. It reports failure by throwing DesktopEntryError, whereas
 * GetSpecialFolderPath reports a missing folder by returning "".
 */
#include "setup/Module1.h"

#include "setup/DesktopEntry.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace setup {

namespace {

// Returns "" for an empty, relative or missing path, so callers only test for emptiness.
QString existingFolder(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return {};
    return QDir::cleanPath(path);
}

}  // namespace

QString GetSpecialFolderPath(std::uintptr_t /*ownerWindow*/, int folderNumber) {
    switch (folderNumber) {
    case CSIDL_DESKTOP: {
        // A set XDG_DESKTOP_DIR decides alone: if it names no folder the result is "", without
        // falling back to Qt's desktop location.
        const QString env = qEnvironmentVariable("XDG_DESKTOP_DIR");
        if (!env.isEmpty())
            return existingFolder(env);
        return existingFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    }
    case CSIDL_STARTMENU: {
        const QString menu = userDataHome() + QStringLiteral("/applications");
        // The user's menu folder is created when missing; if that fails there is no Start menu
        // folder.
        if (!QDir().mkpath(menu))
            return {};
        return existingFolder(menu);
    }
    default:
        return {};
    }
}

void CreateProgramShortcut(const QString& folder) {
    if (folder.isEmpty())
        throw DesktopEntryError("no folder for the shortcut");
    const QString program = InstallFolder + u'/' + QLatin1String(kProgramFile);
    // The entry file is named after kProgramFolder, e.g. "Plectrona 3.5.desktop", so a second run
    // rewrites the same file.
    const QString shortcut = folder + u'/' + QLatin1String(kProgramFolder) + QStringLiteral(".desktop");
    const QString exec = execProgram(program);
    const QString workingFolder = entryValue(InstallFolder);
    // execProgram and entryValue give "" for a path they cannot express in an entry; either being
    // empty stops before anything is written.
    if (exec.isEmpty() || workingFolder.isEmpty())
        throw DesktopEntryError("the program's path cannot stand in a desktop entry");
    writeDesktopEntry(shortcut, {
                                    {QStringLiteral("Type"), QStringLiteral("Application")},
                                    {QStringLiteral("Name"), QLatin1String(kProgramFolder)},
                                    {QStringLiteral("Comment"), QString()},
                                    {QStringLiteral("Exec"), exec},
                                    {QStringLiteral("Path"), workingFolder},
                                    {QStringLiteral("Icon"), QLatin1String(kIconName)},
                                    {QStringLiteral("Terminal"), QStringLiteral("false")},
                                    {QStringLiteral("Categories"), QStringLiteral("AudioVideo;Audio;Music;")},
                                });
}

bool InstallProgramIcon(const QString& source) {
    const QString data = userDataHome();
    const QString folder = data + QStringLiteral("/icons/hicolor/scalable/apps");
    // A missing source returns false before any icon folder is created.
    if (!QFileInfo(source).isFile() || !QDir().mkpath(folder))
        return false;
    // The guard's only root is the user's data folder, so the icon can land only under it.
    WriteGuard inData;
    inData.allow(data);
    return copyFile(inData, source, folder, QLatin1String(kIconName) + QStringLiteral(".svg"));
}

}  // namespace setup
