#pragma once
// Four- and eight-lane float and integer vectors (GCC/Clang vector types; SSE2
// on any x86-64) and the few operations the engine's kernels build on. floor,
// abs and the unsigned conversion give exactly the scalar results; exp and tanh
// are written-out approximations with the error bounds stated beside them,
// measured over their whole input range in LanesTest.

#include <cstdint>
#include <type_traits>

// The hottest kernels are built three times, for x86-64-v4 (AVX-512, whose 32
// vector registers hold the eight-lane kernels' states and coefficients
// without spilling them), for AVX2 and for any x86-64, and the loader picks
// one for the machine. No build fuses multiply-adds (the build keeps
// -ffp-contract=off), so all compute the same results (define
// TARNWICK_NO_LANE_CLONES to build only the portable one, for example to check
// that it gives the same output). Clang 14 takes target_clones neither on
// templates nor after a first declaration without it: its builds (the fuzzing
// and checking builds) use the portable kernels only. Under ThreadSanitizer
// the loader would run the instrumented choosing function before the
// sanitizer's runtime is up, so that build uses them only too.
#if defined(TARNWICK_NO_LANE_CLONES) || defined(__clang__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_LANE_CLONES
#define TARNWICK_HAS_LANE_CLONES 0
#else
#define TARNWICK_LANE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define TARNWICK_HAS_LANE_CLONES 1
// A kernel built for x86-64-v4 only, which its caller chooses by the machine.
#define TARNWICK_WIDE_KERNEL __attribute__((target("arch=x86-64-v4")))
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
    // Halves split and joined in registers: picking lanes one by one, or
    // passing the halves through memory, costs more than the roots.
    const v4f low = sqrt(__builtin_shufflevector(x, x, 0, 1, 2, 3));
    const v4f high = sqrt(__builtin_shufflevector(x, x, 4, 5, 6, 7));
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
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
// Rows r[0..7] become columns: afterwards r[i][k] is what r[k][i] was. Loads
// eight samples of eight channels at once instead of one sample at a time.
[[gnu::always_inline]] inline void transpose(v8f* r) {
    // Clang has no __builtin_shuffle; its shufflevector takes the same
    // selections as constants.
#if defined(__clang__)
#define TW_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define TW_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, v8i{__VA_ARGS__})
#endif
#define TW_LO 0, 8, 1, 9, 4, 12, 5, 13
#define TW_HI 2, 10, 3, 11, 6, 14, 7, 15
#define TW_PAIR_LO 0, 1, 8, 9, 4, 5, 12, 13
#define TW_PAIR_HI 2, 3, 10, 11, 6, 7, 14, 15
#define TW_HALF_LO 0, 1, 2, 3, 8, 9, 10, 11
#define TW_HALF_HI 4, 5, 6, 7, 12, 13, 14, 15
    v8f t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = TW_SHUFFLE(r[i], r[i + 1], TW_LO);
        t[i + 1] = TW_SHUFFLE(r[i], r[i + 1], TW_HI);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = TW_SHUFFLE(t[i], t[i + 2], TW_PAIR_LO);
        u[i + 1] = TW_SHUFFLE(t[i], t[i + 2], TW_PAIR_HI);
        u[i + 2] = TW_SHUFFLE(t[i + 1], t[i + 3], TW_PAIR_LO);
        u[i + 3] = TW_SHUFFLE(t[i + 1], t[i + 3], TW_PAIR_HI);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = TW_SHUFFLE(u[i], u[i + 4], TW_HALF_LO);
        r[i + 4] = TW_SHUFFLE(u[i], u[i + 4], TW_HALF_HI);
    }
#undef TW_SHUFFLE
#undef TW_LO
#undef TW_HI
#undef TW_PAIR_LO
#undef TW_PAIR_HI
#undef TW_HALF_LO
#undef TW_HALF_HI
}

// Eight samples, from j on, of eight channels as one vector per sample:
// afterwards rows[s][k] is channels[k][j + s]. Every channel must be readable.
// T is float or another four-byte type, whose bits the rows carry unchanged.
template <class T>
[[gnu::always_inline]] inline void loadColumns(const T* const* channels, int j, v8f* rows) {
    static_assert(sizeof(T) == sizeof(float));
    for (int k = 0; k < 8; ++k) __builtin_memcpy(&rows[k], channels[k] + j, sizeof(v8f));
    transpose(rows);
}
// The reverse of loadColumns: channels[k][j + s] becomes rows[s][k], for the
// channels that are not null (rows is left transposed).
[[gnu::always_inline]] inline void storeColumns(v8f* rows, float* const* channels, int j) {
    transpose(rows);
    for (int k = 0; k < 8; ++k)
        if (channels[k]) __builtin_memcpy(channels[k] + j, &rows[k], sizeof(v8f));
}

template <class U, class F = std::conditional_t<sizeof(U) == 16, v4f, v8f>>
[[gnu::always_inline]] inline F unsignedToFloat(U x) {
    using I = typename IntsOf<F>::I;
    const I high = (I)(x >> 16);
    const I low = (I)(x & 0xFFFFu);
    return __builtin_convertvector(high, F) * 65536.f + __builtin_convertvector(low, F);
}

// e^x for lanes with |x| <= 87: x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in
// a high and a low part, so r is nearly exact), e^r by its Taylor series to
// r^7 / 7!, and 2^n put straight into the exponent. Relative error below
// 2.5e-7 (LanesTest measures it against the C library's expf).
//
// The filters' feedback loops wait for every step of it (through tanh), so
// it is written for short latency: n is rounded to the nearest integer by
// adding and taking away 1.5 x 2^23, whose sum also carries n in its low
// bits for the exponent, and the series is summed in pairs of terms.
template <class F>
[[gnu::always_inline]] inline F expApprox(F x) {
    using I = typename IntsOf<F>::I;
    constexpr float kLog2e = 1.44269504f, kLn2Hi = 0.693359375f, kLn2Lo = -2.12194440e-4f;
    constexpr float kRound = 12582912.f;  // 1.5 x 2^23: the sum's last place is 1
    const F shifted = x * kLog2e + kRound;
    const F n = shifted - kRound;
    const F r = (x - n * kLn2Hi) - n * kLn2Lo;
    // Estrin's scheme: the terms pair up, so the filters' feedback loops wait
    // through three levels of products instead of seven.
    const F r2 = r * r;
    const F r4 = r2 * r2;
    const F p = ((1.f + r) + r2 * (0.5f + r * (1.f / 6.f))) +
                r4 * ((1.f / 24.f + r * (1.f / 120.f)) + r2 * (1.f / 720.f + r * (1.f / 5040.f)));
    // shifted's bits are those of 1.5 x 2^23 plus n; shifted by 23, the
    // constant's part leaves the word and n + 127 lands in the exponent field.
    const F scale = (F)(((I)shifted + 127) << 23);
    return p * scale;
}

// tanh of lanes. Below |x| = 0.55 an odd rational form, x + x g P(g) / Q(g)
// with g = x^2, accurate in relative terms down to the smallest inputs;
// above, 1 - 2 / (e^2|x| + 1) with the sign of x, |x| clamped to 10 (where
// tanh is 1 in float). Absolute error below 1.1e-7, relative error below 1e-7
// under |x| = 0.55 (LanesTest measures both against the C library's tanhf). NaN
// lanes give NaN. F is a float vector type.
template <class F>
[[gnu::always_inline]] inline F tanhApprox(F x) {
    using I = typename IntsOf<F>::I;
    const F ax = absOf(x);
    const F g = x * x;
    const F a = ax < 10.f ? ax : F{} + 10.f;
    // One division for both forms: each lane divides the pair its form needs.
    const auto isSmall = ax < 0.55f;
    const F numerator = isSmall ? g * (-3.831010665e-3f * g - 0.8237728127f) : F{} + 2.f;
    const F denominator = isSmall ? g + 2.471319654f : expApprox(a + a) + 1.f;
    const F t = numerator / denominator;
    const F small = x + x * t;
    const F large = 1.f - t;
    const F signedLarge = (F)((I)large | ((I)x & static_cast<std::int32_t>(0x80000000u)));
    const F y = isSmall ? small : signedLarge;
    return x == x ? y : x;
}

}  // namespace tarnwick::dsp::lanes

#pragma GCC diagnostic pop
