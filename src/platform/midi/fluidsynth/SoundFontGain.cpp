#include "platform/midi/fluidsynth/SoundFontGain.h"

#include "platform/midi/fluidsynth/SampleQueue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform::midi {

namespace {

constexpr float kStrumPeak = 0.63F;  // -4 dBFS
// A SoundFont without the reference guitar plays at the gain that suits TimGM6mb.
constexpr float kFallbackGain = 0.54F;

}  // namespace

void renderInto(fluid_synth_t* synth, int frames, float* left, float* right) {
    float* out[2] = {left, right};
    float* fx[4] = {left, right, left, right};
    fluid_synth_process(synth, frames, 4, fx, 2, out);
}

void fadeOut(fluid_synth_t* synth) {
    fluid_synth_all_sounds_off(synth, -1);
    fluid_synth_system_reset(synth);
    std::array<float, kPeriodSize> left{}, right{};
    for (int block = 0; block < 3 * kSampleRate / kPeriodSize; ++block) {
        left.fill(0.0F);
        right.fill(0.0F);
        renderInto(synth, kPeriodSize, left.data(), right.data());
        float peak = 0.0F;
        for (int k = 0; k < kPeriodSize; ++k)
            peak = std::max({peak, std::fabs(left[k]), std::fabs(right[k])});
        if (block > 8 && peak < 3e-5F)
            return;
    }
}

namespace {

// The loudest peak of the reference strum at gain 1 over a few phases of the chorus, which moves
// the peak by up to 2 dB.
float referenceStrumPeak(fluid_synth_t* synth) {
    std::array<float, kPeriodSize> left{}, right{};
    float peak = 0.0F;
    for (int phase = 0; phase < 3; ++phase) {
        fadeOut(synth);
        // Each phase another point of the chorus's cycle.
        for (int i = 0; i < phase * 97; ++i) {
            left.fill(0.0F);
            right.fill(0.0F);
            renderInto(synth, kPeriodSize, left.data(), right.data());
        }
        fluid_synth_program_change(synth, 0, 24);
        for (int note : {40, 47, 52, 56, 59, 64})
            fluid_synth_noteon(synth, 0, note, 127);
        for (int i = 0; i < kSampleRate / 5 / kPeriodSize; ++i) {
            left.fill(0.0F);
            right.fill(0.0F);
            renderInto(synth, kPeriodSize, left.data(), right.data());
            for (int k = 0; k < kPeriodSize; ++k)
                peak = std::max({peak, std::fabs(left[k]), std::fabs(right[k])});
        }
    }
    return peak;
}

}  // namespace

float gainFor(fluid_synth_t* synth) {
    fluid_synth_set_gain(synth, 1.0F);
    const float peak = referenceStrumPeak(synth);
    if (!(peak > 1e-4F))
        return kFallbackGain;
    return std::clamp(kStrumPeak / peak, 0.01F, 2.0F);
}
}  // namespace platform::midi
