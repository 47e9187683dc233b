#pragma once
// The native kz4 file: one value per line, Windows-1252, CR LF.
//
// Reading builds a fresh TabFile and never touches Document; the caller decides what to do with
// the result (a failed read leaves no half-read document anywhere).

#include "document/FileStructure.h"
#include "document/SongLimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {
class InputStream;
}

namespace document {

// The first line of every kz4 file, compared exactly.
inline constexpr std::string_view kSignature = "Plectrona 3.5";

// A file is written this many bytes at a time.
inline constexpr size_t kFileBlockBytes = size_t(1) << 20;
// And read this many at first (a longer line takes more): a block that stays in the cache, and no
// more fresh pages than a small file needs.
inline constexpr size_t kReadBlockBytes = size_t(64) << 10;

// No kz4 file is larger: the largest song the program holds takes well under this.
inline constexpr qint64 kMaxTabFileBytes = qint64(1) << 30;

enum class ReadStatus {
    Ok,
    CannotOpen,    // the path could not be opened or read (missing, no access, empty name)
    BadSignature,  // the first line is not exactly the signature
    ReadFailure,   // the data ends early, a number or flag line does not convert, a last index < 0
    NotAFile,      // a folder, device or pipe: refused without reading or waiting
    TooLarge,      // the file is larger than any kz4 file (kMaxTabFileBytes), holds a text longer
                   // than any a file holds, or a song Save would refuse; error says which
};

struct ReadResult {
    ReadStatus status = ReadStatus::ReadFailure;
    TabFile file;                // the whole document when status is Ok, else empty
    int line = 0;                // 1-based line of the failure (0 when none)
    bool signatureRead = false;  // the signature line was there and matched
    QString error;               // short description of the failure, for logs and tests

    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole kz4 file from its bytes. An empty input fails at line 1 without a signature.
// A song Save would refuse (whySaveRefuses) is not taken in: TooLarge, with Save's words. So is a
// text line longer than kMaxLineBytes, in the words of whatFileCannotHold (overlongTextFault).
ReadResult readTabFile(std::string_view bytes);
ReadResult readTabFile(const QByteArray& bytes);
// As readTabFile, against a file limit of largestFile in place of kMaxTabFileBytes.
ReadResult readTabFile(std::string_view bytes, qint64 largestFile);
// Reads the file at path; CannotOpen when it cannot be read.
ReadResult readTabFileFromPath(const QString& path);
// As readTabFileFromPath, from a file already opened, against a file limit of largestFile. The
// file may grow while it is read: the bytes read are held to the limit and to Save's rule, not its
// size when it was opened.
ReadResult readTabFile(platform::InputStream& file, qint64 largestFile = kMaxTabFileBytes);
// The same for a path given by its bytes (a name that is not UTF-8).
ReadResult readTabFileFromPath(const QByteArray& path);

// The kz4 text of a document. A carriage return or line feed inside a text is written as a blank
// so it cannot shift later lines. Throws vb::RangeError for a track without bars or a bar without
// chords, vb::OverflowError for a list longer than 32768.
QByteArray writeTabFile(const TabFile& file);

// The bytes writeTabFile gives for the document, counted without building them. Throws as
// writeTabFile does.
qint64 tabFileSize(const TabFile& file);

// Why Save refuses the song, in its words: what a file cannot hold (whatFileCannotHold), or a file
// larger than largestFile ("The song is too large: its file would be ..."); nothing when it would be
// written. The file's size is counted, not written. Every import holds what it brings in to this.
std::optional<QString> whySaveRefuses(const TabFile& file, qint64 largestFile = kMaxTabFileBytes);

// Writes the document to path through a temporary file in the same folder that replaces the old
// file only once complete. Returns an empty text on success, else what went wrong; on failure the
// old file is left as it was. A song the file cannot hold (whatFileCannotHold) is refused before
// anything is written, and so is one whose file would be larger than kMaxTabFileBytes.
QString saveTabFileToPath(const QString& path, const TabFile& file);

// The characters of the document's texts that a kz4 file cannot hold (it is Windows-1252): each
// once, in the order first met. They would be saved as "?".
QStringList charactersLostInTabFile(const TabFile& file);

}  // namespace document
