#pragma once
// A value moving between a source and a target over a duration, stepped by its owner
// (inside draw or on a 16 ms timer). It never asks for redraws itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ui/Clock.h"

namespace ui {

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

// Linear x; ease-in 1 - cos(pi x / 2); ease-out sin(pi x / 2); ease-in-out (1 - cos pi x) / 2.
inline float ease(Easing e, float x) {
    constexpr double kPi = std::numbers::pi;
    const double t = x;
    switch (e) {
    case Easing::Linear: return x;
    case Easing::EaseIn: return static_cast<float>(1.0 - std::cos(kPi * t / 2.0));
    case Easing::EaseOut: return static_cast<float>(std::sin(kPi * t / 2.0));
    case Easing::EaseInOut: return static_cast<float>((1.0 - std::cos(kPi * t)) / 2.0);
    }
    return x;
}

template <typename T>
class Animation {
public:
    Animation() = default;
    Animation(int durationMs, Easing forward, Easing backward)
        : duration(durationMs), forwardEasing(forward), backwardEasing(backward) {}

    void set(T from, T to) {
        sourceValue = from;
        targetValue = to;
    }
    void setSourceValue(T v) { sourceValue = v; }
    void setTargetValue(T v) { targetValue = v; }
    void setAnimationTime(int ms) { duration = ms; }
    void setForwardEasing(Easing e) { forwardEasing = e; }
    void setBackwardEasing(Easing e) { backwardEasing = e; }

    // Stamps the step time with now and keeps the progress; `jump` moves straight to the end.
    void target(bool forward, bool jump = false) {
        isForward = forward;
        lastMs = nowMs();
        if (jump) t = forward ? 1.f : 0.f;
    }

    // Moves the progress by the time since the last step and returns the value.
    T update() {
        const std::int64_t now = nowMs();
        const float delta = duration <= 0 ? 1.f : static_cast<float>(now - lastMs) / static_cast<float>(duration);
        t = std::clamp(isForward ? t + delta : t - delta, 0.f, 1.f);
        lastMs = now;
        return value();
    }

    T value() const {
        if (t <= 0.f) return sourceValue;
        if (isForward) return sourceValue + (targetValue - sourceValue) * ease(forwardEasing, t);
        return targetValue + (sourceValue - targetValue) * ease(backwardEasing, 1.f - t);
    }

    bool isAnimating() const { return isForward ? t < 1.f : t > 0.f; }
    bool isTargeting() const { return isForward; }
    float progress() const { return t; }
    std::int64_t lastStepMs() const { return lastMs; }

private:
    T sourceValue = T{};
    T targetValue = T{1};
    int duration = 80;
    Easing forwardEasing = Easing::EaseIn;
    Easing backwardEasing = Easing::EaseOut;
    bool isForward = false;
    float t = 0.f;
    std::int64_t lastMs = 0;
};

}  // namespace ui
