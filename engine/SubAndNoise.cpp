/*
 * Mixes a voice's sub oscillator and its mid/side noise pair into a stereo buffer. configure
 * stores the gains and forwards settings to the generators. noiseJobs and subJob let the caller
 * render noise and sub samples for many voices at once into this object's scratch arrays. addTo
 * then adds either those prepared samples or ones it renders itself, chunk by chunk. A preparation
 * counts only for the next addTo with the same n, and every addTo clears it whether it was used or
 * not.
 */
#include "engine/SubAndNoise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Lanes.h"

namespace tarnwick::dsp {

namespace {
// Stands in for a zero seed of either noise generator.
constexpr std::uint32_t kGoldenSeed = 0x9E3779B9u;

// Noise (mid, and side when HasSide) at its gains and the sub, added into
// left and right. The buffers never overlap, which lets the loop run in vectors.
template <bool HasSide>
TARNWICK_LANE_CLONES void addNoiseAndSub(const float* __restrict mid, const float* __restrict side,
                                         const float* __restrict sub, float noiseGain, float midGain, float sideGain,
                                         float* __restrict left, float* __restrict right, int n) {
    // Mid/side to left/right: left gets m + s and right m - s, each plus the sub. Without side,
    // both channels get the same value.
    for (int j = 0; j < n; ++j) {
        const float m = mid[j] * noiseGain * midGain;
        if constexpr (HasSide) {
            const float s = side[j] * noiseGain * sideGain;
            left[j] += m + s + sub[j];
            right[j] += m - s + sub[j];
        } else {
            const float v = m + sub[j];
            left[j] += v;
            right[j] += v;
        }
    }
}
}  // namespace

void SubAndNoise::prepare(double oversampledRate) {
    subOsc.prepare(oversampledRate);
    noise[0].prepare(oversampledRate);
    noise[1].prepare(oversampledRate);
}

void SubAndNoise::setNoiseSeed(std::uint32_t seed) {
    // A zero seed becomes kGoldenSeed for noise 1. Noise 2's seed is the xor with a fixed
    // constant, replaced the same way when that xor is 0, so seed 0 still gives the two generators
    // different seeds.
    const std::uint32_t first = seed != 0 ? seed : kGoldenSeed;
    const std::uint32_t second = (seed ^ 0x5BF03635u) != 0 ? seed ^ 0x5BF03635u : kGoldenSeed;
    noise[0].seed(first);
    noise[1].seed(second);
}

void SubAndNoise::configure(std::int32_t subType, float subLevel, float subWarp, std::int32_t noiseType,
                            float noiseLevel, float noiseColor, float noiseWidth) {
    subOsc.setType(subType);
    subOsc.setLevel(subLevel);
    subOsc.setWarp(subWarp);
    // Silent generators are not rendered; they take the settings when heard.
    if (noiseLevel > 0.f) {
        for (auto& n : noise) {
            n.setType(noiseType);
            n.setColour(noiseColor);
        }
    }
    noiseGain = noiseLevel;
    // The gains are recomputed only when the width changes, and they follow cos² + sin² = 1. Width
    // 0 gives mid 1 and a side of exactly 0, which makes noiseJobs and addTo leave the side
    // generator out. Width 1 gives both about 0.707.
    if (noiseWidth != width) {
        width = noiseWidth;
        const double angle = std::numbers::pi / 4.0 * static_cast<double>(noiseWidth);
        midGain = static_cast<float>(std::cos(angle));
        sideGain = static_cast<float>(std::sin(angle));
    }
}

int SubAndNoise::noiseJobs(int n, kv::NoiseGen** gens, float** outs) {
    // Cleared first, so a job from an earlier call is never taken for this one. n must fit one
    // chunk because addTo reads the prepared buffers from index 0 in a single pass.
    preparedFrames = 0;
    if (!(noiseGain > 0.f) || n > kChunk || n <= 0) return 0;
    preparedFrames = n;
    gens[0] = &noise[0];
    outs[0] = preparedMid;
    // With no side gain, only the mid generator is handed out, and addTo then reads only
    // preparedMid.
    if (!(sideGain > 0.f)) return 1;
    gens[1] = &noise[1];
    outs[1] = preparedSide;
    return 2;
}

bool SubAndNoise::subJob(int n, kv::SubOsc*& sub, float*& out) {
    // Cleared first for the same reason as preparedFrames; a silent sub gets no job, since addTo
    // skips it instead.
    preparedSubFrames = 0;
    if (subOsc.isSilent() || n > kChunk || n <= 0) return false;
    preparedSubFrames = n;
    sub = &subOsc;
    out = preparedSub;
    return true;
}

void SubAndNoise::addTo(std::uint32_t phase, std::uint32_t increment, float* left, float* right, int n) {
    // A preparation counts only when it was made for this very n, and it is spent here either way.
    // A prepared sub is used even if it has since gone silent.
    const bool isSubPrepared = preparedSubFrames == n;
    preparedSubFrames = 0;
    const bool isSubSilent = !isSubPrepared && subOsc.isSilent();
    const bool isPrepared = preparedFrames == n;
    preparedFrames = 0;
    // A silent sub still follows operator 1's wraps through skip over all n samples, so its
    // divider is right when it is heard again. With no noise either, there is nothing to add.
    if (isSubSilent) {
        phase = subOsc.skip(phase, increment, n);
        if (!(noiseGain > 0.f)) return;
    }
    // Chunks of 128 fit the stack buffers. Prepared buffers exist only when n ≤ kChunk, so they
    // are read in the single chunk that starts at 0.
    for (int begin = 0; begin < n; begin += kChunk) {
        const int count = n - begin < kChunk ? n - begin : kChunk;
        float ownSub[kChunk];
        const float* sub = isSubPrepared ? preparedSub : ownSub;
        // The sub renders chunk by chunk, carrying operator 1's phase from one chunk into the
        // next.
        if (isSubSilent)
            std::fill(ownSub, ownSub + count, 0.f);
        else if (!isSubPrepared)
            phase = subOsc.run(phase, increment, ownSub, count);
        float* l = left + begin;
        float* r = right + begin;
        if (!(noiseGain > 0.f)) {
            for (int j = 0; j < count; ++j) {
                l[j] += sub[j];
                r[j] += sub[j];
            }
            continue;
        }
        float ownMid[kChunk];
        float ownSide[kChunk];
        const float* mid = isPrepared ? preparedMid : ownMid;
        const float* side = isPrepared ? preparedSide : ownSide;
        const bool hasSide = sideGain > 0.f;
        // Unprepared noise is rendered here: both generators together when side is heard,
        // otherwise mid only, so noise 2 does not advance while its gain is 0.
        if (!isPrepared) {
            if (hasSide)
                noise[0].renderPair(noise[1], ownMid, ownSide, count);
            else
                noise[0].render(ownMid, count);
        }
        if (hasSide)
            addNoiseAndSub<true>(mid, side, sub, noiseGain, midGain, sideGain, l, r, count);
        else
            addNoiseAndSub<false>(mid, side, sub, noiseGain, midGain, sideGain, l, r, count);
    }
}

}  // namespace tarnwick::dsp
