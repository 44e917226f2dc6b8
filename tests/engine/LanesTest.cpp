#include "engine/Lanes.h"

// Eight-lane vectors stay inside this test.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <limits>

namespace tarnwick::dsp::lanes {
namespace {

std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof(b));
    return b;
}

// Every float from -bound to bound in steps of `stride` bit patterns on each
// side of zero (both signs, the subnormals included), eight lanes at a time.
template <class Check>
void sweep(float bound, std::uint32_t stride, Check check) {
    const std::uint32_t top = bitsOf(bound);
    for (std::uint32_t sign : {0u, 0x80000000u})
        for (std::uint64_t u = 0; u <= top; u += 8ull * stride) {
            v8i words;
            for (int l = 0; l < 8; ++l) {
                const std::uint64_t w = std::min<std::uint64_t>(u + static_cast<std::uint64_t>(l) * stride, top);
                words[l] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) | sign);
            }
            check((v8f)words);
        }
}

// The approximations against the C library over their whole input range; the
// bounds are the ones stated in Lanes.h. The stride is odd, so the lanes see
// every residue of the low mantissa bits.
TEST(Lanes, TanhStaysWithinItsBoundOverEveryInput) {
    double worstAbsolute = 0.0, worstRelativeSmall = 0.0;
    sweep(std::numeric_limits<float>::max(), 257, [&](v8f x) {
        const v8f y = tanhApprox(x);
        const v4f narrow = tanhApprox(v4f{x[0], x[1], x[2], x[3]});
        for (int l = 0; l < 8; ++l) {
            const double want = std::tanh(static_cast<double>(x[l]));
            const double error = std::fabs(y[l] - want);
            worstAbsolute = std::max(worstAbsolute, error);
            if (std::fabs(x[l]) < 0.55f && want != 0.0)
                worstRelativeSmall = std::max(worstRelativeSmall, error / std::fabs(want));
            if (l < 4) {
                ASSERT_EQ(bitsOf(narrow[l]), bitsOf(y[l])) << "four and eight lanes agree";
            }
        }
    });
    EXPECT_LT(worstAbsolute, 1.1e-7);
    EXPECT_LT(worstRelativeSmall, 1e-7);
    std::printf("tanh: absolute error %.3g, relative error under 0.55 %.3g\n", worstAbsolute, worstRelativeSmall);
    // Infinities saturate, NaN stays NaN.
    const v4f special = tanhApprox(v4f{INFINITY, -INFINITY, NAN, 0.f});
    EXPECT_EQ(special[0], 1.f);
    EXPECT_EQ(special[1], -1.f);
    EXPECT_TRUE(std::isnan(special[2]));
    EXPECT_EQ(special[3], 0.f);
}

TEST(Lanes, ExpStaysWithinItsBoundOverItsRange) {
    double worstRelative = 0.0;
    sweep(87.f, 61, [&](v8f x) {
        const v8f y = expApprox(x);
        for (int l = 0; l < 8; ++l) {
            const double want = std::exp(static_cast<double>(x[l]));
            worstRelative = std::max(worstRelative, std::fabs(y[l] - want) / want);
        }
    });
    EXPECT_LT(worstRelative, 2.5e-7);
    std::printf("exp: relative error %.3g\n", worstRelative);
}

TEST(Lanes, TransposeSwapsRowsAndColumns) {
    v8f r[8];
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) r[i][k] = static_cast<float>(10 * i + k);
    transpose(r);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) ASSERT_EQ(r[i][k], static_cast<float>(10 * k + i)) << i << ", " << k;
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
