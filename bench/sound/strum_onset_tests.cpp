// The timing probes' onset reader on strums whose first frame is known.

#include "StrumLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr long long kApart = 5645;  // 128 ms

// A strum as the onset reader meets one: a tone whose cycles (90 frames) swell step by step, the
// third just under a quarter of the peak and the fourth over it, then die away. After `held`
// frames it falls to a fiftieth, and a low hum of the let-go strings (a twentieth of the peak)
// rings on under the next strum.
void pluck(std::vector<double>& into, long long start, long long held, double scale = 1.0) {
    constexpr double kSteps[] = {0.05, 0.12, 0.23, 0.40, 0.70};
    for (long long i = 0; start + i < static_cast<long long>(into.size()); ++i) {
        const double t = double(i) / kRate;
        const long long cycle = i / 90;
        double v = (cycle < 5 ? kSteps[cycle] : std::exp(-double(i - 450) / (kRate * 0.3))) *
                   std::sin(2 * M_PI * double(i) / 90.0);
        if (i >= held)
            v = 0.02 * v + 0.05 * std::sin(2 * M_PI * 30.0 * t);
        into[size_t(start + i)] += scale * 6000.0 * v;
    }
}

benchlog::WavFrames framesOf(const std::vector<double>& mono) {
    benchlog::WavFrames wav;
    for (double v : mono) {
        const int s = int(std::lround(v));
        wav.sum.push_back(2 * s);
        wav.level.push_back(std::abs(s));
    }
    return wav;
}

// Strums 128 ms apart, each let go after 64 ms, so every one but the first begins over the release
// of the one before (a twentieth of its peak, as a nylon guitar's): each is found the same
// distance from its first frame as the first, which begins in silence. The first frame at a
// quarter of the peak put most of them half a cycle early.
TEST(StrumOnsets, EveryStrumLiesAsFarFromItsFirstFrameAsTheFirstOverTheReleaseBeforeIt) {
    for (long long offset : {0LL, 17LL, 40LL}) {
        std::vector<double> mono(size_t(kApart * 12), 0.0);
        std::vector<long long> starts, expected;
        for (int n = 0; n < 10; ++n) {
            starts.push_back(kApart + n * kApart + (n % 3) * offset);
            expected.push_back(kApart + n * kApart);
            pluck(mono, starts.back(), kRate * 64 / 1000);
        }
        const std::vector<long long> onsets = benchlog::strumOnsets(framesOf(mono), expected, kRate);
        ASSERT_EQ(onsets.size(), starts.size());
        for (size_t n = 0; n < starts.size(); ++n)
            EXPECT_NEAR(double(onsets[n] - starts[n]), double(onsets[0] - starts[0]), 1.0)
                << "strum " << n << ", offset " << offset;
    }
}

TEST(StrumOnsets, AStrumLateByAHundredFramesIsFoundThatLateOneMissingOrOverSoundIsSaid) {
    std::vector<double> mono(size_t(kApart * 8), 0.0);
    std::vector<long long> expected;
    for (int n = 0; n < 5; ++n)
        expected.push_back(kApart + n * kApart);
    pluck(mono, expected[0], kRate * 64 / 1000);
    pluck(mono, expected[1] + 100, kRate * 64 / 1000);
    pluck(mono, expected[2], kRate * 64 / 1000);
    // The fourth never sounds; the fifth's window begins inside a long loud note.
    pluck(mono, expected[4] - kRate * 40 / 1000, kRate, 3.0);
    const std::vector<long long> onsets = benchlog::strumOnsets(framesOf(mono), expected, kRate, 60);
    ASSERT_EQ(onsets.size(), 5U);
    EXPECT_NEAR(double(onsets[1] - expected[1]) - double(onsets[0] - expected[0]), 100.0, 1.0);
    EXPECT_NEAR(double(onsets[2] - expected[2]), double(onsets[0] - expected[0]), 1.0);
    EXPECT_EQ(onsets[3], benchlog::kNotInWav);
    EXPECT_EQ(onsets[4], benchlog::kNotSilent);
}

}  // namespace
