#include "effects/Effect.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::dsp {

namespace {

// Processors are never prepared for a rate they cannot run at; the instance
// runs at this rate when the host gives none.
constexpr double kFallbackRate = 48000.0;

// c = 1 - exp(-1 / (time * rate)): one pole with the given time constant.
float smoothingCoefficient(double sampleRate) {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return 1.f;
    return static_cast<float>(1.0 - std::exp(-1.0 / (Effect::kSmoothingSeconds * sampleRate)));
}

// One step of a one-pole glide. Once a step no longer moves the value (the
// remaining distance is below what the coefficient can resolve, or the product
// was flushed to zero) the value lands on its target: without this a mix
// gliding to 0 would stall near 1e-35 and never give exactly the dry signal.
inline float glide(float value, float target, float coefficient) {
    const float next = value + coefficient * (target - value);
    return next == value ? target : next;
}

}  // namespace

void Effect::prepare(double sampleRate, unsigned maxFrames) {
    const float c = smoothingCoefficient(sampleRate);
    mixCoefficient = c;
    fadeCoefficient = c;
    dryLeft.assign(maxFrames, 0.f);
    dryRight.assign(maxFrames, 0.f);
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kFallbackRate;
    onPrepare(static_cast<float>(rate));
    resetState();
}

void Effect::resetState() {
    fade = bypassed ? 0.f : 1.f;
    mix = mixTarget;
    asleep = bypassed;
    onReset();
}

void Effect::setBypassed(bool on) {
    bypassed = on;
    if (!on) asleep = false;
}

void Effect::setMixTarget(float mix01) { mixTarget = std::clamp(mix01, 0.f, 1.f); }

void Effect::process(float* left, float* right, int frames) {
    const int capacity = static_cast<int>(dryLeft.size());
    if (capacity == 0) return;
    while (frames > 0 && !asleep) {
        const int n = std::min(frames, capacity);
        processPiece(left, right, n);
        left += n;
        right += n;
        frames -= n;
    }
}

void Effect::processPiece(float* left, float* right, int frames) {
    std::copy_n(left, frames, dryLeft.data());
    std::copy_n(right, frames, dryRight.data());
    renderWet(left, right, frames);

    const float fadeTarget = bypassed ? 0.f : 1.f;
    if (fade == fadeTarget && mix == mixTarget) {
        // Settled (the usual case): the same gains every frame, so the loop
        // has no recurrence left and gives what the gliding loop would.
        const float dryToWet = fade;
        const float share = mix;
        for (int i = 0; i < frames; ++i) {
            const float dl = dryLeft[static_cast<std::size_t>(i)];
            const float dr = dryRight[static_cast<std::size_t>(i)];
            left[i] = dl + (left[i] - dl) * dryToWet * share;
            right[i] = dr + (right[i] - dr) * dryToWet * share;
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            fade = glide(fade, fadeTarget, fadeCoefficient);
            mix = glide(mix, mixTarget, mixCoefficient);
            const float dl = dryLeft[static_cast<std::size_t>(i)];
            const float dr = dryRight[static_cast<std::size_t>(i)];
            left[i] = dl + (left[i] - dl) * fade * mix;
            right[i] = dr + (right[i] - dr) * fade * mix;
        }
    }

    if (bypassed && fade < kSleepThreshold) {
        asleep = true;
        onReset();
    }
}

}  // namespace tarnwick::dsp
