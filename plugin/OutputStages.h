#pragma once
// The last two stages of every block, after the engine and the effects: the
// patch-swap fade and the optional output limiter. Small value types owned
// by the instance and run on the audio thread; nothing here allocates.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarnwick {

// Fades the output to silence before a patch swap and back in after it.
// Gains move by a fixed step per frame, accumulated in 32-bit floats.
struct PatchFade {
    enum State : uint8_t {
        kNone = 0,    // gain 1, samples untouched
        kOut = 1,     // falling towards 0
        kSilent = 2,  // held at 0: blocks are not rendered
        kIn = 3,      // rising towards 1
    };

    // 5 ms out, 20 ms in; `rate` must be usable (positive).
    void prepare(double rate) {
        fadeOutStep = static_cast<float>(1.0 / std::max(0.005 * rate, 1.0));
        fadeInStep = static_cast<float>(1.0 / std::max(0.02 * rate, 1.0));
        cancel();
    }
    void cancel() {
        fadeState = kNone;
        fadeGain = 1.f;
    }
    // A fade-out request: a fade-in turns round from its current gain; a fade
    // already on its way out, or silent, stays as it is.
    void requestOut() {
        if (fadeState == kNone || fadeState == kIn) fadeState = kOut;
    }
    void startIn() {
        fadeGain = 0.f;
        fadeState = kIn;
    }
    bool silent() const { return fadeState == kSilent; }
    bool active() const { return fadeState != kNone; }

    // Applies the fade frame by frame; true when the output reached silence
    // in this call.
    bool apply(float* left, float* right, uint32_t frames) {
        bool reachedSilence = false;
        for (uint32_t i = 0; i < frames && fadeState != kNone; ++i) {
            if (fadeState == kOut) {
                fadeGain -= fadeOutStep;
                if (fadeGain <= 0.f) {
                    fadeGain = 0.f;
                    fadeState = kSilent;
                    reachedSilence = true;
                }
            } else if (fadeState == kIn) {
                fadeGain += fadeInStep;
                if (fadeGain >= 1.f) {
                    fadeGain = 1.f;
                    fadeState = kNone;
                    break;  // this frame and the rest stay as rendered
                }
            }
            left[i] *= fadeGain;
            right[i] *= fadeGain;
        }
        return reachedSilence;
    }

    uint8_t fadeState = kNone;
    float fadeGain = 1.f;
    float fadeOutStep = 1.f;  // gain change per frame; 1 until prepared
    float fadeInStep = 1.f;
};

// Holds the output under -1 dBFS with a smoothed gain (1 ms down, 100 ms
// up) aimed at the louder channel, and soft-clips what still gets past, so
// no sample ever exceeds ceiling + knee (-0.1 dBFS).
struct OutputLimiter {
    static constexpr float kCeiling = 0.891251f;  // -1 dBFS
    static constexpr float kKnee = 0.09730196f;   // ceiling + knee = 0.988553, -0.1 dBFS

    // `rate` must be usable (positive).
    void prepare(double rate) {
        limiterAttack = static_cast<float>(std::exp(-1.0 / (0.001 * rate)));
        limiterRelease = static_cast<float>(std::exp(-1.0 / (0.1 * rate)));
        limiterGain = 1.f;
    }

    static float softClip(float x) {
        const float a = std::fabs(x);
        if (a <= kCeiling) return x;
        return std::copysign(kCeiling + kKnee * std::tanh((a - kCeiling) / kKnee), x);
    }

    void apply(float* left, float* right, uint32_t frames) {
        // At rest, a block that never reaches the ceiling leaves the gain where
        // it is and only scales the samples (none of which then reaches the
        // clip): the usual case. The gain rests at 1, or, after an overload, at
        // the value just under 1 where the release step no longer moves it in
        // single precision.
        if (1.f + (limiterGain - 1.f) * limiterRelease == limiterGain && limiterGain <= 1.f) {
            float peak = 0.f;
            for (uint32_t i = 0; i < frames; ++i)
                peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
            if (peak <= kCeiling) {
                if (limiterGain == 1.f) return;
                for (uint32_t i = 0; i < frames; ++i) {
                    left[i] *= limiterGain;
                    right[i] *= limiterGain;
                }
                return;
            }
        }
        for (uint32_t i = 0; i < frames; ++i) {
            const float a = std::max(std::fabs(left[i]), std::fabs(right[i]));
            const float target = a > kCeiling ? kCeiling / a : 1.f;
            const float coefficient = limiterGain > target ? limiterAttack : limiterRelease;
            limiterGain = target + (limiterGain - target) * coefficient;
            left[i] = softClip(left[i] * limiterGain);
            right[i] = softClip(right[i] * limiterGain);
        }
    }

    float limiterAttack = 0.f;
    float limiterRelease = 0.f;
    float limiterGain = 1.f;
};

}  // namespace tarnwick
