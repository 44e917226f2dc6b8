/*
 * Checks the stereo decimator's half-band kernels against a Kaiser-windowed sinc design recomputed
 * in double, then checks the cascade for each factor: reported latency and alignment, the path of
 * an impulse, unit gain at DC, agreement with a plain convolve-and-drop cascade on noise, and that
 * clear() empties the history. Factor 2 uses the 2:1 stage alone, 4 puts the 4:2 stage before it,
 * and 8 puts the 8:4 stage before both.
 */
#include "engine/Decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tarnwick::dsp {
namespace {

// Modified Bessel function I0 by its power series, each term being the previous times (x/2)^2/k^2;
// it stops once a term falls below 1e-20 of the sum.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; term > 1e-20 * sum; ++k) {
        term *= (x * 0.5) * (x * 0.5) / (double(k) * k);
        sum += term;
    }
    return sum;
}

// The windowed-sinc half-band design, computed afresh in double.
std::vector<double> designHalfband(int taps) {
    const int c = (taps - 1) / 2;
    // Kaiser's beta formula 0.1102 (A - 8.7) with A = 140 dB of stopband attenuation.
    const double beta = 0.1102 * (140.0 - 8.7);
    std::vector<double> h(static_cast<std::size_t>(taps));
    double sum = 0.0;
    for (int k = 0; k < taps; ++k) {
        const int d = k - c;
        double s = 0.5;
        // Half-band sinc: 0.5 at the centre, exactly 0 at even nonzero offsets, sin(pi d/2)/(pi d)
        // at odd ones.
        if (d != 0) s = d % 2 == 0 ? 0.0 : std::sin(std::numbers::pi * d / 2) / (std::numbers::pi * d);
        // r runs from -1 at the first tap to 1 at the last; the max keeps rounding at the ends
        // from giving a negative square root argument.
        const double r = 2.0 * k / (taps - 1) - 1.0;
        const double w = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
        h[static_cast<std::size_t>(k)] = s * w;
        sum += s * w;
    }
    // Normalising to a sum of 1 gives unit gain at DC, which ConstantPassesWithUnitGain relies on.
    for (double& v : h) v /= sum;
    return h;
}

template <std::size_t N>
void expectKernel(const std::array<float, N>& table, double nextToCentre, double outermost, const char* label) {
    const std::vector<double> want = designHalfband(static_cast<int>(N));
    const std::size_t c = (N - 1) / 2;
    double sum = 0.0;
    for (std::size_t k = 0; k < N; ++k) {
        // 4e-8 allows for rounding the double design to float, while symmetry and the zero taps
        // must hold exactly.
        EXPECT_NEAR(table[k], want[k], 4e-8) << label << " tap " << k;
        EXPECT_EQ(table[k], table[N - 1 - k]) << label << " symmetric at " << k;
        const std::size_t distance = k > c ? k - c : c - k;
        if (distance != 0 && distance % 2 == 0) {
            EXPECT_EQ(table[k], 0.f) << label << " tap " << k;
        }
        sum += table[k];
    }
    EXPECT_NEAR(sum, 1.0, 1e-7) << label;
    EXPECT_NEAR(table[c], 0.5, 1e-7) << label;
    EXPECT_NEAR(table[c + 1], nextToCentre, 1e-7) << label;
    EXPECT_NEAR(table[0], outermost, 1e-12) << label;
}

TEST(Halfband, KernelsFollowTheWindowedSincDesign) {
    expectKernel(kHalfbandEightToFour, 0.3085766, -1.042942e-07, "8:4");
    expectKernel(kHalfbandFourToTwo, 0.3133087, 7.449585e-08, "4:2");
    expectKernel(kHalfbandTwoToOne, 0.3177505, -2.4832e-08, "2:1");
}

struct TimingCase {
    int factor, oversampledLatency, hostLatency, alignment;
};
// alignment is factor x hostLatency - oversampledLatency, e.g. 8 x 39 - 309 = 3; the oversampled
// latency adds each stage's centre delay scaled by the stages before it, 15 + 2 x 21 + 4 x 63 =
// 309 for factor 8.
constexpr TimingCase kTimings[] = {{1, 0, 0, 0}, {2, 63, 32, 1}, {4, 147, 37, 1}, {8, 309, 39, 3}};

// Runs n host frames of a stereo oversampled signal through a fresh chain.
std::vector<detail::StereoSample> decimate(int factor, const std::vector<float>& left,
                                           const std::vector<float>& right) {
    StereoDecimator chain;
    chain.setFactor(factor);
    const std::size_t frames = left.size() / static_cast<std::size_t>(factor);
    std::vector<detail::StereoSample> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = i * static_cast<std::size_t>(factor);
        // Each call consumes factor consecutive oversampled samples per channel and yields one
        // host frame.
        chain.process(&left[at], &right[at], out[i].left, out[i].right);
    }
    return out;
}

TEST(DecimatorChain, TimingPerFactor) {
    for (const auto& c : kTimings) {
        const DecimatorTiming t = decimatorTiming(c.factor);
        EXPECT_EQ(t.oversampledLatency, c.oversampledLatency) << c.factor;
        EXPECT_EQ(t.hostLatency, c.hostLatency) << c.factor;
        EXPECT_EQ(t.alignment, c.alignment) << c.factor;
        StereoDecimator chain;
        chain.setFactor(c.factor);
        EXPECT_EQ(chain.latency(), c.hostLatency);
        EXPECT_EQ(chain.alignmentDelay(), c.alignment);
    }
}

// A unit impulse on the first oversampled sample lands on one host sample, exactly
// the reported latency later; every other output is exactly 0 because the impulse
// only ever meets centre taps.
TEST(DecimatorChain, UnitImpulseComesOutAtTheLatency) {
    for (const auto& c : kTimings) {
        const int frames = 64;
        std::vector<float> left(static_cast<std::size_t>(frames * c.factor), 0.f);
        std::vector<float> right = left;
        left[0] = 1.f;
        // The right channel carries -2 so that each channel is checked to scale on its own.
        right[0] = -2.f;
        const auto out = decimate(c.factor, left, right);
        float gain = 1.f;
        // Taps 15, 21 and 63 are the centres of the three kernels, and the impulse passes through
        // each, so the expected gain is their product.
        if (c.factor >= 8) gain *= kHalfbandEightToFour[15];
        if (c.factor >= 4) gain *= kHalfbandFourToTwo[21];
        if (c.factor >= 2) gain *= kHalfbandTwoToOne[63];
        for (int i = 0; i < frames; ++i) {
            const float want = i == c.hostLatency ? gain : 0.f;
            EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(i)].left, want) << "factor " << c.factor << " frame " << i;
            EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(i)].right, -2.f * want)
                << "factor " << c.factor << " frame " << i;
        }
    }
}

TEST(DecimatorChain, ConstantPassesWithUnitGain) {
    for (const auto& c : kTimings) {
        const int frames = 200;
        const std::vector<float> left(static_cast<std::size_t>(frames * c.factor), 0.75f);
        const std::vector<float> right(left.size(), -0.25f);
        const auto out = decimate(c.factor, left, right);
        // After 200 frames every kernel history is full of the constant, so the last output is the
        // constant times the kernel sum of 1.
        EXPECT_NEAR(out.back().left, 0.75f, 1e-6f) << c.factor;
        EXPECT_NEAR(out.back().right, -0.25f, 1e-6f) << c.factor;
    }
}

// Plain full convolution followed by dropping every other output, stage by stage.
std::vector<double> referenceStage(const std::vector<double>& x, const std::vector<double>& h) {
    std::vector<double> y(x.size() / 2, 0.0);
    for (std::size_t m = 0; m < y.size(); ++m)
        for (std::size_t k = 0; k < h.size(); ++k)
            if (2 * m >= k) y[m] += h[k] * x[2 * m - k];
    return y;
}

template <std::size_t N>
std::vector<double> asDouble(const std::array<float, N>& taps) {
    return {taps.begin(), taps.end()};
}

TEST(DecimatorChain, MatchesAPlainCascadeOnNoise) {
    for (const auto& c : kTimings) {
        const int frames = 300;
        const std::size_t n = static_cast<std::size_t>(frames * c.factor);
        std::vector<float> left(n), right(n);
        std::uint32_t s = 0x12345678u;
        for (std::size_t i = 0; i < n; ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // xorshift32 noise: the top 24 bits scaled by 2^-23 span [0, 2), and subtracting 1
            // gives [-1, 1).
            left[i] = static_cast<float>(s >> 8) * 0x1p-23f - 1.f;
            right[i] = 0.5f * left[i] - 0.25f;
        }
        std::vector<double> x(n + static_cast<std::size_t>(c.alignment), 0.0);
        // Delaying the reference input by alignment zeros, then cutting it back to n, lines up the
        // samples the plain cascade keeps with those the chain keeps.
        for (std::size_t i = 0; i < n; ++i) x[i + static_cast<std::size_t>(c.alignment)] = left[i];
        x.resize(n);
        std::vector<double> y = x;
        if (c.factor >= 8) y = referenceStage(y, asDouble(kHalfbandEightToFour));
        if (c.factor >= 4) y = referenceStage(y, asDouble(kHalfbandFourToTwo));
        if (c.factor >= 2) y = referenceStage(y, asDouble(kHalfbandTwoToOne));
        const auto out = decimate(c.factor, left, right);
        ASSERT_EQ(out.size(), y.size());
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(out[i].left, y[i], 2e-6) << c.factor << " frame " << i;
    }
}

TEST(DecimatorChain, ClearForgetsHistory) {
    StereoDecimator chain;
    chain.setFactor(8);
    const float loud[8] = {1, -1, 1, -1, 1, 1, 1, 1};
    float l = 0.f, r = 0.f;
    for (int i = 0; i < 50; ++i) chain.process(loud, loud, l, r);
    chain.clear();
    const float zero[8] = {};
    for (int i = 0; i < 50; ++i) {
        chain.process(zero, zero, l, r);
        // Exact zeros after clear() show that nothing of the loud input survives in any stage.
        ASSERT_EQ(l, 0.f);
        ASSERT_EQ(r, 0.f);
    }
}

}  // namespace
}  // namespace tarnwick::dsp
