#include "platform/inputfile/InputFile.h"

#include "platform/vb/Vb.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A descriptor for reading the regular file at path, and its size, or -1 with the status and reason.
int openRegular(const QByteArray& path, qint64 limit, InputStatus& status, QString& error,
                qint64* size = nullptr) {
    status = InputStatus::CannotOpen;
    // The system reads a name only up to a NUL: "song.kz4\0.txt" would open another file.
    if (path.isEmpty() || path.contains('\0')) {
        error = qt_error_string(ENOENT);
        return -1;
    }
    struct stat st {};
    // A device is not even opened (opening some has effects of its own); the check is made
    // again on what was opened, in case the name changed in between.
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        status = InputStatus::NotRegular;
        error = S_ISDIR(st.st_mode) ? qt_error_string(EISDIR) : inputStatusText(status);
        return -1;
    }
    // Not blocking: a pipe without a writer must not hold the program up.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = qt_error_string(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        error = qt_error_string(errno);
    } else if (!S_ISREG(st.st_mode)) {
        status = InputStatus::NotRegular;
        error = S_ISDIR(st.st_mode) ? qt_error_string(EISDIR) : inputStatusText(status);
    } else if (limit >= 0 && st.st_size > limit) {
        status = InputStatus::TooLarge;
        error = inputStatusText(status);
    } else {
        status = InputStatus::Ok;
        if (size)
            *size = qint64(st.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}

// Reads up to `want` bytes; -1 on a read error.
qint64 readUpTo(int fd, char* into, qint64 want) {
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, into + got, size_t(std::min<qint64>(want - got, 1 << 20)));
        if (n > 0)
            got += n;
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return -1;
    }
    return got;
}

bool isControl(char16_t u) { return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0); }

// The name as it stands when it is UTF-8 without control characters.
bool isPlainName(const QByteArray& bytes, QString& out) {
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    out = utf8(bytes);
    return !utf8.hasError() && std::none_of(out.begin(), out.end(), [](QChar c) { return isControl(c.unicode()); });
}

// What a user reads for any other name: UTF-8 where it is, else Windows-1252 (a Latin-1 name from
// another system), with control characters and undefined bytes as the replacement character.
QString readableName(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = utf8(bytes);
    if (utf8.hasError())
        s = vb::fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())));
    for (QChar& c : s)
        if (isControl(c.unicode()))
            c = QChar(0xFFFD);
    return s;
}

QByteArray folderBytes(QByteArray bytes) {
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return bytes;
}

}  // namespace

QString groupedNumber(qint64 n) {
    QString digits = QString::number(n);
    const qsizetype first = n < 0 ? 1 : 0;
    for (qsizetype at = digits.size() - 3; at > first; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString byteCountText(qint64 bytes) {
    return groupedNumber(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

QString inputStatusText(InputStatus status) {
    switch (status) {
    case InputStatus::Ok: return {};
    case InputStatus::CannotOpen: return QStringLiteral("The file cannot be opened.");
    case InputStatus::NotRegular: return QStringLiteral("It is not a file but a folder, a device or a pipe.");
    case InputStatus::TooLarge: return QStringLiteral("The file is too large.");
    }
    return {};
}

QString withReason(const QString& sentence, const QString& reason) {
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return sentence;
    QString out = sentence.trimmed() + u' ' + why.at(0).toUpper() + why.mid(1);
    if (!out.endsWith(u'.') && !out.endsWith(u'!') && !out.endsWith(u'?'))
        out += u'.';
    return out;
}

InputBytes readInputFile(const QByteArray& path, qint64 limit, bool cutAtLimit) {
    InputBytes out;
    qint64 expected = 0;
    const int fd = openRegular(path, cutAtLimit ? -1 : limit, out.status, out.error, &expected);
    if (fd < 0)
        return out;
    // Sized for the whole file, never past the limit: the file may grow while it is read.
    QByteArray bytes(qsizetype(std::min(expected, limit) + 1), Qt::Uninitialized);
    qint64 got = readUpTo(fd, bytes.data(), qint64(bytes.size()));
    while (got == bytes.size() && got <= limit) {
        bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit + 1)));
        const qint64 more = readUpTo(fd, bytes.data() + got, qint64(bytes.size()) - got);
        if (more <= 0) {
            got = more < 0 ? -1 : got;
            break;
        }
        got += more;
    }
    const int readErrno = errno;
    ::close(fd);
    if (got < 0) {
        out.status = InputStatus::CannotOpen;
        out.error = qt_error_string(readErrno);
        return out;
    }
    bytes.truncate(qsizetype(got));
    if (got > limit) {
        if (!cutAtLimit) {
            out.status = InputStatus::TooLarge;
            out.error = inputStatusText(out.status);
            return out;
        }
        bytes.truncate(qsizetype(limit));
    }
    out.status = InputStatus::Ok;
    out.bytes = std::move(bytes);
    return out;
}

InputBytes readInputFile(const QString& path, qint64 limit, bool cutAtLimit) {
    return readInputFile(inputPathBytes(path), limit, cutAtLimit);
}

InputStatus openInputFile(QFile& file, const QByteArray& path, qint64 limit, QString& error) {
    InputStatus status = InputStatus::CannotOpen;
    const int fd = openRegular(path, limit, status, error);
    if (fd < 0)
        return status;
    // Back to blocking reads: a regular file never waits, and QFile expects none.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return InputStatus::CannotOpen;
    }
    return InputStatus::Ok;
}

InputStatus openInputFile(QFile& file, const QString& path, qint64 limit, QString& error) {
    return openInputFile(file, inputPathBytes(path), limit, error);
}

InputStream::~InputStream() {
    if (m_fd >= 0)
        ::close(m_fd);
}

InputStatus InputStream::open(const QByteArray& path, qint64 limit, QString& error) {
    InputStatus status = InputStatus::CannotOpen;
    qint64 size = 0;
    const int fd = openRegular(path, limit, status, error, &size);
    if (fd < 0)
        return status;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_size = size;
    m_left = limit >= 0 ? limit + 1 : std::numeric_limits<qint64>::max();
    m_errno = 0;
    return InputStatus::Ok;
}

qint64 InputStream::read(char* into, qint64 max) {
    if (m_fd < 0)
        return -1;
    // A regular file never blocks, so the descriptor stays as openRegular left it.
    for (;;) {
        const ssize_t n = ::read(m_fd, into, size_t(std::min(max, m_left)));
        if (n >= 0) {
            m_left -= n;
            return n;
        }
        if (errno != EINTR) {
            m_errno = errno;
            return -1;
        }
    }
}

QString InputStream::errorString() const { return m_errno ? qt_error_string(m_errno) : QString(); }

InputStatus checkInputFile(const QString& path, qint64 limit, QString& error) {
    InputStream stream;
    return stream.open(inputPathBytes(path), limit, error);
}

bool hasLineLongerThan(std::string_view bytes, size_t maxLine) {
    size_t start = 0;
    for (;;) {
        const size_t cr = bytes.find('\r', start);
        const size_t end = cr == std::string_view::npos ? bytes.size() : cr;
        // The LF of a CR LF belongs to no line.
        const size_t from = start < bytes.size() && bytes[start] == '\n' && start > 0 ? start + 1 : start;
        if (end - std::min(from, end) > maxLine)
            return true;
        if (cr == std::string_view::npos)
            return false;
        start = cr + 1;
    }
}

namespace {

struct Entry {
    QString name;
    QByteArray bytes;
    bool folder = false;
};

// Every regular file and folder of the folder at base (links followed), each with a readable name
// of its own. Names are given over files and folders together: both are reached by the same path.
QList<Entry> listEntries(const QByteArray& base) {
    QList<Entry> out;
    DIR* dir = opendir(base.constData());
    if (!dir)
        return out;
    const int dfd = dirfd(dir);
    QList<Entry> others;
    QSet<QString> taken;
    while (const dirent* e = readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        QString shown;
        const bool plain = isPlainName(name, shown);
        // A plain name reaches its own file, whatever that is, so no other file may be shown by it.
        if (plain)
            taken.insert(shown);
        struct stat st {};
        // Links are followed: a link to a song is the song, a link to a device is not a file.
        if (fstatat(dfd, e->d_name, &st, 0) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        const bool folder = S_ISDIR(st.st_mode);
        if (plain)
            out.append({shown, name, folder});
        else
            others.append({QString(), name, folder});
    }
    closedir(dir);
    // The same names always get the same suffixes, whatever order the folder gives them in.
    std::sort(others.begin(), others.end(), [](const Entry& a, const Entry& b) { return a.bytes < b.bytes; });
    for (const Entry& e : others) {
        const QString reading = readableName(e.bytes);
        // The number goes before a file's extension, so that "*.kz4" still finds it.
        const qsizetype dot = e.folder ? -1 : reading.lastIndexOf(u'.');
        const QString stem = dot > 0 ? reading.left(dot) : reading;
        const QString ext = dot > 0 ? reading.mid(dot) : QString();
        QString shown = reading;
        for (int n = 2; taken.contains(shown); ++n)
            shown = stem + QStringLiteral(" (%1)").arg(n) + ext;
        taken.insert(shown);
        out.append({shown, e.bytes, e.folder});
    }
    return out;
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QList<ListedFile> listed(const QString& folder, bool folders) {
    QList<ListedFile> out;
    if (folder.isEmpty())
        return out;
    for (const Entry& e : listEntries(folderBytes(inputPathBytes(folder))))
        if (e.folder == folders)
            out.append({e.name, e.bytes});
    return out;
}

}  // namespace

QList<ListedFile> listFolder(const QString& folder) { return listed(folder, false); }

QList<ListedFile> listSubfolders(const QString& folder) { return listed(folder, true); }

QString folderListError(const QString& folder) {
    const QByteArray bytes = folderBytes(inputPathBytes(folder));
    if (bytes.isEmpty())
        return qt_error_string(ENOENT);
    DIR* dir = opendir(bytes.constData());
    if (!dir)
        return qt_error_string(errno);
    closedir(dir);
    // Names alone, without the right to look them up, would list as nothing at all.
    if (::faccessat(AT_FDCWD, bytes.constData(), X_OK, AT_EACCESS) != 0)
        return qt_error_string(errno);
    return {};
}

QByteArray inputPathBytes(const QString& path) {
    // A NUL ends a name for the system, so a path holding one would reach the part before it.
    if (path.contains(QChar(0)))
        return {};
    const QByteArray direct = QFile::encodeName(path);
    struct stat st {};
    // A UTF-8 path is its own bytes: only a path that reaches nothing is looked up, part by part.
    if (path.isEmpty() || ::lstat(direct.constData(), &st) == 0)
        return direct;
    const QStringList parts = path.split(u'/');
    QByteArray resolved = path.startsWith(u'/') ? QByteArray("/") : QByteArray();
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        const QByteArray base = resolved.isEmpty() ? QByteArray(".") : resolved;
        QByteArray next =
            resolved.isEmpty() ? QFile::encodeName(part) : joined(resolved, QFile::encodeName(part));
        if (::lstat(next.constData(), &st) != 0) {
            for (const Entry& e : listEntries(base))
                if (e.name == part)
                    next = resolved.isEmpty() ? e.bytes : joined(resolved, e.bytes);
        }
        resolved = next;
    }
    if (path.endsWith(u'/') && !resolved.endsWith('/'))
        resolved += '/';
    return resolved;
}

QString readablePath(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    QString out = bytes.startsWith('/') ? QStringLiteral("/") : QString();
    QByteArray sofar = bytes.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray& part : bytes.split('/')) {
        if (part.isEmpty())
            continue;
        QString shown;
        if (!isPlainName(part, shown)) {
            shown = readableName(part);
            for (const Entry& e : listEntries(sofar.isEmpty() ? QByteArray(".") : sofar))
                if (e.bytes == part)
                    shown = e.name;
        }
        if (!out.isEmpty() && !out.endsWith(u'/'))
            out += u'/';
        out += shown;
        sofar = sofar.isEmpty() ? part : joined(sofar, part);
    }
    return out;
}

bool isSameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa {}, sb {};
    return ::stat(inputPathBytes(a).constData(), &sa) == 0 &&
           ::stat(inputPathBytes(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool removeListedFile(const QString& path) {
    return !path.isEmpty() && ::unlink(inputPathBytes(path).constData()) == 0;
}

}  // namespace platform
