/*
 * Names the payload's files and carries out the installer's folder making and copying. Every write
 * first asks a WriteGuard, which compares canonical paths, with links resolved, against the roots
 * it was given, so a link cannot carry a write outside them. copyFile finds source and target
 * ignoring letter case, reads the source whole up to a size cap, and hands the bytes to the shared
 * save routine before copying permissions. Failures come back as reason text, not exceptions;
 * notInPayloadText and outsideText return fixed texts that callers compare against.
 */
#include "setup/InstallFiles.h"

#include "platform/inputfile/InputFile.h"
#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace setup {

const QStringList& lessonFiles() {
    static const QStringList files = {
        QStringLiteral("1 - Getting Started.rtf"),          QStringLiteral("2 - Picking.rtf"),
        QStringLiteral("3 - Playing Chords Part 1.rtf"),    QStringLiteral("4 - Playing Chords Part 2.rtf"),
        QStringLiteral("5 - Hammer-ons and Pull-offs.rtf"), QStringLiteral("6 - String Bending.rtf"),
        QStringLiteral("7 - Sliding and Vibrato.rtf"),      QStringLiteral("8 - Harmonics.rtf"),
    };
    return files;
}

// readAs is the name looked up in the payload, writtenAs the name written; in every entry here the
// two are the same.
const std::array<Component, 6>& componentFiles() {
    // The Windows controls keep their names; the run-time library is the C++ one our build
    // links. None of them is loaded from the program's folder here, so a payload without them
    // simply copies nothing.
    static const std::array<Component, 6> files = {{
        {"Midifl32.ocx", "midifl32.ocx"},
        {"libstdc++.so.6", "libstdc++.so.6"},
        {"Tabctl32.ocx", "Tabctl32.ocx"},
        {"comdlg32.ocx", "comdlg32.ocx"},
        {"Mscomctl.ocx", "Mscomctl.ocx"},
        {"richtx32.ocx", "richtx32.ocx"},
    }};
    return files;
}

const QStringList& sampleSongFiles() {
    static const QStringList files = {
        QStringLiteral("house.mid"), QStringLiteral("house.kz4"), QStringLiteral("moonlight sonata.mid"),
        QStringLiteral("soft2.kz4"), QStringLiteral("soft1.mid"),
    };
    return files;
}

const QStringList& drumBeatFiles() {
    static const QStringList files = {
        QStringLiteral("Halfs - Punk (1 & 3).kzd"),
        QStringLiteral("Off-Beat Ride Bell.kzd"),
        QStringLiteral("Off-Beat Hi-Hat.kzd"),
        QStringLiteral("Off-Beat Hi-Hat - 2 Bass.kzd"),
        QStringLiteral("Jazz - Ride.kzd"),
        QStringLiteral("Jazz - Hi-Hat.kzd"),
        QStringLiteral("Halfs - Punk (2 & 4).kzd"),
        QStringLiteral("4ths Basic - 2 Bass.kzd"),
        QStringLiteral("Blues Rock.kzd"),
        QStringLiteral("16ths Off-Beat Snare.kzd"),
        QStringLiteral("16ths Double Bass.kzd"),
        QStringLiteral("16ths Basic.kzd"),
        QStringLiteral("16ths Basic - Off-Beat.kzd"),
        QStringLiteral("16ths Basic - Alternating.kzd"),
        QStringLiteral("16ths Basic - 3 Bass.kzd"),
        QStringLiteral("16ths Basic - 2 Snare.kzd"),
        QStringLiteral("16ths Basic - 2 Bass.kzd"),
        QStringLiteral("8ths Punk.kzd"),
        QStringLiteral("8ths Off-Beat Snare.kzd"),
        QStringLiteral("8ths Double Bass.kzd"),
        QStringLiteral("8ths Basic.kzd"),
        QStringLiteral("8ths Basic - Off-Beat.kzd"),
        QStringLiteral("8ths Basic - Alternating.kzd"),
        QStringLiteral("8ths Basic - 3 Bass.kzd"),
        QStringLiteral("8ths Basic - 2 Snare.kzd"),
        QStringLiteral("8ths Basic - 2 Bass.kzd"),
        QStringLiteral("4ths Punk.kzd"),
        QStringLiteral("4ths Fast Punk.kzd"),
        QStringLiteral("4ths Fast Punk Alternating.kzd"),
        QStringLiteral("4ths Basic.kzd"),
        QStringLiteral("4ths Basic - Alternating.kzd"),
        QStringLiteral("4ths Basic - 3 Bass.kzd"),
        QStringLiteral("4ths Basic - 2 Snare.kzd"),
    };
    return files;
}

namespace {

// The largest file the installer copies: the program itself, with room to spare.
constexpr qint64 kMaxPayloadFileBytes = qint64(1) << 30;

// Accepts a single path component only, so folder + '/' + name can neither climb out of folder nor
// reach below it: "", ".", "..", either separator and control characters are refused.
bool isPlainName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// The Windows file system ignores letter case: a file that differs only in case is the same file.
QString sameFileIgnoringCase(const QString& folder, const QString& name) {
    // An exact match wins; otherwise the first listed file equal ignoring case, e.g.
    // "Midifl32.OCX" for "midifl32.ocx". With no match the exact path comes back, so a new target
    // gets the requested spelling.
    const QString exact = folder + u'/' + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& other : all)
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            return folder + u'/' + other;
    return exact;
}

bool inside(const QString& root, const QString& path) {
    // Everything lies inside "/"; elsewhere the added separator keeps "/home/ab" from counting as
    // inside "/home/a".
    if (root == u"/")
        return true;
    return path == root || path.startsWith(root + u'/');
}

}  // namespace

void WriteGuard::allow(const QString& root) {
    // A root that does not exist canonicalizes to "" and is dropped, so nothing under it is ever
    // allowed.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (!canonical.isEmpty())
        m_roots << canonical;
}

bool WriteGuard::allows(const QString& folder) const {
    // canonicalFilePath is empty for a missing folder, so a target folder that does not exist is
    // always refused.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const QString& root : m_roots)
        if (inside(root, canonical))
            return true;
    return false;
}

QString notInPayloadText() { return QStringLiteral("It is not among the installation files."); }

QString outsideText() { return QStringLiteral("Its folder lies outside the folder chosen for the installation."); }

// Builds each prefix from the root, "/a/b" trying "/a" then "/a/b"; EEXIST is passed over, any
// other mkdir error returns its text at once. No WriteGuard is consulted here.
QString makePath(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString sofar;
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        sofar += u'/' + part;
        if (::mkdir(QFile::encodeName(sofar).constData(), 0777) != 0 && errno != EEXIST)
            return platform::writeErrorText(errno);
    }
    // EEXIST also comes for a plain file in the way, so this final check reports such a component
    // as ENOTDIR.
    return QFileInfo(clean).isDir() ? QString() : platform::writeErrorText(ENOTDIR);
}

bool makeFolder(const WriteGuard& guard, const QString& path, QString* why) {
    const QFileInfo info(path);
    QString reason;
    // Anything already there, even a dangling link, returns false without setting *why.
    if (info.exists() || info.isSymLink())
        return false;
    // The guard checks the parent folder, so the last component must be a plain name; a missing
    // parent fails canonicalization and gets outsideText.
    if (!isPlainName(info.fileName()) || !guard.allows(info.path()))
        reason = outsideText();
    else if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    else
        reason = platform::writeErrorText(errno);
    if (why)
        *why = reason;
    return false;
}

QString copyFile(const WriteGuard& guard, const QString& source, const QString& folder, const QString& name) {
    if (!isPlainName(name) || !guard.allows(folder))
        return QFileInfo(folder).exists() ? outsideText() : platform::writeErrorText(ENOENT);
    const QFileInfo from(source);
    // The payload folder is searched ignoring case too, so a differently cased payload file still
    // serves as the source.
    const QString found = sameFileIgnoringCase(from.path(), from.fileName());
    if (!QFileInfo(found).isFile())
        return notInPayloadText();
    // Reusing an existing file's spelling is what lets a replaced file keep its own name.
    const QString target = sameFileIgnoringCase(folder, name);
    if (QFileInfo(target).isDir())
        return platform::writeErrorText(EISDIR);
    // Through the one file writer: a failed copy leaves the file it would replace intact.
    const platform::InputBytes in = platform::readInputFile(found, kMaxPayloadFileBytes);
    // Any read failure, including one at the kMaxPayloadFileBytes cap, is returned as
    // readInputFile reports it.
    if (!in.ok())
        return in.error;
    const QString error = platform::saveWholeFile(target, in.bytes);
    if (!error.isEmpty())
        return error;
    // The program stays a program: the copy has the source's permissions, as a file copy gives.
    QFile::setPermissions(target, QFile::permissions(found));
    return {};
}

}  // namespace setup
