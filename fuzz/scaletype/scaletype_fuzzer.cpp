// Any bytes as a scale-type file, shown in every key: no crash, and a type that cannot be shown
// fails only with the program's own error.
#include "platform/vb/Vb.h"
#include "toolbox/ChordTypes/ChordTypes.h"
#include "toolbox/scales/ScaleTypes.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace ts = toolbox::scales;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ts::ScaleDigits digits = ts::digitsOfLine(toolbox::firstField(bytes));
    for (const QString& d : digits)
        if (d.size() > 1)
            std::abort();
    for (int key = 0; key < 12; ++key) {
        try {
            const ts::ScaleShown shown = ts::showScale(key, digits);
            for (const auto& string : shown.labels)
                for (const QString& label : string)
                    if (label.size() > 2)
                        std::abort();
        } catch (const vb::TypeMismatchError&) {
        }
    }
    return 0;
}
