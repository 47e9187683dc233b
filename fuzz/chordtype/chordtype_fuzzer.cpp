// Any bytes as a chord-type file: the field and its 22 flags are read without a crash or an error,
// and every flag is a digit's value.
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString field = toolbox::firstField(bytes);
    for (int16_t f : toolbox::chordTypeFlags(field))
        if (f < 0 || f > 9)
            std::abort();
    return 0;
}
