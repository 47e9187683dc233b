// Any bytes: reading a lesson never crashes, hangs on deep nesting or fails.
#include "toolbox/lessons/RtfReader.h"

#include <QByteArray>
#include <QTextDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    toolbox::lessons::readRtf(bytes, doc);
    toolbox::lessons::readRtf("{\\rtf1 " + bytes, doc);
    return 0;
}
