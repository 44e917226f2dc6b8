#pragma once
// Phase conversions of the operators' vector kernels that give, lane by lane,
// exactly what the scalar operator code gives, in fewer steps (operator 4's
// feedback loop waits through every one of them). OperatorsTest compares them
// with the scalar forms, halves included.

#include <cstdint>
#include <type_traits>

#include "engine/Lanes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tarnwick::dsp::lanes {

// A u32 phase in quarter cycles, float(x) x 2^-30 correctly rounded, as
// (high 16 bits) x 2^-14 + (low 16 bits) x 2^-30: both parts exact, one
// rounding (unsignedToFloat with its scaling folded in, one step shorter).
template <class U, class F = std::conditional_t<sizeof(U) == 16, v4f, v8f>>
[[gnu::always_inline]] inline F quarters(U x) {
    using I = typename IntsOf<F>::I;
    return __builtin_convertvector((I)(x >> 16), F) * 0x1p-14f +
           __builtin_convertvector((I)(x & 0xFFFFu), F) * 0x1p-30f;
}

using v4d = double __attribute__((vector_size(32)));
using v4l = std::int64_t __attribute__((vector_size(32)));

namespace phase_detail {
// regenPhase for four lanes, one AVX register of doubles: the result's low
// 32 bits in each 64-bit lane.
template <class D, class L>
[[gnu::always_inline]] inline L regenPhaseBits(D y) {
    constexpr double kShift = 0x1.8p21;
    const D shifted = y + kShift;
    const D rest = y - (shifted - kShift);  // exact; +-2^-32 at a tie
    const L negative = y < 0.0;
    const D half = negative ? D{} - 0x1p-32 : D{} + 0x1p-32;
    const D away = negative ? D{} - 0x1p-31 : D{} + 0x1p-31;
    return (L)(rest == half ? shifted + away : shifted);
}
}  // namespace phase_detail

// regenPhase(level, previous + beforePrevious, regen) is
// roundToPhase(level x ((previous + beforePrevious) x 0.5) x regen x 2^32), the
// regeneration of operator 4's feedback loop, for levels and regeneration in
// 0..1 and outputs in -1..1, with fewer steps in the loop's chain:
//  - the products by 0.5 and 2^32 are exact, so they move to the end as 2^31
//    (a value the flush of tiny results would change rounds to 0 either way);
//  - y x 2^31, rounded, in double lanes: adding 1.5 x 2^21 to y (|y| <= 2)
//    leaves a double whose last bit is worth 2^-31, so its low 32 bits are
//    y x 2^31 rounded to nearest even, wrapped; where that rounded a half
//    toward zero, one more step away gives the halves-away rounding.
// (In halves of four lanes: wider double vectors than a register are taken
// apart lane by lane.)
[[gnu::always_inline]] inline v8u regenPhase(v8f level, v8f sum, v8f regen) {
    const v8f y = level * sum * regen;
    const v4l low =
        phase_detail::regenPhaseBits<v4d, v4l>(__builtin_convertvector(__builtin_shufflevector(y, y, 0, 1, 2, 3), v4d));
    const v4l high =
        phase_detail::regenPhaseBits<v4d, v4l>(__builtin_convertvector(__builtin_shufflevector(y, y, 4, 5, 6, 7), v4d));
    return (v8u)__builtin_shufflevector((v8i)low, (v8i)high, 0, 2, 4, 6, 8, 10, 12, 14);
}

}  // namespace tarnwick::dsp::lanes

#pragma GCC diagnostic pop
