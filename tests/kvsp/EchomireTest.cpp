/*
 * Tests the kvsp_Echomire stereo delay and its FADDelay line at 48 kHz. The line tests cover the
 * read head gliding to a new time, the length cap at extreme rates and the looping mode. The
 * effect tests cover time limits, high-cut tracking, right-time linking, saturation shape,
 * ping-pong routing, width and the loop switch. Most effect tests build a Fixture so that the
 * output carries only the first delayed repeat. They then feed it an impulse in 16-frame blocks
 * and find where the repeat lands with loudestIndex.
 */
#include "effects/kvsp/kvsp_Echomire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kRate = 48000.f;
// 48 samples per millisecond, so 250 ms is 12000 samples; the 250 * 48 and 100 * 48 expectations
// below come from this.
constexpr float kSamplesPerMs = kRate / 1000.f;
using Echo = kvsp_Echomire;

// A fully wet, flat delay as the chain's wrapper prepares it.
struct Fixture {
    Echo echo;
    explicit Fixture(float timeMs = 500.f) {
        echo.setAudioSamplingRate(kRate);
        echo.setParameter(Echo::kMix, 1.f);
        echo.setParameter(Echo::kIndependentRight, 1.f);
        // Cutoffs set this wide keep the filters from reshaping the impulse, so the repeat's peak
        // stays on one sample.
        echo.setParameter(Echo::kLowCutHz, 5.f);
        echo.setParameter(Echo::kHighCutHz, 30000.f);
        // At -200 dB the recirculated signal is negligible, so the loudest output sample is the
        // first repeat rather than a later one.
        echo.setParameter(Echo::kFeedbackDb, -200.f);
        setTime(timeMs);
        // Clearing after the time is set puts the read head straight at that distance (the line
        // test checks distance() right after clear), so no glide from a default time is running.
        echo.recalcDelayTimes();
        echo.clear();
    }
    void setTime(float ms) {
        echo.setParameter(Echo::kTimeLeft, ms);
        echo.setParameter(Echo::kTimeRight, ms);
    }
    // Runs blocks of 16 frames; the impulse (if any) goes in at frame 0.
    void run(int frames, float impulseL, float impulseR, std::vector<float>& outL, std::vector<float>& outR) {
        // Outputs are resized and zeroed to frames; frames must be at least 1, since frame 0 of
        // the input is written.
        outL.assign(static_cast<std::size_t>(frames), 0.f);
        outR.assign(static_cast<std::size_t>(frames), 0.f);
        std::vector<float> inL(outL.size(), 0.f), inR(outR.size(), 0.f);
        inL[0] = impulseL;
        inR[0] = impulseR;
        // The last block is shorter when frames is not a multiple of 16, which std::min handles.
        for (int i = 0; i < frames; i += 16)
            echo.processStereoBlock(&inL[i], &inR[i], &outL[i], &outR[i], std::min(16, frames - i));
    }
};

// A strict comparison keeps the earliest index on ties, so an all-zero vector returns from.
int loudestIndex(const std::vector<float>& v, int from = 0) {
    int best = from;
    for (int i = from; i < static_cast<int>(v.size()); ++i)
        if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
    return best;
}

// After each time change, the gap to the target may not grow by more than 0.01 samples per
// processed sample. Within 20 target-lengths it must close to 1 sample: for 250 ms, the target is
// 12000 samples and the loop runs 240000 samples.
TEST(EchomireLine, ReadHeadGlidesMonotonicallyToANewTime) {
    for (float toMs : {250.f, 900.f}) {
        Echo::FADDelay line;
        line.init(2000.f, kRate);
        line.setDelayTime(500.f);
        line.clear();
        EXPECT_FLOAT_EQ(line.distance(), 500.f * kSamplesPerMs);
        line.setDelayTime(toMs);
        const float target = toMs * kSamplesPerMs;
        float previousGap = std::fabs(line.distance() - target);
        for (int i = 0; i < 20 * static_cast<int>(target); ++i) {
            line.process(0.f);
            const float gap = std::fabs(line.distance() - target);
            ASSERT_LE(gap, previousGap + 1e-2f) << toMs << " sample " << i;
            previousGap = gap;
        }
        EXPECT_NEAR(line.distance(), target, 1.f) << toMs;
    }
}

// The line's length grows with the rate; at rates no interface runs at it
// stays capped, and the conversion that sizes it stays defined (the
// sanitizer build checks float-to-int overflow).
TEST(EchomireLine, LengthStaysBoundedAtHugeRates) {
    for (float rate : {48000.f, 768000.f, 1e9f, 2e9f, 3e38f}) {
        Echo::FADDelay line;
        line.init(Echo::kMaxDelayMs, rate);
        line.setDelayTime(1000.f);
        line.clear();
        EXPECT_LE(line.capacity(), static_cast<std::size_t>(Echo::FADDelay::kMaxLength)) << rate;
        // At 48 kHz the line must hold at least 96000 samples, two per hertz of rate. At the
        // larger rates the floor is kMaxLength, which is also the ceiling.
        const double wanted = std::min<double>(Echo::FADDelay::kMaxLength, 2.0 * rate);
        EXPECT_GE(static_cast<double>(line.capacity()), wanted) << rate;
        for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(line.process(i == 0 ? 1.f : 0.f))) << rate;
    }
}

// One period is 4800 samples. An 8-sample burst of 0.6 in round 0 must come back with exactly the
// same peak in rounds 1 to 5, so the loop neither decays nor grows.
TEST(EchomireLine, LoopRecirculatesAtUnityAndLimitsNewInput) {
    Echo::FADDelay line;
    line.init(2000.f, kRate);
    line.setDelayTime(100.f);
    line.clear();
    line.setLooping(true);
    const int period = static_cast<int>(100.f * kSamplesPerMs);
    std::vector<float> peaks;
    for (int round = 0; round < 6; ++round) {
        float peak = 0.f;
        for (int i = 0; i < period; ++i) {
            const float in = (round == 0 && i < 8) ? 0.6f : 0.f;
            peak = std::max(peak, std::fabs(line.process(in)));
        }
        peaks.push_back(peak);
    }
    for (int round = 2; round < 6; ++round) EXPECT_FLOAT_EQ(peaks[round], peaks[1]) << round;
    EXPECT_NEAR(peaks[1], 0.6f, 1e-6f);
    // Layering more on top stops at full scale.
    float peak = 0.f;
    // A period of 0.9 is laid over the 0.6 loop; the result must come near full scale but never
    // pass 1.
    for (int i = 0; i < 3 * period; ++i) peak = std::max(peak, std::fabs(line.process(i < period ? 0.9f : 0.f)));
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(peak, 0.99f);
}

// Three cases. In the first, six seconds of silence let the heads finish the glide before the
// impulse. In the second, the impulse goes in at once, so its repeat lands between 12100 and 24000
// samples. In the third, sync reads the time in beats, so 0.5 at 120 BPM is 250 ms with no glide.
TEST(Echomire, FreeTimeChangeGlidesAndSyncedDivisionJumps) {
    std::vector<float> l, r;
    {
        Fixture f(500.f);
        f.setTime(250.f);
        f.run(48000 * 6, 0.f, 0.f, l, r);  // let the heads glide
        f.run(48000, 0.5f, 0.f, l, r);
        EXPECT_NEAR(loudestIndex(l), 250 * 48, 2) << "free: converged to the new time";
    }
    {
        Fixture f(500.f);
        f.setTime(250.f);
        f.run(48000, 0.5f, 0.f, l, r);
        const int arrival = loudestIndex(l);
        EXPECT_GT(arrival, 250 * 48 + 100) << "free: the first repeat still rides the glide";
        EXPECT_LT(arrival, 500 * 48);
    }
    {
        Fixture f(500.f);
        f.echo.setBPM(120.0);
        f.echo.setParameter(Echo::kSync, 1.f);
        f.setTime(0.5f);  // half a beat: 250 ms
        f.run(48000, 0.5f, 0.f, l, r);
        EXPECT_NEAR(loudestIndex(l), 250 * 48, 2) << "synced: the new division is there at once";
    }
}

TEST(Echomire, TimesAreLimitedAndTheHighCutFollowsThem) {
    struct Case {
        const char* label;
        bool synced;
        float time, highCut;
        float wantDelayMs, wantCutHz;
    };
    // The expected cutoffs equal the set high cut minus 1.9 Hz per ms of delay, clamped to 200 Hz
    // and 0.45 fs (21600 Hz). For example, 8000 - 1.9 * 1000 = 6100. Times are held to at least 4
    // ms, and 32 beats at 120 BPM (16000 ms) come out at 2000 ms.
    constexpr Case kCases[] = {
        {"1000 ms darkens 8 kHz", false, 1000.f, 8000.f, 1000.f, 6100.f},
        {"2000 ms", false, 2000.f, 8000.f, 2000.f, 4200.f},
        {"never below 200 Hz", false, 2000.f, 1000.f, 2000.f, 200.f},
        {"never above 0.45 fs", false, 10.f, 40000.f, 10.f, 0.45f * kRate},
        {"too short", false, 1.f, 8000.f, 4.f, 8000.f - 1.9f * 4.f},
        {"8 bars at 120 BPM", true, 32.f, 8000.f, 2000.f, 4200.f},
    };
    for (const auto& c : kCases) {
        Echo echo;
        echo.setAudioSamplingRate(kRate);
        echo.setBPM(120.0);
        echo.setParameter(Echo::kSync, c.synced ? 1.f : 0.f);
        // Only the left time is set, yet both lines are checked, so with independent-right left at
        // its default the right line takes the left time and cutoff.
        echo.setParameter(Echo::kTimeLeft, c.time);
        echo.setParameter(Echo::kHighCutHz, c.highCut);
        echo.recalcDelayTimes();
        for (bool right : {false, true}) {
            EXPECT_FLOAT_EQ(echo.delayLine(right).delaySamples(), c.wantDelayMs * kSamplesPerMs) << c.label;
            EXPECT_FLOAT_EQ(echo.highCutHz(right), c.wantCutHz) << c.label;
        }
    }
}

// Turning "independent right" off links the right line to the left time
// again, at once and for every later change of the left time.
TEST(Echomire, RightTimeFollowsTheLeftAgainWhenNoLongerIndependent) {
    Echo echo;
    echo.setAudioSamplingRate(kRate);
    echo.setParameter(Echo::kIndependentRight, 1.f);
    echo.setParameter(Echo::kTimeLeft, 300.f);
    echo.setParameter(Echo::kTimeRight, 700.f);
    echo.recalcDelayTimes();
    ASSERT_FLOAT_EQ(echo.delayLine(false).delaySamples(), 300.f * kSamplesPerMs);
    ASSERT_FLOAT_EQ(echo.delayLine(true).delaySamples(), 700.f * kSamplesPerMs);

    echo.setParameter(Echo::kIndependentRight, 0.f);
    echo.recalcDelayTimes();
    EXPECT_FLOAT_EQ(echo.delayLine(true).delaySamples(), 300.f * kSamplesPerMs) << "relinked at once";
    echo.setParameter(Echo::kTimeLeft, 450.f);
    echo.recalcDelayTimes();
    EXPECT_FLOAT_EQ(echo.delayLine(false).delaySamples(), 450.f * kSamplesPerMs);
    EXPECT_FLOAT_EQ(echo.delayLine(true).delaySamples(), 450.f * kSamplesPerMs) << "follows a later left time";
}

TEST(Echomire, SaturationIsMonotoneAndNeverFoldsBack) {
    // The ramp checks every 0.001 step over -100 to 100: the curve never decreases and never
    // leaves [-1, 1].
    float previous = Echo::saturate(-100.f);
    EXPECT_EQ(previous, -1.f);
    for (float x = -100.f; x <= 100.f; x += 0.001f) {
        const float y = Echo::saturate(x);
        ASSERT_GE(y, previous) << x;
        ASSERT_LE(std::fabs(y), 1.f) << x;
        previous = y;
    }
    EXPECT_EQ(Echo::saturate(1.f), 1.f);
    EXPECT_EQ(Echo::saturate(0.f), 0.f);
    // 0.6875 is 1.5x - 0.5x^3 at x = 0.5; that cubic reaches 1 at x = 1, matching saturate(1) = 1.
    EXPECT_FLOAT_EQ(Echo::saturate(0.5f), 0.6875f);

    // feedbackTerm must also be nondecreasing at +6 dB feedback for saturation 0, 0.5 and 1, over
    // -50 to 50 in 0.01 steps.
    for (float sat : {0.f, 0.5f, 1.f}) {
        Echo echo;
        echo.setParameter(Echo::kSaturation, sat);
        echo.setParameter(Echo::kFeedbackDb, 6.f);
        float before = echo.feedbackTerm(-50.f);
        for (float w = -50.f; w <= 50.f; w += 0.01f) {
            const float f = echo.feedbackTerm(w);
            ASSERT_GE(f, before) << sat << " at " << w;
            before = f;
        }
    }

    // A loud pulse and its repeats at full feedback keep their sign: the input
    // (8) and the input plus feedback (up to 9) both flatten at +1 instead of
    // folding over the cubic's peak.
    Fixture f(20.f);
    f.echo.setParameter(Echo::kFeedbackDb, 0.f);
    f.echo.setParameter(Echo::kLowCutHz, 1.f);
    // 960 samples per repeat at 20 ms. Each of repeats 1 to 3 is checked over the 200 samples
    // where the pulse returns.
    const int period = 20 * 48;
    std::vector<float> in(4 * period, 0.f), outL(in.size()), outR(in.size());
    for (int i = 0; i < 200; ++i) in[i] = 8.f;
    // The same buffer feeds both channels; 3840 samples is a multiple of 16, so every block is
    // full.
    for (std::size_t i = 0; i < in.size(); i += 16) f.echo.processStereoBlock(&in[i], &in[i], &outL[i], &outR[i], 16);
    for (int repeat = 1; repeat < 4; ++repeat) {
        float high = -1.f, low = 1.f;
        for (int i = repeat * period; i < repeat * period + 200; ++i)
            high = std::max(high, outL[i]), low = std::min(low, outL[i]);
        EXPECT_GT(high, 0.9f) << repeat;
        EXPECT_GT(low, -0.1f) << repeat;
    }
}

TEST(Echomire, PingPongFeedsTheLeftLineOnlyAndWidthZeroIsMono) {
    Fixture f(100.f);
    f.echo.setParameter(Echo::kPingPong, 1.f);
    f.echo.setParameter(Echo::kFeedbackDb, -6.f);
    std::vector<float> l, r;
    // With the impulse on the right only, the left repeat must land at 4800 samples and the right
    // one at 9600. The right output must stay exactly zero through 7200 samples.
    f.run(48000, 0.f, 0.8f, l, r);  // input on the right only
    const int t = 100 * 48;
    EXPECT_NEAR(loudestIndex(l), t, 2) << "the mono sum enters the left line";
    EXPECT_NEAR(loudestIndex(r), 2 * t, 2) << "the right line repeats the left";
    for (int i = 0; i < t + t / 2; ++i) ASSERT_EQ(r[i], 0.f) << i;

    // Width 0 must give identical channels even with unequal inputs, a different right time and
    // half dry signal.
    Fixture g(50.f);
    g.echo.setParameter(Echo::kWidth, 0.f);
    g.echo.setParameter(Echo::kMix, 0.5f);
    g.echo.setParameter(Echo::kTimeRight, 80.f);
    g.run(9600, 0.7f, -0.2f, l, r);
    for (std::size_t i = 0; i < l.size(); ++i) ASSERT_EQ(l[i], r[i]) << i;
}

TEST(Echomire, LoopSilencesFeedbackAndGivesItBack) {
    Fixture f(30.f);
    f.echo.setParameter(Echo::kFeedbackDb, -3.f);
    const float gain = std::pow(10.f, -3.f / 20.f);
    // With loop off, 0.5 comes back scaled by 10^(-3/20), about 0.354. With loop on it is exactly
    // 0, and turning loop off restores the scaling.
    EXPECT_FLOAT_EQ(f.echo.feedbackTerm(0.5f), 0.5f * gain);
    f.echo.setParameter(Echo::kLoop, 1.f);
    EXPECT_EQ(f.echo.feedbackTerm(0.5f), 0.f);
    f.echo.setParameter(Echo::kLoop, 0.f);
    EXPECT_FLOAT_EQ(f.echo.feedbackTerm(0.5f), 0.5f * gain);
}

}  // namespace
