#pragma once
// The one way in for files from outside the program: only a regular file is read (a folder,
// pipe, device or a link to one is refused at once, without waiting on it), never past its kind's
// size limit, and folders are listed without changing anything on disk.

#include <QByteArray>
#include <QList>
#include <QString>

#include <string_view>

class QFile;

namespace platform {

enum class InputStatus {
    Ok,
    CannotOpen,  // missing, no access, empty name, or a read that failed
    NotRegular,  // a folder, pipe, device or socket
    TooLarge,    // more bytes than the kind's limit
};

// A file of one kind read whole, or why not.
struct InputBytes {
    InputStatus status = InputStatus::CannotOpen;
    QByteArray bytes;  // the file when Ok, else empty
    QString error;     // the reason, for a message, when not Ok
    bool ok() const { return status == InputStatus::Ok; }
};

// A number as a message gives it, its digits grouped by thousands: "1,170,221,666".
QString groupedNumber(qint64 n);
// A size as a message gives it: "1,170,221,666 bytes", "1 byte".
QString byteCountText(qint64 bytes);

// The reason a refusal gives when there is none from the system.
QString inputStatusText(InputStatus status);
// A refusal as the user reads it: the sentence, then the reason as a sentence of its own
// ("... could not open this file. It is not a file but ..."; a system reason gets its full stop).
QString withReason(const QString& sentence, const QString& reason);

// The whole regular file at path when it holds at most `limit` bytes; a larger one is TooLarge
// after reading no more than limit + 1 bytes. With cutAtLimit a larger file gives its first
// `limit` bytes instead (for kinds whose box shows no more anyway).
InputBytes readInputFile(const QByteArray& path, qint64 limit, bool cutAtLimit = false);
// A path as Qt names it; a name in a listed folder that is shown in its readable form (see
// listFolder) is reached through its own bytes.
InputBytes readInputFile(const QString& path, qint64 limit, bool cutAtLimit = false);

// Opens the regular file at path for reading in file (unbuffered; file owns the descriptor) when
// it holds at most `limit` bytes, for readers that take it a block at a time. Ok, or why not with
// the reason in error.
InputStatus openInputFile(QFile& file, const QByteArray& path, qint64 limit, QString& error);
InputStatus openInputFile(QFile& file, const QString& path, qint64 limit, QString& error);

// A regular file opened as openInputFile opens it, read a block at a time through its descriptor
// alone: the first use of Qt's file machinery costs more than reading a small song.
class InputStream {
public:
    InputStream() = default;
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Ok, or why not with the reason in error.
    InputStatus open(const QByteArray& path, qint64 limit, QString& error);
    // The file's size when it was opened.
    qint64 size() const { return m_size; }
    // Up to `max` bytes, never past the limit: 0 at the end, -1 when the read failed.
    qint64 read(char* into, qint64 max);
    // Why the last read failed.
    QString errorString() const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_left = 0;  // bytes the limit still allows
    int m_errno = 0;
};

// For a library that opens the file itself (a SoundFont): Ok when openInputFile would open path,
// else why not, without waiting on a pipe or opening a device.
InputStatus checkInputFile(const QString& path, qint64 limit, QString& error);

// Whether some line of bytes is longer than maxLine bytes. Lines end at CR LF or a lone CR, as in
// every file the program writes; a lone LF is part of its line.
bool hasLineLongerThan(std::string_view bytes, size_t maxLine);

// One file of a folder: the name a user reads and the bytes that reach it.
struct ListedFile {
    QString name;
    QByteArray bytes;
};
// The regular files of folder (links to regular files included), in no particular order, never
// renaming or writing anything. A UTF-8 name is shown as it is; any other (a Latin-1 name from
// another system) in its Windows-1252 reading, with control characters and undefined bytes as
// U+FFFD, and, when that reading is already another file's name, with " (2)", " (3)"... after it,
// so every file has a name of its own to be opened by (the number goes before an extension:
// "Song (2).kz4"). folder may itself be such a readable path.
QList<ListedFile> listFolder(const QString& folder);
// The folders of folder (links to folders included), named in the same way and just as
// read-only. A folder and a file never share a shown name.
QList<ListedFile> listSubfolders(const QString& folder);
// "" when the folder at path can be listed with what its entries are; else the system's reason
// ("Permission denied"). path may be a readable path as listFolder gives.
QString folderListError(const QString& folder);
// The bytes that reach path: each part that names nothing in UTF-8 is looked up among the shown
// names of its folder (listFolder, listSubfolders). Empty, reaching nothing, for a path that holds
// a NUL.
QByteArray inputPathBytes(const QString& path);
// The path a user reads for bytes: each part that is not UTF-8 by its shown name in its folder
// (listFolder, listSubfolders), so that inputPathBytes reaches bytes again.
QString readablePath(const QByteArray& bytes);
// Whether a and b reach one existing file (by device and inode, so a link or a listed name counts
// as the file it stands for). False when either reaches nothing.
bool isSameFile(const QString& a, const QString& b);
// Deletes the file a listed name stands for (by its own bytes, as it was opened).
bool removeListedFile(const QString& path);

}  // namespace platform
