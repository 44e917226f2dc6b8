#include "engine/LpgCore.h"

#include <algorithm>
#include <cmath>

#include "engine/Denormals.h"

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
// step in its order. Spare lanes carry a silent dummy whose results are dropped.
void LpgCore::runTogether(const Job* jobs, int count, int n) {
    using v4d = double __attribute__((vector_size(32)));
    constexpr int kLanes = 4;
    constexpr int kGroups = 2;
    const tarnwick::dsp::ScopedFlushDenormals flush;
    for (int first = 0; first < count; first += kLanes * kGroups) {
        const int lanes = std::min(count - first, kLanes * kGroups);
        const Job* job = jobs + first;
        v4d seriesConductance[kGroups], h[kGroups], isGate[kGroups];
        v4d s1Left[kGroups], s2Left[kGroups], s1Right[kGroups], s2Right[kGroups];
        for (int g = 0; g < kGroups; ++g)
            for (int l = 0; l < kLanes; ++l) {
                const int k = g * kLanes + l;
                const LpgCore* left = k < lanes ? job[k].left : nullptr;
                const LpgCore* right = k < lanes ? (job[k].right ? job[k].right : left) : nullptr;
                seriesConductance[g][l] = left ? 1.0 / left->present.seriesResistance : 0.0;
                h[g][l] = left ? left->halfPeriod : 0.0;
                isGate[g][l] = left && left->present.mode == kModeGate ? 1.0 : 0.0;
                s1Left[g][l] = left ? left->present.s1 : 0.0;
                s2Left[g][l] = left ? left->present.s2 : 0.0;
                s1Right[g][l] = right ? right->present.s1 : 0.0;
                s2Right[g][l] = right ? right->present.s2 : 0.0;
            }
        const double k2 = kNodeTwoInverseCapacitance;
        for (int j = 0; j < n; ++j) {
            for (int g = 0; g < kGroups; ++g) {
                v4d conductance = {1.0e-7, 1.0e-7, 1.0e-7, 1.0e-7};
                v4d giLeft = {1.0, 1.0, 1.0, 1.0}, giRight = giLeft;
                v4d xLeft{}, xRight{};
                for (int l = 0; l < kLanes; ++l) {
                    const int k = g * kLanes + l;
                    if (k >= lanes) break;
                    LpgCore& left = *job[k].left;
                    LpgCore* right = job[k].right;
                    bool ticked = false;
                    conductance[l] = left.nextConductance(job[k].drive ? job[k].drive[j] : left.constantDrive, ticked);
                    if (ticked) {
                        left.smoothInputGain();
                        if (right) right->smoothInputGain();
                    }
                    if (isGate[g][l] != 0.0) {
                        giLeft[l] = left.inputGain;
                        giRight[l] = right ? right->inputGain : left.inputGain;
                    }
                    xLeft[l] = static_cast<double>(job[k].inLeft[j]);
                    xRight[l] = static_cast<double>(right ? job[k].inRight[j] : job[k].inLeft[j]);
                }
                const v4d gv = conductance;
                const v4d bigG = gv + seriesConductance[g];
                const v4d a = gv * kNodeOneInverseCapacitance;
                const v4d H = 1.0 / (k2 * bigG * h[g] + 1.0);
                const v4d I = H * gv * k2 * h[g];
                const v4d J = a * h[g];
                const v4d denominator = 1.0 + 2.0 * a * h[g] - I * J;
                const v4d lLeft = H * s1Left[g];
                const v4d mLeft = (xLeft * giLeft * a * h[g] + J * lLeft + s2Left[g]) / denominator;
                const v4d yLeft = lLeft + I * mLeft;
                s1Left[g] = 2.0 * yLeft - s1Left[g];
                s2Left[g] = 2.0 * mLeft - s2Left[g];
                const v4d lRight = H * s1Right[g];
                const v4d mRight = (xRight * giRight * a * h[g] + J * lRight + s2Right[g]) / denominator;
                const v4d yRight = lRight + I * mRight;
                s1Right[g] = 2.0 * yRight - s1Right[g];
                s2Right[g] = 2.0 * mRight - s2Right[g];
                for (int l = 0; l < kLanes; ++l) {
                    const int k = g * kLanes + l;
                    if (k >= lanes) break;
                    job[k].outLeft[j] = static_cast<float>(yLeft[l]);
                    if (job[k].right) job[k].outRight[j] = static_cast<float>(yRight[l]);
                }
            }
        }
        for (int k = 0; k < lanes; ++k) {
            const int g = k / kLanes, l = k % kLanes;
            job[k].left->present.s1 = s1Left[g][l];
            job[k].left->present.s2 = s2Left[g][l];
            if (job[k].right) {
                job[k].right->present.s1 = s1Right[g][l];
                job[k].right->present.s2 = s2Right[g][l];
            }
        }
    }
}

}  // namespace kv
