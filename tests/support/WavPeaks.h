#pragma once
// The loudest sample of each millisecond of a 16-bit stereo WAV that the built-in synth wrote.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace wavpeaks {

inline constexpr int kFramesPerMs = 44;  // near enough at 44.1 kHz

// From `skipBytes` of the file on (never inside the 44-byte header).
inline std::vector<int> millisecondPeaks(const QString& path, qint64 skipBytes = 0) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = f.readAll();
    std::vector<int> peaks;
    int peak = 0;
    int frames = 0;
    for (qint64 i = std::max<qint64>(skipBytes, 44); i + 3 < wav.size(); i += 4) {
        for (int side = 0; side < 2; ++side) {
            const auto s =
                static_cast<int16_t>(uint8_t(wav[i + 2 * side]) | (uint8_t(wav[i + 2 * side + 1]) << 8));
            peak = std::max(peak, std::abs(int(s)));
        }
        if (++frames == kFramesPerMs) {
            peaks.push_back(peak);
            peak = 0;
            frames = 0;
        }
    }
    return peaks;
}

}  // namespace wavpeaks
