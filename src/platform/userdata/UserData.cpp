#include "platform/userdata/UserData.h"

#include "platform/vb/Vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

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

bool isDesktopMetadataName(const QString &name) {
    return name == u".directory" || name == u".DS_Store" ||
           name.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0 ||
           name.compare(u"desktop.ini", Qt::CaseInsensitive) == 0;
}

namespace {

// Qt leaves out the names it cannot decode as UTF-8. Such a file (a Latin-1 name from another
// system) is renamed to its Windows-1252 reading in UTF-8, when that name is free, so that it
// can be listed and opened like any other.
void renameUndecodableNames(const QString &folder) {
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    std::vector<QByteArray> undecodable;
    while (const dirent *e = readdir(dir)) {
        const QByteArray name(e->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(utf8(name));
        if (utf8.hasError())
            undecodable.push_back(name);
    }
    closedir(dir);
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (const QByteArray &name : undecodable) {
        const QString decoded = vb::fromCp1252(std::string_view(name.constData(), size_t(name.size())));
        if (!isSafeFileName(decoded))
            continue;
        const QByteArray from = base + name;
        const QByteArray to = base + decoded.toUtf8();
        struct stat st;
        if (lstat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode) || lstat(to.constData(), &st) == 0)
            continue;
        (void)::rename(from.constData(), to.constData());
    }
}

} // namespace

QStringList listUserDataFiles(const QString &folder, const QStringList &nameFilters) {
    if (folder.isEmpty())
        return {};
    renameUndecodableNames(folder);
    // A name the user saved is listed even when it starts with "."; a name the program could not
    // have saved (and could not open again) is not, nor a file the desktop keeps there.
    QStringList names = QDir(folder).entryList(nameFilters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase);
    names.removeIf([](const QString &n) { return !isSafeFileName(n) || isDesktopMetadataName(n); });
    return names;
}

UserDataBytes readUserDataFile(const QString &path, qint64 limit, bool cutAtLimit) {
    UserDataBytes out;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray bytes = f.read(limit + 1);
    if (f.error() != QFileDevice::NoError)
        return out;
    if (bytes.size() > limit && cutAtLimit) {
        bytes.truncate(limit);
    } else if (bytes.size() > limit) {
        out.status = UserDataBytes::TooLarge;
        return out;
    }
    out.status = UserDataBytes::Ok;
    out.bytes = std::move(bytes);
    return out;
}

QString displayText(const QString &text, qsizetype max) {
    const bool cut = text.size() > max;
    QString out = cut ? text.left(max) : text;
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = u' ';
    if (cut) {
        // Never half of a character beyond 16 bits.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out += QStringLiteral("...");
    }
    return out;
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
