#pragma once
// The user-data folders "beside the program": in the program's folder when it is writable,
// else in $XDG_DATA_HOME/Plectrona. Names the user types never leave their folder.

#include <QString>
#include <QStringList>

namespace platform {

// "My Chord Types", "My Scale Types", "My Tunings", "My Guitar Lessons", "My Gigs", "My Websites".
const QStringList &userDataFolderNames();

// The folder that holds the user-data folders.
QString userDataRoot();
// Tests point it at a folder of their own; an empty text restores the default.
void setUserDataRoot(const QString &folder);

// The path of one user-data folder (not created); "" when name is not a safe folder name.
QString userDataFolder(const QString &name);
// As userDataFolder, creating the folder when missing; "" when it cannot be made.
QString ensureUserDataFolder(const QString &name);
// A file inside a user-data folder; "" when either name is unsafe.
QString userDataFile(const QString &folder, const QString &fileName);

// A name that stays inside its folder: not empty, not "." or "..", no '/' or '\', no control
// characters. Any other name, "Blues..." or ".hidden" among them, is the user's to choose.
bool isSafeFileName(const QString &name);

// Files a desktop leaves in a folder it shows (KDE's ".directory", macOS's ".DS_Store",
// Windows' "Thumbs.db" and "desktop.ini"): never the user's data.
bool isDesktopMetadataName(const QString &name);

// The files of a folder that every user-data list shows, sorted by name without regard to case:
// hidden names included; names that are not safe and desktop metadata left out. A name that is
// not UTF-8 (a Latin-1 name from another system) is shown in its readable form (listFolder) and
// opened by its own bytes; nothing on disk changes. nameFilters are wildcards, without regard to
// case.
QStringList listUserDataFiles(const QString &folder, const QStringList &nameFilters = {});

// A user-data file read whole, never more than its kind's limit.
struct UserDataBytes {
    enum Status { Ok, CannotOpen, TooLarge };
    Status status = CannotOpen;
    QByteArray bytes;  // the whole file when Ok, else empty
    bool ok() const { return status == Ok; }
};
// Reads path when it is a regular file of at most `limit` bytes; a larger one is TooLarge, and no more
// than limit + 1 bytes of it are read. With cutAtLimit a larger file gives its first `limit`
// bytes instead (for kinds whose box shows only that much anyway).
UserDataBytes readUserDataFile(const QString &path, qint64 limit, bool cutAtLimit = false);

// Writes a user-data file whole, as saveWholeFileOrThrow does, over the file its path names as
// listed: a name shown in its readable form (listUserDataFiles) is written by its own bytes, so a
// listed entry is saved where it was opened; a name that names nothing yet is made in UTF-8.
void saveUserDataFileOrThrow(const QString &path, const QByteArray &bytes);
// Why saveUserDataFileOrThrow would refuse path before writing a byte (replaceRefusal), in its
// words; "" when it would write. A save that asks the user something first asks this before.
QString userDataReplaceRefusal(const QString &path);

// Text from a file, cut to fit a message box or a label: line ends and other control characters
// become blanks, and a text longer than `max` characters keeps its first ones and "...".
QString displayText(const QString &text, qsizetype max = 80);

} // namespace platform
