// Any bytes as a kz3 file: the read either fails cleanly or yields a song the choices can be applied to.
#include "import/kz3/Kz3Reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the dialog's choices.
    const uint8_t pick = data[0];
    const kz3::GhostChordOptions options{(pick & 1) != 0, int16_t((pick >> 1) & 7)};
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    kz3::ReadResult r = kz3::ReadKz3(bytes, options);
    if (r.ok()) {
        Document = std::move(*r.song);
        kz3::ApplyImportChoices((pick & 16) != 0, (pick & 32) != 0);
    }
    return 0;
}
