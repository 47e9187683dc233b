// Any bytes through the line reader, the code page and the numeric test: no crash, every byte
// survives the round trip, and a numeric text always converts.
#include "platform/vb/Vb.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    vb::LineReader reader(bytes);
    std::string_view line;
    size_t consumed = 0;
    while (reader.next(line)) {
        consumed += line.size();
        const QString text = vb::fromCp1252(line);
        if (vb::toCp1252(text) != QByteArray(line.data(), qsizetype(line.size())))
            std::abort();
        if (vb::IsNumeric(text)) {
            (void)vb::toDouble(text); // must not throw
            (void)vb::IsNumericAndAbove(text, 0);
        }
        (void)vb::Replace(text, QStringLiteral("x"), QStringLiteral("t"));
    }
    if (consumed > size)
        std::abort();
    return 0;
}
