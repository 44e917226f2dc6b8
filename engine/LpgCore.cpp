#include "engine/LpgCore.h"

#include <cmath>

#include "engine/Denormals.h"

namespace kv {

namespace {

constexpr double kNodeOneInverseCapacitance = 1.0 / 220.0e-12;  // 1 / C1
constexpr double kNodeTwoInverseCapacitance = 999999999.9999999; // 1 / 1 nF

}  // namespace

LpgCore::Circuit LpgCore::circuitFor(int mode) {
    Circuit c;
    c.mode = mode == kModeGate ? kModeGate : kModeBoth;
    c.seriesResistance = c.mode == kModeGate ? 5000.0 : 5.0e6;
    return c;
}

void LpgCore::prepare(double sampleRate, int substeps) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    halfPeriod = 0.5 / rate;
    cell.prepare(rate);
    VactrolParams p = cell.params();
    p.substeps = substeps;
    setParams(p);
    present = circuitFor(present.mode);
    inputGain = present.mode == kModeGate ? kGateInputGain : 1.0;
    const double fadeSamples = std::round(0.005 * rate);
    fadeStep = 1.0 / (fadeSamples > 1.0 ? fadeSamples : 1.0);
    reset();
}

void LpgCore::reset() {
    present.s1 = present.s2 = 0.0;
    previous.s1 = previous.s2 = 0.0;
    fading = false;
    fadePosition = 0.0;
    countdown = 0;
    cell.reset();
}

void LpgCore::setParams(const VactrolParams& p) {
    cell.setParams(p);
    gainPole = std::exp(-cell.tickPeriod() / 0.01);
}

void LpgCore::setMode(int mode) {
    const Circuit next = circuitFor(mode);
    if (next.mode == present.mode) return;
    previous = present;
    // The new circuit starts from the old one's charge, so the crossfade blends two
    // signals that are already close.
    present.mode = next.mode;
    present.seriesResistance = next.seriesResistance;
    fading = true;
    fadePosition = 0.0;
}

double LpgCore::step(Circuit& c, double x, double g) const {
    const double gi = c.mode == kModeGate ? inputGain : 1.0;
    const double h = halfPeriod;
    const double k2 = kNodeTwoInverseCapacitance;
    const double bigG = g + 1.0 / c.seriesResistance;
    const double a = g * kNodeOneInverseCapacitance;
    const double H = 1.0 / (k2 * bigG * h + 1.0);
    const double I = H * g * k2 * h;
    const double J = a * h;
    const double L = H * c.s1;
    const double M = (x * gi * a * h + J * L + c.s2) / (1.0 + 2.0 * a * h - I * J);
    const double y = L + I * M;
    c.s1 = 2.0 * y - c.s1;
    c.s2 = 2.0 * M - c.s2;
    return y;
}

double LpgCore::processFading(double input, double conductance) {
    const double fresh = step(present, input, conductance);
    const double old = step(previous, input, conductance);
    const double out = fresh * fadePosition + old * (1.0 - fadePosition);
    fadePosition += fadeStep;
    if (fadePosition >= 1.0) fading = false;
    return out;
}

double LpgCore::processSample(double x, double g) {
    return fading ? processFading(x, g) : step(present, x, g);
}

double LpgCore::nextConductance(double drive, bool& ticked) {
    ticked = countdown == 0;
    if (ticked) {
        cell.tick(drive);
        countdown = cell.substeps();
    }
    --countdown;
    return cell.advance();
}

void LpgCore::process(const float* in, const float* drive, float* out, int n) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    for (int i = 0; i < n; ++i) {
        bool ticked = false;
        const double g = nextConductance(drive ? drive[i] : constantDrive, ticked);
        if (ticked) smoothInputGain();
        out[i] = static_cast<float>(processSample(in[i], g));
    }
}

void LpgCore::processPair(LpgCore& right, const float* inLeft, const float* inRight, const float* drive,
                          float* outLeft, float* outRight, int n) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    const bool isSameCircuit = !fading && !right.fading && present.mode == right.present.mode &&
                               present.seriesResistance == right.present.seriesResistance &&
                               halfPeriod == right.halfPeriod;
    if (isSameCircuit) {
        processPairSteady(right, inLeft, inRight, drive, outLeft, outRight, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        bool ticked = false;
        const double g = nextConductance(drive ? drive[i] : constantDrive, ticked);
        if (ticked) {
            smoothInputGain();
            right.smoothInputGain();
        }
        outLeft[i] = static_cast<float>(processSample(inLeft[i], g));
        outRight[i] = static_cast<float>(right.processSample(inRight[i], g));
    }
}

// Both cores on one circuit and one conductance: the terms of step that depend
// only on those are formed once per sample, and the two channels' own terms run
// side by side in a pair of double lanes. Each value is the one step computes.
void LpgCore::processPairSteady(LpgCore& right, const float* inLeft, const float* inRight, const float* drive,
                                float* outLeft, float* outRight, int n) {
    using v2d = double __attribute__((vector_size(16)));
    const double h = halfPeriod;
    const double k2 = kNodeTwoInverseCapacitance;
    const double seriesConductance = 1.0 / present.seriesResistance;
    const bool isGate = present.mode == kModeGate;
    v2d s1 = {present.s1, right.present.s1};
    v2d s2 = {present.s2, right.present.s2};
    for (int i = 0; i < n; ++i) {
        bool ticked = false;
        const double g = nextConductance(drive ? drive[i] : constantDrive, ticked);
        if (ticked) {
            smoothInputGain();
            right.smoothInputGain();
        }
        const v2d gi = isGate ? v2d{inputGain, right.inputGain} : v2d{1.0, 1.0};
        const double bigG = g + seriesConductance;
        const double a = g * kNodeOneInverseCapacitance;
        const double H = 1.0 / (k2 * bigG * h + 1.0);
        const double I = H * g * k2 * h;
        const double J = a * h;
        const double denominator = 1.0 + 2.0 * a * h - I * J;
        const v2d x = {static_cast<double>(inLeft[i]), static_cast<double>(inRight[i])};
        const v2d L = H * s1;
        const v2d M = (x * gi * a * h + J * L + s2) / denominator;
        const v2d y = L + I * M;
        s1 = 2.0 * y - s1;
        s2 = 2.0 * M - s2;
        outLeft[i] = static_cast<float>(y[0]);
        outRight[i] = static_cast<float>(y[1]);
    }
    present.s1 = s1[0];
    present.s2 = s2[0];
    right.present.s1 = s1[1];
    right.present.s2 = s2[1];
}

}  // namespace kv
