// The patch-swap fade and the output limiter on their own, at 48 kHz.

#include "plugin/OutputStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using tarnwick::OutputLimiter;
using tarnwick::PatchFade;

// Frames of ones through the fade; returns the gains applied, frame by frame.
std::vector<float> run(PatchFade& fade, uint32_t frames, bool* reachedSilence = nullptr) {
    // All inputs are ones, so each output sample equals the gain the fade applied to that frame.
    std::vector<float> left(frames, 1.f), right(frames, 1.f);
    // apply reports whether this call reached silence.
    const bool silent = fade.apply(left.data(), right.data(), frames);
    if (reachedSilence) *reachedSilence = silent;
    return left;
}

TEST(PatchFadeTest, FadeOutTakes241FramesAndFadeIn961At48k) {
    PatchFade fade;
    fade.prepare(48000.0);
    // The steps give 240 frames to fade out and 960 to fade in at 48 kHz, which is 5 ms and 20 ms.
    EXPECT_FLOAT_EQ(fade.fadeOutStep, 1.f / 240.f);
    EXPECT_FLOAT_EQ(fade.fadeInStep, 1.f / 960.f);

    fade.requestOut();
    bool silent = false;
    const auto out = run(fade, 256, &silent);
    EXPECT_TRUE(silent);
    EXPECT_TRUE(fade.silent());
    // The gain is stepped down before the first frame is scaled, so frame 0 is already at 239/240.
    EXPECT_NEAR(out[0], 239.f / 240.f, 1e-6f);
    EXPECT_GT(out[239], 0.f) << "the 240th frame is not silent yet";
    // Frame 239 is still above zero and frame 240 is zero: 241 frames in all until silence.
    for (uint32_t i = 240; i < out.size(); ++i) ASSERT_EQ(out[i], 0.f) << i;
    // A later call stays silent but reports no new arrival at silence.
    EXPECT_FALSE(run(fade, 16, &silent)[15] != 0.f || silent) << "silence holds, and is reported once";

    fade.startIn();
    const auto in = run(fade, 1024);
    // The gain rises 1/960 before each frame; frame 959 is still below 1 and frame 960 is at 1.
    EXPECT_NEAR(in[0], 1.f / 960.f, 1e-7f);
    EXPECT_LT(in[959], 1.f);
    for (uint32_t i = 960; i < in.size(); ++i) ASSERT_EQ(in[i], 1.f) << i;
    // Once at unity the fade is no longer active.
    EXPECT_FALSE(fade.active());
}

TEST(PatchFadeTest, RequestsTurnAFadeInRoundAndCancelRestoresUnity) {
    PatchFade fade;
    fade.prepare(48000.0);
    fade.startIn();
    // 480 frames at 1/960 per frame leave the gain near 0.5.
    run(fade, 480);  // half way in
    const float halfway = fade.fadeGain;
    fade.requestOut();
    const auto g = run(fade, 1);
    // A fade-out requested during a fade-in starts from the current gain, not from 1.
    EXPECT_NEAR(g[0], halfway - 1.f / 240.f, 1e-6f);

    fade.requestOut();  // while fading out: no change
    EXPECT_EQ(fade.fadeState, PatchFade::kOut);

    fade.startIn();
    run(fade, 10);
    // cancel jumps straight to unity and clears the state, with no ramp.
    fade.cancel();
    EXPECT_EQ(fade.fadeState, PatchFade::kNone);
    EXPECT_EQ(fade.fadeGain, 1.f);
}

TEST(PatchFadeTest, VeryLowRatesStillFadeInOneFrame) {
    PatchFade fade;
    // At 100 Hz, 5 ms is half a frame; the step is held at 1, so the very first frame is silent.
    fade.prepare(100.0);  // 5 ms is half a frame
    EXPECT_EQ(fade.fadeOutStep, 1.f);
    fade.requestOut();
    EXPECT_EQ(run(fade, 2)[0], 0.f);
}

TEST(OutputLimiterTest, ConstantOverloadSettlesAtTheCeiling) {
    OutputLimiter limiter;
    limiter.prepare(48000.0);
    // One second of a constant 2.0 on both channels.
    std::vector<float> left(48000, 2.f), right(48000, 2.f);
    limiter.apply(left.data(), right.data(), 48000);
    // The gain settles near kCeiling / 2: 0.891251 / 2 ≈ 0.4456, where 0.891251 is -1 dB.
    EXPECT_NEAR(limiter.limiterGain, 0.4456f, 1e-4f);
    EXPECT_NEAR(left.back(), 0.891251f, 1e-5f);
    // 0.988553 is -0.1 dB. Even before the gain has settled, no sample passes it.
    for (float x : left) ASSERT_LE(std::fabs(x), 0.988553f);
}

TEST(OutputLimiterTest, NoSampleEverPassesMinusPointOneDb) {
    struct Case {
        const char* label;
        float spike;
        float before;  // level of the frames before the spike
    };
    const Case cases[] = {
        {"spike after silence", 4.f, 0.f},
        {"negative spike after silence", -4.f, 0.f},
        {"spike over a loud bed", 4.f, 0.95f},
        {"huge spike", 1e30f, 0.5f},
    };
    for (const auto& c : cases) {
        OutputLimiter limiter;
        limiter.prepare(48000.0);
        std::vector<float> left(64, c.before), right(64, -c.before);
        left[40] = c.spike;
        limiter.apply(left.data(), right.data(), 64);
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_LE(std::fabs(left[i]), 0.988553f) << c.label << " at " << i;
            ASSERT_LE(std::fabs(right[i]), 0.988553f) << c.label << " at " << i;
        }
        // The spike is turned down, not muted.
        EXPECT_NE(left[40], 0.f) << c.label;
    }
}

// After an overload the release stops just under 1 in single precision; the
// quiet blocks after it are only scaled by that gain, exactly as the full
// loop would, and a new overload is still caught.
TEST(OutputLimiterTest, QuietBlocksAfterAnOverloadMatchTheFullLoop) {
    OutputLimiter fast;
    fast.prepare(48000.0);
    std::vector<float> left(48000 * 4, 0.5f), right(48000 * 4, -0.25f);
    left[100] = 3.f;
    // full copies fast before either has processed anything, so both start in the same state.
    OutputLimiter full = fast;
    std::vector<float> fullLeft = left, fullRight = right;
    // The fast limiter sees the signal in 256-frame blocks.
    for (size_t at = 0; at < left.size(); at += 256) fast.apply(&left[at], &right[at], 256);
    // The reference: every frame through the smoothing and the clip.
    for (size_t i = 0; i < fullLeft.size(); ++i) {
        const float a = std::max(std::fabs(fullLeft[i]), std::fabs(fullRight[i]));
        // Target gain per frame: kCeiling over the larger magnitude of the two channels, or 1 at
        // or under the ceiling. For the 3.0 spike it is kCeiling / 3.
        const float target = a > OutputLimiter::kCeiling ? OutputLimiter::kCeiling / a : 1.f;
        // A gain falling toward its target uses the attack coefficient; a rising one uses the
        // release coefficient.
        const float c = full.limiterGain > target ? full.limiterAttack : full.limiterRelease;
        // One-pole step: the distance to the target shrinks by the factor c each frame.
        full.limiterGain = target + (full.limiterGain - target) * c;
        fullLeft[i] = OutputLimiter::softClip(fullLeft[i] * full.limiterGain);
        fullRight[i] = OutputLimiter::softClip(fullRight[i] * full.limiterGain);
    }
    // Exact equality: the block path must match the per-frame loop bit for bit, gain and samples
    // alike.
    EXPECT_EQ(fast.limiterGain, full.limiterGain);
    EXPECT_LT(fast.limiterGain, 1.f);  // rests under 1
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], fullLeft[i]) << i;
        ASSERT_EQ(right[i], fullRight[i]) << i;
    }
    std::vector<float> loud(256, 2.f), quiet(256, 0.f);
    fast.apply(loud.data(), quiet.data(), 256);
    // Even with the gain resting just under 1, a new overload in the next block is still brought
    // under 1.
    EXPECT_LT(loud.back(), 1.f);
}

TEST(OutputLimiterTest, QuietSignalPassesUntouched) {
    OutputLimiter limiter;
    limiter.prepare(44100.0);
    // Every sample is below kCeiling; 0.891 is just under 0.891251.
    float left[4] = {0.5f, -0.8f, 0.891f, 0.f};
    float right[4] = {0.1f, 0.2f, -0.3f, 0.f};
    limiter.apply(left, right, 4);
    // Exact equality: samples under the ceiling pass unscaled, and the gain stays at 1.
    EXPECT_EQ(left[1], -0.8f);
    EXPECT_EQ(left[2], 0.891f);
    EXPECT_EQ(right[2], -0.3f);
    EXPECT_EQ(limiter.limiterGain, 1.f);
}

}  // namespace
