#pragma once
// The four phase-modulation operators of a voice: the wave shaper over the
// shared sine table, the carrier fold, one-sample evaluation of the algorithm
// graph, carrier stereo spread, and the block kernel that renders a run of
// samples with the per-block work hoisted out of the sample loop.
//
// Phases are u32 fixed point: 2^32 is one cycle, and they wrap by overflow.
// Phase-modulation amounts are u32 in the same unit, added modulo 2^32, so a
// modulator at level 1 with cross-mod 1 swings its target by up to +-1 cycle.
// Every product that can exceed 32 bits is formed in 64 bits and wrapped.

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/AlgoGraph.h"

namespace tarnwick::dsp {

enum class Fold : std::int32_t { kSymmetric = 0, kAsymmetric = 1, kSoftClip = 2 };

// Fold kind from the configuration's integer; unknown values read as symmetric.
constexpr Fold foldFromInt(std::int32_t v) {
    return v == 1 ? Fold::kAsymmetric : v == 2 ? Fold::kSoftClip : Fold::kSymmetric;
}

struct Op {
    std::uint32_t phase = 0;      // one cycle = 2^32
    std::uint32_t increment = 0;  // phase step per oversampled sample
    float level = 0.f;            // 0..1, after the level curve
    float warp = 0.f;             // -1..1
    float previous = 0.f;         // last output (operator 4 feedback)
    float beforePrevious = 0.f;   // output before that
};

using OpBank = std::array<Op, kNumOperators>;

inline constexpr float kTwoPow32 = 4294967296.f;
inline constexpr float kTwoPowMinus32 = 1.f / 4294967296.f;

// Nearest integer, halves away from zero, wrapped to 32 bits. x is clamped to
// +-2^40 first (NaN reads as -2^40), so the conversion is always defined.
inline std::uint32_t roundToPhase(float x) {
    constexpr double kLimit = 1099511627776.0;  // 2^40
    double d = static_cast<double>(x);
    d = d > -kLimit ? d : -kLimit;
    d = d < kLimit ? d : kLimit;
    // A float's value plus 0.5 is exact in double, so truncation rounds exactly.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(d + std::copysign(0.5, d)));
}

namespace detail {
// roundToPhase for a value known to lie within +-2^62 (the block kernel bounds
// its scales once per block).
inline std::uint32_t roundToPhaseBounded(float x) {
    const double d = static_cast<double>(x);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(d + std::copysign(0.5, d)));
}
}  // namespace detail

// A phase step given in phase units per sample as a double (note frequency x
// ratio x 2^32 / rate can exceed 2^32 for high keys and ratios): rounded to
// the nearest integer in 64 bits and wrapped to 32, so a step of more than a
// cycle aliases as the sampled signal does. Non-finite or absurd values
// (beyond 2^62) give 0.
inline std::uint32_t wrapIncrement(double x) {
    if (!(x > -0x1p62 && x < 0x1p62)) return 0;
    // llround written out (the library call costs more than the rest of a
    // voice's pitch update): truncate, then step away from zero when the
    // remainder, exact below 2^52 and 0 above, reaches one half.
    std::int64_t i = static_cast<std::int64_t>(x);
    const double rest = x - static_cast<double>(i);
    i += rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0;
    return static_cast<std::uint32_t>(i);
}

// Phase in cycles (0..1) of a u32 phase.
inline float phaseToFloat(std::uint32_t phase) { return static_cast<float>(phase) * kTwoPowMinus32; }

namespace detail {
// 2/pi x asin(f) for f in 0..1, asin = pi/2 - acos with a polynomial acos.
// The polynomial is summed in pairs of terms (f^2 and f^4 formed once), so
// operator 4's feedback loop waits through three levels of products instead
// of seven. The block kernel evaluates the same expression lane by lane.
inline constexpr float kAcosC0 = 1.5707963f, kAcosC1 = -0.2145988f, kAcosC2 = 0.08897899f, kAcosC3 = -0.050174303f,
                       kAcosC4 = 0.03089188f, kAcosC5 = -0.017088126f, kAcosC6 = 0.00667009f, kAcosC7 = -0.0012624911f;
template <class F>
[[gnu::always_inline]] inline F acosPolynomial(F f) {
    const F f2 = f * f;
    const F f4 = f2 * f2;
    return ((kAcosC0 + kAcosC1 * f) + f2 * (kAcosC2 + kAcosC3 * f)) +
           f4 * ((kAcosC4 + kAcosC5 * f) + f2 * (kAcosC6 + kAcosC7 * f));
}
inline float asinNormalised(float f) {
    const float root = __builtin_sqrtf(1.f - f);
    return (1.5707963f - root * acosPolynomial(f)) * 0.63661977f;
}

// sin(pi/2 x f) for f in 0..1 (a quarter cycle): an odd polynomial of degree
// 9, minimax for the relative error (5.3e-9 before rounding). In float it is
// within 2.1e-7 of the sine at every float in [0, 1] and gives exactly 0 and 1
// at the ends (OperatorsTest sweeps them all). The block kernel evaluates the
// same expression lane by lane.
inline constexpr float kSineC1 = 1.5707963185f, kSineC3 = -0.6459637106f, kSineC5 = 0.0796896789478f,
                       kSineC7 = -0.0046737666124f, kSineC9 = 0.000151485130733f;
inline float sineQuarterAt(float f) {
    const float u = f * f;
    return f * (kSineC1 + u * (kSineC3 + u * (kSineC5 + u * (kSineC7 + u * kSineC9))));
}

// Sign of the half cycle as a float bit mask: bit 1 of the quarter index q.
inline float applyHalfSign(float v, int q) {
    const std::uint32_t bits = __builtin_bit_cast(std::uint32_t, v) ^ ((static_cast<std::uint32_t>(q) & 2u) << 30);
    return __builtin_bit_cast(float, bits);
}

// The wave for one warp direction: Kind 0 plain sine, -1 toward triangle,
// +1 toward pulse. c is the phase in quarter cycles, 0..4.
template <int Kind>
inline float warpQuarter(float c, float warp) {
    const int q = static_cast<int>(c);
    float f = c - static_cast<float>(q);
    // Mirror odd quarters without a branch: f + (1 - 2f) is exactly 1 - f,
    // since f is a multiple of 2^-22 in [0, 1).
    f = f + static_cast<float>(q & 1) * (1.f - 2.f * f);
    if constexpr (Kind < 0) f = (1.f + warp) * f - warp * asinNormalised(f);
    if constexpr (Kind > 0) f = warp * sineQuarterAt(f) + (1.f - warp) * f;
    if constexpr (Kind != 0) {
        // Rounding can leave the warped position a hair outside the quarter.
        f = f > 0.f ? f : 0.f;
        f = f < 1.f ? f : 1.f;
    }
    return applyHalfSign(sineQuarterAt(f), q);
}
}  // namespace detail

// Wave shaper over the quarter-cycle sine: warp 0 is a sine, -1 a triangle, +1 the
// sine of a sine (flattened, pulse-like). phase 0..1 (clamped), result -1..1.
inline float warpOsc(float phase, float warp) {
    float c = phase * 4.f;
    c = c > 0.f ? c : 0.f;  // also maps NaN to 0
    c = c < 4.f ? c : 4.f;
    if (warp < 0.f) return detail::warpQuarter<-1>(c, warp);
    if (warp > 0.f) return detail::warpQuarter<1>(c, warp);
    return detail::warpQuarter<0>(c, 0.f);
}

// Carrier fold with drive amount 0..1: symmetric triangle fold, asymmetric
// fold (the negative half folds at half the threshold) or soft clip.
float fold(float x, Fold kind, float amount);

// One sample of the four operators in index order: phase modulation along the
// graph's edges, operator 4 self-feedback, phases advanced. outs receives the
// four outputs; returns operator 4's.
float evalOps(Op* ops, const AlgoGraph& graph, float crossMod, float* outs, float regen);

// evalOps, then each carrier folded, scaled by its level and panned.
void evalGraphStereo(Op* ops, const AlgoGraph& graph, float crossMod, Fold kind, float foldAmount, float* outs,
                     float regen, const float* gainL, const float* gainR, float& left, float& right);

// Stereo gains of the carriers: 1 on both sides, or with n > 1 carriers and
// spread s > 0 carrier k (in operator order) sits at angle
// ((2k / (n - 1) - 1) s + 1) pi/4 with gains cos and sin times sqrt 2.
// Non-carriers get 1 as well (they are never summed).
void carrierGains(AlgoGraph graph, float spread, float* gainL, float* gainR);

// Per-block settings of the block kernel.
struct OpBlockParams {
    AlgoGraph graph{};
    float crossMod = 0.f;  // 0..1
    float regen = 0.f;     // 0..1
    Fold foldKind = Fold::kSymmetric;
    float foldAmount = 0.f;  // 0..1
    // Levels to reach by the block's last sample; the kernel ramps each
    // operator's level from ops[i].level and stores the target back. Set
    // ops[i].level to the target beforehand for a constant level.
    std::array<float, kNumOperators> targetLevel{};
    std::array<float, kNumOperators> gainL{1.f, 1.f, 1.f, 1.f};
    std::array<float, kNumOperators> gainR{1.f, 1.f, 1.f, 1.f};
};

// A level ramp over a block: sample n of the block gets start + step (n + 1).
struct LevelRamp {
    float start = 0.f;
    float step = 0.f;
    float at(int n) const { return start + step * static_cast<float>(n + 1); }
};

// Samples the block kernel works through at a time.
inline constexpr int kOpChunk = 128;

// The block kernel's working state for one block: the checked settings, the
// level ramps and each operator's outputs and modulation amounts.
struct OpBlockState {
    OpBlockParams params{};
    std::array<LevelRamp, kNumOperators> ramps{};
    bool hasFeedback = false;
    bool isMixed = false;  // the carriers are already in left and right
    int frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    const std::uint32_t* feedbackSums = nullptr;  // modulation into operator 4 while its feedback waits
    alignas(64) std::uint32_t amounts[kNumOperators][kOpChunk];
    alignas(64) float outs[kNumOperators][kOpChunk];
    alignas(64) std::uint32_t sums[kOpChunk];
};

// Renders frames samples of carrier output into left and right (written, not
// added). Warps are taken from ops and held for the block. Sample n uses level
// start + (target - start) (n + 1) / frames. Bit-identical to
// renderOperatorsReference, which steps evalGraphStereo sample by sample.
void renderOperators(OpBank& ops, const OpBlockParams& params, int frames, float* left, float* right);
// renderOperators in steps, for at most kOpChunk frames, so that an engine
// can run the operators of several voices side by side:
//  - prepareOperators checks one bank's settings for a block;
//  - beginOperatorsTogether renders operators 1 to 3 (and 4 without
//    regeneration) of count prepared banks. Banks that agree on their frame
//    count, graph, warp directions, fold and feedback run side by side, a bank
//    to a vector lane, so that a chunk of a few samples costs one pass for all
//    of them instead of one per bank; without feedback they also mix their
//    carriers there. That pays for chunks of up to OperatorLanes::kFrames
//    samples (without oversampling, or with little); longer chunks run bank by
//    bank. count is at most 64;
//  - runFeedbackTogether runs operator 4's feedback loops of the banks whose
//    state has hasFeedback set (each with its own state, all of one frame
//    count);
//  - finishOperators mixes the carriers into left and right, where that is
//    still to do.
// The steps give exactly what renderOperators gives.
void prepareOperators(OpBank& ops, const OpBlockParams& params, int frames, float* left, float* right,
                      OpBlockState& state);

// Working space of beginOperatorsTogether: one chunk of up to kFrames samples
// of eight banks, sample by sample, a bank to a lane.
struct OperatorLanes {
    static constexpr int kLanes = 8;
    static constexpr int kFrames = 32;
    alignas(64) std::uint32_t amounts[kNumOperators - 1][kFrames * kLanes];  // operator 4 modulates nothing
    alignas(64) std::uint32_t sums[kFrames * kLanes];
    alignas(64) float outs[kFrames * kLanes];
    alignas(64) float left[kFrames * kLanes];
    alignas(64) float right[kFrames * kLanes];
};

void beginOperatorsTogether(OpBank* const* banks, OpBlockState* const* states, int count, OperatorLanes& scratch);
void runFeedbackTogether(OpBank* const* banks, OpBlockState* const* states, int count);
void finishOperators(OpBank& ops, OpBlockState& state);

void renderOperatorsReference(OpBank& ops, const OpBlockParams& params, int frames, float* left, float* right);

}  // namespace tarnwick::dsp
