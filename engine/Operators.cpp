#include "engine/Operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

// Eight-lane vectors pass only between inlined helpers of this file and of
// engine/Lanes.h, so the ABI note about passing them does not matter here.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/Lanes.h"
#include "engine/PhaseLanes.h"

namespace tarnwick::dsp::lanes {
// Sixteen-lane vectors, for the per-voice kernels built for machines with
// 512-bit registers.
using v16f = float __attribute__((vector_size(64)));
using v16i = std::int32_t __attribute__((vector_size(64)));
using v16u = std::uint32_t __attribute__((vector_size(64)));
template <>
struct IntsOf<v16f> {
    using I = v16i;
    using U = v16u;
};
}  // namespace tarnwick::dsp::lanes

namespace tarnwick::dsp {

float fold(float x, Fold kind, float amount) {
    if (!(amount > 0.f)) return x;
    const float e = (3.f * amount + 1.f) * x;
    float f;
    if (kind == Fold::kSoftClip) {
        f = e >= 1.f ? 1.f : e <= -1.f ? -1.f : 1.5f * (e - e * e * e / 3.f);
    } else if (kind == Fold::kAsymmetric && e < 0.f) {
        const float g = std::floor((2.f * e - 1.f) / 4.f);
        f = (std::fabs(2.f * e - 1.f - 4.f * g - 2.f) - 1.f) * 0.5f;
    } else {
        const float g = std::floor((e - 1.f) / 4.f);
        f = std::fabs(e - 1.f - 4.f * g - 2.f) - 1.f;
    }
    return x + amount * (f - x);
}

namespace {

// Phase-modulation products. The public one-sample functions take whatever
// they are given and round with the clamping conversion; the block kernel
// bounds its inputs once per block and uses the plain one. Both round the same
// way, so their results agree wherever both are defined.
inline float regenProduct(const Op& op4, float regen) {
    return op4.level * ((op4.previous + op4.beforePrevious) * 0.5f) * regen * kTwoPow32;
}
inline float modulationProduct(float level, float crossMod, float out) { return level * crossMod * kTwoPow32 * out; }

// Levels and scales are limited to 0..1 (NaN reads as 0) before use, which
// bounds every phase-modulation product by 2^32.
inline float clampUnit(float x) {
    x = x > 0.f ? x : 0.f;
    return x < 1.f ? x : 1.f;
}
inline float clampSigned(float x) {
    if (x != x) return 0.f;
    x = x > -1.f ? x : -1.f;
    return x < 1.f ? x : 1.f;
}

// The direction of a warp: -1 toward triangle, 0 none, +1 toward pulse.
inline int warpKind(float warp) { return static_cast<int>(warp > 0.f) - static_cast<int>(warp < 0.f); }

}  // namespace

float evalOps(Op* ops, const AlgoGraph& graph, float crossMod, float* outs, float regen) {
    std::uint32_t amounts[kNumOperators] = {};
    for (int i = 0; i < kNumOperators; ++i) {
        Op& op = ops[i];
        std::uint32_t sum = 0;
        for (int k = kDestBegin[static_cast<unsigned>(i)]; k < kDestBegin[static_cast<unsigned>(i) + 1]; ++k) {
            const int e = kEdgesByDest[static_cast<unsigned>(k)];
            if (graph.hasEdge(e)) sum += amounts[kEdges[static_cast<unsigned>(e)].source];
        }
        if (i == kNumOperators - 1 && regen > 0.f) sum += roundToPhase(regenProduct(op, regen));
        const float out = warpOsc(phaseToFloat(sum + op.phase), op.warp);
        op.phase += op.increment;
        if (graph.isModulator(i)) amounts[i] = roundToPhase(modulationProduct(op.level, crossMod, out));
        outs[i] = out;
    }
    Op& last = ops[kNumOperators - 1];
    last.beforePrevious = last.previous;
    last.previous = outs[kNumOperators - 1];
    return outs[kNumOperators - 1];
}

void evalGraphStereo(Op* ops, const AlgoGraph& graph, float crossMod, Fold kind, float foldAmount, float* outs,
                     float regen, const float* gainL, const float* gainR, float& left, float& right) {
    evalOps(ops, graph, crossMod, outs, regen);
    left = 0.f;
    right = 0.f;
    for (int i = 0; i < kNumOperators; ++i) {
        if (!graph.isCarrier(i)) continue;
        const float v = fold(outs[i], kind, foldAmount) * ops[i].level;
        left += gainL[i] * v;
        right += gainR[i] * v;
    }
}

void carrierGains(AlgoGraph graph, float spread, float* gainL, float* gainR) {
    for (int i = 0; i < kNumOperators; ++i) gainL[i] = gainR[i] = 1.f;
    const int n = graph.carrierCount();
    if (n <= 1 || !(spread > 0.f)) return;
    const double s = std::min(static_cast<double>(spread), 1.0);
    int k = 0;
    for (int i = 0; i < kNumOperators; ++i) {
        if (!graph.isCarrier(i)) continue;
        const double angle = ((2.0 * k / (n - 1) - 1.0) * s + 1.0) * std::numbers::pi / 4.0;
        gainL[i] = static_cast<float>(std::cos(angle) * std::numbers::sqrt2);
        gainR[i] = static_cast<float>(std::sin(angle) * std::numbers::sqrt2);
        ++k;
    }
}

// ---------------------------------------------------------------------------
// Block kernel. Operator-major: each operator runs over the whole chunk before
// the next, reading its modulators' amounts from scratch arrays. Within a
// sample the arithmetic is exactly that of evalOps, so results match the
// reference bit for bit; only the order of independent work changes. Operator
// 4 with regeneration depends on its own last two outputs and runs sample by
// sample.

namespace {

constexpr int kChunk = kOpChunk;
using Ramp = LevelRamp;

// Sum of the modulation amounts into operator i for n samples.
inline const std::uint32_t* gatherSums(const OpBlockState& s, std::uint32_t* sums, AlgoGraph graph, int i, int n) {
    const std::uint32_t* src[3];
    int count = 0;
    for (int k = kDestBegin[static_cast<unsigned>(i)]; k < kDestBegin[static_cast<unsigned>(i) + 1]; ++k) {
        const int e = kEdgesByDest[static_cast<unsigned>(k)];
        if (graph.hasEdge(e)) src[count++] = s.amounts[kEdges[static_cast<unsigned>(e)].source];
    }
    static constexpr std::uint32_t kNoModulation[kChunk] = {};
    switch (count) {
    case 0: return kNoModulation;
    case 1: return src[0];
    case 2:
        for (int j = 0; j < n; ++j) sums[j] = src[0][j] + src[1][j];
        break;
    default:
        for (int j = 0; j < n; ++j) sums[j] = src[0][j] + src[1][j] + src[2][j];
        break;
    }
    return sums;
}

// One operator without feedback over n samples, starting at sample offset
// base of the block (for the level ramp).
template <int Kind, bool IsModulator, bool IsRamp>
void runOperator(Op& op, const std::uint32_t* __restrict sums, float* __restrict outs,
                 std::uint32_t* __restrict amounts, int n, int base, Ramp level, float crossMod) {
    std::uint32_t phase = op.phase;
    const std::uint32_t inc = op.increment;
    const float warp = op.warp;
    const float constantScale = level.start * crossMod * kTwoPow32;
    for (int j = 0; j < n; ++j) {
        float c = static_cast<float>(sums[j] + phase) * (kTwoPowMinus32 * 4.f);
        const float out = detail::warpQuarter<Kind>(c, warp);
        phase += inc;
        outs[j] = out;
        if constexpr (IsModulator) {
            if constexpr (IsRamp)
                amounts[j] = detail::roundToPhaseBounded(modulationProduct(level.at(base + j), crossMod, out));
            else
                amounts[j] = detail::roundToPhaseBounded(constantScale * out);
        }
    }
    op.phase = phase;
}

// Eight samples at a time (four in operator 4's feedback lanes), with GCC/Clang
// vector types. Every step is the scalar step lane by lane, in the same order and with the same rounding, so
// the results stay bit-identical:
//  - u32 to float as (high 16 bits) x 65536 + (low 16 bits): both parts and
//    the product are exact, so the single rounding of the sum is the correctly
//    rounded conversion;
//  - halves-away rounding of a modulation product x (|x| <= 2^32) as
//    65536 trunc(x / 65536) + round(remainder), where the remainder is exact;
//  - floor of a small value as its truncation, less 1 where that is above it;
//  - square roots, products, sums and quotients are the IEEE operations of
//    the scalar code.
namespace simd {
using namespace lanes;

#if TARNWICK_HAS_LANE_CLONES
// Square roots of sixteen lanes, as those of eight.
[[gnu::always_inline]] inline v16f sqrt(v16f x) {
    const v8f low = lanes::sqrt(v8f(__builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7)));
    const v8f high = lanes::sqrt(v8f(__builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15)));
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
using lanes::sqrt;
#endif

template <class F>
constexpr int kWidth = sizeof(F) / sizeof(float);

// detail::sineQuarterAt lane by lane.
template <class F>
[[gnu::always_inline]] inline F sineQuarter(F f) {
    using namespace dsp::detail;
    const F u = f * f;
    return f * (kSineC1 + u * (kSineC3 + u * (kSineC5 + u * (kSineC7 + u * kSineC9))));
}

template <class F>
[[gnu::always_inline]] inline F asinNormalised(F f) {
    const F root = sqrt(1.f - f);
    return (1.5707963f - root * detail::acosPolynomial(f)) * 0.63661977f;
}

// detail::warpQuarter lane by lane; c in quarter cycles, 0..4.
template <int Kind, class F, class Warp>
[[gnu::always_inline]] inline F warpQuarter(F c, Warp warp) {
    using I = typename IntsOf<F>::I;
    using U = typename IntsOf<F>::U;
    const I q = __builtin_convertvector(c, I);
    F f = c - __builtin_convertvector(q, F);
    // The scalar f + (q & 1)(1 - 2f) is exactly 1 - f in odd quarters and f
    // in even ones: a choice is shorter than the arithmetic.
    f = (q & 1) != 0 ? 1.f - f : f;
    if constexpr (Kind < 0) f = (1.f + warp) * f - warp * asinNormalised(f);
    if constexpr (Kind > 0) f = warp * sineQuarter(f) + (1.f - warp) * f;
    if constexpr (Kind != 0) {
        f = f > 0.f ? f : F{};
        f = f < 1.f ? f : F{} + 1.f;
    }
    const F value = sineQuarter(f);
    return (F)((U)value ^ ((U)(q & 2) << 30));
}

template <class F>
[[gnu::always_inline]] inline typename IntsOf<F>::U roundToPhase(F x) {
    using I = typename IntsOf<F>::I;
    using U = typename IntsOf<F>::U;
    const I high = __builtin_convertvector(x * (1.f / 65536.f), I);
    const F rest = x - __builtin_convertvector(high, F) * 65536.f;
    const I whole = __builtin_convertvector(rest, I);
    const F frac = rest - __builtin_convertvector(whole, F);
    const I adjust = (frac <= -0.5f) - (frac >= 0.5f);  // comparisons give -1 where true
    return ((U)high << 16) + (U)whole + (U)adjust;
}

// The scalar fold of an amount above 0, with drive = 3 x amount + 1.
template <Fold Kind, class F, class S>
[[gnu::always_inline]] inline F fold(F x, S drive, S amount) {
    const F e = drive * x;
    F f;
    if constexpr (Kind == Fold::kSoftClip) {
        const F cubic = 1.5f * (e - e * e * e / 3.f);
        f = e >= 1.f ? F{} + 1.f : (e <= -1.f ? F{} - 1.f : cubic);
    } else if constexpr (Kind == Fold::kAsymmetric) {
        // The negative half is the symmetric fold of 2e, halved: the scalar
        // expressions with 2e in place of e (doubling is exact), so one floor
        // serves both halves.
        const auto isNegative = e < 0.f;
        const F d = isNegative ? e + e : e;
        const F g = floorOf((d - 1.f) * 0.25f);
        const F folded = absOf(d - 1.f - 4.f * g - 2.f) - 1.f;
        f = isNegative ? folded * 0.5f : folded;
    } else {
        const F g = floorOf((e - 1.f) * 0.25f);
        f = absOf(e - 1.f - 4.f * g - 2.f) - 1.f;
    }
    return x + amount * (f - x);
}

// Levels of samples base + j + 1 .. base + j + width of a ramp.
template <class F>
[[gnu::always_inline]] inline F rampAt(Ramp r, int n) {
    F count;
    for (int l = 0; l < kWidth<F>; ++l) count[l] = static_cast<float>(n + 1 + l);
    return r.start + r.step * count;
}

// The block kernels' bodies for a vector type V: eight samples at a time
// (v8f), or sixteen (v16f) where the machine has 512-bit vectors.
template <class V, int Kind, bool IsModulator, bool IsRamp>
[[gnu::always_inline]] inline void runOperatorBody(Op& op, const std::uint32_t* __restrict sums, float* __restrict outs,
                                                   std::uint32_t* __restrict amounts, int n, int base, Ramp level,
                                                   float crossMod) {
    using VU = typename IntsOf<V>::U;
    constexpr int kVec = kWidth<V>;
    const std::uint32_t inc = op.increment;
    VU phase;
    for (int l = 0; l < kVec; ++l) phase[l] = op.phase + static_cast<std::uint32_t>(l) * inc;
    const std::uint32_t step = kVec * inc;
    const float warp = op.warp;
    const float constantScale = level.start * crossMod * kTwoPow32;
    int j = 0;
    for (; j + kVec <= n; j += kVec) {
        VU sum;
        __builtin_memcpy(&sum, sums + j, sizeof(sum));
        const V out = warpQuarter<Kind>(lanes::quarters<VU, V>(sum + phase), warp);
        phase += step;
        __builtin_memcpy(outs + j, &out, sizeof(out));
        if constexpr (IsModulator) {
            V product;
            if constexpr (IsRamp)
                product = rampAt<V>(level, base + j) * crossMod * kTwoPow32 * out;
            else
                product = constantScale * out;
            const VU amount = roundToPhase(product);
            __builtin_memcpy(amounts + j, &amount, sizeof(amount));
        }
    }
    op.phase = phase[0];
    if (j < n)
        dsp::runOperator<Kind, IsModulator, IsRamp>(op, sums + j, outs + j, amounts + j, n - j, base + j, level,
                                                    crossMod);
}

// One carrier's contribution, added into left and right: folded (when the
// amount is above 0), scaled by its level and panned.
template <class V, int FoldKind, bool IsRamp>
[[gnu::always_inline]] inline void addCarrierBody(const float* __restrict outs, float* __restrict left,
                                                  float* __restrict right, int n, int base, Ramp level, float gl,
                                                  float gr, Fold kind, float amount) {
    constexpr int kVec = kWidth<V>;
    const float drive = 3.f * amount + 1.f;
    int j = 0;
    for (; j + kVec <= n; j += kVec) {
        V o, l, r;
        __builtin_memcpy(&o, outs + j, sizeof(o));
        __builtin_memcpy(&l, left + j, sizeof(l));
        __builtin_memcpy(&r, right + j, sizeof(r));
        if constexpr (FoldKind >= 0) o = fold<static_cast<Fold>(FoldKind)>(o, drive, amount);
        const V v = o * (IsRamp ? rampAt<V>(level, base + j) : V{} + level.start);
        l = l + gl * v;
        r = r + gr * v;
        __builtin_memcpy(left + j, &l, sizeof(l));
        __builtin_memcpy(right + j, &r, sizeof(r));
    }
    for (; j < n; ++j) {
        const float o = FoldKind >= 0 ? dsp::fold(outs[j], kind, amount) : outs[j];
        const float v = o * (IsRamp ? level.at(base + j) : level.start);
        left[j] += gl * v;
        right[j] += gr * v;
    }
}

template <int Kind, bool IsModulator, bool IsRamp>
TARNWICK_LANE_CLONES void runOperator(Op& op, const std::uint32_t* __restrict sums, float* __restrict outs,
                                      std::uint32_t* __restrict amounts, int n, int base, Ramp level, float crossMod) {
    runOperatorBody<v8f, Kind, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
}

template <int FoldKind, bool IsRamp>
TARNWICK_LANE_CLONES void addCarrier(const float* __restrict outs, float* __restrict left, float* __restrict right,
                                     int n, int base, Ramp level, float gl, float gr, Fold kind, float amount) {
    addCarrierBody<v8f, FoldKind, IsRamp>(outs, left, right, n, base, level, gl, gr, kind, amount);
}

#if TARNWICK_HAS_LANE_CLONES
// Sixteen samples to a 512-bit register. (Built for such machines only:
// sixteen-lane vectors split into narrower registers cost more than eight.)
template <int Kind, bool IsModulator, bool IsRamp>
TARNWICK_WIDE_KERNEL void runOperatorWide(Op& op, const std::uint32_t* __restrict sums, float* __restrict outs,
                                          std::uint32_t* __restrict amounts, int n, int base, Ramp level,
                                          float crossMod) {
    runOperatorBody<v16f, Kind, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
}

template <int FoldKind, bool IsRamp>
TARNWICK_WIDE_KERNEL void addCarrierWide(const float* __restrict outs, float* __restrict left, float* __restrict right,
                                         int n, int base, Ramp level, float gl, float gr, Fold kind, float amount) {
    addCarrierBody<v16f, FoldKind, IsRamp>(outs, left, right, n, base, level, gl, gr, kind, amount);
}
#endif

// Whether this machine runs the sixteen-lane kernels (read once, when the
// module loads).
#if TARNWICK_HAS_LANE_CLONES
const bool kWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v4") != 0;
}();
#endif

template <int Kind, bool IsModulator, bool IsRamp>
inline void runOperatorOn(Op& op, const std::uint32_t* sums, float* outs, std::uint32_t* amounts, int n, int base,
                          Ramp level, float crossMod) {
#if TARNWICK_HAS_LANE_CLONES
    if (kWide) return runOperatorWide<Kind, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
#endif
    runOperator<Kind, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
}

template <int FoldKind, bool IsRamp>
inline void addCarrierOn(const float* outs, float* left, float* right, int n, int base, Ramp level, float gl, float gr,
                         Fold kind, float amount) {
#if TARNWICK_HAS_LANE_CLONES
    if (kWide) return addCarrierWide<FoldKind, IsRamp>(outs, left, right, n, base, level, gl, gr, kind, amount);
#endif
    addCarrier<FoldKind, IsRamp>(outs, left, right, n, base, level, gl, gr, kind, amount);
}
}  // namespace simd

template <bool IsModulator, bool IsRamp>
void runOperatorWarp(Op& op, const std::uint32_t* sums, float* outs, std::uint32_t* amounts, int n, int base,
                     Ramp level, float crossMod) {
    if (op.warp < 0.f)
        simd::runOperatorOn<-1, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
    else if (op.warp > 0.f)
        simd::runOperatorOn<1, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
    else
        simd::runOperatorOn<0, IsModulator, IsRamp>(op, sums, outs, amounts, n, base, level, crossMod);
}

// Operator 4 with regeneration: each sample reads its own last two outputs.
void runFeedbackOperator(Op& op, const std::uint32_t* sums, float* outs, int n, int base, Ramp level, float regen) {
    for (int j = 0; j < n; ++j) {
        op.level = level.at(base + j);
        const std::uint32_t sum = sums[j] + detail::roundToPhaseBounded(regenProduct(op, regen));
        const float out = warpOsc(phaseToFloat(sum + op.phase), op.warp);
        op.phase += op.increment;
        outs[j] = out;
        op.beforePrevious = op.previous;
        op.previous = out;
    }
}

// Limits every level, scale and history value to its range (NaN reads as
// 0), so that no product in the sample loop can leave +-2^33.
void sanitizeInPlace(OpBank& ops, OpBlockParams& p) {
    p.crossMod = clampUnit(p.crossMod);
    p.regen = clampUnit(p.regen);
    p.foldAmount = clampUnit(p.foldAmount);
    for (int i = 0; i < kNumOperators; ++i) {
        const auto u = static_cast<unsigned>(i);
        p.targetLevel[u] = clampUnit(p.targetLevel[u]);
        ops[u].level = clampUnit(ops[u].level);
        ops[u].warp = clampSigned(ops[u].warp);
    }
    Op& last = ops[kNumOperators - 1];
    last.previous = clampSigned(last.previous);
    last.beforePrevious = clampSigned(last.beforePrevious);
}

OpBlockParams sanitize(OpBank& ops, const OpBlockParams& in) {
    OpBlockParams p = in;
    sanitizeInPlace(ops, p);
    return p;
}

}  // namespace

namespace {

void prepareBlock(OpBank& ops, const OpBlockParams& unsafeParams, int frames, float* left, float* right,
                  OpBlockState& s) {
    s.params = unsafeParams;
    sanitizeInPlace(ops, s.params);
    for (int i = 0; i < kNumOperators; ++i) {
        const float start = ops[static_cast<unsigned>(i)].level;
        s.ramps[static_cast<unsigned>(i)] = {start, frames > 0
                                                        ? (s.params.targetLevel[static_cast<unsigned>(i)] - start) /
                                                              static_cast<float>(frames)
                                                        : 0.f};
    }
    s.hasFeedback = s.params.regen > 0.f;
    s.isMixed = false;
    s.frames = frames;
    s.left = left;
    s.right = right;
}

// Every operator over samples [base, base + n) of the block except operator 4
// when it feeds back; returns true when that one waits (its modulation input
// is in s.feedbackSums).
bool runChunk(OpBank& ops, OpBlockState& s, int base, int n) {
    const OpBlockParams& params = s.params;
    const AlgoGraph graph = params.graph;
    for (int i = 0; i < kNumOperators; ++i) {
        Op& op = ops[static_cast<unsigned>(i)];
        const Ramp ramp = s.ramps[static_cast<unsigned>(i)];
        const std::uint32_t* sums = gatherSums(s, s.sums, graph, i, n);
        if (i == kNumOperators - 1 && s.hasFeedback) {
            s.feedbackSums = sums;
            return true;
        }
        const bool isRamp = ramp.step != 0.f;
        if (graph.isModulator(i)) {
            if (isRamp)
                runOperatorWarp<true, true>(op, sums, s.outs[i], s.amounts[i], n, base, ramp, params.crossMod);
            else
                runOperatorWarp<true, false>(op, sums, s.outs[i], s.amounts[i], n, base, ramp, params.crossMod);
        } else {
            runOperatorWarp<false, false>(op, sums, s.outs[i], s.amounts[i], n, base, ramp, params.crossMod);
        }
        if (i == kNumOperators - 1 && n > 0) {
            op.beforePrevious = n > 1 ? s.outs[i][n - 2] : op.previous;
            op.previous = s.outs[i][n - 1];
        }
    }
    return false;
}

// Carriers of samples [base, base + n): fold, level and pan, summed in operator order.
void mixChunk(const OpBlockState& s, int base, int n) {
    const OpBlockParams& params = s.params;
    const AlgoGraph graph = params.graph;
    float* left = s.left;
    float* right = s.right;
    const Ramp* ramps = s.ramps.data();
    // Carriers: fold, level and pan, summed in operator order.
    std::fill(left + base, left + base + n, 0.f);
    std::fill(right + base, right + base + n, 0.f);
    for (int i = 0; i < kNumOperators; ++i) {
        if (!graph.isCarrier(i)) continue;
        const float* outs = s.outs[i];
        const float gl = params.gainL[static_cast<unsigned>(i)];
        const float gr = params.gainR[static_cast<unsigned>(i)];
        const Ramp r = ramps[i];
        float* __restrict l = left + base;
        float* __restrict rr = right + base;
        const bool isRamp = r.step != 0.f;
        const float amount = params.foldAmount;
        if (amount > 0.f) {
            switch (params.foldKind) {
            case Fold::kSymmetric:
                if (isRamp)
                    simd::addCarrierOn<0, true>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
                else
                    simd::addCarrierOn<0, false>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
                break;
            case Fold::kAsymmetric:
                if (isRamp)
                    simd::addCarrierOn<1, true>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
                else
                    simd::addCarrierOn<1, false>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
                break;
            case Fold::kSoftClip:
                if (isRamp)
                    simd::addCarrierOn<2, true>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
                else
                    simd::addCarrierOn<2, false>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
                break;
            }
        } else if (isRamp) {
            simd::addCarrierOn<-1, true>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
        } else {
            simd::addCarrierOn<-1, false>(outs, l, rr, n, base, r, gl, gr, params.foldKind, amount);
        }
    }
}

void finishBlock(OpBank& ops, const OpBlockState& s) {
    for (int i = 0; i < kNumOperators; ++i)
        ops[static_cast<unsigned>(i)].level = s.params.targetLevel[static_cast<unsigned>(i)];
}

}  // namespace

void renderOperators(OpBank& ops, const OpBlockParams& unsafeParams, int frames, float* left, float* right) {
    OpBlockState s;
    prepareBlock(ops, unsafeParams, frames, left, right, s);
    for (int base = 0; base < frames; base += kChunk) {
        const int n = std::min(kChunk, frames - base);
        if (runChunk(ops, s, base, n))
            runFeedbackOperator(ops[kNumOperators - 1], s.feedbackSums, s.outs[kNumOperators - 1], n, base,
                                s.ramps[kNumOperators - 1], s.params.regen);
        mixChunk(s, base, n);
    }
    finishBlock(ops, s);
}

// ---------------------------------------------------------------------------
// Operator 4's feedback loops of several banks side by side: one bank per
// lane, eight lanes to a pass, all with the same warp direction. Each lane is runFeedbackOperator step for step: the
// same level ramp, regeneration product, rounding, phase and wave shaper. Spare lanes repeat the group's first bank and
// write the same samples.

namespace {

struct FeedbackLanes {
    static constexpr int kLanes = 8;
    using Vec = lanes::v8f;
    using VecU = lanes::v8u;
    VecU phase, increment;
    Vec warp, previous, beforePrevious, rampStart, rampStep, regen;
    const std::uint32_t* sums[kLanes];
    float* outs[kLanes];

    FeedbackLanes(OpBank* const* banks, OpBlockState* const* states) {
        for (int l = 0; l < kLanes; ++l) {
            const Op& op = (*banks[l])[kNumOperators - 1];
            const OpBlockState& s = *states[l];
            phase[l] = op.phase;
            increment[l] = op.increment;
            warp[l] = op.warp;
            previous[l] = op.previous;
            beforePrevious[l] = op.beforePrevious;
            rampStart[l] = s.ramps[kNumOperators - 1].start;
            rampStep[l] = s.ramps[kNumOperators - 1].step;
            regen[l] = s.params.regen;
            sums[l] = s.feedbackSums;
            outs[l] = states[l]->outs[kNumOperators - 1];
        }
    }

    // Sample j of every lane, given the lanes' modulation sums of that sample.
    template <int Kind>
    [[gnu::always_inline]] Vec step(int j, VecU gathered) {
        using namespace simd;
        const Vec level = rampStart + rampStep * static_cast<float>(j + 1);
        const VecU sum = gathered + lanes::regenPhase(level, previous + beforePrevious, regen);
        const Vec out = warpQuarter<Kind>(lanes::quarters(sum + phase), warp);
        phase += increment;
        beforePrevious = previous;
        previous = out;
        return out;
    }

    void store(Op& op, int lane, int frames) const {
        op.phase = phase[lane];
        op.previous = previous[lane];
        op.beforePrevious = beforePrevious[lane];
        op.level = rampStart[lane] + rampStep[lane] * static_cast<float>(frames);
    }
};

// Sums in and outputs out eight samples at a time, transposed; spare lanes
// write the samples their first lane writes, so the order of the stores keeps
// that lane's own values last.
template <int Kind>
[[gnu::always_inline]] inline void runFeedbackLanes(FeedbackLanes& lanes, int n) {
    using Vec = FeedbackLanes::Vec;
    using VecU = FeedbackLanes::VecU;
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        Vec rows[8];
        lanes::loadColumns(lanes.sums, j, rows);
        for (int s = 0; s < 8; ++s) rows[s] = lanes.template step<Kind>(j + s, (VecU)rows[s]);
        lanes::transpose(rows);
        for (int l = FeedbackLanes::kLanes - 1; l >= 0; --l) __builtin_memcpy(lanes.outs[l] + j, &rows[l], sizeof(Vec));
    }
    for (; j < n; ++j) {
        VecU gathered;
        for (int l = 0; l < FeedbackLanes::kLanes; ++l) gathered[l] = lanes.sums[l][j];
        const Vec out = lanes.template step<Kind>(j, gathered);
        for (int l = FeedbackLanes::kLanes - 1; l >= 0; --l) lanes.outs[l][j] = out[l];
    }
}

TARNWICK_LANE_CLONES void runFeedbackKind(int kind, FeedbackLanes& lanes, int n) {
    if (kind < 0)
        runFeedbackLanes<-1>(lanes, n);
    else if (kind > 0)
        runFeedbackLanes<1>(lanes, n);
    else
        runFeedbackLanes<0>(lanes, n);
}

constexpr int kFeedbackPass = FeedbackLanes::kLanes;

// Banks of one warp direction, at most kFeedbackPass.
void runFeedbackPass(int kind, OpBank* const* banks, OpBlockState* const* states, int count) {
    OpBank* b[kFeedbackPass];
    OpBlockState* s[kFeedbackPass];
    for (int l = 0; l < kFeedbackPass; ++l) {
        b[l] = banks[l < count ? l : 0];
        s[l] = states[l < count ? l : 0];
    }
    FeedbackLanes lanes(b, s);
    const int frames = states[0]->frames;
    runFeedbackKind(kind, lanes, frames);
    for (int l = 0; l < count; ++l) lanes.store((*b[l])[kNumOperators - 1], l, frames);
}

}  // namespace

void runFeedbackTogether(OpBank* const* banks, OpBlockState* const* states, int count) {
    for (int i = 0; i < count; ++i) {
        if (states[i]->frames != states[0]->frames) {
            for (int k = 0; k < count; ++k) runFeedbackTogether(banks + k, states + k, 1);
            return;
        }
    }
    for (int kind = -1; kind <= 1; ++kind) {
        OpBank* b[kFeedbackPass];
        OpBlockState* s[kFeedbackPass];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            if (warpKind((*banks[i])[kNumOperators - 1].warp) != kind) continue;
            b[n] = banks[i];
            s[n] = states[i];
            if (++n == kFeedbackPass) {
                runFeedbackPass(kind, b, s, n);
                n = 0;
            }
        }
        if (n > 0) runFeedbackPass(kind, b, s, n);
    }
}

void finishOperators(OpBank& ops, OpBlockState& state) {
    if (!state.isMixed) mixChunk(state, 0, state.frames);
    finishBlock(ops, state);
}

void prepareOperators(OpBank& ops, const OpBlockParams& params, int frames, float* left, float* right,
                      OpBlockState& state) {
    prepareBlock(ops, params, frames, left, right, state);
}

// ---------------------------------------------------------------------------
// Operators of several banks side by side: one bank per lane, one sample per
// step, every lane the per-bank kernel's arithmetic for its own bank (the same
// conversions, products, rounding and wave shaper, levels ramped as
// start + step (n + 1), which is the start itself where a bank holds its level).
// Spare lanes repeat the group's first bank and are never written back.

namespace {

using LaneVec = lanes::v8f;
using LaneVecU = lanes::v8u;
constexpr int kLaneCount = OperatorLanes::kLanes;
static_assert(kLaneCount == 8);

struct LaneOp {
    LaneVecU phase, increment;
    LaneVec warp, start, step;
};

// What banks must share to run side by side.
// (No member initialisers: laneKey sets every member, and the keys of a call
// live in an array that would otherwise be filled first.)
struct LaneKey {
    int frames;
    std::uint16_t graph;
    std::int8_t kinds[kNumOperators];
    bool hasFeedback;
    bool folds;
    Fold foldKind;
    // Compared as bytes: the members fill the key without padding.
    friend bool operator==(const LaneKey& a, const LaneKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};
static_assert(std::has_unique_object_representations_v<LaneKey>);

LaneKey laneKey(const OpBank& ops, const OpBlockState& s) {
    LaneKey k;
    k.frames = s.frames;
    k.graph = s.params.graph.code();
    for (int i = 0; i < kNumOperators; ++i)
        k.kinds[i] = static_cast<std::int8_t>(warpKind(ops[static_cast<unsigned>(i)].warp));
    k.hasFeedback = s.hasFeedback;
    k.folds = s.params.foldAmount > 0.f;
    k.foldKind = k.folds ? s.params.foldKind : Fold::kSymmetric;
    return k;
}

// Levels of samples j + 1 of every lane: start + step (j + 1), which is the
// start itself in lanes that hold their level, and in all of them without
// IsRamp.
template <bool IsRamp>
[[gnu::always_inline]] inline LaneVec laneLevel(const LaneVec& start, const LaneVec& step, int j) {
    if constexpr (IsRamp)
        return start + step * static_cast<float>(j + 1);
    else
        return start;
}

// One operator of every lane over n samples: outs and, for a modulator,
// amounts; sums (none without HasSums) in.
template <int Kind, bool IsModulator, bool HasSums, bool IsRamp>
TARNWICK_LANE_CLONES void runOperatorLanes(LaneOp& op, const LaneVec& crossMod, const LaneVecU* __restrict sums,
                                           LaneVec* __restrict outs, LaneVecU* __restrict amounts, int n) {
    using namespace simd;
    LaneVecU phase = op.phase;
    const LaneVecU increment = op.increment;
    const LaneVec warp = op.warp, start = op.start, step = op.step, cross = crossMod;
    for (int j = 0; j < n; ++j) {
        const LaneVecU at = HasSums ? sums[j] + phase : phase;
        const LaneVec out = warpQuarter<Kind>(lanes::quarters(at), warp);
        phase += increment;
        outs[j] = out;
        if constexpr (IsModulator) {
            amounts[j] = roundToPhase(laneLevel<IsRamp>(start, step, j) * cross * kTwoPow32 * out);
        }
    }
    op.phase = phase;
}

// Whether any lane ramps its level.
inline bool ramps(const LaneOp& op) {
    for (int l = 0; l < kLaneCount; ++l)
        if (op.step[l] != 0.f) return true;
    return false;
}

template <bool IsModulator, bool HasSums, bool IsRamp>
void runOperatorLanesWarp(int kind, LaneOp& op, const LaneVec& crossMod, const LaneVecU* sums, LaneVec* outs,
                          LaneVecU* amounts, int n) {
    if (kind < 0)
        runOperatorLanes<-1, IsModulator, HasSums, IsRamp>(op, crossMod, sums, outs, amounts, n);
    else if (kind > 0)
        runOperatorLanes<1, IsModulator, HasSums, IsRamp>(op, crossMod, sums, outs, amounts, n);
    else
        runOperatorLanes<0, IsModulator, HasSums, IsRamp>(op, crossMod, sums, outs, amounts, n);
}

// One carrier of every lane added into left and right (the first one written):
// folded, scaled by its level and panned, as addCarrier does per bank.
template <int FoldKind, bool IsFirst, bool IsRamp>
TARNWICK_LANE_CLONES void addCarrierLanes(const LaneVec* __restrict outs, LaneVec* __restrict left,
                                          LaneVec* __restrict right, int n, const LaneOp& op, const LaneVec& gainL,
                                          const LaneVec& gainR, const LaneVec& amount) {
    const LaneVec drive = 3.f * amount + 1.f, start = op.start, step = op.step, gl = gainL, gr = gainR;
    for (int j = 0; j < n; ++j) {
        LaneVec o = outs[j];
        if constexpr (FoldKind >= 0) o = simd::fold<static_cast<Fold>(FoldKind)>(o, drive, amount);
        const LaneVec v = o * laneLevel<IsRamp>(start, step, j);
        // The per-bank mix adds the first carrier to zero.
        left[j] = (IsFirst ? LaneVec{} : left[j]) + gl * v;
        right[j] = (IsFirst ? LaneVec{} : right[j]) + gr * v;
    }
}

template <bool IsFirst, bool IsRamp>
void addCarrierLanesFold(const LaneKey& key, const LaneVec* outs, LaneVec* left, LaneVec* right, int n,
                         const LaneOp& op, const LaneVec& gainL, const LaneVec& gainR, const LaneVec& amount) {
    if (!key.folds)
        addCarrierLanes<-1, IsFirst, IsRamp>(outs, left, right, n, op, gainL, gainR, amount);
    else if (key.foldKind == Fold::kAsymmetric)
        addCarrierLanes<1, IsFirst, IsRamp>(outs, left, right, n, op, gainL, gainR, amount);
    else if (key.foldKind == Fold::kSoftClip)
        addCarrierLanes<2, IsFirst, IsRamp>(outs, left, right, n, op, gainL, gainR, amount);
    else
        addCarrierLanes<0, IsFirst, IsRamp>(outs, left, right, n, op, gainL, gainR, amount);
}

// rows[j] lane l goes to channels[l][j]. The channels of lanes from count on
// are lane 0's: spare lanes compute what lane 0 computes, and lane 0 writes
// last.
template <class Row, class T>
[[gnu::always_inline]] inline void scatterLanes(const Row* rows, T* const* banksChannels, int count, int n) {
    static_assert(sizeof(Row) == sizeof(LaneVec) && sizeof(T) == sizeof(float));
    T* channels[kLaneCount];
    for (int l = 0; l < kLaneCount; ++l) channels[l] = banksChannels[l < count ? l : 0];
    int j = 0;
    for (; j + kLaneCount <= n; j += kLaneCount) {
        LaneVec block[kLaneCount];
        __builtin_memcpy(block, rows + j, sizeof block);
        lanes::transpose(block);
        for (int l = kLaneCount - 1; l >= 0; --l) __builtin_memcpy(channels[l] + j, &block[l], sizeof(LaneVec));
    }
    for (; j < n; ++j)
        for (int l = kLaneCount - 1; l >= 0; --l) channels[l][j] = rows[j][l];
}

// Lane l of a vector from values[l].
template <class V, class T>
[[gnu::always_inline]] inline V laneLoad(const T (&values)[kLaneCount]) {
    static_assert(sizeof(V) == sizeof values);
    V v;
    __builtin_memcpy(&v, values, sizeof v);
    return v;
}

// Banks [0, count) of one key, count <= kLaneCount.
TARNWICK_LANE_CLONES void runLanes(OpBank* const* banks, OpBlockState* const* states, int count, const LaneKey& key,
                                   OperatorLanes& scratch) {
    const int n = key.frames;
    const AlgoGraph graph = AlgoGraph::fromCode(key.graph);
    // The banks' settings lane by lane, gathered as scalars and loaded once
    // (putting each into a vector lane by itself costs several times more).
    struct {
        std::uint32_t phase[kLaneCount], increment[kLaneCount];
        float warp[kLaneCount], start[kLaneCount], step[kLaneCount], gainL[kLaneCount], gainR[kLaneCount];
    } bank[kNumOperators];
    float crossMods[kLaneCount], foldAmounts[kLaneCount];
    for (int l = 0; l < kLaneCount; ++l) {
        const OpBank& b = *banks[l < count ? l : 0];
        const OpBlockState& s = *states[l < count ? l : 0];
        for (int i = 0; i < kNumOperators; ++i) {
            const auto u = static_cast<unsigned>(i);
            bank[i].phase[l] = b[u].phase;
            bank[i].increment[l] = b[u].increment;
            bank[i].warp[l] = b[u].warp;
            bank[i].start[l] = s.ramps[u].start;
            bank[i].step[l] = s.ramps[u].step;
            bank[i].gainL[l] = s.params.gainL[u];
            bank[i].gainR[l] = s.params.gainR[u];
        }
        crossMods[l] = s.params.crossMod;
        foldAmounts[l] = s.params.foldAmount;
    }
    LaneOp op[kNumOperators];
    LaneVec gainL[kNumOperators], gainR[kNumOperators];
    for (int i = 0; i < kNumOperators; ++i) {
        op[i] = {laneLoad<LaneVecU>(bank[i].phase), laneLoad<LaneVecU>(bank[i].increment),
                 laneLoad<LaneVec>(bank[i].warp), laneLoad<LaneVec>(bank[i].start), laneLoad<LaneVec>(bank[i].step)};
        gainL[i] = laneLoad<LaneVec>(bank[i].gainL);
        gainR[i] = laneLoad<LaneVec>(bank[i].gainR);
    }
    const LaneVec crossMod = laneLoad<LaneVec>(crossMods), amount = laneLoad<LaneVec>(foldAmounts);
    auto* amounts = reinterpret_cast<LaneVecU(*)[OperatorLanes::kFrames]>(scratch.amounts);
    auto* sums = reinterpret_cast<LaneVecU*>(scratch.sums);
    auto* outs = reinterpret_cast<LaneVec*>(scratch.outs);
    auto* left = reinterpret_cast<LaneVec*>(scratch.left);
    auto* right = reinterpret_cast<LaneVec*>(scratch.right);
    const int last = key.hasFeedback ? kNumOperators - 1 : kNumOperators;
    bool anyCarrier = false;
    for (int i = 0; i < kNumOperators; ++i) {
        // The modulation into operator i, summed in lanes.
        const LaneVecU* src[3];
        int sources = 0;
        for (int k = kDestBegin[static_cast<unsigned>(i)]; k < kDestBegin[static_cast<unsigned>(i) + 1]; ++k) {
            const int e = kEdgesByDest[static_cast<unsigned>(k)];
            if (graph.hasEdge(e)) src[sources++] = amounts[kEdges[static_cast<unsigned>(e)].source];
        }
        const LaneVecU* in = sources == 0 ? nullptr : src[0];
        if (sources > 1) {
            for (int j = 0; j < n; ++j) sums[j] = src[0][j] + src[1][j] + (sources > 2 ? src[2][j] : LaneVecU{});
            in = sums;
        }
        if (i == last) {
            // Operator 4's feedback waits: its modulation goes to each bank.
            std::uint32_t* channels[kLaneCount] = {};
            for (int l = 0; l < count; ++l) {
                channels[l] = states[l]->sums;
                states[l]->feedbackSums = states[l]->sums;
                if (in == nullptr) std::fill(states[l]->sums, states[l]->sums + n, 0u);
            }
            if (in != nullptr) scatterLanes(in, channels, count, n);
            break;
        }
        const int kind = key.kinds[i];
        const bool isRamp = ramps(op[i]);
        if (graph.isModulator(i)) {
            if (in && isRamp)
                runOperatorLanesWarp<true, true, true>(kind, op[i], crossMod, in, outs, amounts[i], n);
            else if (in)
                runOperatorLanesWarp<true, true, false>(kind, op[i], crossMod, in, outs, amounts[i], n);
            else if (isRamp)
                runOperatorLanesWarp<true, false, true>(kind, op[i], crossMod, in, outs, amounts[i], n);
            else
                runOperatorLanesWarp<true, false, false>(kind, op[i], crossMod, in, outs, amounts[i], n);
        } else if (in) {
            runOperatorLanesWarp<false, true, false>(kind, op[i], crossMod, in, outs, nullptr, n);
        } else {
            runOperatorLanesWarp<false, false, false>(kind, op[i], crossMod, in, outs, nullptr, n);
        }
        if (i == kNumOperators - 1 && n > 0) {
            // Operator 4's history, as the per-bank kernel leaves it.
            const LaneVec previous = outs[n - 1];
            for (int l = 0; l < count; ++l) {
                Op& o = (*banks[l])[kNumOperators - 1];
                o.beforePrevious = n > 1 ? outs[n - 2][l] : o.previous;
                o.previous = previous[l];
            }
        }
        if (!graph.isCarrier(i)) continue;
        if (key.hasFeedback) {
            // Mixed per bank once operator 4 is done.
            float* channels[kLaneCount] = {};
            for (int l = 0; l < count; ++l) channels[l] = states[l]->outs[i];
            scatterLanes(outs, channels, count, n);
            continue;
        }
        if (anyCarrier && isRamp)
            addCarrierLanesFold<false, true>(key, outs, left, right, n, op[i], gainL[i], gainR[i], amount);
        else if (anyCarrier)
            addCarrierLanesFold<false, false>(key, outs, left, right, n, op[i], gainL[i], gainR[i], amount);
        else if (isRamp)
            addCarrierLanesFold<true, true>(key, outs, left, right, n, op[i], gainL[i], gainR[i], amount);
        else
            addCarrierLanesFold<true, false>(key, outs, left, right, n, op[i], gainL[i], gainR[i], amount);
        anyCarrier = true;
    }
    for (int l = 0; l < count; ++l)
        for (int i = 0; i < last; ++i) (*banks[l])[static_cast<unsigned>(i)].phase = op[i].phase[l];
    if (key.hasFeedback) return;
    float* lefts[kLaneCount] = {};
    float* rights[kLaneCount] = {};
    for (int l = 0; l < count; ++l) {
        lefts[l] = states[l]->left;
        rights[l] = states[l]->right;
        states[l]->isMixed = true;
    }
    if (anyCarrier) {
        scatterLanes(left, lefts, count, n);
        scatterLanes(right, rights, count, n);
    } else {
        for (int l = 0; l < count; ++l) {
            std::fill(lefts[l], lefts[l] + n, 0.f);
            std::fill(rights[l], rights[l] + n, 0.f);
        }
    }
}

// Below this many banks the lanes cost more than running each bank alone;
// and over longer chunks (with oversampling) each bank's own kernel, eight
// samples to a vector, has already paid for its set-up.
constexpr int kLeastLanes = 4;
constexpr int kMostLaneFrames = OperatorLanes::kFrames;

}  // namespace

void beginOperatorsTogether(OpBank* const* banks, OpBlockState* const* states, int count, OperatorLanes& scratch) {
    LaneKey keys[64];
    for (int k = 0; k < count; ++k) keys[k] = laneKey(*banks[k], *states[k]);
    std::uint64_t done = 0;  // bit k: bank k has run
    for (int first = 0; first < count; ++first) {
        if (done >> first & 1u) continue;
        const LaneKey& key = keys[first];
        OpBank* b[kLaneCount];
        OpBlockState* s[kLaneCount];
        int size = 0;
        for (int k = first; k < count && size < kLaneCount; ++k) {
            if ((done >> k & 1u) || !(keys[k] == key)) continue;
            b[size] = banks[k];
            s[size] = states[k];
            ++size;
            done |= std::uint64_t{1} << k;
        }
        if (size >= kLeastLanes && key.frames > 0 && key.frames <= kMostLaneFrames) {
            runLanes(b, s, size, key, scratch);
        } else {
            for (int k = 0; k < size; ++k) runChunk(*b[k], *s[k], 0, s[k]->frames);
        }
    }
}

void renderOperatorsReference(OpBank& ops, const OpBlockParams& unsafeParams, int frames, float* left, float* right) {
    const OpBlockParams params = sanitize(ops, unsafeParams);
    float start[kNumOperators];
    float step[kNumOperators];
    for (int i = 0; i < kNumOperators; ++i) {
        start[i] = ops[static_cast<unsigned>(i)].level;
        step[i] =
            frames > 0 ? (params.targetLevel[static_cast<unsigned>(i)] - start[i]) / static_cast<float>(frames) : 0.f;
    }
    float outs[kNumOperators];
    for (int n = 0; n < frames; ++n) {
        for (int i = 0; i < kNumOperators; ++i)
            ops[static_cast<unsigned>(i)].level = start[i] + step[i] * static_cast<float>(n + 1);
        evalGraphStereo(ops.data(), params.graph, params.crossMod, params.foldKind, params.foldAmount, outs,
                        params.regen, params.gainL.data(), params.gainR.data(), left[n], right[n]);
    }
    for (int i = 0; i < kNumOperators; ++i)
        ops[static_cast<unsigned>(i)].level = params.targetLevel[static_cast<unsigned>(i)];
}

}  // namespace tarnwick::dsp
