#include "platform/userdata/UserData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
QString &rootOverride() {
    static QString r;
    return r;
}
} // namespace

const QStringList &userDataFolderNames() {
    static const QStringList names = {QStringLiteral("My Chord Types"), QStringLiteral("My Scale Types"),
                                      QStringLiteral("My Tunings"),     QStringLiteral("My Guitar Lessons"),
                                      QStringLiteral("My Gigs"),        QStringLiteral("My Websites")};
    return names;
}

void setUserDataRoot(const QString &folder) {
    rootOverride() = folder;
}

QString userDataRoot() {
    if (!rootOverride().isEmpty())
        return rootOverride();
    // Lets a test run keep its user data out of the shared build folder.
    const QString fromEnv = qEnvironmentVariable("PLECTRONA_USER_DATA");
    if (!fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv))
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QString programDir = QCoreApplication::applicationDirPath();
        const QFileInfo info(programDir);
        if (!programDir.isEmpty() && info.isDir() && info.isWritable())
            return programDir;
    }
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/Plectrona");
}

bool isSafeFileName(const QString &name) {
    // Only "." and ".." name something else; "Blues..." is an ordinary name.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
    }
    return true;
}

QStringList listUserDataFiles(const QString &folder, const QStringList &nameFilters) {
    if (folder.isEmpty())
        return {};
    // A name the user saved is listed even when it starts with "."; a name the program could not
    // have saved (and could not open again) is not.
    QStringList names = QDir(folder).entryList(nameFilters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase);
    names.removeIf([](const QString &n) { return !isSafeFileName(n); });
    return names;
}

QString userDataFolder(const QString &name) {
    if (!isSafeFileName(name))
        return {};
    return userDataRoot() + u'/' + name;
}

QString ensureUserDataFolder(const QString &name) {
    const QString path = userDataFolder(name);
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    return path;
}

QString userDataFile(const QString &folder, const QString &fileName) {
    const QString dir = userDataFolder(folder);
    if (dir.isEmpty() || !isSafeFileName(fileName))
        return {};
    return dir + u'/' + fileName;
}

} // namespace platform
