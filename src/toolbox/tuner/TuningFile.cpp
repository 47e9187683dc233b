/*
 * Reads a saved tuning into seven list item numbers, lowest string first, failing on a short field
 * or any letter outside "A" to "Y".
 */
#include "toolbox/tuner/TuningFile.h"

#include "toolbox/ChordTypes/ChordTypes.h"

#include <QString>

namespace toolbox::tuner {

std::optional<std::array<int, 7>> readTuning(const QByteArray& bytes) {
    const QString field = toolbox::firstField(bytes);
    if (field.size() < 7)
        return std::nullopt;
    std::array<int, 7> items{};
    for (int s = 0; s < 7; ++s) {
        const char16_t c = field.at(s).unicode();
        if (c < u'A' || c > u'Y')
            return std::nullopt;
        // The letter's distance from "A" is the item: "A" gives 0, "M" gives 12, "Y" gives 24.
        items[static_cast<size_t>(s)] = c - u'A';
    }
    return items;
}

}  // namespace toolbox::tuner
