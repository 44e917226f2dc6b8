/*
 * Checks the Lunesse processor's building blocks and its four modes: fractional and allpass
 * delays, oscillator tables and ramps, mode selection, flanger feedback, chorus lanes, diffusor
 * control rate, the frequency shifter and the delay bounds at high sample rates. Seeded noise and
 * sine helpers make every input repeatable. `prepared` builds a processor for a rate and a list of
 * parameter settings, and `run` pushes a stereo buffer through `processStereoBlock` in fixed-size
 * blocks. Expected values are either traced by hand from the delay arithmetic or taken from a
 * second processor that runs a frame-by-frame path, compared bit for bit.
 */
#include "effects/kvsp/kvsp_Lunesse.h"

#include "tests/kvsp/SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Lunesse = kvsp_Lunesse;

// Draws uniform values in [-amplitude, amplitude) from a Mersenne Twister seeded with `seed`, so a
// given seed yields the same input on every run.
std::vector<float> noise(size_t n, unsigned seed, float amplitude = 0.9f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

// Writes a 0.5-amplitude sine at `hz` for sample rate `rate`, starting at phase zero.
std::vector<float> sine(size_t n, double hz, double rate) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return v;
}

// The processor as the modulation slot prepares it: the three internal mix
// indices at 1, then the given settings.
std::unique_ptr<Lunesse> prepared(float rate, std::initializer_list<std::pair<int, float>> settings) {
    auto fx = std::make_unique<Lunesse>();
    fx->setAudioSamplingRate(rate);
    // These three indices are set before the caller's list, so a later entry such as {11, 0} in
    // the chorus test overrides them.
    for (int i : {11, 17, 23}) fx->setParameter(i, 1.f);
    for (auto [i, v] : settings) fx->setParameter(i, v);
    return fx;
}

struct Stereo {
    std::vector<float> left, right;
};

// Only left.size() drives the loop, so `right` must be at least as long as `left`. The last block
// is short when the length is not a multiple of `block`.
Stereo run(Lunesse& fx, const std::vector<float>& left, const std::vector<float>& right, int block = 16) {
    Stereo out{std::vector<float>(left.size()), std::vector<float>(left.size())};
    for (size_t i = 0; i < left.size(); i += size_t(block)) {
        const int n = int(std::min(size_t(block), left.size() - i));
        fx.processStereoBlock(&left[i], &right[i], &out.left[i], &out.right[i], n);
    }
    return out;
}

// Largest absolute sample in [from, min(to, size)). An empty range returns 0.
float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.f;
    for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST(LunesseBlocks, FractionalDelayWeightsAndImpulses) {
    struct Case {
        float d;
        std::int64_t delay;
        float weight;
    };
    // A 16-sample line writes at 8, so the longer delays wrap the read
    // position through the buffer's start.
    constexpr Case kCases[] = {
        {0.25f, 1, 0.75f}, {3.f, 3, 1.f},   {10.3f, 10, 0.7f},
        {13.5f, 13, 0.5f}, {1e9f, 14, 1.f},  // cut to the buffer length minus 2
        {-3.f, 1, 1.f},                      // negative delays act as zero
    };
    // Each case builds fresh lines, so no delay or history carries over from the previous case.
    for (const auto& c : kCases) {
        Lunesse::InterpDelay interp(16);
        Lunesse::AllpassDelay allpass(16);
        interp.setDelaySamples(c.d);
        allpass.setDelaySamples(c.d);
        // For 10.3, the integer delay is 10 and the weight on that tap is 1 - 0.3 = 0.7. A 1e9
        // request is cut to 14, so D + 1 = 15 still lies inside the 16-sample line.
        EXPECT_EQ(interp.delay, c.delay) << c.d;
        EXPECT_NEAR(interp.weight, c.weight, 1e-6f) << c.d;
        // The read index must stay in [0, size) even when the delay reaches back past the start of
        // the buffer.
        ASSERT_GE(interp.read, 0) << c.d;
        ASSERT_LT(interp.read, interp.size) << c.d;

        // Linear: the impulse lands on D (weight) and D + 1 (1 - weight).
        // Allpass: w at D + 1, then 1 - w^2, then each sample times -w.
        std::vector<float> lin, ap;
        for (int n = 0; n < 16; ++n) {
            lin.push_back(interp.process(n == 0 ? 1.f : 0.f));
            ap.push_back(allpass.process(n == 0 ? 1.f : 0.f));
        }
        const auto D = size_t(c.delay);
        const float w = c.weight;
        for (size_t n = 0; n < 16; ++n) {
            // With weight 1, which is the case for whole-number delays, the whole impulse sits on
            // D and nothing lands on D + 1.
            const float wantLin = n == D ? w : n == D + 1 ? 1.f - w : 0.f;
            // Worked case: for 13.5 (D = 13, w = 0.5) the allpass gives 0.5 at n = 14 and 1 - 0.25
            // = 0.75 at n = 15.
            const float wantAp = n < D + 1 ? 0.f : n == D + 1 ? w : (1.f - w * w) * std::pow(-w, float(n - D - 2));
            EXPECT_NEAR(lin[n], wantLin, 1e-6f) << c.d << " n=" << n;
            EXPECT_NEAR(ap[n], wantAp, 1e-6f) << c.d << " n=" << n;
        }
    }
}

TEST(LunesseBlocks, OscillatorTablesAndRampCounts) {
    Lunesse::Osc tri, flange;
    tri.buildTriangle();
    flange.buildFlangeShape();
    EXPECT_EQ(tri.table[127], 127.f / 128.f);
    EXPECT_EQ(tri.table[128], 127.f / 128.f);
    // fabs lets both +0 and -0 pass at the zero crossings.
    for (int i : {0, 255, 256, 511}) EXPECT_EQ(std::fabs(tri.table[i]), 0.f) << i;
    EXPECT_EQ(*std::max_element(tri.table.begin(), tri.table.end()), 127.f / 128.f);
    EXPECT_EQ(flange.table[511], 0.f);
    EXPECT_FLOAT_EQ(flange.table[510], -(1.f - (126.f / 128.f) * (126.f / 128.f)));
    // A phasor of exactly 1 reads the last entry rather than wrapping round to entry 0.
    EXPECT_EQ(tri.atPhasor(1.f), tri.table[511]);
    // Phasor 0.5 falls midway between entries 255 and 256, so the linear read gives their mean.
    EXPECT_FLOAT_EQ(tri.atPhasor(0.5f), 0.5f * (tri.table[255] + tri.table[256]));

    struct Case {
        float time;
        std::int64_t count;
    };
    // 0.0001 s at 44100 Hz is 4.41 samples, giving 4. 0.00001 s is 0.441 samples, yet the count is
    // 1, not 0. 0.1 s gives 4410.
    constexpr Case kCases[] = {{0.0001f, 4}, {0.00001f, 1}, {0.1f, 4410}};
    for (const auto& c : kCases) {
        Lunesse::Ramp r;
        r.setTime(c.time, 44100.f);
        EXPECT_EQ(r.riseCount, c.count) << c.time;
        EXPECT_EQ(r.fallCount, c.count) << c.time;
    }
    Lunesse::Ramp r;
    r.setTime(0.0001f, 44100.f);
    // With a count of 4 the ramp climbs 1/4 per sample toward the input, then holds at 1.
    for (float want : {0.25f, 0.5f, 0.75f, 1.f, 1.f}) EXPECT_FLOAT_EQ(r.process(1.f), want);
}

TEST(Lunesse, ModeRoundingAndNames) {
    struct Case {
        float value;
        int mode;
    };
    // Values round to the nearest mode, with halves going up (0.5 to 1, 1.5 to 2, 2.5 to 3), and
    // are clamped to 0..3.
    constexpr Case kCases[] = {{1.4f, 1}, {2.5f, 3}, {-2.f, 0}, {9.f, 3}, {0.49f, 0}, {0.5f, 1}, {1.5f, 2}, {-0.7f, 0}};
    Lunesse fx;
    for (const auto& c : kCases) {
        fx.setParameter(0, c.value);
        EXPECT_EQ(fx.getMode(), c.mode) << c.value;
    }
    const std::string names[] = {"Flanger", "Chorus", "Diffusor", "Freq Shift"};
    for (int m = 0; m < 4; ++m) EXPECT_EQ(Lunesse::getModeName(m), names[m]);
    // Indices outside 0..3 return an empty string, not null.
    EXPECT_STREQ(Lunesse::getModeName(4), "");
    EXPECT_STREQ(Lunesse::getModeName(-1), "");
}

TEST(Lunesse, ReselectedModeStartsFromSilence) {
    auto fx = prepared(48000.f, {{0, 1.f}, {9, 40.f}});
    const auto in = noise(9600, 1);
    run(*fx, in, in);
    fx->setParameter(0, 2.f);
    run(*fx, in, in);
    fx->setParameter(0, 1.f);
    const std::vector<float> zeros(256, 0.f);
    const auto out = run(*fx, zeros, zeros);
    // Going chorus, then diffusor, then back to chorus must leave no trace of the earlier noise:
    // silent input gives exact zeros.
    EXPECT_EQ(peak(out.left), 0.f);
    EXPECT_EQ(peak(out.right), 0.f);
}

TEST(LunesseFlanger, FeedbackConstants) {
    struct Case {
        float db;
        float invert;
        float target;
    };
    // -6.1 dB is 10^(-6.1/20) = 0.49545, and invert flips its sign. -60 dB is 0.001.
    constexpr Case kCases[] = {
        {-60.f, 1.f, -0.001f},
        {-6.1f, 1.f, -0.49545f},
        {-6.1f, 0.f, 0.49545f},
        {-28.f, 0.f, 0.039811f},
    };
    for (const auto& c : kCases) {
        auto fx = prepared(48000.f, {{5, c.db}, {6, c.invert}});
        EXPECT_NEAR(fx->getFlangerFeedbackTarget(), c.target, 2e-5f) << c.db;
        const auto in = noise(9600, 2);  // 0.2 s: twice the ramp time
        run(*fx, in, in);
        // Once the ramp has run, the smoothed gain must sit within 2e-4 of the target.
        EXPECT_NEAR(fx->getFlangerFeedbackGain(), c.target, 2e-4f) << c.db;
    }
}

TEST(LunesseFlanger, StableAtHighestFeedback) {
    // -6.1 dB on two summed lines is a loop gain just under 1: the tail rings
    // long but dies away.
    for (float invert : {0.f, 1.f})
        for (float manual : {-5.f, 0.f, 5.f}) {
            auto fx = prepared(48000.f, {{5, -6.1f}, {6, invert}, {3, manual}, {1, 1.f}, {2, 2.f}, {4, 1.f}});
            auto in = noise(48000 * 4, 9);
            std::fill(in.begin() + 4800, in.end(), 0.f);  // 0.1 s of noise, then silence
            const auto out = run(*fx, in, in, 64);
            const float loud = peak(out.left, 0, 48000);
            EXPECT_TRUE(std::isfinite(loud));
            EXPECT_LT(peak(out.left), 200.f) << invert << " " << manual;
            // The last 0.1 s must lie at least 60 dB below the loudest peak of the first second.
            EXPECT_LT(peak(out.left, out.left.size() - 4800), loud * 1e-3f) << invert << " " << manual;
            EXPECT_LT(peak(out.right, out.right.size() - 4800), loud * 1e-3f) << invert << " " << manual;
        }
}

TEST(LunesseChorus, MixZeroIsExactlyDry) {
    const auto left = noise(9600, 3), right = noise(9600, 4);
    for (float ensemble : {0.f, 1.f}) {
        // Fresh: the mix ramp never leaves 0.
        auto fresh = prepared(48000.f, {{0, 1.f}, {7, 1.f}, {10, -3.f}, {12, ensemble}, {11, 0.f}});
        auto out = run(*fresh, left, right);
        // memcmp demands bit equality, so any rounding difference, or even -0 against +0, fails.
        EXPECT_EQ(std::memcmp(out.left.data(), left.data(), left.size() * sizeof(float)), 0) << ensemble;
        EXPECT_EQ(std::memcmp(out.right.data(), right.data(), right.size() * sizeof(float)), 0) << ensemble;

        // From mix 1: exact once the 50 ms ramp has landed.
        auto moved = prepared(48000.f, {{0, 1.f}, {7, 1.f}, {10, -3.f}, {12, ensemble}});
        run(*moved, left, right);
        moved->setParameter(11, 0.f);
        out = run(*moved, left, right);
        // Frame 2400 is 50 ms at 48 kHz, where the mix ramp has landed.
        for (size_t i = 2400; i < left.size(); ++i) {
            ASSERT_EQ(out.left[i], left[i]) << ensemble << " " << i;
            ASSERT_EQ(out.right[i], right[i]) << ensemble << " " << i;
        }
    }
}

TEST(LunesseChorus, EnsembleOutputIsBounded) {
    // Full-scale square input, highest feedback and depth: the ensemble clips
    // into -1 .. 1; the fluid network stays finite.
    std::vector<float> square(48000 * 2);
    // The square holds each sign for 40 samples: an 80-sample period, 600 Hz at 48 kHz.
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 40) % 2 ? 1.f : -1.f;
    for (float ensemble : {1.f, 0.f}) {
        auto fx = prepared(48000.f, {{0, 1.f}, {7, 1.f}, {8, 0.5f}, {9, 10.f}, {10, -3.f}, {12, ensemble}});
        const auto out = run(*fx, square, square);
        const float p = std::max(peak(out.left), peak(out.right));
        EXPECT_TRUE(std::isfinite(p)) << ensemble;
        // The ensemble must stay within -1..1. The fluid network is only held below 1e3.
        EXPECT_LE(p, ensemble != 0.f ? 1.f : 1e3f) << ensemble;
    }
}

// The ensemble runs its six voices side by side as lanes; that must give, bit
// for bit, what the voices give one after another, frame after frame: at
// several rates, depths, times and feedbacks, through a time change mid-run,
// in blocks of any length, and at a rate where the longest delay is cut to
// the line.
TEST(LunesseChorus, EnsembleLanesGiveWhatTheFramePathGives) {
    struct Case {
        const char* label;
        float rate, depth, rateHz, timeMs, feedbackDb, changedTimeMs;
        int block;
    };
    constexpr Case kCases[] = {
        {"48 kHz, full depth", 48000.f, 1.f, 0.5f, 10.f, -3.f, 40.f, 16},
        {"44.1 kHz, shallow, one frame", 44100.f, 0.2f, 3.f, 2.f, -20.f, 5.f, 1},
        {"96 kHz, fast, odd blocks", 96000.f, 0.7f, 8.f, 25.f, -6.f, 1.f, 37},
        {"384 kHz, cut to the line", 384000.f, 1.f, 0.5f, 40.f, -3.f, 40.f, 64},
    };
    for (const Case& c : kCases) {
        const std::initializer_list<std::pair<int, float>> settings = {{0, 1.f},      {12, 1.f},
                                                                       {7, c.depth},  {8, c.rateHz},
                                                                       {9, c.timeMs}, {10, c.feedbackDb}};
        auto lanes = prepared(c.rate, settings);
        auto frames = prepared(c.rate, settings);
        const size_t n = 12000;
        const auto left = noise(n, 21), right = noise(n, 22);
        std::vector<float> l1(n), r1(n), l2(n), r2(n);
        // A zero-length block lets the reference enter chorus mode before `processChorusFrames` is
        // called on it directly.
        frames->processStereoBlock(left.data(), right.data(), l2.data(), r2.data(), 0);  // enters the mode
        for (size_t i = 0; i < n; i += size_t(c.block)) {
            // The block that contains frame n/2 = 6000 gets the time change on both processors
            // before it runs, so both see the change at the same block boundary.
            if (i <= n / 2 && n / 2 < i + size_t(c.block))
                for (Lunesse* fx : {lanes.get(), frames.get()}) fx->setParameter(9, c.changedTimeMs);
            const int count = int(std::min(size_t(c.block), n - i));
            lanes->processStereoBlock(&left[i], &right[i], &l1[i], &r1[i], count);
            frames->processChorusFrames(&left[i], &right[i], &l2[i], &r2[i], count);
        }
        EXPECT_EQ(std::memcmp(l1.data(), l2.data(), n * sizeof(float)), 0) << c.label;
        EXPECT_EQ(std::memcmp(r1.data(), r2.data(), n * sizeof(float)), 0) << c.label;
        // Beyond the output, each voice's delay, read and write positions must match exactly.
        for (int v = 0; v < 6; ++v) {
            EXPECT_EQ(lanes->getChorusVoice(v).delay, frames->getChorusVoice(v).delay) << c.label << " voice " << v;
            EXPECT_EQ(lanes->getChorusVoice(v).read, frames->getChorusVoice(v).read) << c.label << " voice " << v;
            EXPECT_EQ(lanes->getChorusVoice(v).write, frames->getChorusVoice(v).write) << c.label << " voice " << v;
        }
    }
}

TEST(LunesseDiffusor, ControlUpdatesEvery16Samples) {
    // Stage L1's delay moves only at control updates (the time ramp is still
    // running, so every update moves it).
    auto stageL1 = [](const Lunesse& fx) {
        const auto& line = fx.getVaporStage(1).line;
        return std::pair{line.delay, line.weight};
    };
    const auto in = noise(200, 5);
    auto single = prepared(48000.f, {{0, 2.f}});
    auto blocky = prepared(48000.f, {{0, 2.f}});
    float out[2];
    auto before = stageL1(*single);
    for (int n = 0; n < 64; ++n) {
        single->processStereoBlock(&in[size_t(n)], &in[size_t(n)], &out[0], &out[1], 1);
        const auto after = stageL1(*single);
        // With single-sample blocks, the delay changes only at n = 0, 16, 32 and 48.
        EXPECT_EQ(after != before, n % 16 == 0) << n;
        before = after;
    }

    // A 40-sample block runs updates before samples 0, 16 and 32 and leaves
    // the counter at 8: the next update comes 8 samples later.
    std::vector<float> sink(40);
    blocky->processStereoBlock(in.data(), in.data(), sink.data(), sink.data(), 40);
    EXPECT_EQ(blocky->getVaporCounter(), 8);
    before = stageL1(*blocky);
    for (int n = 0; n < 24; ++n) {
        blocky->processStereoBlock(&in[size_t(40 + n)], &in[size_t(40 + n)], &out[0], &out[1], 1);
        const auto after = stageL1(*blocky);
        // The 40-sample block left 8 samples to go, so the change falls at n = 8, which is overall
        // sample 48 = 3 × 16.
        EXPECT_EQ(after != before, n == 8) << n;
        before = after;
    }
}

TEST(LunesseShift, ShiftedSinePeaksAtInputPlusShift) {
    constexpr double kRate = 48000.0;
    struct Case {
        const char* label;
        float amount, biDirectional;
        double in, wantLeft, wantRight;
    };
    constexpr Case kCases[] = {
        {"+100 %: up 1000 Hz", 1.f, 0.f, 440.0, 1440.0, 1440.0},
        {"-100 %: down 1000 Hz", 0.f, 0.f, 1500.0, 500.0, 500.0},
        {"dead band: no shift", 0.5f, 0.f, 700.0, 700.0, 700.0},
        {"bi-directional: right goes down", 1.f, 1.f, 1500.0, 2500.0, 500.0},
    };
    for (const auto& c : kCases) {
        // Mode 3 is the frequency shifter. The expected peaks treat amount 1 as +1000 Hz, 0 as
        // -1000 Hz and 0.5 as no shift, with bi-directional sending the right channel the other
        // way.
        auto fx = prepared(float(kRate), {{0, 3.f}, {19, 0.f}, {21, c.amount}, {22, 0.f}, {24, c.biDirectional}});
        const auto in = sine(48000, c.in, kRate);
        const auto out = run(*fx, in, in);
        // Only the last 16384 samples are analysed, so the shifter has settled after a second of
        // input.
        const std::vector<float> tailL(out.left.end() - 16384, out.left.end());
        const std::vector<float> tailR(out.right.end() - 16384, out.right.end());
        // Each channel's spectral peak must fall within 5 Hz of the expected frequency.
        EXPECT_NEAR(probe::spectralPeak(tailL, 100.0, 3000.0, 5.0, kRate), c.wantLeft, 5.0) << c.label;
        EXPECT_NEAR(probe::spectralPeak(tailR, 100.0, 3000.0, 5.0, kRate), c.wantRight, 5.0) << c.label;
    }
}

TEST(LunesseShift, HilbertPairIsInQuadratureAcrossTheBand) {
    for (float rate : {48000.f, 96000.f})
        for (double hz : {20.0, 50.0, 100.0, 300.0, 1000.0, 3000.0, 6000.0, 10000.0}) {
            Lunesse::HilbertPair h;
            h.design(rate);
            const size_t n = size_t(rate);
            std::vector<float> in(n / 2), quad(n / 2);
            // One second of sine runs through the pair. Only the second half is kept, so the
            // filters have settled.
            for (size_t k = 0; k < n; ++k) {
                float i = 0.f, q = 0.f;
                h.process(float(std::sin(2.0 * std::numbers::pi * hz * double(k) / rate)), i, q);
                if (k >= n / 2) in[k - n / 2] = i, quad[k - n / 2] = q;
            }
            // The ratio of single-bin DFTs at the test frequency must have a phase of -90° (±0.5°)
            // and a magnitude of 1 (±1e-3): equal level, in quadrature.
            const auto ratio = probe::dft(in, hz, rate) / probe::dft(quad, hz, rate);
            EXPECT_NEAR(std::arg(ratio) * 180.0 / std::numbers::pi, -90.0, 0.5) << rate << " " << hz;
            EXPECT_NEAR(std::abs(ratio), 1.0, 1e-3) << rate << " " << hz;
        }
}

TEST(Lunesse, DelaysStayInsideTheirBuffersAtHighRates) {
    // The longest settings: chorus 57 ms, diffusor 39 ms, flanger 5.9 ms. At
    // 192 kHz they fit; above it they are cut to the buffer length minus 2.
    struct Case {
        float rate;
        bool cut;
    };
    constexpr Case kCases[] = {{192000.f, false}, {384000.f, true}, {768000.f, true}};
    for (const auto& c : kCases) {
        auto fx = prepared(
            c.rate,
            {{7, 1.f}, {8, 0.5f}, {9, 40.f}, {10, -3.f}, {13, 1.f}, {14, 5.f}, {15, 1.f}, {1, 1.f}, {3, 5.f}, {4, 1.f}});
        // A quarter second of noise at each rate is enough to move every line through its range.
        const auto in = noise(size_t(c.rate * 0.25f), 6);
        std::int64_t longest[3] = {0, 0, 0};  // by mode: flanger, chorus, diffusor
        // Each mode runs with both ensemble settings before the next mode is chosen.
        for (int mode : {1, 2, 0}) {
            fx->setParameter(0, float(mode));
            for (float ensemble : {1.f, 0.f})  // the fluid network leaves voice 6 where the ensemble put it
            {
                fx->setParameter(12, ensemble);
                std::vector<float> l(64), r(64);
                for (size_t i = 0; i + 64 <= in.size(); i += 64) {
                    fx->processStereoBlock(&in[i], &in[i], l.data(), r.data(), 64);
                    ASSERT_TRUE(std::isfinite(l[0]) && std::isfinite(r[0])) << c.rate << " mode " << mode;
                    // Only the running mode's lines count towards the longest
                    // delay: the others may still hold their start delays.
                    auto check = [&](const Lunesse::DelayLine& line, int kind) {
                        // A delay of at most size - 2 keeps the interpolation's D + 1 tap inside
                        // the line.
                        ASSERT_LE(line.delay, line.size - 2);
                        ASSERT_GE(line.read, 0);
                        ASSERT_LT(line.read, line.size);
                        ASSERT_GE(line.write, 0);
                        ASSERT_LT(line.write, line.size);
                        if (kind == mode) longest[kind] = std::max(longest[kind], line.delay);
                    };
                    for (int v = 0; v < 6; ++v) check(fx->getChorusVoice(v), 1);
                    for (int s = 0; s < 10; ++s) check(fx->getVaporStage(s).line, 2);
                    for (int f = 0; f < 4; ++f) check(fx->getFlangerLine(f), 0);
                }
            }
        }
        // The longest chorus and diffusor delays reach exactly the buffer length minus 2 only at
        // the rates that cut them.
        EXPECT_EQ(longest[1] == Lunesse::kChorusLineSize - 2, c.cut) << c.rate;
        EXPECT_EQ(longest[2] == Lunesse::kDiffuserLineSize - 2, c.cut) << c.rate;
        if (!c.cut) {
            // At 192 kHz the longest delays must be real, not clipped: more than 50 ms of chorus
            // and 35 ms of diffusor.
            EXPECT_GT(longest[1], std::int64_t(0.05f * c.rate)) << c.rate;
            EXPECT_GT(longest[2], std::int64_t(0.035f * c.rate)) << c.rate;
        }
    }
}

TEST(Lunesse, ExtremeSettingsStayFiniteAndInsideTheBuffers) {
    // Far outside what the modulation slot passes: huge or negative rates and
    // times; non-finite values are ignored.
    auto fx = prepared(48000.f, {{2, 1e30f},
                                 {1, 1e6f},
                                 {3, -1e9f},
                                 {4, 1e9f},
                                 {8, -5.f},
                                 {9, 1e9f},
                                 {14, 1e30f},
                                 {15, 1e9f},
                                 {20, -1.f},
                                 {21, 1e9f},
                                 {19, 1e9f},
                                 {10, std::nanf("")},
                                 {5, INFINITY}});
    const auto in = noise(4800, 8);
    for (float mode : {0.f, 1.f, 2.f, 3.f})
        for (float ensemble : {0.f, 1.f}) {
            fx->setParameter(0, mode);
            fx->setParameter(12, ensemble);
            const auto out = run(*fx, in, in);
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << mode << " " << i;
            for (int v = 0; v < 6; ++v) ASSERT_LE(fx->getChorusVoice(v).delay, Lunesse::kChorusLineSize - 2);
            for (int s = 0; s < 10; ++s) ASSERT_LE(fx->getVaporStage(s).line.delay, Lunesse::kDiffuserLineSize - 2);
        }
    // 0.039811 is what -28 dB gives in the feedback test; the INFINITY sent to index 5 left that
    // value in place.
    EXPECT_NEAR(fx->getFlangerFeedbackTarget(), 0.039811f, 2e-5f) << "the infinite feedback level was ignored";
}

}  // namespace
