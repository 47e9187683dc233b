#include "platform/savefile/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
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

int closeChecked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

void syncFolder(const QString& folder) {
    const int dfd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The file a save replaces: through a link to the file it names, so the link stays a link.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    return path;
}

}  // namespace

QString writeErrorText(int errnum) {
    if (errnum == ENOSPC || errnum == EFBIG || errnum == EDQUOT)
        return QStringLiteral("There is not enough space on the disk.");
    return qt_error_string(errnum);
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

WholeFileWriter::WholeFileWriter(const QString& path) : m_path(path) {}

WholeFileWriter::~WholeFileWriter() { cancel(); }

bool WholeFileWriter::fail(int errnum) {
    m_failed = true;
    if (m_error.isEmpty())
        m_error = writeErrorText(errnum);
    return false;
}

bool WholeFileWriter::open() {
    cancel();
    m_failed = false;
    m_error.clear();
    m_inPlace = false;
    m_buffer.clear();
    if (m_path.isEmpty())
        return fail(ENOENT);
    m_target = resolvedTarget(m_path);
    const QFileInfo info(m_target);
    struct stat old {};
    const bool exists = ::stat(encoded(m_target).constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    const QString folder = info.absolutePath();
    const QString base = info.fileName();
    int err = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name =
            QStringLiteral("%1/%2.%3")
                .arg(folder, base, QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 36));
        const int fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = name;
            break;
        }
        err = errno;
        if (err != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // A folder that takes no new files, holding a file the user may write: written in place,
        // all content gathered first so that the old file is touched only once it is known to fit.
        if ((err == EACCES || err == EPERM) && exists && S_ISREG(old.st_mode) &&
            ::access(encoded(m_target).constData(), W_OK) == 0) {
            m_inPlace = true;
            return true;
        }
        return fail(err);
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
    const QByteArray target = encoded(m_target);
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // The old bytes, to put back should the write fail after all.
    QByteArray old;
    {
        QFile in(m_target);
        if (!in.open(QIODevice::ReadOnly)) {
            ::close(fd);
            return fail(EIO);
        }
        old = in.readAll();
        if (in.error() != QFileDevice::NoError) {
            ::close(fd);
            return fail(EIO);
        }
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
        err = errno;
    if (err > 0)
        fail(err);
    const int fd = m_fd;
    m_fd = -1;
    const int closeErr = closeChecked(fd);
    if (err == 0 && closeErr != 0)
        err = closeErr, fail(closeErr);
    if (err == 0 && ::rename(encoded(m_temp).constData(), encoded(m_target).constData()) != 0)
        err = errno, fail(err);
    if (err != 0) {
        ::unlink(encoded(m_temp).constData());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void WholeFileWriter::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(encoded(m_temp).constData());
        m_temp.clear();
    }
    m_inPlace = false;
    m_buffer.clear();
}

QString saveWholeFile(const QString& path, const QByteArray& bytes) {
    WholeFileWriter w(path);
    if (w.open() && w.write(bytes) && w.commit())
        return {};
    return w.errorString();
}

void saveWholeFileOrThrow(const QString& path, const QByteArray& bytes) {
    const QString error = saveWholeFile(path, bytes);
    if (!error.isEmpty())
        throw WriteError(error);
}

}  // namespace platform
