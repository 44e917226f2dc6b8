#include "engine/Lanes.h"

// Eight-lane vectors stay inside this test.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>


namespace tarnwick::dsp::lanes {
namespace {

std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof(b));
    return b;
}

// The lane tanh against the C library's over a stride through every float bit
// pattern (both signs, subnormals, the branch points of expm1, infinities and
// NaNs), four and eight lanes at a time. The stride is odd, so lanes see every
// residue of the low bits.
TEST(Lanes, TanhIsTheLibraryTanhBitForBit) {
    constexpr std::uint64_t kStride = 4099;
    for (std::uint64_t u = 0; u < (std::uint64_t{1} << 32); u += 8 * kStride) {
        v8i words;
        for (int l = 0; l < 8; ++l) words[l] = static_cast<std::int32_t>(static_cast<std::uint32_t>(u + l * kStride));
        const v8f x8 = (v8f)words;
        const v8f wide = tanh(x8);
        const v4f narrow = tanh(v4f{x8[0], x8[1], x8[2], x8[3]});
        for (int l = 0; l < 8; ++l) {
            const float x = x8[l];
            const float want = std::tanh(x);
            if (std::isnan(want)) {
                ASSERT_TRUE(std::isnan(wide[l])) << std::hexfloat << x;
                continue;
            }
            ASSERT_EQ(bitsOf(wide[l]), bitsOf(want)) << std::hexfloat << x;
            if (l < 4) {
                ASSERT_EQ(bitsOf(narrow[l]), bitsOf(want)) << std::hexfloat << x;
            }
        }
    }
}

TEST(Lanes, FloorAndUnsignedConversionMatchTheScalarOnes) {
    for (float x = -40.f; x <= 40.f; x += 0.0371f) {
        const v8f f = floorOf(v8f{} + x);
        ASSERT_EQ(f[0], std::floor(x)) << x;
    }
    for (const std::uint32_t u : {0u, 1u, 16777217u, 0x7fffffffu, 0x80000001u, 0xffffff7fu, 0xffffffffu}) {
        const v4f f = unsignedToFloat(v4u{} + u);
        ASSERT_EQ(f[0], static_cast<float>(u)) << u;
    }
}

}  // namespace
}  // namespace tarnwick::dsp::lanes
