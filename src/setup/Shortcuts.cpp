/*
 * Finds the desktop and applications folders, writes the program's desktop entry and copies its
 * icon into the user's icon theme. For the desktop, GetSpecialFolderPath tries the XDG_DESKTOP_DIR
 * environment variable, then the user-dirs.dirs setting, then ~/Desktop, and passes each result
 * through existingFolder, so only an absolute folder that exists comes back. CreateProgramShortcut
 * builds its Exec and Path values with execProgram and entryValue and hands the fields to
 * writeDesktopEntry. InstallProgramIcon copies through a WriteGuard given the data folder. Both
 * read InstallFolder, so it must be set before either is called.
 */
#include "setup/Shortcuts.h"

#include "setup/DesktopEntry.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace setup {

namespace {

// Gives "" for an empty or relative path, or for one that is not a folder; otherwise cleanPath
// drops a closing slash and folds "." and "..", so "/home/u/Desktop/" comes back as
// "/home/u/Desktop".
QString existingFolder(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return {};
    return QDir::cleanPath(path);
}

// The desktop that the user's XDG settings name (what xdg-user-dir DESKTOP reads): the
// XDG_DESKTOP_DIR line of user-dirs.dirs, "$HOME/..." or an absolute path; "" when none is named.
// The file is read, never sourced: it is the user's, but a shell would run what it holds.
QString xdgDesktopSetting() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and
    // ~/.config is used instead.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    // The file is a few lines; a huge one is not a settings file, and a pipe or device is not read.
    const platform::InputBytes file =
        platform::readInputFile(config + QStringLiteral("/user-dirs.dirs"), 64 * 1024, true);
    // A missing or unreadable file gives "", and the caller then falls back to ~/Desktop.
    if (!file.ok())
        return {};
    QString found;
    const QList<QByteArray> lines = file.bytes.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("XDG_DESKTOP_DIR=")))
            continue;
        // What follows the "=", for example "\"$HOME/Desktop\"" with its quotes still on.
        QString value = line.mid(int(qstrlen("XDG_DESKTOP_DIR=")));
        // Only double-quoted values are taken; an unquoted value, or a lone '"', is skipped before
        // the quotes are sliced off.
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
            continue;
        value = value.mid(1, value.size() - 2);
        // "$HOME" counts only as a whole first component: "$HOME/Bureau" becomes the home folder
        // plus "/Bureau", and "$HOME" alone becomes the home folder; "$HOMEX/a" fails this test
        // and the '/' test, so it is skipped.
        if (value.startsWith(QLatin1String("$HOME")) &&
            (value.size() == 5 || value.at(5) == u'/'))
            value = QDir::homePath() + value.mid(5);
        else if (!value.startsWith(u'/'))
            continue;
        found = value;  // the last line wins, as when the shell reads it
    }
    return found;
}

}  // namespace

QString GetSpecialFolderPath(std::uintptr_t /*ownerWindow*/, int folderNumber) {
    switch (folderNumber) {
    case CSIDL_DESKTOP: {
        // A non-empty variable decides the answer: if it names no existing folder the result is
        // "", and the settings file is not tried.
        const QString env = qEnvironmentVariable("XDG_DESKTOP_DIR");
        if (!env.isEmpty())
            return existingFolder(env);
        const QString setting = xdgDesktopSetting();
        if (!setting.isEmpty())
            return existingFolder(setting);
        return existingFolder(QDir::homePath() + QStringLiteral("/Desktop"));
    }
    case CSIDL_STARTMENU: {
        // The applications folder is created when missing; a failed mkpath gives "".
        const QString menu = userDataHome() + QStringLiteral("/applications");
        if (!QDir().mkpath(menu))
            return {};
        return existingFolder(menu);
    }
    default:
        // Folder numbers other than the two constants give "".
        return {};
    }
}

void CreateProgramShortcut(const QString& folder) {
    if (folder.isEmpty())
        throw DesktopEntryError("no folder for the shortcut");
    const QString program = InstallFolder + u'/' + QLatin1String(kProgramFile);
    const QString shortcut = folder + u'/' + QLatin1String(kProgramFolder) + QStringLiteral(".desktop");
    // Both helpers return "" for a path they cannot put into an entry, and then nothing is
    // written.
    const QString exec = execProgram(program);
    const QString workingFolder = entryValue(InstallFolder);
    if (exec.isEmpty() || workingFolder.isEmpty())
        throw DesktopEntryError("The program's path cannot stand in a desktop entry.");
    // The Name is kProgramFolder, the same text that names the .desktop file, and Path makes the
    // program start with InstallFolder as its working folder.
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

QString InstallProgramIcon(const QString& source) {
    const QString data = userDataHome();
    const QString folder = data + QStringLiteral("/icons/hicolor/scalable/apps");
    // A missing source is reported before any folder is made, so a failed call leaves no empty
    // icon folders behind.
    if (!QFileInfo(source).isFile())
        return notInPayloadText();
    if (const QString error = makePath(folder); !error.isEmpty())
        return error;
    // Returns copyFile's result unchanged: "" when the file is in place as kIconName.svg,
    // otherwise the reason it is not.
    WriteGuard inData;
    inData.allow(data);
    return copyFile(inData, source, folder, QLatin1String(kIconName) + QStringLiteral(".svg"));
}

}  // namespace setup
