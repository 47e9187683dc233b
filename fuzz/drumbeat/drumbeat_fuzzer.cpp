// Any bytes as a drum beat file: no crash, only the program's own errors, and every value handed
// over lies in its range and comes in file order.
#include "toolbox/rhythm/DrumBeatFile.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

struct Check : toolbox::rhythm::DrumBeatSink {
    int order = 0;  // lines handed over so far
    void expect(bool ok) {
        if (!ok)
            std::abort();
    }
    void instrument(int t, int) override {
        expect(t == order && t < 16);
        ++order;
    }
    void volume(int t, int v) override {
        expect(t == order - 16 && v >= 1 && v <= 10);
        ++order;
    }
    void speed(const QString&) override {
        expect(order == 32);
        ++order;
    }
    void hit(int t, int k, bool) override {
        expect(order == 33 + 16 * t + k && t < 16 && k < 16);
        ++order;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    Check check;
    try {
        toolbox::rhythm::readDrumBeat(bytes, check);
    } catch (const std::runtime_error&) {
        // Ends early; what was read stays.
    }
    return 0;
}
