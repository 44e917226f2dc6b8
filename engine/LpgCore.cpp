#include "engine/LpgCore.h"

#include <algorithm>
#include <cmath>

#include "engine/Lanes.h"

// Four-lane double vectors stay inside this file; the ABI note about passing
// them to functions of other files does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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
    // H = 1 / A and M's denominator D = E / A from one reciprocal of A E.
    const double A = k2 * bigG * h + 1.0;
    const double J = a * h;
    const double E = A * (1.0 + 2.0 * a * h) - g * k2 * h * J;
    const double q = 1.0 / (A * E);
    const double H = E * q;
    const double inverseD = A * A * q;
    const double I = H * g * k2 * h;
    const double L = H * c.s1;
    const double M = (x * gi * a * h + J * L + c.s2) * inverseD;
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
    for (int i = 0; i < n; ++i) {
        bool ticked = false;
        const double g = nextConductance(drive ? drive[i] : constantDrive, ticked);
        if (ticked) smoothInputGain();
        out[i] = static_cast<float>(processSample(in[i], g));
    }
}

void LpgCore::processPair(LpgCore& right, const float* inLeft, const float* inRight, const float* drive,
                          float* outLeft, float* outRight, int n) {
    if (canRunTogether(&right)) {
        const Job job{this, &right, inLeft, inRight, drive, outLeft, outRight};
        runTogether(&job, 1, n);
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

bool LpgCore::canRunTogether(const LpgCore* right) const {
    if (fading) return false;
    if (!right) return true;
    return !right->fading && present.mode == right->present.mode &&
           present.seriesResistance == right->present.seriesResistance && halfPeriod == right->halfPeriod;
}

// Four jobs to a group, two groups per sample. The terms that depend only on a
// job's conductance and circuit are formed once per job and sample, the
// channels' own terms in one lane per channel, each with the operations of
// step in its order. Spare lanes run a throwaway copy of the first job's core
// and their results are dropped.
TARNWICK_LANE_CLONES void LpgCore::runTogether(const Job* jobs, int count, int n) {
    using v4d = double __attribute__((vector_size(32)));
    constexpr int kLanes = 4;
    constexpr int kGroups = 2;
    constexpr int kPass = kLanes * kGroups;
    for (int first = 0; first < count; first += kPass) {
        const int lanes = std::min(count - first, kPass);
        LpgCore spare[kPass];
        LpgCore* left[kPass];
        LpgCore* right[kPass];  // the left core again for one channel
        const float* inLeft[kPass];
        const float* inRight[kPass];
        const float* drive[kPass];
        for (int k = 0; k < kPass; ++k) {
            const Job& job = jobs[first + (k < lanes ? k : 0)];
            if (k < lanes) {
                left[k] = job.left;
            } else {
                spare[k] = *job.left;
                left[k] = &spare[k];
            }
            right[k] = k < lanes && job.right ? job.right : left[k];
            inLeft[k] = job.inLeft;
            inRight[k] = k < lanes && job.right ? job.inRight : job.inLeft;
            drive[k] = job.drive;
        }
        const auto perLane = [](auto get) {
            return [get](int g) { return v4d{get(g * kLanes), get(g * kLanes + 1), get(g * kLanes + 2), get(g * kLanes + 3)}; };
        };
        v4d seriesConductance[kGroups], h[kGroups], isGate[kGroups];
        v4d s1Left[kGroups], s2Left[kGroups], s1Right[kGroups], s2Right[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            seriesConductance[g] = perLane([&](int k) { return 1.0 / left[k]->present.seriesResistance; })(g);
            h[g] = perLane([&](int k) { return left[k]->halfPeriod; })(g);
            isGate[g] = perLane([&](int k) { return left[k]->present.mode == kModeGate ? 1.0 : 0.0; })(g);
            s1Left[g] = perLane([&](int k) { return left[k]->present.s1; })(g);
            s2Left[g] = perLane([&](int k) { return left[k]->present.s2; })(g);
            s1Right[g] = perLane([&](int k) { return right[k]->present.s1; })(g);
            s2Right[g] = perLane([&](int k) { return right[k]->present.s2; })(g);
        }
        const double k2 = kNodeTwoInverseCapacitance;
        for (int j = 0; j < n; ++j) {
            for (int g = 0; g < kGroups; ++g) {
                const auto conductanceOf = [&](int k) {
                    LpgCore& core = *left[k];
                    bool ticked = false;
                    const double c = core.nextConductance(drive[k] ? drive[k][j] : core.constantDrive, ticked);
                    if (ticked) {
                        core.smoothInputGain();
                        if (right[k] != left[k]) right[k]->smoothInputGain();
                    }
                    return c;
                };
                const int b = g * kLanes;
                const double c0 = conductanceOf(b), c1 = conductanceOf(b + 1), c2 = conductanceOf(b + 2),
                             c3 = conductanceOf(b + 3);
                const v4d gv = {c0, c1, c2, c3};
                const v4d one = {1.0, 1.0, 1.0, 1.0};
                const v4d giLeft = isGate[g] != 0.0 ? perLane([&](int k) { return left[k]->inputGain; })(g) : one;
                const v4d giRight = isGate[g] != 0.0 ? perLane([&](int k) { return right[k]->inputGain; })(g) : one;
                const v4d xLeft = perLane([&](int k) { return static_cast<double>(inLeft[k][j]); })(g);
                const v4d xRight = perLane([&](int k) { return static_cast<double>(inRight[k][j]); })(g);
                const v4d bigG = gv + seriesConductance[g];
                const v4d a = gv * kNodeOneInverseCapacitance;
                const v4d A = k2 * bigG * h[g] + 1.0;
                const v4d J = a * h[g];
                const v4d E = A * (1.0 + 2.0 * a * h[g]) - gv * k2 * h[g] * J;
                const v4d q = 1.0 / (A * E);
                const v4d H = E * q;
                const v4d inverseD = A * A * q;
                const v4d I = H * gv * k2 * h[g];
                const v4d lLeft = H * s1Left[g];
                const v4d mLeft = (xLeft * giLeft * a * h[g] + J * lLeft + s2Left[g]) * inverseD;
                const v4d yLeft = lLeft + I * mLeft;
                s1Left[g] = 2.0 * yLeft - s1Left[g];
                s2Left[g] = 2.0 * mLeft - s2Left[g];
                const v4d lRight = H * s1Right[g];
                const v4d mRight = (xRight * giRight * a * h[g] + J * lRight + s2Right[g]) * inverseD;
                const v4d yRight = lRight + I * mRight;
                s1Right[g] = 2.0 * yRight - s1Right[g];
                s2Right[g] = 2.0 * mRight - s2Right[g];
                for (int l = 0; l < kLanes; ++l) {
                    const int k = b + l;
                    if (k >= lanes) break;
                    const Job& job = jobs[first + k];
                    job.outLeft[j] = static_cast<float>(yLeft[l]);
                    if (job.right) job.outRight[j] = static_cast<float>(yRight[l]);
                }
            }
        }
        for (int k = 0; k < lanes; ++k) {
            const int g = k / kLanes, l = k % kLanes;
            left[k]->present.s1 = s1Left[g][l];
            left[k]->present.s2 = s2Left[g][l];
            if (right[k] != left[k]) {
                right[k]->present.s1 = s1Right[g][l];
                right[k]->present.s2 = s2Right[g][l];
            }
        }
    }
}

}  // namespace kv
