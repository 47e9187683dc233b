// Any bytes as a kz4 file on disk: reading it a block at a time gives exactly what reading the
// same bytes from memory gives. The first byte chooses whether the rest is moved up to the edge
// of the first block (behind the signature and a long second line), where a line, a CR or the
// file's end falls on either side of the edge.
#include "document/Kz4File.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchPath() {
    static const QString path = QDir::tempPath() + QStringLiteral("/kz4_disk_fuzzer.%1.kz4").arg(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes;
    if (size >= 2 && (data[0] & 1)) {
        // The rest starts this many bytes (0..63) before the block's edge.
        const size_t before = data[1] & 63;
        const size_t head = document::kSignature.size() + 2;
        bytes.append(document::kSignature.data(), qsizetype(document::kSignature.size()));
        bytes.append("\r\n");
        bytes.append(QByteArray(qsizetype(document::kReadBlockBytes - head - before), 'x'));
        bytes.append(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    } else if (size >= 1) {
        bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    }
    {
        QFile f(scratchPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
    }
    const auto fromMemory = document::readTabFile(bytes);
    const auto fromFile = document::readTabFileFromPath(scratchPath());
    if (fromFile.status != fromMemory.status || fromFile.line != fromMemory.line ||
        fromFile.signatureRead != fromMemory.signatureRead || !fromFile.file.sameContent(fromMemory.file))
        std::abort();
    return 0;
}
