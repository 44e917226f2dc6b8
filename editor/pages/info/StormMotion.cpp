/*
 * Advances the storm backdrop's motion once per drawn frame. frame turns clock microseconds into a
 * bounded step. listen folds the growth of the MIDI note and controller counters into decaying
 * envelopes, may start a random or homeward turn, and eases the cloud's orientation along it.
 * values packs the envelopes, orientation, output level and density into the twelve floats a
 * renderer reads. The seed comes from the device unless one is given, so tests can repeat the
 * turns.
 */
#include "editor/pages/info/StormMotion.h"

#include <algorithm>
#include <cmath>

#include "editor/pages/info/StormRenderer.h"
#include "params/MidiActivity.h"
#include "params/MeterSource.h"

namespace tarnwick {
namespace {

using Quat = StormMotion::Quat;

constexpr float kPi = 3.14159265358979f;

Quat normalised(Quat q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion becomes the default identity rather than a division by zero.
    if (n <= 0.f) return {};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Quat multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Spherical interpolation the shorter way; nearly equal ends interpolate linearly.
Quat slerp(const Quat& a, Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so flipping b makes the path take the shorter arc.
    if (dot < 0.f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    // Near dot 1, sin(theta) approaches zero and the weights below would blow up.
    if (dot > 0.9995f)
        return normalised({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    const float theta = std::acos(dot);
    const float sa = std::sin((1.f - t) * theta) / std::sin(theta);
    const float sb = std::sin(t * theta) / std::sin(theta);
    return normalised({a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb});
}

std::uint32_t controllerSum(const MidiActivity& m) {
    std::uint32_t sum = static_cast<std::uint32_t>(m.count(MidiActivity::kPitchBend)) +
                        static_cast<std::uint32_t>(m.count(MidiActivity::kModWheel)) +
                        static_cast<std::uint32_t>(m.count(MidiActivity::kPressure));
    // The sum may wrap, which is harmless because only differences between frames are used.
    for (int k = 0; k < 128; ++k) sum += static_cast<std::uint32_t>(m.count(MidiActivity::kController + k));
    return sum;
}

std::uint32_t seedFromDevice() {
    std::random_device device("/dev/urandom");
    return device();
}

}  // namespace

StormMotion::StormMotion() : StormMotion(seedFromDevice()) {}

StormMotion::StormMotion(std::uint32_t seed) : random(seed) {}

float StormMotion::uniform() { return std::generate_canonical<float, 24>(random); }

void StormMotion::setOrientation(Quat q) { current = normalised(q); }

void StormMotion::startRotation(const Quat& to, float seconds) {
    start = current;
    target = to;
    progress = 0.f;
    duration = seconds;
}

void StormMotion::frame(std::int64_t nowMicros, const MidiActivity& activity) {
    double dt = 0.0;
    // A previous time of 0 means no previous frame, so the step is 0. A two-second gap after the
    // storm was hidden is clamped to 0.1 s.
    if (lastFrameMicros != 0) dt = std::clamp(static_cast<double>(nowMicros - lastFrameMicros) * 1e-6, 0.0, kMaxStep);
    // 0 is reserved as the no-frame mark, so a real time of 0 is stored as 1.
    lastFrameMicros = nowMicros == 0 ? 1 : nowMicros;
    elapsed += dt;
    listen(static_cast<float>(dt), activity);
    // Wrapped by whole cycles of the cloud (see StormRenderer.h): the look does not change,
    // and the phase a renderer sees stays small for as long as the editor is open.
    swirl = std::fmod(swirl + (activityEnv * 1.05 + 0.35) * dt, storm::kPhaseWrap);
}

void StormMotion::listen(float dt, const MidiActivity& activity) {
    const auto notes = static_cast<std::uint32_t>(activity.count(MidiActivity::kNote));
    const std::uint32_t controllers = controllerSum(activity);
    // The first call takes the counters as a baseline, so events counted before it do not arrive
    // as one burst.
    if (!seen) {
        lastNotes = notes;
        lastControllers = controllers;
        seen = true;
    }
    // Counters only grow (and wrap), so the unsigned difference is the number of events.
    const std::uint32_t newNotes = notes - lastNotes;
    const std::uint32_t newControllers = controllers - lastControllers;

    // After 1.6 s without events the envelope is down to about 37%.
    activityEnv *= std::exp(-dt / 1.6f);
    flash *= std::exp(-dt / 0.9f);
    if (newNotes != 0) {
        flash = 1.f;
        // Three new notes add 0.66; any burst of four or more adds at most 0.88.
        activityEnv += static_cast<float>(std::min(newNotes, 4u)) * 0.22f;
    }
    if (newControllers != 0) activityEnv += static_cast<float>(std::min(newControllers, 8u)) * 0.03f;
    activityEnv = std::min(activityEnv, 1.f);
    lastNotes = notes;
    lastControllers = controllers;

    densityEnv *= std::exp(-dt / 7.f);
    if (newNotes == 0) {
        densityEnv = std::min(densityEnv, 1.f);
        idle += dt;
        // After 10 s without notes, an orientation away from identity (|w| short of 1) turns home
        // over 14 s.
        if (idle > 10.f && !rotating() && 1.f - std::fabs(current.w) > 0.0001f) startRotation({}, 14.f);
    } else {
        densityEnv = std::min(densityEnv + static_cast<float>(std::min(newNotes, 6u)) * 0.06f, 1.f);
        idle = 0.f;
        // With new notes and no turn running, there is a 12% chance per frame of a turn of 0.6 to
        // 2.2 rad.
        if (!rotating() && uniform() < 0.12f) {
            const float angle = 0.6f + 1.6f * uniform();
            const float azimuth = 2.f * kPi * uniform();
            // A uniform z and azimuth put the turn's axis uniformly on the unit sphere.
            const float z = 2.f * uniform() - 1.f;
            const float ring = std::sqrt(std::max(0.f, 1.f - z * z));
            const float s = std::sin(angle / 2.f);
            const Quat turn{ring * std::cos(azimuth) * s, ring * std::sin(azimuth) * s, z * s, std::cos(angle / 2.f)};
            const Quat to = normalised(multiply(turn, current));
            startRotation(to, 5.f + 4.f * uniform());
        }
    }

    if (rotating()) {
        // Progress reaching 1 ends the turn, since rotating() tests progress < 1.
        progress = std::min(progress + dt / duration, 1.f);
        const float x = progress;
        // This is 6x^5 - 15x^4 + 10x^3, which starts and stops with zero speed; x = 0.5 gives 0.5.
        const float e = x * x * x * (x * (6.f * x - 15.f) + 10.f);
        current = slerp(start, target, e);
    }
}

StormMotion::Values StormMotion::values(const MeterSource& meters) const {
    const float level = std::clamp(std::max(meters.outputLeft.load(std::memory_order_relaxed),
                                            meters.outputRight.load(std::memory_order_relaxed)),
                                   0.f, 1.f);
    // A densityEnv of 0 gives 0.22 and 1 gives 0.85, scaled by 0.55 below tier 2.
    const float density = (densityEnv * 0.63f + 0.22f) * (tier == 2 ? 1.f : 0.55f);
    // The order follows the Values layout in the header. Focus swings between 5.5 and 10.5 about
    // every 48 s.
    return {static_cast<float>(swirl),
            activityEnv,
            static_cast<float>(std::sin(elapsed * 0.13) * 2.5 + 8.0),
            flash,
            current.x,
            current.y,
            current.z,
            current.w,
            level,
            density,
            0.f,
            0.f};
}

}  // namespace tarnwick
