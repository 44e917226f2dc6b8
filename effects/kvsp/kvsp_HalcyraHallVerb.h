#pragma once
// The reverb's "Hall" algorithm: three input all-passes in series, then an
// eight-line feedback delay network with modulated delays, damping and a
// Householder feedback matrix; left and right are two sign patterns over the
// eight lines. Mono in, stereo out.

#include "effects/kvsp/kvsp_HalcyraNetworkVerb.h"

#include <array>

// The hall's lines run as vector lanes, built for AVX2 and taken where the
// machine has it; elsewhere the lines run one after another (in pairs of SSE
// registers the lanes would spill). Clang (the checking builds) and
// ThreadSanitizer take no per-function targets here: they build the lanes for
// any x86-64 and always take them (see engine/Lanes.h for the same choice).
#if defined(TARNWICK_NO_LANE_CLONES) || defined(__clang__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_HALL_LANES_TARGET
#else
#define TARNWICK_HALL_LANES_TARGET __attribute__((target("avx2")))
#define TARNWICK_HALL_LANES_BY_MACHINE 1
#endif

namespace tarnwick::dsp::halcyra {

class HallVerb final : public NetworkVerb<8> {
public:
    // Nominal network line lengths in ms, before the size factor.
    static constexpr std::array<float, kLines> kLineTimes = {41.7f, 49.3f, 58.1f, 67.9f, 79.3f, 92.7f, 108.1f, 126.7f};

    HallVerb();

    void setAudioSamplingRate(float rate) override;
    void setDiffusion(int index) override;
    void applySizes() override { sizeNetwork(); }
    void clear() override;
    void process(float in, float& left, float& right) override;
    // process over n frames: the eight lines run side by side as vector
    // lanes, each lane with the operations of one line in the same order, so
    // the results are those of process, frame after frame.
    void processBlock(const float* in, float* left, float* right, int n);

    float getInputDiffusion() const { return inputDiffusers[0].getCoefficient(); }

private:
    TARNWICK_HALL_LANES_TARGET void processLanes(const float* in, float* left, float* right, int n);

    std::array<Diffuser, 3> inputDiffusers{{{2118, 0.56f}, {3001, 0.56f}, {4307, 0.56f}}};
};

}  // namespace tarnwick::dsp::halcyra
