/*
 * Finds and handles the user-data folders. userDataRoot picks the root through a chain of
 * fallbacks, and userDataFolder and userDataFile join onto it only names that pass isSafeFileName.
 * Listing, reading and saving hand off to listFolder, readInputFile and the savefile writers. The
 * root override is one function-local string shared by the whole process with no locking.
 * displayText prepares file text for labels and message boxes.
 */
#include "platform/userdata/UserData.h"

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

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
    // This is not locked, so set it before other threads ask for the root.
    rootOverride() = folder;
}

QString userDataRoot() {
    // Each later source is used only when the earlier ones are unusable. First comes the override,
    // then the environment variable (absolute paths only), then the program's folder when
    // writable, then an absolute XDG_DATA_HOME, and last the generic data location. A relative
    // value such as "data" is skipped.
    if (!rootOverride().isEmpty())
        return rootOverride();
    // Lets a test run keep its user data out of the shared build folder.
    const QString fromEnv = qEnvironmentVariable("PLECTRONA_USER_DATA");
    if (!fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv))
        return fromEnv;
    // applicationDirPath needs an application object; without one the data location is used.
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
        // Both separators are rejected on every platform, along with C0 controls, DEL and C1
        // controls (0x80 to 0x9F). Spaces, leading dots and other Unicode pass.
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
    }
    return true;
}

bool isDesktopMetadataName(const QString &name) {
    // The first two names are matched exactly, the Windows ones without regard to case.
    return name == u".directory" || name == u".DS_Store" ||
           name.compare(u"Thumbs.db", Qt::CaseInsensitive) == 0 ||
           name.compare(u"desktop.ini", Qt::CaseInsensitive) == 0;
}

QStringList listUserDataFiles(const QString &folder, const QStringList &nameFilters) {
    QList<QRegularExpression> filters;
    // The converted wildcard is anchored, so "*.xml" must match the whole name. "A.XML" matches as
    // well, since case is ignored.
    for (const QString &f : nameFilters)
        filters.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(f),
                                          QRegularExpression::CaseInsensitiveOption));
    // A name the user saved is listed even when it starts with "."; a name the program could not
    // have saved is listed in its readable form, and what the desktop keeps there not at all.
    QStringList names;
    for (const ListedFile &f : listFolder(folder)) {
        if (!isSafeFileName(f.name) || isDesktopMetadataName(f.name) || isScratchFileName(f.name))
            continue;
        // An empty filter list keeps every name; otherwise a name must match at least one filter.
        if (!filters.isEmpty() &&
            std::none_of(filters.begin(), filters.end(), [&](const QRegularExpression &re) { return re.match(f.name).hasMatch(); }))
            continue;
        names.append(f.name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Ties without regard to case fall back to an exact comparison, so "A" always sorts before
        // "a" and the order never depends on the listing.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

UserDataBytes readUserDataFile(const QString &path, qint64 limit, bool cutAtLimit) {
    UserDataBytes out;
    if (path.isEmpty())
        return out;
    InputBytes file = readInputFile(path, limit, cutAtLimit);
    // TooLarge is kept even though the read failed; every other failure stays CannotOpen.
    if (file.status == InputStatus::TooLarge)
        out.status = UserDataBytes::TooLarge;
    if (!file.ok())
        return out;
    out.status = UserDataBytes::Ok;
    out.bytes = std::move(file.bytes);
    return out;
}

void saveUserDataFileOrThrow(const QString &path, const QByteArray &bytes) {
    // An empty path reports ENOENT's text without calling the writer.
    const QString error = path.isEmpty() ? writeErrorText(ENOENT) : saveWholeFileAt(inputPathBytes(path), bytes);
    if (!error.isEmpty())
        throw WriteError(error);
}

QString userDataReplaceRefusal(const QString &path) {
    return path.isEmpty() ? writeErrorText(ENOENT) : replaceRefusalAt(inputPathBytes(path));
}

QString displayText(const QString &text, qsizetype max) {
    // Lengths are counted in UTF-16 units. With max 80, a 100-unit text keeps 80 units, or 79 if
    // the 80th is a high surrogate, plus "...".
    const bool cut = text.size() > max;
    QString out = cut ? text.left(max) : text;
    // Each character is replaced one for one, so the length is unchanged.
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
    // mkpath also succeeds when the folder already exists.
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    return path;
}

QString userDataFile(const QString &folder, const QString &fileName) {
    const QString dir = userDataFolder(folder);
    // userDataFolder has checked the folder's name; the file's name is checked here.
    if (dir.isEmpty() || !isSafeFileName(fileName))
        return {};
    return dir + u'/' + fileName;
}

} // namespace platform
