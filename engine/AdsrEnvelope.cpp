/*
 * Advances an envelope level one sample per tick through attack, decay, sustain, release and a 3
 * ms steal fade. noteOn, release, beginStealFade and stop switch stages; tick and tickRun produce
 * the samples. Each segment's position counts up in 32-bit fixed point by an increment taken from
 * the segment's time and the prepared rate, and the level is read off the segment's Bezier curve.
 * When a decay or release curve ends, the level glides to its target at a fixed 3 ms full-scale
 * slope. prepare sets the rate-derived values and invalidates the time caches.
 */
#include "engine/AdsrEnvelope.h"

#include <algorithm>
#include <cmath>

#include "engine/Lanes.h"

namespace tarnwick::dsp {

namespace {

constexpr double kTwoPow32 = 4294967296.0;
constexpr double kFadeSeconds = 0.003;

// Segment increment for a length of `samples` samples: 2^32 / samples rounded,
// at least 1; a whole segment per sample when the length is at most one
// sample (which also catches NaN).
std::uint64_t incrementForSamples(double samples) {
    // Example: at 48 kHz a 3 ms fade is 144 samples, so the increment is round(4294967296 / 144) =
    // 29826162 per tick; a zero or negative length finishes the segment in one tick.
    if (!(samples > 1.0)) return AdsrEnvelope::kOne;
    const double inc = std::round(kTwoPow32 / samples);
    // The floor of 1 keeps very long segments moving, since lengths above 2^33 samples would
    // otherwise round to an increment of 0.
    return inc < 1.0 ? 1 : static_cast<std::uint64_t>(inc);
}

// Positions at or past a whole segment read as exactly 1; below it the double division is exact
// and only the cast to float rounds.
float positionToUnit(std::uint64_t position) {
    return position >= AdsrEnvelope::kOne ? 1.f : static_cast<float>(static_cast<double>(position) / kTwoPow32);
}

}  // namespace

EnvelopeCurve EnvelopeCurve::fromCurve(float curve) {
    float c = curve > -1.f ? curve : -1.f;  // NaN reads as -1
    c = c < 1.f ? c : 1.f;
    // The middle control point (b, 1 - b) gives x(s) = k1 s + k0 s^2 and y(s) = k3 s + k2 s^2; for
    // c = -1, b = 0, so x = s^2 and y = 2s - s^2.
    const float b = (c + 1.f) * 0.5f;
    EnvelopeCurve k;
    k.k1 = 2.f * b;
    k.k0 = 1.f - k.k1;
    k.k2 = k.k1 - 1.f;
    k.k3 = 2.f * (1.f - b);
    // Only an exact 0 takes the linear shortcut; a NaN curve is bent as -1.
    k.isLinear = curve == 0.f;
    return k;
}

float EnvelopeCurve::shape(float t) const {
    t = t > 0.f ? t : 0.f;
    t = t < 1.f ? t : 1.f;
    if (isLinear) return t;
    // Solve the Bezier's x(s) = t for s (the stable root form), then y(s).
    const float root = std::sqrt(std::fmax(0.f, 4.f * k0 * t + k1 * k1));
    const float denominator = root + k1;
    // At t = 0 with curve -1 both numerator and denominator are 0: the curve
    // starts at 0.
    const float s = denominator > 0.f ? 2.f * t / denominator : 0.f;
    // Example for curve -1 at t = 0.25: root = sqrt(1) = 1, s = 0.5, y = 2 x 0.5 - 0.25 = 0.75.
    return k3 * s + k2 * s * s;
}

float EnvelopeCurve::inverse(float y) const {
    y = y > 0.f ? y : 0.f;
    y = y < 1.f ? y : 1.f;
    if (isLinear) return y;
    // Solves y(s) = y in the same root form, then maps s back through x(s); the result is clamped
    // to 0..1 again.
    const float root = std::sqrt(std::fmax(0.f, 4.f * k2 * y + k3 * k3));
    const float denominator = root + k3;
    const float s = denominator > 0.f ? 2.f * y / denominator : 0.f;
    const float t = k1 * s + k0 * s * s;
    return t > 0.f ? (t < 1.f ? t : 1.f) : 0.f;
}

void AdsrEnvelope::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    increment3ms = incrementForSamples(kFadeSeconds * rate);
    // step3ms is the level change per tick that crosses full scale in 3 ms, 1/144 at 48 kHz.
    step3ms = static_cast<float>(1.0 / (kFadeSeconds * rate));
    // Setting the caches to -1 makes incrementFor and the attack step recompute with the new rate
    // instead of keeping increments from the old one.
    cachedTime = -1.f;
    cachedAttack = -1.f;
    reset();
}

void AdsrEnvelope::reset() {
    currentStage = kIdle;
    currentValue = 0.f;
    currentPosition = 0;
    startLevel = 0.f;
    curve = EnvelopeCurve{};
}

std::uint64_t AdsrEnvelope::incrementFor(float seconds) {
    // Times other than 3 ms go through a one-entry cache, so alternating between two times
    // recomputes on each call.
    if (seconds == static_cast<float>(kFadeSeconds)) return increment3ms;
    if (seconds != cachedTime) {
        cachedTime = seconds;
        cachedIncrement = incrementForSamples(static_cast<double>(seconds) * rate);
    }
    return cachedIncrement;
}

void AdsrEnvelope::noteOn(const Config& config) {
    curve = EnvelopeCurve::fromCurve(config.attackCurve);
    currentStage = kAttack;
    // Inverting the attack curve at the present level puts the position where the curve already
    // gives that level, so a retrigger during a release rises from there without a step; levels at
    // or below 0, and NaN, start at 0.
    const float v = currentValue;
    float t;
    if (!(v > 0.f))
        t = 0.f;
    else if (v >= 1.f)
        t = 1.f;
    else
        t = curve.inverse(v);
    currentPosition = t >= 1.f ? kOne : static_cast<std::uint64_t>(static_cast<double>(t) * kTwoPow32);
}

void AdsrEnvelope::release(const Config& config) {
    // A release or steal fade already running is left alone, and an idle envelope stays silent.
    if (currentStage == kIdle || currentStage == kRelease || currentStage == kStealFade) return;
    // The release scales its curve from this level, so releasing mid-attack falls from wherever
    // the level stands.
    startLevel = currentValue;
    currentStage = kRelease;
    currentPosition = 0;
    curve = EnvelopeCurve::fromCurve(config.fallCurve);
}

void AdsrEnvelope::beginStealFade() {
    startLevel = currentValue;
    currentStage = kStealFade;
    // The fade keeps the present curve but never reads it: it uses a fixed smoothstep over 3 ms.
    currentPosition = 0;
}

void AdsrEnvelope::stop() {
    currentStage = kIdle;
    currentValue = 0.f;
    currentPosition = 0;
}

float AdsrEnvelope::tick(const Config& config) {
    switch (currentStage) {
    case kIdle: return 0.f;
    case kAttack: {
        currentPosition += incrementFor(config.attack);
        if (currentPosition > kOne) currentPosition = kOne;
        const bool isComplete = currentPosition >= kOne;
        const float target = isComplete ? 1.f : curve.shape(positionToUnit(currentPosition));
        // The attack step caps each rise at 2 / samples, twice the straight line's slope: 5 ms at
        // 48 kHz is 240 samples, a cap of 1/120 per tick. A steep curve's start therefore lags its
        // target, and the stage passes to decay only once the position is complete and the level
        // has reached 1.
        if (config.attack != cachedAttack) {
            cachedAttack = config.attack;
            const double samples = static_cast<double>(config.attack) * rate;
            // Attacks of one sample or less get a cap of 1, so they reach 1 in a single tick.
            attackStep = samples > 1.0 ? static_cast<float>(2.0 / samples) : 1.f;
        }
        if (target - currentValue > attackStep) {
            currentValue += attackStep;
        } else {
            currentValue = target;
            if (isComplete) {
                currentStage = kDecay;
                currentPosition = 0;
                curve = EnvelopeCurve::fromCurve(config.fallCurve);
            }
        }
        return currentValue;
    }
    case kDecay: {
        currentPosition += incrementFor(config.decay);
        if (currentPosition < kOne) {
            // Maps the curve from 1 down to the sustain: with sustain 0.8 and shape 0.5 the level
            // is 0.9.
            currentValue = (config.sustain - 1.f) * curve.shape(positionToUnit(currentPosition)) + 1.f;
        } else {
            currentPosition = kOne;
            const float diff = config.sustain - currentValue;
            // Past the curve's end the level glides to the sustain by step3ms per tick, which also
            // follows a sustain changed mid-decay; a NaN difference jumps straight to it.
            if (std::fabs(diff) <= step3ms || diff != diff) {
                currentValue = config.sustain;
                currentStage = kSustain;
            } else {
                currentValue += diff > 0.f ? step3ms : -step3ms;
            }
        }
        return currentValue;
    }
    // Reading the sustain on each tick makes edits to it take effect at once.
    case kSustain: currentValue = config.sustain; return currentValue;
    case kRelease: {
        currentPosition += incrementFor(config.release);
        if (currentPosition < kOne) {
            // Example: startLevel 0.6 with shape 0.5 gives 0.3.
            currentValue = startLevel * (1.f - curve.shape(positionToUnit(currentPosition)));
        } else {
            currentPosition = kOne;
            // A level still above 0 at the curve's end ramps down by step3ms per tick before the
            // envelope goes idle.
            if (std::fabs(currentValue) <= step3ms) {
                currentValue = 0.f;
                currentStage = kIdle;
            } else {
                currentValue += currentValue > 0.f ? -step3ms : step3ms;
            }
        }
        return currentValue;
    }
    case kStealFade: {
        currentPosition += increment3ms;
        if (currentPosition < kOne) {
            const float d = positionToUnit(currentPosition);
            // Smoothstep 3d^2 - 2d^3 falls from startLevel to 0 with zero slope at both ends; at d
            // = 0.5 the level is half of startLevel.
            currentValue = startLevel * (1.f - (3.f - 2.f * d) * d * d);
        } else {
            currentValue = 0.f;
            currentStage = kIdle;
            currentPosition = 0;
        }
        return currentValue;
    }
    }
    return 0.f;
}

int AdsrEnvelope::curveRun(const Config& config, float* out, int n) {
    const bool isDecay = currentStage == kDecay;
    const std::uint64_t increment = incrementFor(isDecay ? config.decay : config.release);
    // At or past the curve's end the glide is left to tick, so the run returns 0.
    if (currentPosition >= kOne) return 0;
    // Example: from position 0 with increment 2^30, room = (2^32 - 1) / 2^30 = 3; the fourth tick
    // reaches kOne and goes through tick's end branch.
    const std::uint64_t room = (kOne - 1 - currentPosition) / increment;  // ticks that stay below kOne
    const int count = static_cast<int>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(n)));
    if (count == 0) return 0;
    // value = scale x shape(t) + offset (decay), or startLevel x (1 - shape(t)) (release).
    const auto valueAt = [&](lanes::v4f t) {
        using lanes::v4f;
        t = t > 0.f ? t : v4f{};
        t = t < 1.f ? t : v4f{} + 1.f;
        v4f shaped = t;
        if (!curve.isLinear) {
            const EnvelopeCurve& k = curve;
            const v4f inside = 4.f * k.k0 * t + k.k1 * k.k1;
            const v4f root = lanes::sqrt(inside > 0.f ? inside : v4f{});
            const v4f denominator = root + k.k1;
            const v4f s = denominator > 0.f ? 2.f * t / denominator : v4f{};
            shaped = k.k3 * s + k.k2 * s * s;
        }
        return isDecay ? (config.sustain - 1.f) * shaped + 1.f : startLevel * (1.f - shaped);
    };
    // Positions stay below 2^32 here, so u32 lanes hold them and t = position / 2^32
    // is the same rounding as positionToUnit.
    const auto unitAt = [&](int i) {
        // Lanes hold the positions of ticks i + 1 to i + 4, since each tick adds the increment
        // before reading the curve.
        const auto p = static_cast<std::uint32_t>(currentPosition);
        const auto inc = static_cast<std::uint32_t>(increment);
        const lanes::v4u at = {p + static_cast<std::uint32_t>(i + 1) * inc, p + static_cast<std::uint32_t>(i + 2) * inc,
                               p + static_cast<std::uint32_t>(i + 3) * inc,
                               p + static_cast<std::uint32_t>(i + 4) * inc};
        return lanes::unsignedToFloat(at) * (1.f / 4294967296.f);
    };
    if (out) {
        int i = 0;
        for (; i + 4 <= count; i += 4) lanes::store(out + i, valueAt(unitAt(i)));
        // A final partial group computes four lanes and keeps only the first count - i.
        if (i < count) {
            const lanes::v4f last = valueAt(unitAt(i));
            for (int l = 0; i < count; ++i, ++l) out[i] = last[l];
        }
        currentValue = out[count - 1];
    } else {
        // Without out only the last tick's value is needed; lane 0 of unitAt(count - 1) holds that
        // tick's position.
        currentValue = valueAt(unitAt(count - 1))[0];
    }
    currentPosition += static_cast<std::uint64_t>(count) * increment;
    return count;
}

int AdsrEnvelope::tickRun(const Config& config, float* out, int n) {
    int j = 0;
    while (j < n) {
        switch (currentStage) {
        case kIdle: return j;
        case kSustain:
            currentValue = config.sustain;
            // Sustain never ends by ticking, so the rest of the run is the sustain level.
            if (out) std::fill(out + j, out + n, currentValue);
            return n;
        case kDecay:
        case kRelease:
            // A zero-length curve run falls through to one tick, which handles the glide at the
            // curve's end; attack and steal fade always go tick by tick.
            if (const int m = curveRun(config, out ? out + j : nullptr, n - j); m > 0) {
                j += m;
                continue;
            }
            break;
        default: break;
        }
        const float v = tick(config);
        if (out) out[j] = v;
        ++j;
    }
    return n;
}

}  // namespace tarnwick::dsp
