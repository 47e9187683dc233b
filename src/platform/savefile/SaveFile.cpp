#include "platform/savefile/SaveFile.h"

#include "platform/inputfile/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Writes all of [data, data + size), at `at` or (when negative) at the descriptor's position;
// 0 or the errno that stopped it.
int writeAll(int fd, const char* data, qint64 size, off_t at = -1) {
    while (size > 0) {
        const ssize_t n = at < 0 ? ::write(fd, data, size_t(size)) : ::pwrite(fd, data, size_t(size), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
        if (at >= 0)
            at += n;
    }
    return 0;
}

// The whole file open as fd, from its start; 0 or why not.
int readWhole(int fd, QByteArray& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    bytes.resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

int closeChecked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// 0, or why the folder's entries could not be put on the disk. A file system that cannot sync a
// folder keeps its entries its own way.
int syncFolder(const QByteArray& folder) {
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return 0;
    int err = ::fsync(dfd) == 0 ? 0 : errno;
    ::close(dfd);
    if (err == EINVAL || err == EROFS)
        err = 0;
    return err;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray fileNameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The path with every link and "." or ".." resolved; empty when it reaches nothing.
QByteArray canonical(const QByteArray& path) {
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray out(resolved);
    ::free(resolved);
    return out;
}

// The file a save replaces: through links to the file they name, so a link stays a link; a link
// that names no file yet names the file to make. 0, or why the path cannot be followed. Paths are
// bytes, so a name that is not UTF-8 is reached as it is.
int resolveTarget(const QByteArray& path, QByteArray& target) {
    QByteArray current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0) {
            const int err = errno;
            if (err != ENOENT || hops == 0) {
                target = current;
                return err == ENOENT ? 0 : err;
            }
            // The link's file is to be made: in the folder the link names, which must be there.
            const QByteArray folder = canonical(folderOf(current));
            if (folder.isEmpty())
                return ENOENT;
            target = folder + '/' + fileNameOf(current);
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = hops == 0 ? current : canonical(current);
            return target.isEmpty() ? ENOENT : 0;
        }
        if (hops == 40)
            return ELOOP;
        const QByteArray folder = folderOf(current);
        // As the system does: a link in a shared folder open to all (/tmp) is followed only when
        // it is the user's own or the folder owner's.
        struct stat dir {};
        if (::stat(folder.constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid)
            return EACCES;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(current.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return errno;
        if (n >= link.size())
            return ENAMETOOLONG;
        link.truncate(n);
        current = link.startsWith('/') ? link : folder + '/' + link;
    }
}

bool inGroup(gid_t gid) {
    if (gid == ::getegid())
        return true;
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}

// A file its owner marked read-only stays so: the save's rename would go round that protection.
// The permission bits are read as they apply to this user, also for root, who passes every check
// of the system but the read-only mount. 0, or why the file may not be written. (A program that
// is running may not be written but may be replaced.)
int writeRefusal(const QByteArray& path, const struct stat& st) {
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    const uid_t uid = ::geteuid();
    bool allowed = false;
    if (st.st_uid == uid)
        allowed = st.st_mode & S_IWUSR;
    else if (inGroup(st.st_gid))
        allowed = st.st_mode & S_IWGRP;
    else
        allowed = st.st_mode & S_IWOTH;
    return allowed ? 0 : EACCES;
}

// Scratch files are ".~plectrona-<tag>-<6>.tmp" beside the target: short whatever the target's
// name, hidden, and tied to the target by the tag, so that those a killed save left can be found.
constexpr QLatin1StringView kScratchPrefix(".~plectrona-");
constexpr QLatin1StringView kScratchSuffix(".tmp");
constexpr int kScratchRandom = 6;

QString scratchTag(const QByteArray& fileName) {
    quint32 h = 2166136261u;  // FNV-1a: the same tag in every run
    for (const char c : fileName) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0'));
}

QString scratchName(const QString& tag) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString random;
    for (int i = 0; i < kScratchRandom; ++i)
        random += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return kScratchPrefix + tag + u'-' + random + kScratchSuffix;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Only a regular file is replaced: a device, a pipe or a folder (also behind a link) keeps its
// node, and the refusal reads as the reader's does. Empty when st may be written over.
QString notRegularText(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return {};
    return S_ISDIR(st.st_mode) ? writeErrorText(EISDIR) : inputStatusText(InputStatus::NotRegular);
}

// Scratch files of this target that no save holds any more (a save keeps its own locked until it
// ends; a kill or a power loss drops the lock): the user's own, removed.
void clearStaleScratch(const QByteArray& folder, const QString& tag) {
    const QString prefix = kScratchPrefix + tag + u'-';
    const QStringList names =
        QDir(QFile::decodeName(folder)).entryList({prefix + u'*' + kScratchSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isScratchFileName(name))
            continue;
        const QByteArray path = folder + '/' + encoded(name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && (held.st_uid == ::geteuid() || ::geteuid() == 0) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named))
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The checks made before anything is written: the file a save of path replaces (target), whether
// it is there (exists, with its state in old), and why it may not be written; "" when it may.
QString targetRefusal(const QByteArray& path, QByteArray& target, struct stat& old, bool& exists) {
    exists = false;
    if (path.isEmpty())
        return writeErrorText(ENOENT);
    if (const int err = resolveTarget(path, target))
        return writeErrorText(err);
    exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return notRegularText(old);
    if (const int refused = exists ? writeRefusal(target, old) : 0)
        return writeErrorText(refused);
    return {};
}

}  // namespace

bool isScratchFileName(const QString& fileName) {
    return fileName.startsWith(kScratchPrefix) && fileName.endsWith(kScratchSuffix) &&
           fileName.size() == kScratchPrefix.size() + 8 + 1 + kScratchRandom + kScratchSuffix.size();
}

QString writeErrorText(int errnum) {
    if (errnum == ENOSPC || errnum == EFBIG || errnum == EDQUOT)
        return QStringLiteral("There is not enough space on the disk.");
    // The system's words, as a sentence: they stand before or after others in a message.
    QString text = qt_error_string(errnum);
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text;
}

QString unfinishedFileText(const QString& path) {
    const QFileInfo info(path);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && info.exists() &&
        quint64(info.size()) >= quint64(limit.rlim_cur))
        return writeErrorText(EFBIG);
    struct statvfs fs {};
    const QString folder = info.absolutePath();
    // A disk with less than a block or two left is what cut the file short.
    if (::statvfs(encoded(folder).constData(), &fs) == 0 && quint64(fs.f_bavail) * fs.f_frsize < 64 * 1024)
        return writeErrorText(ENOSPC);
    return QStringLiteral("The file could not be written whole.");
}

QByteArray writePathBytes(const QString& path) {
    const QByteArray direct = encoded(path);
    const QByteArray folder = folderOf(direct);
    struct stat st {};
    if (path.isEmpty() || path.contains(QChar(0)) || ::stat(folder.constData(), &st) == 0)
        return direct;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QByteArray found = inputPathBytes(slash == 0 ? QStringLiteral("/") : path.left(slash));
    return found.isEmpty() ? direct : found + '/' + fileNameOf(direct);
}

WholeFileWriter::WholeFileWriter(const QString& path) : m_path(writePathBytes(path)) {}

WholeFileWriter::WholeFileWriter(const QByteArray& pathBytes) : m_path(pathBytes) {}

WholeFileWriter::~WholeFileWriter() { cancel(); }

bool WholeFileWriter::fail(int errnum) {
    m_failed = true;
    if (m_error.isEmpty())
        m_error = writeErrorText(errnum);
    return false;
}

QString replaceRefusal(const QString& path) { return replaceRefusalAt(writePathBytes(path)); }

QString replaceRefusalAt(const QByteArray& pathBytes) {
    QByteArray target;
    struct stat old {};
    bool exists = false;
    return targetRefusal(pathBytes, target, old, exists);
}

bool WholeFileWriter::open() {
    cancel();
    m_failed = false;
    m_error.clear();
    m_inPlace = false;
    m_buffer.clear();
    struct stat old {};
    bool exists = false;
    if (const QString refused = targetRefusal(m_path, m_target, old, exists); !refused.isEmpty()) {
        m_failed = true;
        m_error = refused;
        return false;
    }
    m_oldExists = exists && S_ISREG(old.st_mode);
    m_oldDevice = exists ? quint64(old.st_dev) : 0;
    m_oldInode = exists ? quint64(old.st_ino) : 0;
    const QByteArray folder = folderOf(m_target);
    const QString tag = scratchTag(fileNameOf(m_target));
    clearStaleScratch(folder, tag);
    int err = 0;
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        const QByteArray name = folder + '/' + encoded(scratchName(tag));
        const QByteArray& encodedName = name;
        const int fd = ::open(encodedName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            err = errno;
            if (err != EEXIST)
                break;
            continue;
        }
        // Held until the save ends, so that no other save takes it for one a kill left behind;
        // a file system without locks still gets the save.
        int lockErr = 0;
        do
            lockErr = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
        while (lockErr == EINTR);
        if (lockErr != 0 && lockErr != ENOLCK && lockErr != EOPNOTSUPP) {
            ::unlink(encodedName.constData());
            ::close(fd);
            err = lockErr;
            break;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(encodedName.constData(), &named) == 0 && sameFile(held, named)) {
            m_fd = fd;
            m_temp = name;
        } else {
            ::close(fd);  // cleared as stale before it was locked: a new name
        }
    }
    if (m_fd < 0) {
        // A folder that takes no new files, holding a file the user may write: written in place,
        // all content gathered first so that the old file is touched only once it is known to fit.
        if ((err == EACCES || err == EPERM) && m_oldExists)
            return m_inPlace = true;
        return fail(err ? err : EEXIST);
    }
    // The new file keeps what the old one had: its permissions and, where allowed, its owner.
    if (exists) {
        ::fchmod(m_fd, old.st_mode & 07777);
        if (::geteuid() == 0 && ::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            // Kept by the one saving it: not a reason to lose the save.
        }
    }
    m_buffer.reserve(kBufferSize);
    return true;
}

bool WholeFileWriter::flushBuffer() {
    if (m_buffer.isEmpty())
        return true;
    const int err = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return err == 0 || fail(err);
}

bool WholeFileWriter::write(const char* data, qint64 size) {
    if (m_failed)
        return false;
    if (m_fd < 0 && !m_inPlace)
        return fail(EBADF);
    if (size <= 0)
        return true;
    if (m_inPlace) {
        m_buffer.append(data, qsizetype(size));
        return true;
    }
    if (m_buffer.size() + size > kBufferSize && !flushBuffer())
        return false;
    if (size >= kBufferSize) {
        const int err = writeAll(m_fd, data, size);
        return err == 0 || fail(err);
    }
    m_buffer.append(data, qsizetype(size));
    return true;
}

bool WholeFileWriter::commitInPlace() {
    // Opened once, and only when it is still the regular file the checks were made on: a link, a
    // pipe or another file put in its place meanwhile is not written to.
    const int fd =
        ::open(m_target.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (!S_ISREG(st.st_mode) || quint64(st.st_dev) != m_oldDevice || quint64(st.st_ino) != m_oldInode) {
        ::close(fd);
        m_failed = true;
        m_error = QStringLiteral("The file was replaced by another while it was being saved.");
        return false;
    }
    // The old bytes, to put back should the write fail after all, read from what was opened.
    QByteArray old(qsizetype(st.st_size), Qt::Uninitialized);
    for (qint64 done = 0; done < old.size();) {
        const ssize_t n = ::pread(fd, old.data() + done, size_t(old.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : 0;
            // A file that shrank meanwhile keeps what it still has.
            if (err == 0) {
                old.truncate(qsizetype(done));
                break;
            }
            ::close(fd);
            return fail(err);
        }
        done += n;
    }
    const qint64 size = m_buffer.size();
    int err = size > 0 ? ::posix_fallocate(fd, 0, off_t(size)) : 0;
    // A file system that cannot reserve still gets the write, with the old bytes kept to restore.
    if (err == EOPNOTSUPP || err == EINVAL)
        err = 0;
    if (err != 0) {
        if (::ftruncate(fd, off_t(old.size())) != 0) {
            // The size was not changed by a reservation that failed; nothing to mend.
        }
        ::close(fd);
        return fail(err);
    }
    err = writeAll(fd, m_buffer.constData(), size, 0);
    if (err == 0 && ::ftruncate(fd, off_t(size)) != 0)
        err = errno;
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (err != 0) {
        if (writeAll(fd, old.constData(), old.size(), 0) == 0 && ::ftruncate(fd, off_t(old.size())) == 0)
            ::fsync(fd);
        ::close(fd);
        return fail(err);
    }
    err = closeChecked(fd);
    m_buffer.clear();
    m_inPlace = false;
    return err == 0 || fail(err);
}

// The new content, whole in the scratch file, goes into the old file in place; the scratch file goes.
bool WholeFileWriter::commitFromScratch() {
    QByteArray bytes;
    const int err = readWhole(m_fd, bytes);
    ::unlink(m_temp.constData());
    m_temp.clear();
    ::close(m_fd);
    m_fd = -1;
    if (err != 0)
        return fail(err);
    m_buffer = std::move(bytes);
    m_inPlace = true;
    return commitInPlace();
}

bool WholeFileWriter::commit() {
    if (m_failed) {
        cancel();
        return false;
    }
    if (m_inPlace)
        return commitInPlace();
    if (m_fd < 0)
        return fail(EBADF);
    int err = flushBuffer() ? 0 : -1;
    if (err == 0 && ::fsync(m_fd) != 0)
        err = errno, fail(err);
    // A node put at the name since the open is not replaced either.
    if (struct stat now{}; err == 0 && ::lstat(m_target.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        err = -1;
        m_failed = true;
        m_error = notRegularText(now);
    }
    // Renamed while still held, so no other save clears it as stale on the way.
    if (err == 0 && ::rename(m_temp.constData(), m_target.constData()) != 0) {
        err = errno;
        // A shared folder (sticky, as /tmp) lets only a file's owner replace it; a file the user may
        // write is then written in place.
        if ((err == EPERM || err == EACCES) && m_oldExists)
            return commitFromScratch();
        fail(err);
    }
    if (err != 0) {
        cancel();
        return false;
    }
    m_temp.clear();
    ::close(m_fd);  // the content is synced: nothing is left for the close to report
    m_fd = -1;
    m_buffer.clear();
    err = syncFolder(folderOf(m_target));
    return err == 0 || fail(err);
}

void WholeFileWriter::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
    m_inPlace = false;
    m_buffer.clear();
}

QString saveWholeFile(const QString& path, const QByteArray& bytes) {
    return saveWholeFileAt(writePathBytes(path), bytes);
}

QString saveWholeFileAt(const QByteArray& pathBytes, const QByteArray& bytes) {
    WholeFileWriter w(pathBytes);
    if (w.open() && w.write(bytes) && w.commit())
        return {};
    return w.errorString();
}

int openRegularForWriting(const QByteArray& path, int flags, QString& error) {
    error.clear();
    struct stat st {};
    const bool exists = !path.isEmpty() && ::stat(path.constData(), &st) == 0;
    // Not even opened when it is known to be something else: opening a device has effects of its own.
    if (exists && !S_ISREG(st.st_mode)) {
        error = notRegularText(st);
        return -1;
    }
    // Refused where a save refuses it, before an O_TRUNC could empty it: root opens a read-only file.
    if (const int refused = exists ? writeRefusal(path, st) : 0) {
        error = writeErrorText(refused);
        return -1;
    }
    // Not blocking: a pipe without a reader must not hold the program up before it is refused.
    const int fd =
        path.isEmpty() ? -1 : ::open(path.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = writeErrorText(path.isEmpty() ? ENOENT : errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        error = writeErrorText(errno);
    else
        error = notRegularText(opened);
    // Another file put at the name since the check is held to the same rule.
    if (const int refused =
            error.isEmpty() && exists && !sameFile(st, opened) ? writeRefusal(path, opened) : 0)
        error = writeErrorText(refused);
    if (!error.isEmpty()) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void saveWholeFileOrThrow(const QString& path, const QByteArray& bytes) {
    const QString error = saveWholeFile(path, bytes);
    if (!error.isEmpty())
        throw WriteError(error);
}

}  // namespace platform
