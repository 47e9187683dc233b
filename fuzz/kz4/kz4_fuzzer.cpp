// Any bytes: reading never crashes, and whatever reads writes back to a file that reads and
// writes to the same bytes again. (The first document may differ from the second only where a
// text held a lone line feed, which the writer turns into a blank.)
#include "document/Kz4File.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto first = document::readTabFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first.ok())
        return 0;
    const QByteArray bytes = document::writeTabFile(first.file);
    const auto second = document::readTabFile(bytes);
    if (!second.ok() || document::writeTabFile(second.file) != bytes)
        std::abort();
    return 0;
}
