/*
 * Tests the reverb building blocks one by one. These are the denormal flush helpers, the delay
 * lines, Schroeder and modulated diffusers, the sine oscillator, shelves, RBJ and Butterworth
 * low-passes, and the Lag smoother. Most checks feed a unit impulse through impulseResponse and
 * use firstNonZero to find the frame where it is first heard. Filters are measured instead by
 * their settled answer to DC and to an alternating signal, or against coefficients recomputed in
 * double precision.
 */
#include "effects/kvsp/kvsp_HalcyraBlocks.h"
#include "dsp/kvsp_numeric.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <complex>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace tarnwick::dsp::halcyra;

// Frames of a block's answer to a unit impulse.
template <typename F>
std::vector<float> impulseResponse(int frames, F&& process) {
    // process is called once per frame with 1 on frame 0 and 0 after. The lambda carries the
    // block's state through its captures.
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) out[static_cast<std::size_t>(i)] = process(i == 0 ? 1.f : 0.f);
    return out;
}

// Returns -1 when every value is zero, so a test expecting an index fails if the impulse never
// came out.
int firstNonZero(const std::vector<float>& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.f) return static_cast<int>(i);
    return -1;
}

// 1e-39 and -1e-40 are subnormal and become zero. FLT_MIN, the smallest normal float, and 1e-12
// pass through unchanged.
TEST(HalcyraBlocks, FlushZeroesExactlyTheSubnormalRange) {
    struct Case {
        float in, want;
    };
    const Case cases[] = {
        {0.f, 0.f},         {-0.f, 0.f},          {1e-39f, 0.f},    {-1e-40f, 0.f},
        {FLT_MIN, FLT_MIN}, {-FLT_MIN, -FLT_MIN}, {1e-12f, 1e-12f}, {1.f, 1.f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kvsp_flushDenormal(c.in), c.want) << c.in;
        // The plain flush never returns -0: a zero result is always positive, even for -0 or a
        // negative subnormal input.
        EXPECT_FALSE(std::signbit(kvsp_flushDenormal(c.in)) && c.want == 0.f) << c.in;
        // The sign-keeping variant agrees except that a zero keeps its sign.
        const float kept = kvsp_flushDenormalKeepSignedZero(c.in);
        EXPECT_EQ(kept, c.want) << c.in;
        // The sign-keeping variant keeps -0 for a -0 input, but a negative subnormal such as
        // -1e-40 still flushes to +0.
        EXPECT_EQ(std::signbit(kept), c.in == 0.f ? std::signbit(c.in) : std::signbit(c.want)) << c.in;
    }
}

// Delay truncates a time to samples; the multi-tap line and the diffuser
// round it.
TEST(HalcyraBlocks, TimesBecomeSamplesByTruncationOrRounding) {
    // At 0.02 ms, 0.882 samples truncate to a zero delay but round to 1.
    struct Case {
        float rate, ms;
        long truncated, rounded;
    };
    const Case cases[] = {
        {44100.f, 2.f, 88, 88},      // 88.2
        {44100.f, 2.01f, 88, 89},    // 88.641
        {44100.f, 0.02f, 0, 1},      // 0.882
        {48000.f, 1.f, 48, 48},      // exact
        {96000.f, 4.77f, 457, 458},  // 457.92
    };
    for (const auto& c : cases) {
        // A capacity of 10000 covers every case, the largest being 458 samples.
        Delay delay(10000);
        delay.setAudioSamplingRate(c.rate);
        delay.setDelayTime(c.ms);
        EXPECT_EQ(delay.getDelaySamples(), c.truncated) << c.ms << " ms at " << c.rate;

        MultitapDelay multitap(10000, 1);
        multitap.setAudioSamplingRate(c.rate);
        multitap.setDelayTime(c.ms);
        // The main length and tap 0 are given the same time, and both must round the same way.
        multitap.setDelayTime(0, c.ms);
        EXPECT_EQ(multitap.getLength(), c.rounded) << c.ms << " ms at " << c.rate;
        EXPECT_EQ(multitap.getTapSamples(0), c.rounded) << c.ms << " ms at " << c.rate;

        Diffuser diffuser(10000, 0.5f);
        diffuser.setAudioSamplingRate(c.rate);
        diffuser.setDelayTime(c.ms);
        EXPECT_EQ(diffuser.getLength(), c.rounded) << c.ms << " ms at " << c.rate;
    }
}

// Delay(100) clamps a request to 0..99. Zero is heard on the same frame, and a negative request
// acts as zero.
TEST(HalcyraBlocks, DelayFromZeroToFullLength) {
    struct Case {
        long requested, heardAt;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {99, 99}, {100, 99}, {100000, 99}, {-5, 0}};
    for (const auto& c : cases) {
        Delay delay(100);
        delay.setDelaySamples(c.requested);
        const auto out = impulseResponse(300, [&](float x) { return delay.process(x); });
        EXPECT_EQ(firstNonZero(out), c.heardAt) << c.requested;
        // The heard sample is exactly 1, so the delay adds no gain.
        EXPECT_EQ(out[static_cast<std::size_t>(c.heardAt)], 1.f) << c.requested;
    }
}

// The new capacity comes from the old: 8820 * 48000 / 44100 = 9600, plus 4. Setting the same rate
// again scales by 1 but still adds the margin.
TEST(HalcyraBlocks, RateChangesScaleCapacitiesWithTheirMargins) {
    Delay delay(8820);
    delay.setAudioSamplingRate(48000.f);
    EXPECT_EQ(delay.getCapacity(), 9604);  // 9600 + 4
    delay.setAudioSamplingRate(48000.f);
    EXPECT_EQ(delay.getCapacity(), 9608);  // the margin is added on every call

    Diffuser diffuser;
    diffuser.setAudioSamplingRate(48000.f);
    // The diffuser's capacity is rounded and gets no margin, so setting the same rate twice
    // changes nothing.
    EXPECT_EQ(diffuser.getCapacity(), 4354);  // 4353.74 rounded, no margin
    diffuser.setAudioSamplingRate(48000.f);
    EXPECT_EQ(diffuser.getCapacity(), 4354);
}

// The main output and each tap must hear the impulse on exactly their own delay.
TEST(HalcyraBlocks, MultitapMainOutputAndTapsHearTheirDelays) {
    MultitapDelay line(1000, 3);
    line.setDelaySamples(100ul);
    const long taps[] = {10, 50, 100};
    for (int k = 0; k < 3; ++k) line.setDelaySamples(k, static_cast<unsigned long>(taps[k]));
    std::vector<float> tapOut[3];
    const auto main = impulseResponse(400, [&](float x) {
        float t[3];
        const float y = line.process(x, t);
        for (int k = 0; k < 3; ++k) tapOut[k].push_back(t[k]);
        return y;
    });
    EXPECT_EQ(firstNonZero(main), 100);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(firstNonZero(tapOut[k]), taps[k]) << "tap " << k;
}

// A multitap length may equal the whole capacity, unlike Delay, which stops at capacity - 1.
TEST(HalcyraBlocks, MultitapLengthCanBeTheWholeBuffer) {
    MultitapDelay line(64, 1);
    line.setDelaySamples(64ul);
    line.setDelaySamples(0, 64ul);
    float tap = 0.f;
    const auto main = impulseResponse(200, [&](float x) { return line.process(x, &tap); });
    EXPECT_EQ(firstNonZero(main), 64);
    EXPECT_EQ(line.getLength(), 64);
}

// No taps are needed here. 22.72 ms is 1001.95 samples, over the capacity of 1000, so the length
// stays at 500.
TEST(HalcyraBlocks, MultitapLengthBeyondCapacityIsIgnoredButItsTimeIsKept) {
    MultitapDelay line(1000, 0);
    line.setDelaySamples(500ul);
    line.setDelayTime(22.72f);  // 1001.95 samples: more than the buffer holds
    EXPECT_EQ(line.getLength(), 500);
    EXPECT_FLOAT_EQ(line.getDelayTime(), 22.72f);
    line.setAudioSamplingRate(44100.f);  // grows the buffer by its 4-sample margin
    EXPECT_EQ(line.getCapacity(), 1004);
    // The rate change grows the capacity to 1004 and re-applies the kept time, so round(1001.95) =
    // 1002 now fits.
    EXPECT_EQ(line.getLength(), 1002);
}

// A tap longer than its line would read before the oldest sample; it is
// refused and the tap keeps hearing where it was.
TEST(HalcyraBlocks, MultitapTapsBeyondTheLineAreRefused) {
    // A tap of 150 against a main length of 100 is refused, and tap 0 stays at 10.
    MultitapDelay line(1000, 1);
    line.setDelaySamples(100ul);
    line.setDelaySamples(0, 10ul);
    line.setDelaySamples(0, 150ul);
    EXPECT_EQ(line.getTapSamples(0), 10);
    line.setDelayTime(0, 1000.f);  // 44100 samples: beyond even the capacity
    EXPECT_EQ(line.getTapSamples(0), 10);

    float tap = 0.f;
    std::vector<float> taps;
    impulseResponse(300, [&](float x) {
        const float y = line.process(x, &tap);
        taps.push_back(tap);
        return y;
    });
    // The refused settings leave the working tap heard at 10.
    EXPECT_EQ(firstNonZero(taps), 10);
}

// Tap 0 at 700 and tap 1 at 20 on an 800-sample line. The line is then cut to 100, below tap 0.
TEST(HalcyraBlocks, MultitapTapsStayInsideAShrunkenLine) {
    MultitapDelay line(1000, 2);
    line.setDelaySamples(800ul);
    line.setDelaySamples(0, 700ul);
    line.setDelaySamples(1, 20ul);
    float t[2];
    for (int i = 0; i < 650; ++i) line.process(1.f, t);  // move every index far along the old length
    line.setDelaySamples(100ul);
    // Tap 1's 20 samples fit the new length, so its delay is kept as it was.
    EXPECT_EQ(line.getTapSamples(1), 20);  // still fits: placed again
    for (int i = 0; i < 1000; ++i) {
        line.process(0.f, t);
        // Every tap read index must stay inside the shortened line on every frame.
        ASSERT_LT(line.getTapIndex(0), line.getLength());
        ASSERT_LT(line.getTapIndex(1), line.getLength());
    }
    line.setDelaySamples(0ul);  // a zero length: every read is slot 0
    for (int i = 0; i < 10; ++i) {
        line.process(0.f, t);
        ASSERT_EQ(line.getTapIndex(0), 0);
    }
}

TEST(HalcyraBlocks, AllpassDelayHearsAnImpulseAfterDelayPlusOne) {
    struct Case {
        float d;
        int heardAt;
    };
    // The read point never goes further back than capacity - 2, so a longer
    // request can not wrap round into a short delay.
    const Case cases[] = {{10.f, 11}, {0.f, 2}, {0.5f, 2}, {98.f, 99}, {500.f, 99}, {-30.f, 1}};
    for (const auto& c : cases) {
        AllpassDelay line(100);
        line.setDelaySamples(c.d);
        const auto out = impulseResponse(300, [&](float x) { return line.process(x); });
        EXPECT_EQ(firstNonZero(out), c.heardAt) << c.d;
    }
}

// A Schroeder allpass with g = 0.5 and a 100-sample delay.
TEST(HalcyraBlocks, DiffuserIsASchroederAllpass) {
    const float g = 0.5f;
    Diffuser d(100, g);
    const auto out = impulseResponse(3000, [&](float x) { return d.process(x); });
    // The feedforward path gives g at once.
    EXPECT_FLOAT_EQ(out[0], g);
    // The first pass through the loop gives 1 - g^2, and each later pass multiplies by -g.
    EXPECT_FLOAT_EQ(out[100], 1.f - g * g);
    EXPECT_FLOAT_EQ(out[200], -g * (1.f - g * g));
    double energy = 0.0;
    for (float y : out) energy += double(y) * y;
    // The total is g^2 + (1 - g^2)^2 / (1 - g^2) = 1. After 30 passes the remaining terms are
    // negligible, hence the 1e-3 tolerance.
    EXPECT_NEAR(energy, 1.0, 1e-3);  // all-pass: the impulse's energy is kept
}

TEST(HalcyraBlocks, DiffuserRefusesLengthsAndTapsThatDoNotFit) {
    Diffuser d(100, 0.5f);
    d.setDelayLength(50);
    d.setTap1Length(20);
    const int tapIndex = d.getTap1Index();
    // 101 is over the capacity of 100, so the length stays at 50.
    d.setDelayLength(101);
    EXPECT_EQ(d.getLength(), 50);
    // A tap time of exactly 50 samples reaches the length and is refused, but the time is still
    // stored, as the next check shows.
    d.setTap1Time(50.f / 44.1f);  // exactly the length: at the limit, refused
    EXPECT_EQ(d.getTap1Index(), tapIndex);
    EXPECT_NEAR(d.getTap1Time(), 50.f / 44.1f, 1e-6f);
    d.setTap2Time(49.f / 44.1f);
    // An accepted tap sits 49 slots behind the write index, wrapped modulo 50. For example, a
    // write index of 10 gives (10 - 49 + 50) % 50 = 11.
    EXPECT_EQ(d.getTap2Index(), (d.getWriteIndex() - 49 + 50) % 50);
}

// After 300 frames the tap and write indices are far past 60. Cutting the length to 60 must pull
// all three back inside it.
TEST(HalcyraBlocks, DiffuserTapsStayInsideAShrunkenLength) {
    Diffuser d(400, 0.5f);
    d.setTap1Length(390);
    d.setTap2Length(5);
    float taps[2];
    for (int i = 0; i < 300; ++i) d.process(1.f, taps);
    d.setDelayLength(60);
    for (int i = 0; i < 1000; ++i) {
        d.process(0.f, taps);
        ASSERT_LT(d.getTap1Index(), d.getLength());
        ASSERT_LT(d.getTap2Index(), d.getLength());
        ASSERT_LT(d.getWriteIndex(), d.getLength());
    }
}

// Taps at 30 and 70 read the signal stored in the loop.
TEST(HalcyraBlocks, DiffuserTapsReadTheStoredSignal) {
    Diffuser d(100, 0.5f);
    d.setTap1Length(30);
    d.setTap2Length(70);
    std::vector<float> tap1, tap2;
    impulseResponse(100, [&](float x) {
        float t[2];
        const float y = d.process(x, t);
        tap1.push_back(t[0]);
        tap2.push_back(t[1]);
        return y;
    });
    EXPECT_EQ(firstNonZero(tap1), 30);
    EXPECT_EQ(firstNonZero(tap2), 70);
    EXPECT_FLOAT_EQ(tap1[30], 1.f);  // the loop's stored v, not the output
}

// With coefficient 0 the diffuser is a plain delay. With no depth, a length of 100 is heard at
// frame 101 with unit gain.
TEST(HalcyraBlocks, ModulatedDiffuserWithoutDepthDelaysByLengthPlusOne) {
    ModulatedDiffuser d;
    d.setCoefficient(0.f);
    d.setModulationDepth(0.f);
    d.setDelayLength(100);
    const auto out = impulseResponse(300, [&](float x) { return d.process(x); });
    EXPECT_EQ(firstNonZero(out), 101);
    EXPECT_FLOAT_EQ(out[101], 1.f);
}

// At its longest delay the sweep would reach past the buffer; the line then
// holds the delay at its longest instead of wrapping round to a short one.
TEST(HalcyraBlocks, ModulatedDiffuserAtItsLongestDelay) {
    // Depth 8 at a 1000-sample length, which is also the maximum, so the buffer is exactly 1000
    // long.
    ModulatedDiffuser d;
    d.setMaxDelayLength(1000);
    d.setCoefficient(0.f);
    d.setModulationDepth(8.f);
    d.setModulationRate(50.f);
    d.setDelayLength(1000);
    EXPECT_EQ(d.getLength(), 1000);
    EXPECT_EQ(d.getLine().getCapacity(), 1000);
    // The starts accumulate on top of earlier runs, so each impulse meets the modulation at a
    // different phase.
    for (int start : {0, 250, 600}) {
        for (int i = 0; i < start; ++i) d.process(0.f);
        const auto out = impulseResponse(3000, [&](float x) { return d.process(x); });
        const int first = firstNonZero(out);
        // The sweep may shorten the delay by at most depth plus 2, but must never go past the
        // buffer's end.
        EXPECT_GE(first, 1000 - 8 - 2) << "impulse at " << start;
        EXPECT_LE(first, 1000) << "impulse at " << start;
        for (float y : out) ASSERT_TRUE(std::isfinite(y));
    }
}

// Without setFrequency the oscillator gives exactly 0 on every call.
TEST(HalcyraBlocks, SineOscillator) {
    SineOsc still;
    still.init(44100.f);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(still.process(), 0.f);

    SineOsc osc;
    osc.init(44100.f);
    osc.setFrequency(441.f);
    for (int n = 1; n <= 2000; ++n)
        ASSERT_NEAR(osc.process(), std::sin(2.0 * std::numbers::pi * 441.0 * n / 44100.0), 1e-4) << n;
    osc.updateSamplingRate(88200.f);
    // The increment is frequency * 512 / rate, which is 2.56 here. That makes 512 phase units per
    // cycle, recomputed from the kept frequency when the rate changes.
    EXPECT_FLOAT_EQ(osc.getIncrement(), 441.f * 512.f / 88200.f);
}

// Magnitude of a filter at DC and at Nyquist, after it settles.
template <typename Filter>
std::pair<double, double> dcAndNyquist(Filter& f) {
    // 20000 samples of 1 let the filter settle, and the last output is its DC gain, sign included.
    float y = 0.f;
    for (int i = 0; i < 20000; ++i) y = f.process(1.f);
    const double dc = y;
    // Alternating ±1 is a signal at Nyquist, and the last |y| is the gain there.
    for (int i = 0; i < 20000; ++i) y = f.process(i % 2 ? -1.f : 1.f);
    return {dc, std::fabs(y)};
}

// Without setGain, the high shelf passes noise unchanged to within 1e-6 and the low shelf inverts
// it.
TEST(HalcyraBlocks, ShelvesAtZeroDecibelsPassOrInvert) {
    CmooreShelf high(CmooreShelf::kHighShelf), low(CmooreShelf::kLowShelf);
    high.setAudioSamplingRate(48000.f);
    low.setAudioSamplingRate(48000.f);
    std::uint32_t seed = 1;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float x = float(seed >> 8) / float(1 << 24) * 2.f - 1.f;
        ASSERT_NEAR(high.process(x), x, 1e-6f);
        ASSERT_NEAR(low.process(x), -x, 1e-6f);
    }
}

TEST(HalcyraBlocks, ShelfGains) {
    struct Case {
        std::uint8_t type;
        float gainDb;
        double dc, nyquist, tol;
    };
    const Case cases[] = {
        {CmooreShelf::kLowShelf, 6.f, -1.995, 1.0, 0.1},  // about s at DC, inverted
        {CmooreShelf::kLowShelf, -6.f, -0.501, 1.0, 0.05},
        {CmooreShelf::kHighShelf, -12.f, 1.0, 0.251, 0.01},  // 1 at DC, about s at Nyquist
        {CmooreShelf::kHighShelf, -6.f, 1.0, 0.501, 0.02},
    };
    for (const auto& c : cases) {
        CmooreShelf shelf(c.type);
        shelf.setGain(c.gainDb);
        const auto [dc, nyquist] = dcAndNyquist(shelf);
        EXPECT_NEAR(dc, c.dc, c.tol) << int(c.type) << " " << c.gainDb;
        EXPECT_NEAR(nyquist, c.nyquist, c.tol) << int(c.type) << " " << c.gainDb;
    }
}

// The coefficients are compared at 44100 Hz, after normalising by a0 = 1 + alpha. The check on a2
// confirms the sinh form of alpha.
TEST(HalcyraBlocks, RbjLowPassUsesTheSinhBandwidthForm) {
    for (const auto& [f, q] : {std::pair{1000.f, 0.707f}, std::pair{12000.f, 1.31f}}) {
        RbjLowPass lp(f, q);
        const double w = 2.0 * std::numbers::pi * f / 44100.0;
        const double alpha = std::sin(w) * std::sinh(1.0 / (2.0 * q));
        const double a0 = 1.0 + alpha;
        EXPECT_NEAR(lp.getB0(), (1.0 - std::cos(w)) / 2.0 / a0, 1e-6) << f;
        EXPECT_NEAR(lp.getB1(), (1.0 - std::cos(w)) / a0, 1e-6) << f;
        EXPECT_NEAR(lp.getA1(), -2.0 * std::cos(w) / a0, 1e-6) << f;
        EXPECT_NEAR(lp.getA2(), (1.0 - alpha) / a0, 1e-6) << f;
    }
}

// The sections take alpha = sin(w) sinh(1 / 2Q), a little more damping than
// the cookbook's sin(w) / 2Q: about -4.4 dB at the corner rather than -3 dB.
TEST(HalcyraBlocks, ButterworthLowPassFollowsItsSections) {
    // The reference sums the dB response of two biquad sections, Q 0.54 and Q 1.31, both at a 12
    // kHz corner.
    auto reference = [](double hz) {
        double db = 0.0;
        for (double q : {0.54, 1.31}) {
            const double w0 = 2.0 * std::numbers::pi * 12000.0 / 44100.0;
            const double alpha = std::sin(w0) * std::sinh(1.0 / (2.0 * q));
            const double c = std::cos(w0);
            const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * hz / 44100.0);
            const auto num = (1.0 - c) / 2.0 * (1.0 + 2.0 * z + z * z);
            const auto den = (1.0 + alpha) - 2.0 * c * z + (1.0 - alpha) * z * z;
            db += 20.0 * std::log10(std::abs(num / den));
        }
        return db;
    };
    // The measured response is the peak over the second half of a 0.2 s sine, which skips the
    // filter's start-up transient.
    auto measured = [](double hz) {
        ButterworthLP4 lp;
        lp.setAudioSamplingRate(44100.f);
        lp.setFrequency(12000.f);
        double peak = 0.0;
        for (int n = 0; n < 8820; ++n) {
            const float y = lp.process(float(std::sin(2.0 * std::numbers::pi * hz * n / 44100.0)));
            if (n > 4410) peak = std::max(peak, double(std::fabs(y)));
        }
        return 20.0 * std::log10(peak);
    };
    // 19 kHz lies close to Nyquist at 22050 Hz, where the two sections cut hard.
    for (double hz : {100.0, 5000.0, 12000.0, 16000.0, 19000.0}) EXPECT_NEAR(measured(hz), reference(hz), 0.1) << hz;
    EXPECT_NEAR(reference(100.0), 0.0, 0.01);
    EXPECT_NEAR(reference(12000.0), -4.4, 0.1);
}

TEST(HalcyraBlocks, LagSettlesOnItsTargetAndFlushesToZero) {
    Lag lag;
    lag.setTime(0.005f, 48000.f);
    // exp(-1 / 240) ≈ 0.99584 per sample for 5 ms at 48 kHz.
    EXPECT_FLOAT_EQ(lag.coefficient, float(std::exp(-1.0 / (48000.0 * 0.005))));
    lag.state = 1.f;
    lag.target = 0.f;
    // Decaying from 1 at that rate would fall below FLT_MIN after about 20950 steps. 100000 steps
    // cover that point many times over, and no step may return a subnormal.
    for (int i = 0; i < 100000; ++i) {
        const float s = lag.step();
        ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL) << i;
    }
    // The state ends exactly at 0, flushed rather than stuck at a tiny value.
    EXPECT_EQ(lag.state, 0.f);
}

}  // namespace
