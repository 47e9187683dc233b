#pragma once
// The one way to write a whole file: every write checked, the data synced to the disk before it
// takes the file's name, and the old file left as it was on any failure.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace platform {

// "There is not enough space on the disk." for a full disk or a file past its size limit, else
// the system's own words for errnum.
QString writeErrorText(int errnum);

// The reason a file written by someone else (a printer driver, a settings store) came out short,
// as well as it can be told afterwards: a full disk or a size limit, else a plain statement.
QString unfinishedFileText(const QString& path);

// True for the name of a scratch file the writer makes beside its target (while a save runs, or
// left by a save that was killed): no list of the user's files shows it.
bool isScratchFileName(const QString& fileName);

// The bytes a writer reaches for path: the name as typed, in its folder; a folder that is reached
// only by its shown name (a Latin-1 folder a listing showed) is reached by its own bytes.
QByteArray writePathBytes(const QString& path);

// Why a save of path would be refused before a byte is written (a pipe, a device or a folder, also
// behind a link; a file this user may not write; a link that may not be followed), in the words
// the writer then gives; "" when the writer would go on. A question about replacing the file comes
// only after this.
QString replaceRefusal(const QString& path);
// As replaceRefusal, for a path given by its own bytes.
QString replaceRefusalAt(const QByteArray& pathBytes);

class WholeFileWriter {
public:
    // path as writePathBytes reaches it.
    explicit WholeFileWriter(const QString& path);
    // A file named by its own bytes: a name that is not UTF-8 (as a listing found it) is written as
    // it is, never under its readable form.
    explicit WholeFileWriter(const QByteArray& pathBytes);
    // A writer not committed leaves the old file as it was.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // True only when the file now holds everything written, synced to the disk.
    bool commit();
    void cancel();
    // Why the last step failed; empty while nothing did.
    const QString& errorString() const { return m_error; }

private:
    bool fail(int errnum);
    bool flushBuffer();
    bool commitInPlace();
    bool commitFromScratch();

    QByteArray m_path;
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_oldExists = false;
    quint64 m_oldDevice = 0;  // the file the checks were made on, which an in-place write must meet
    quint64 m_oldInode = 0;
    bool m_failed = false;
    QByteArray m_buffer;
    QString m_error;
};

// "" when the file at path now holds exactly bytes; else the reason, the old file as it was.
QString saveWholeFile(const QString& path, const QByteArray& bytes);
// As saveWholeFile, for a path given by its own bytes.
QString saveWholeFileAt(const QByteArray& pathBytes, const QByteArray& bytes);

// A file that could not be written; what() is the reason, in UTF-8, fit to show the user.
struct WriteError : std::runtime_error {
    explicit WriteError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromUtf8(what()); }
};
// A file written as it goes (a log): opened with the open(2) flags given (O_WRONLY | O_APPEND |
// O_CREAT, ...) only when it is a regular file or a new name, through a link or not, and refused
// where a whole-file save is refused (a read-only file, also for root), in the same words. The
// descriptor, or -1 with the reason in error.
int openRegularForWriting(const QByteArray& path, int flags, QString& error);

// As saveWholeFile, throwing WriteError on failure.
void saveWholeFileOrThrow(const QString& path, const QByteArray& bytes);

}  // namespace platform
