#pragma once
// A voice's sub oscillator and its two noise generators, mixed into a stereo
// pair that the voice adds to its carrier sum before the filter. Settings are
// pushed once per sub-block; process runs per oversampled sample after the
// operators have stepped.

#include <cstdint>

#include "engine/NoiseGen.h"
#include "engine/SubOsc.h"

namespace tarnwick::dsp {

struct StereoPair {
    float left = 0.f;
    float right = 0.f;
};

class SubAndNoise {
public:
    void prepare(double oversampledRate);
    // The sub's divider state back to the start (a note on a silent voice).
    void resetSub() { sub_.reset(); }
    // Noise 1 uses seed (or 0x9E3779B9 when 0), noise 2 seed ^ 0x5BF03635.
    void setNoiseSeed(std::uint32_t seed);

    // Once per sub-block, from the voice's control values.
    void configure(std::int32_t subType, float subLevel, float subWarp, std::int32_t noiseType, float noiseLevel,
                   float noiseColor, float noiseWidth);

    // previousPhase and phase: operator 1's phase before and after this
    // sample's step; increment: its step.
    StereoPair process(std::uint32_t previousPhase, std::uint32_t phase, std::uint32_t increment);

private:
    kv::SubOsc sub_;
    kv::NoiseGen noise_[2];
    float noiseLevel_ = 0.f;
    float width_ = -1.f;  // forces the first computation
    float mid_ = 1.f;     // cos(pi/4 x width)
    float side_ = 0.f;    // sin(pi/4 x width)
};

}  // namespace tarnwick::dsp
