// Any bytes as a tuning file: read without a crash or an error; a tuning that is read names an item
// of every string's 25-note list.
#include "toolbox/tuner/TuningFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto items = toolbox::tuner::readTuning(bytes))
        for (int i : *items)
            if (i < 0 || i > 24)
                std::abort();
    return 0;
}
