#pragma once
// A voice's sub oscillator and its two noise generators, mixed into a stereo
// pair that the voice adds to its carrier sum before the filter. Settings are
// pushed once per sub-block; process runs per oversampled sample after the
// operators have stepped.

#include <cstdint>

#include "engine/NoiseGen.h"
#include "engine/SubOsc.h"

namespace tarnwick::dsp {

class SubAndNoise {
public:
    void prepare(double oversampledRate);
    // The sub's divider state back to the start (a note on a silent voice).
    void resetSub() { subOsc.reset(); }
    // Noise 1 uses seed (or 0x9E3779B9 when 0), noise 2 seed ^ 0x5BF03635.
    void setNoiseSeed(std::uint32_t seed);

    // Once per sub-block, from the voice's control values.
    void configure(std::int32_t subType, float subLevel, float subWarp, std::int32_t noiseType, float noiseLevel,
                   float noiseColor, float noiseWidth);

    // n samples added into left and right while operator 1 steps by increment
    // from phase (its phase before the first sample's step).
    void addTo(std::uint32_t phase, std::uint32_t increment, float* left, float* right, int n);

    // The noise the next addTo of n samples needs, to be rendered by the
    // caller (with other voices' generators, NoiseGen::renderMany) into this
    // object's scratch: writes up to two generators and their outputs and
    // returns how many. 0: addTo renders its own (no noise heard, or n too long).
    int noiseJobs(int n, kv::NoiseGen** gens, float** outs);
    // Likewise the sub (with other voices', kv::SubOsc::runMany): false when
    // addTo needs no samples from it (silent) or renders its own (n too long).
    bool subJob(int n, kv::SubOsc*& sub, float*& out);
    // Neither is heard: no jobs for the next addTo, which only keeps the sub
    // in step with operator 1.
    bool isSilent() const { return subOsc.isSilent() && !(noiseGain > 0.f); }

private:
    static constexpr int kChunk = 128;
    static_assert(kChunk == kv::NoiseGen::kManyFrames);

    kv::SubOsc subOsc;
    kv::NoiseGen noise[2];
    float noiseGain = 0.f;
    float width = -1.f;    // forces the first computation
    float midGain = 1.f;   // cos(pi/4 x width)
    float sideGain = 0.f;  // sin(pi/4 x width)
    // Noise rendered ahead by the caller for the next addTo (noiseJobs).
    int preparedFrames = 0;
    float preparedMid[kChunk] = {};
    float preparedSide[kChunk] = {};
    int preparedSubFrames = 0;
    float preparedSub[kChunk] = {};
};

}  // namespace tarnwick::dsp
