#include "effects/Effect.h"
#include "effects/EffectWrappers.h"
#include "tests/kvsp/SignalProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using tarnwick::dsp::Effect;

constexpr double kRate = 48000.0;
constexpr int kBlock = 16;

// Wet = 1 - dry: on an input of 1 the output is 1 - g, so the wet share
// g = fade * mix can be read back; on an input of 0 any wet share shows.
// Counts processor clears.
class Inverter final : public Effect {
public:
    int resets = 0;
    int wetFrames = 0;

private:
    void renderWet(float* left, float* right, int frames) override {
        for (int i = 0; i < frames; ++i) {
            left[i] = 1.f - left[i];
            right[i] = 1.f - right[i];
        }
        wetFrames += frames;
    }
    void onReset() override { ++resets; }
};

// Runs blocks of constant 1 on both channels; returns the wet share of each
// frame of the left channel.
std::vector<float> runOnes(Effect& e, int frames) {
    std::vector<float> share;
    float l[kBlock], r[kBlock];
    for (int done = 0; done < frames; done += kBlock) {
        std::fill_n(l, kBlock, 1.f);
        std::fill_n(r, kBlock, 1.f);
        e.process(l, r, kBlock);
        for (float v : l) share.push_back(1.f - v);
    }
    return share;
}

TEST(Effect, BypassFadesOverTwentyMillisecondsThenSleepsAndClears) {
    probe::FlushToZero ftz;
    Inverter e;
    e.prepare(kRate, kBlock);
    ASSERT_EQ(e.fadeGain(), 1.f);
    const int resetsAtPrepare = e.resets;

    e.setBypassed(true);
    const std::vector<float> share = runOnes(e, 48000);
    // One pole of 20 ms: e^-1 of the wet share is left after 960 frames.
    EXPECT_NEAR(share[959], std::exp(-1.f), 2e-3f);
    EXPECT_TRUE(std::is_sorted(share.rbegin(), share.rend())) << "the fade never rises while bypassed";
    // Asleep at the end of the first block that ends below -80 dB: ln(1e-4) * 960 frames.
    const int firstBelow = static_cast<int>(
        std::find_if(share.begin(), share.end(), [](float g) { return g < Effect::kSleepThreshold; }) - share.begin());
    EXPECT_NEAR(firstBelow, 8842, 2);
    EXPECT_TRUE(e.isAsleep());
    EXPECT_EQ(e.resets, resetsAtPrepare + 1) << "cleared once, when it fell asleep";
    EXPECT_EQ(e.wetFrames, (firstBelow / kBlock + 1) * kBlock) << "a sleeping effect skips its processor";
    EXPECT_EQ(share.back(), 0.f);

    // Switched on again it wakes at once and rises from where it stopped.
    const float stoppedAt = e.fadeGain();
    e.setBypassed(false);
    EXPECT_FALSE(e.isAsleep());
    const std::vector<float> rising = runOnes(e, 960);
    const float c = 1.f - std::exp(-1.f / 960.f);
    EXPECT_NEAR(rising.front(), stoppedAt + c * (1.f - stoppedAt), 1e-6f);
    EXPECT_NEAR(rising[959], 1.f - (1.f - stoppedAt) * std::exp(-1.f), 1e-3f);
}

TEST(Effect, MixZeroGivesExactlyTheDryBlockWhileTheProcessorRuns) {
    probe::FlushToZero ftz;
    Inverter e;
    e.prepare(kRate, kBlock);
    e.setMixTarget(0.f);  // glides there from 1

    std::vector<float> in(4 * 48000), out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = i % 7 == 0 ? 0.f : 0.5f * std::sin(0.01f * static_cast<float>(i));
    float l[kBlock], r[kBlock];
    for (std::size_t at = 0; at < in.size(); at += kBlock) {
        std::copy_n(&in[at], kBlock, l);
        std::copy_n(&in[at], kBlock, r);
        e.process(l, r, kBlock);
        std::copy_n(l, kBlock, &out[at]);
    }
    EXPECT_EQ(e.currentMix(), 0.f);
    const std::size_t lastSecond = in.size() - 48000;
    for (std::size_t i = lastSecond; i < in.size(); ++i) ASSERT_EQ(out[i], in[i]) << "frame " << i;
    EXPECT_EQ(e.wetFrames, static_cast<int>(in.size()));
}

TEST(Effect, PreparedBypassedStartsAsleepAndTheBlockPassesUnchanged) {
    Inverter e;
    e.setBypassed(true);
    e.prepare(kRate, kBlock);
    EXPECT_TRUE(e.isAsleep());
    EXPECT_EQ(e.fadeGain(), 0.f);
    const std::vector<float> share = runOnes(e, 64);
    EXPECT_TRUE(std::all_of(share.begin(), share.end(), [](float g) { return g == 0.f; }));
    EXPECT_EQ(e.wetFrames, 0);

    // Woken and bypassed again before a block ran: it sleeps after one block.
    e.setBypassed(false);
    e.setBypassed(true);
    runOnes(e, 32);
    EXPECT_TRUE(e.isAsleep());
    EXPECT_EQ(e.wetFrames, kBlock);
}

TEST(Effect, LongBlocksRunInPiecesLikeShortOnes) {
    // Unprepared, nothing is touched; prepared, one call of 100 frames equals
    // calls of at most 16.
    Inverter unprepared;
    float l[100], r[100];
    std::fill_n(l, 100, 1.f);
    std::fill_n(r, 100, 1.f);
    unprepared.process(l, r, 100);
    EXPECT_EQ(l[50], 1.f);

    Inverter whole, pieces;
    for (Inverter* e : {&whole, &pieces}) {
        e->prepare(kRate, kBlock);
        e->setMixTarget(0.3f);
    }
    std::vector<float> a(100), b(100), c(100), d(100);
    for (int i = 0; i < 100; ++i) a[i] = b[i] = c[i] = d[i] = std::sin(0.1f * static_cast<float>(i));
    whole.process(a.data(), b.data(), 100);
    for (int at = 0; at < 100; at += kBlock) pieces.process(c.data() + at, d.data() + at, std::min(kBlock, 100 - at));
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

TEST(Effect, RatesThatAreNotPositiveSwitchAtOnce) {
    for (double rate : {0.0, -1.0, std::nan("")}) {
        Inverter e;
        e.prepare(rate, kBlock);
        e.setMixTarget(0.5f);
        const std::vector<float> share = runOnes(e, 16);
        EXPECT_FLOAT_EQ(share[0], 0.5f) << rate;
    }
}

// A bypassed effect that has slept comes back without its old tail; one that
// is switched off and on before it sleeps keeps it. The delay and the reverb
// ring for longer than a fade-out takes.
template <class Wrapper>
float tailPeakAfterToggle(int bypassedFrames) {
    probe::FlushToZero ftz;
    Wrapper e;
    e.prepare(kRate, kBlock);
    float l[kBlock], r[kBlock];
    auto run = [&](int frames, float level) {
        float peak = 0.f;
        for (int done = 0; done < frames; done += kBlock) {
            for (int i = 0; i < kBlock; ++i) l[i] = r[i] = level * std::sin(0.05f * static_cast<float>(done + i));
            e.process(l, r, kBlock);
            for (int i = 0; i < kBlock; ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
        }
        return peak;
    };
    run(4800, 0.5f);
    e.setBypassed(true);
    run(bypassedFrames, 0.f);
    e.setBypassed(false);
    return run(48000, 0.f);
}

TEST(EffectWrappers, ASleptEffectReturnsWithoutItsOldTail) {
    EXPECT_GT(tailPeakAfterToggle<tarnwick::dsp::EchomireEffect>(480), 1e-3f);
    EXPECT_LT(tailPeakAfterToggle<tarnwick::dsp::EchomireEffect>(12000), 1e-6f);
    EXPECT_GT(tailPeakAfterToggle<tarnwick::dsp::HalcyraEffect>(480), 1e-3f);
    EXPECT_LT(tailPeakAfterToggle<tarnwick::dsp::HalcyraEffect>(12000), 1e-6f);
}

}  // namespace
