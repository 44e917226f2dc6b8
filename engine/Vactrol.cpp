/*
 * Implements the opto-coupler's tick. prepare stores the rate, setParams clamps the parameters,
 * and derive turns them into conductance bounds, the tick period and poles, re-clamping the states
 * into the new bounds. tick moves the LED state toward the drive, maps its current to a target
 * conductance, moves the fast and slow states toward it, and leaves a per-sample increment that
 * advance spreads over the next substeps samples.
 */
#include "engine/Vactrol.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv {

void Vactrol::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    derive();
    reset();
}

void Vactrol::setParams(const VactrolParams& in) {
    p = in;
    p.onTime = std::max(p.onTime, 0.0001f);
    // The negated comparison also sends a NaN time to the floor, which std::max would not do for
    // every argument order.
    if (!(p.offTime > 0.0001f)) p.offTime = 0.0001f;
    if (!(p.slowTime > 0.0001f)) p.slowTime = 0.0001f;
    p.fastShare = std::clamp(p.fastShare, 0.f, 1.f);
    p.memory = std::clamp(p.memory, 0.f, 0.8f);
    p.darkResistance = std::clamp(p.darkResistance, 1.0e4f, 1.0e9f);
    p.substeps = std::clamp(p.substeps, 1, 4096);
    p.responseScale = std::clamp(p.responseScale, 0.1f, 10.f);
    derive();
}

void Vactrol::derive() {
    gmin = 1.0 / p.darkResistance;
    gmax = 1.0 / kLpgRfMin;
    spanInverse = 1.0 / (gmax - gmin);
    // For example, 64 substeps at 48000 Hz give a tick period of 1.333 ms.
    dt = p.substeps / rate;
    substepInverse = 1.0 / p.substeps;
    // A one-pole at 2 kHz evaluated once per tick, since 4000 pi equals 2 pi x 2000.
    ledCoefficient = std::clamp(1.0 - std::exp(-4000.0 * std::numbers::pi * dt), 0.0, 1.0);
    risePole = std::exp(-dt / (static_cast<double>(p.onTime) * p.responseScale));
    // gmin follows darkResistance, so states from earlier parameters are pulled into the new
    // range.
    fast = std::clamp(fast, gmin, gmax);
    slow = std::clamp(slow, gmin, gmax);
    conductance = std::clamp(conductance, gmin, gmax);
}

void Vactrol::reset() {
    fast = slow = conductance = gmin;
    increment = 0.0;
    led = 0.0;
}

double Vactrol::resistanceFor(double current) {
    // Below 10 uA the cell is as dark as the law allows: 3.464 / (1e-5)^1.4 + 1136.212.
    if (current < 1.0e-5) return 34641136.212;
    return 3.464 / std::pow(std::min(current, 0.04), 1.4) + 1136.212;
}

void Vactrol::tick(double drive) {
    led += (drive - led) * ledCoefficient;
    // Flushes a decaying LED state to zero so it does not linger at subnormal values.
    if (std::fabs(led) < 1.0e-30) led = 0.0;

    double r = resistanceFor(std::exp(led / kLedConstant) * 1.0e-5);
    r = std::min(r, static_cast<double>(p.darkResistance));
    r = std::max(r, kLpgRfMin);
    // With the dark cap and the 1000 ohm floor, the target always lies within gmin..gmax.
    const double target = 1.0 / r;

    const double share = p.fastShare;
    const double mix = (1.0 - share) * slow + share * fast;
    const double m = std::clamp((mix - gmin) * spanInverse, 0.0, 1.0);
    // q shortens every time constant as the mixed conductance nears gmax; for example, memory 0.5
    // at m = 1 gives q = 0.5, which halves them.
    const double q = 1.0 - m * p.memory;
    const double scale = p.responseScale;

    double pole;
    // The fast state lies below its target, so the cell is brightening.
    if (fast < target)
        pole = p.adaptiveRise ? std::exp(-dt / (p.onTime * scale * q)) : risePole;
    else
        pole = std::exp(-dt / (p.offTime * scale * q));
    fast = (fast - target) * pole + target;

    // The slow state uses its own longer time only while darkening; when brightening it follows
    // the fast pole.
    const double slowPole = target <= slow ? std::exp(-dt / (q * p.slowTime * scale)) : pole;
    slow = (slow - target) * slowPole + target;

    fast = std::clamp(fast, gmin, gmax);
    slow = std::clamp(slow, gmin, gmax);
    // For example, with 64 substeps, a gap of 6.4e-5 S between the new mix and the present
    // conductance gives a step of 1e-6 S per sample.
    increment = ((1.0 - share) * slow + share * fast - conductance) * substepInverse;
}

}  // namespace kv
