#pragma once
// Four- and eight-lane float and integer vectors (GCC/Clang vector types; SSE2
// on any x86-64) and the few operations the engine's kernels build on. Each one gives
// in every lane exactly what the scalar code gives for that lane's value: the
// arithmetic is the same IEEE operations, and where a scalar library call is
// replaced (floor, tanh) the replacement reproduces it bit for bit over the
// range stated.

#include <cstdint>
#include <type_traits>

// The hottest kernels are built twice, for AVX2 and for any x86-64, and the
// loader picks one for the machine. Neither build fuses multiply-adds, so both
// compute the same results (define TARNWICK_NO_LANE_CLONES to build only the
// portable one, for example to check that it gives the same output). Clang
// 14 takes target_clones neither on templates nor after a first declaration
// without it: its builds (the fuzzing and checking builds) use the portable
// kernels only.
#if defined(TARNWICK_NO_LANE_CLONES) || defined(__clang__)
#define TARNWICK_LANE_CLONES
#else
#define TARNWICK_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// Eight-lane vectors pass only between inline helpers; the ABI note about
// passing them to out-of-line functions does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tarnwick::dsp::lanes {

using v4f = float __attribute__((vector_size(16)));
using v4i = std::int32_t __attribute__((vector_size(16)));
using v4u = std::uint32_t __attribute__((vector_size(16)));

inline v4f load(const float* p) {
    v4f v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}
inline void store(float* p, v4f v) { __builtin_memcpy(p, &v, sizeof(v)); }
inline v4f sqrt(v4f x) { return __builtin_ia32_sqrtps(x); }

// Eight-lane vectors: one AVX register, or a pair of SSE registers where the
// machine has no AVX.
using v8f = float __attribute__((vector_size(32)));
using v8i = std::int32_t __attribute__((vector_size(32)));
using v8u = std::uint32_t __attribute__((vector_size(32)));

// The integer vector types that go with a float vector type.
template <class F>
struct IntsOf;
template <>
struct IntsOf<v4f> {
    using I = v4i;
    using U = v4u;
};
template <>
struct IntsOf<v8f> {
    using I = v8i;
    using U = v8u;
};

[[gnu::always_inline]] inline v8f sqrt(v8f x) {
    const v4f low = sqrt(v4f{x[0], x[1], x[2], x[3]});
    const v4f high = sqrt(v4f{x[4], x[5], x[6], x[7]});
    return v8f{low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]};
}
// Helpers for any float vector type F (v4f or v8f); comparisons give the
// all-ones-or-zero lane masks that the vector ?: selects with.
template <class F>
[[gnu::always_inline]] inline F absOf(F x) {
    using I = typename IntsOf<F>::I;
    return (F)((I)x & 0x7fffffff);
}
template <class F>
[[gnu::always_inline]] inline F floorOf(F x) {
    using I = typename IntsOf<F>::I;
    const F t = __builtin_convertvector(__builtin_convertvector(x, I), F);
    return t > x ? t - 1.f : t;
}
template <class U, class F = std::conditional_t<sizeof(U) == 16, v4f, v8f>>
[[gnu::always_inline]] inline F unsignedToFloat(U x) {
    using I = typename IntsOf<F>::I;
    const I high = (I)(x >> 16);
    const I low = (I)(x & 0xFFFFu);
    return __builtin_convertvector(high, F) * 65536.f + __builtin_convertvector(low, F);
}

namespace detail {
// expm1 of lanes with |a| < 44 (finite), as the C library computes expm1f:
// reduction by k ln 2 (hi and lo parts), the rational approximation on the
// reduced argument, and the reconstruction for the lane's k. Every branch is
// computed and each lane picks its own. F is a float vector type.
template <class F>
[[gnu::always_inline]] inline F expm1Bounded(F a) {
    using I = decltype(a < a);
    constexpr float kLn2Hi = 6.9313812256e-01f, kLn2Lo = 9.0580006145e-06f, kInvLn2 = 1.4426950216e+00f;
    constexpr float kQ1 = -3.3333335072e-02f, kQ2 = 1.5873016091e-03f, kQ3 = -7.9365076090e-05f,
                    kQ4 = 4.0082177293e-06f, kQ5 = -2.0109921195e-07f;
    const F zero{};
    const I word = (I)a;
    const I hx = word & 0x7fffffff;
    const I negative = word < 0;

    // |a| in (ln2 / 2, 3 ln2 / 2): k = +-1; beyond: k = a / ln2 rounded half away.
    const I isNear = hx < 0x3F851592;
    const F hiNear = negative ? a + kLn2Hi : a - kLn2Hi;
    const F loNear = negative ? zero - kLn2Lo : zero + kLn2Lo;
    const I kNear = negative ? I{} - 1 : I{} + 1;
    const I kFar = __builtin_convertvector(kInvLn2 * a + (negative ? zero - 0.5f : zero + 0.5f), I);
    const F tFar = __builtin_convertvector(kFar, F);
    const F hiFar = a - tFar * kLn2Hi;
    const F loFar = tFar * kLn2Lo;
    const I isReduced = hx > 0x3eb17218;
    const F hi = isNear ? hiNear : hiFar;
    const F lo = isNear ? loNear : loFar;
    const I k = isReduced ? (isNear ? kNear : kFar) : I{};
    const F reduced = hi - lo;
    const F x = isReduced ? reduced : a;
    const F c = isReduced ? (hi - reduced) - lo : zero;

    const F hfx = 0.5f * x;
    const F hxs = x * hfx;
    const F r1 = 1.f + hxs * (kQ1 + hxs * (kQ2 + hxs * (kQ3 + hxs * (kQ4 + hxs * kQ5))));
    const F t = 3.f - r1 * hfx;
    const F e = hxs * ((r1 - t) / (6.f - x * t));
    const F atZero = x - (x * e - hxs);
    const F ek = (x * (e - c) - c) - hxs;
    const F twoPowK = (F)((k + 0x7f) << 23);
    const F twoPowMinusK = (F)((0x7f - k) << 23);
    const F atMinusOne = 0.5f * (x - ek) - 0.5f;
    const F atOne = x < -0.25f ? -2.f * (ek - (x + 0.5f)) : 1.f + 2.f * (x - ek);
    const F outer = (1.f - (ek - x)) * twoPowK - 1.f;
    const F low = ((1.f - twoPowMinusK) - (ek - x)) * twoPowK;
    const F high = ((x - (ek + twoPowMinusK)) + 1.f) * twoPowK;

    F y = k < 23 ? low : high;
    y = ((k <= -2) | (k > 56)) ? outer : y;
    y = k == 1 ? atOne : y;
    y = k == -1 ? atMinusOne : y;
    y = k == 0 ? atZero : y;
    y = hx < 0x33000000 ? a : y;                              // |a| < 2^-25: a itself
    y = (negative & (hx >= 0x4195b844)) ? zero - 1.f : y;  // a <= -27 ln 2: -1
    return y;
}
}  // namespace detail

// Float tanh, lane by lane, identical to the C library's tanhf for every input
// (the classic expm1-based method: tanh x = 1 - 2 / (expm1(2|x|) + 2) for
// |x| >= 1, -expm1(-2|x|) / (expm1(-2|x|) + 2) below, x (1 + x) under 2^-55,
// +-1 from 22 on). F is a float vector type.
template <class F>
[[gnu::always_inline]] inline F tanh(F x) {
    using I = decltype(x < x);
    const F zero{};
    const I word = (I)x;
    const I ix = word & 0x7fffffff;
    const F ax = (F)ix;
    const I isLarge = ix >= 0x3f800000;
    const I isExpm1 = (ix < 0x41b00000) & (ix >= 0x24000000);
    // Lanes that take another path get a harmless argument.
    const F a = isExpm1 ? (isLarge ? 2.f * ax : -2.f * ax) : zero + 1.f;
    const F t = detail::expm1Bounded(a);
    const F q = (isLarge ? zero + 2.f : -t) / (t + 2.f);
    F z = isLarge ? 1.f - q : q;
    z = ix >= 0x41b00000 ? zero + 1.f : z;
    F y = (F)((I)z ^ (word & static_cast<std::int32_t>(0x80000000u)));
    y = ix < 0x24000000 ? x * (1.f + x) : y;
    const F atInfinity = word < 0 ? zero - 1.f : zero + 1.f;
    y = ix >= 0x7f800000 ? (ix > 0x7f800000 ? x + x : atInfinity) : y;
    return y;
}

}  // namespace tarnwick::dsp::lanes

#pragma GCC diagnostic pop
