// Any bytes as a site file and as a gig file: read without a crash; a site that reads writes
// back to bytes that read as the same site, and gig notes never hold more than their box.
#include "toolbox/band/BandStore.h"
#include "toolbox/websites/SiteFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    bool ok = false;
    const auto site = toolbox::websites::parseSite(bytes, &ok);
    if (ok) {
        bool again = false;
        const auto back = toolbox::websites::parseSite(toolbox::websites::siteBytes(site), &again);
        if (!again || back.url != site.url || back.description != site.description)
            std::abort();
    } else if (!site.url.isEmpty() || !site.description.isEmpty()) {
        std::abort();
    }
    if (toolbox::band::gigNotesOf(bytes).size() > toolbox::band::kGigNotesChars)
        std::abort();
    return 0;
}
