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

// The files of a folder that every user-data list shows, sorted by name without regard to case:
// hidden names included, names that are not safe left out. nameFilters as QDir takes them.
QStringList listUserDataFiles(const QString &folder, const QStringList &nameFilters = {});

} // namespace platform
