#pragma once
// Keeps the sum of many loud tracks inside full scale without flattening a peak: the output comes
// kLookahead frames late, and the gain is already down when a peak arrives. Each frame's gain is
// the mean of the last kLookahead + 1 holds, each of which is the least gain any frame of its
// window needs, so it never exceeds what the frame needs: a fall spread over the look-ahead and a
// 150 ms release. Messages go in that much earlier, so notes keep their samples.

#include "platform/midi/fluidsynth/SampleQueue.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace platform::midi {

class Limiter {
public:
    static constexpr int kLookahead = 64;
    static constexpr std::chrono::nanoseconds kDelay{int64_t(kLookahead) * 1'000'000'000 / kSampleRate};

    Limiter() { reset(); }
    void reset() {
        m_need.fill(1.0F);
        m_hold.fill(1.0F);
        m_left.fill(0.0F);
        m_right.fill(0.0F);
        m_sum = kWindow;
        m_release = 1.0F;
        m_at = 0;
    }
    void process(float* left, float* right, int frames) {
        static const float release = 1.0F - std::exp(-1.0F / (0.15F * kSampleRate));
        for (int i = 0; i < frames; ++i) {
            const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
            const int at = m_at;
            m_need[at] = peak > kCeiling ? kCeiling / peak : 1.0F;
            m_left[at] = left[i];
            m_right[at] = right[i];
            // The hold of the frame kLookahead back: the least gain its window up to now needs.
            const float need = *std::min_element(m_need.begin(), m_need.end());
            m_release = std::min(need, m_release + (1.0F - m_release) * release);
            m_sum += double(m_release) - double(m_hold[at]);
            m_hold[at] = m_release;
            m_at = (at + 1) % kWindow;
            // That frame leaves now; every hold in the mean covers it.
            const float gain = std::min(1.0F, float(m_sum / kWindow));
            left[i] = m_left[m_at] * gain;
            right[i] = m_right[m_at] * gain;
        }
    }

private:
    static constexpr int kWindow = kLookahead + 1;
    static constexpr float kCeiling = 0.944F;  // -0.5 dBFS
    std::array<float, kWindow> m_need{};
    std::array<float, kWindow> m_hold{};
    std::array<float, kWindow> m_left{};
    std::array<float, kWindow> m_right{};
    double m_sum = kWindow;
    float m_release = 1.0F;
    int m_at = 0;
};
}  // namespace platform::midi
