/*
 * Models a low-pass gate: a vactrol cell turns a drive signal into a conductance, and that
 * conductance sets a two-capacitor circuit whose two trapezoidal states advance once per sample.
 * The cell ticks once every substeps samples and advances the conductance on every sample; the
 * input gain is smoothed on each tick. Changing mode crossfades the new circuit against a copy of
 * the old one over 5 ms. processPair shares one conductance between two channels. runTogether
 * steps up to eight such jobs in vector lanes with step's arithmetic, provided canRunTogether
 * holds.
 */
#include "engine/LpgCore.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Lanes.h"

// Eight-lane vectors stay inside this file; the ABI note about passing them
// to functions of other files does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kv {

namespace {

constexpr float kNodeOneInverseCapacitance = static_cast<float>(1.0 / 220.0e-12);  // 1 / C1
constexpr float kNodeTwoInverseCapacitance = 1.0e9f;                               // 1 / 1 nF

}  // namespace

// Any mode other than gate selects both; gate puts 5 kΩ in series, both puts 5 MΩ.
LpgCore::Circuit LpgCore::circuitFor(int mode) {
    Circuit c;
    c.mode = mode == kModeGate ? kModeGate : kModeBoth;
    c.seriesResistance = c.mode == kModeGate ? 5000.0 : 5.0e6;
    return c;
}

void LpgCore::prepare(double sampleRate, int substeps) {
    rate = sampleRate > 0.0 ? sampleRate : 1.0;
    // h, half the sample period, is the trapezoidal step factor that step uses.
    halfPeriod = 0.5 / rate;
    cell.prepare(rate);
    VactrolParams p = cell.params();
    p.substeps = substeps;
    setParams(p);
    // Keeps the mode but refreshes its series resistance; reset below zeroes the states.
    present = circuitFor(present.mode);
    inputGain = present.mode == kModeGate ? kGateInputGain : 1.0;
    // The mode crossfade lasts 5 ms rounded to whole samples, at least one: at 48 kHz that is 240
    // samples and a fadeStep of 1/240.
    const double fadeSamples = std::round(0.005 * rate);
    fadeStep = 1.0 / (fadeSamples > 1.0 ? fadeSamples : 1.0);
    reset();
}

void LpgCore::reset() {
    present.s1 = present.s2 = 0.f;
    previous.s1 = previous.s2 = 0.f;
    fading = false;
    fadePosition = 0.0;
    countdown = 0;
    cell.reset();
}

void LpgCore::setParams(const VactrolParams& p) {
    cell.setParams(p);
    // e^(-T/0.01) for the cell's tick period T, the per-tick decay of a 10 ms time constant,
    // recomputed with every parameter change.
    gainPole = std::exp(-cell.tickPeriod() / 0.01);
}

void LpgCore::setMode(int mode) {
    const Circuit next = circuitFor(mode);
    // An unchanged mode keeps the present fade, if any, and the states.
    if (next.mode == present.mode) return;
    // previous keeps the old circuit, states included, and runs in parallel until the fade ends.
    previous = present;
    // The new circuit starts from the old one's charge, so the crossfade blends two
    // signals that are already close.
    present.mode = next.mode;
    present.seriesResistance = next.seriesResistance;
    fading = true;
    fadePosition = 0.0;
}

float LpgCore::step(Circuit& c, float x, float g) const {
    // The input gain applies only in gate mode.
    const float gi = c.mode == kModeGate ? static_cast<float>(inputGain) : 1.f;
    const auto h = static_cast<float>(halfPeriod);
    const float k2 = kNodeTwoInverseCapacitance;
    // Total conductance: the vactrol plus the series resistor.
    const float bigG = g + static_cast<float>(1.0 / c.seriesResistance);
    const float a = g * kNodeOneInverseCapacitance;
    // H = 1 / A and M's denominator D = E / A from one reciprocal of A E.
    const float A = k2 * bigG * h + 1.f;
    const float J = a * h;
    const float E = A * (1.f + 2.f * a * h) - g * k2 * h * J;
    const float q = 1.f / (A * E);
    const float H = E * q;
    const float inverseD = A * A * q;
    const float I = H * g * k2 * h;
    const float L = H * c.s1;
    // M comes from the input, the L term and s2; y then follows from L and M.
    const float M = (x * gi * a * h + J * L + c.s2) * inverseD;
    const float y = L + I * M;
    // Each state becomes 2 × its new value minus its old value, the trapezoidal integrator's
    // update.
    c.s1 = 2.f * y - c.s1;
    c.s2 = 2.f * M - c.s2;
    return y;
}

// Both circuits see the same input and conductance. The weight is read before it steps, so the
// first faded sample is all old circuit, and the fade ends once the weight reaches 1.
float LpgCore::processFading(float input, float conductance) {
    const float fresh = step(present, input, conductance);
    const float old = step(previous, input, conductance);
    const auto position = static_cast<float>(fadePosition);
    const float out = fresh * position + old * (1.f - position);
    fadePosition += fadeStep;
    if (fadePosition >= 1.0) fading = false;
    return out;
}

float LpgCore::processSample(float x, float g) { return fading ? processFading(x, g) : step(present, x, g); }

// Ticks the cell when countdown is 0 and reloads it with substeps before the decrement. With 4
// substeps the cell ticks at samples 0, 4, 8, and so on; advance runs every sample.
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
        // A null drive buffer uses constantDrive for every sample.
        const auto g = static_cast<float>(nextConductance(drive ? drive[i] : constantDrive, ticked));
        if (ticked) smoothInputGain();
        out[i] = processSample(in[i], g);
    }
}

void LpgCore::processPair(LpgCore& right, const float* inLeft, const float* inRight, const float* drive, float* outLeft,
                          float* outRight, int n) {
    // The vector path runs even a single pair, as a group of one job.
    if (canRunTogether(&right)) {
        const Job job{this, &right, inLeft, inRight, drive, outLeft, outRight};
        runTogether(&job, 1, n);
        return;
    }
    // Here the right core's vactrol is not used: the left conductance drives both channels, and
    // both smooth their input gain on the left core's ticks.
    for (int i = 0; i < n; ++i) {
        bool ticked = false;
        const auto g = static_cast<float>(nextConductance(drive ? drive[i] : constantDrive, ticked));
        if (ticked) {
            smoothInputGain();
            right.smoothInputGain();
        }
        outLeft[i] = processSample(inLeft[i], g);
        outRight[i] = right.processSample(inRight[i], g);
    }
}

bool LpgCore::canRunTogether(const LpgCore* right) const {
    // runTogether has no crossfade and takes series resistance, mode and h from the left core for
    // both channels, so these must match.
    if (fading) return false;
    if (!right) return true;
    return !right->fading && present.mode == right->present.mode &&
           present.seriesResistance == right->present.seriesResistance && halfPeriod == right->halfPeriod;
}

// Eight jobs to a group, one group per pass. The terms that depend only on a
// job's conductance and circuit are formed once per job and sample, the
// channels' own terms in one lane per channel, each with the operations of
// step in its order. The conductances step side by side in double lanes, as
// nextConductance steps each; the vactrols tick one by one where due. Inputs
// and outputs move eight samples at a time, transposed. Spare lanes run a
// throwaway copy of the first job's core and their results are dropped.
TARNWICK_LANE_CLONES void LpgCore::runTogether(const Job* jobs, int count, int n) {
    using namespace tarnwick::dsp::lanes;
    using Vec = v8f;
    using VecD = double __attribute__((vector_size(32)));  // four lanes: half a group
    constexpr int kPass = 8;
    for (int first = 0; first < count; first += kPass) {
        // The jobs in this pass; any lanes beyond them are spare.
        const int lanes = std::min(count - first, kPass);
        LpgCore spare[kPass];
        LpgCore* left[kPass];
        LpgCore* right[kPass];  // the left core again for one channel
        const float* inLeft[kPass];
        const float* inRight[kPass];
        const float* drive[kPass];
        float* outLeft[kPass];   // null for spare lanes
        float* outRight[kPass];  // null for spare lanes and single channels
        for (int k = 0; k < kPass; ++k) {
            // Spare lanes copy the first job of the pass, so the block loads find readable inputs.
            const Job& job = jobs[first + (k < lanes ? k : 0)];
            if (k < lanes) {
                left[k] = job.left;
            } else {
                spare[k] = *job.left;
                left[k] = &spare[k];
            }
            const bool hasRight = k < lanes && job.right;
            // A single-channel job runs its left core twice: the right lane reads the left input
            // and state, and its output and state are discarded.
            right[k] = hasRight ? job.right : left[k];
            inLeft[k] = job.inLeft;
            inRight[k] = hasRight ? job.inRight : job.inLeft;
            drive[k] = job.drive;
            outLeft[k] = k < lanes ? job.outLeft : nullptr;
            outRight[k] = hasRight ? job.outRight : nullptr;
        }
        // Lambdas that take or give vectors are forced inline: called out of
        // line they would be built for the plain target and disagree with this
        // kernel's build on how vectors pass.
        const auto perLane = [](auto get) __attribute__((always_inline)) {
            Vec v;
            for (int k = 0; k < kPass; ++k) v[k] = get(k);
            return v;
        };
        const Vec seriesConductance =
            perLane([&](int k) { return static_cast<float>(1.0 / left[k]->present.seriesResistance); });
        const Vec h = perLane([&](int k) { return static_cast<float>(left[k]->halfPeriod); });
        Vec s1Left = perLane([&](int k) { return left[k]->present.s1; });
        Vec s2Left = perLane([&](int k) { return left[k]->present.s2; });
        Vec s1Right = perLane([&](int k) { return right[k]->present.s1; });
        Vec s2Right = perLane([&](int k) { return right[k]->present.s2; });
        const float k2 = kNodeTwoInverseCapacitance;
        // The vactrols' conductances, four lanes to a half.
        const auto halves = [&](auto get) {
            std::array<VecD, 2> v;
            for (int half = 0; half < 2; ++half) {
                const int k = 4 * half;
                v[half] =
                    VecD{get(left[k]->cell), get(left[k + 1]->cell), get(left[k + 2]->cell), get(left[k + 3]->cell)};
            }
            return v;
        };
        std::array<VecD, 2> conductance = halves([](const Vactrol& c) { return c.presentConductance(); });
        std::array<VecD, 2> step = halves([](const Vactrol& c) { return c.conductanceStep(); });
        const std::array<VecD, 2> low = halves([](const Vactrol& c) { return c.minConductance(); });
        const std::array<VecD, 2> high = halves([](const Vactrol& c) { return c.maxConductance(); });
        // The sample at which each lane's vactrol ticks next (countdown samples on).
        int nextTick[kPass];
        int nextDue = n;
        for (int k = 0; k < kPass; ++k) {
            // A countdown c means nextConductance would tick at sample c of this block; nextDue is
            // the earliest over all lanes, or n when none falls inside.
            nextTick[k] = left[k]->countdown;
            nextDue = std::min(nextDue, nextTick[k]);
        }
        // The mode comes from the left core for both channels, which canRunTogether has made
        // equal.
        const auto gainOf = [&](const LpgCore* core, int k) {
            return left[k]->present.mode == kModeGate ? static_cast<float>(core->inputGain) : 1.f;
        };
        Vec giLeft = perLane([&](int k) { return gainOf(left[k], k); });
        Vec giRight = perLane([&](int k) { return gainOf(right[k], k); });
        const auto tickDue = [&](int j) {
            nextDue = n;
            for (int k = 0; k < kPass; ++k) {
                if (nextTick[k] == j) {
                    LpgCore& core = *left[k];
                    // The lane's running conductance goes back to the cell before ticking, and the
                    // ticked value and new step are read back into the lane.
                    core.cell.setPresentConductance(conductance[k / 4][k % 4]);
                    core.cell.tick(drive[k] ? drive[k][j] : core.constantDrive);
                    conductance[k / 4][k % 4] = core.cell.presentConductance();
                    step[k / 4][k % 4] = core.cell.conductanceStep();
                    // Matches nextConductance reloading countdown with substeps.
                    nextTick[k] = j + core.cell.substeps();
                    core.smoothInputGain();
                    if (right[k] != left[k]) right[k]->smoothInputGain();
                    giLeft[k] = gainOf(left[k], k);
                    giRight[k] = gainOf(right[k], k);
                }
                nextDue = std::min(nextDue, nextTick[k]);
            }
        };
        const auto runSample = [&](int j, Vec xLeft, Vec xRight, Vec& yLeft, Vec& yRight)
            __attribute__((always_inline)) {
            // Ticks before stepping the conductance, the order nextConductance keeps.
            if (j == nextDue) tickDue(j);
            v4f narrowed[2];
            for (int half = 0; half < 2; ++half) {
                VecD g = conductance[half] + step[half];
                g = g < low[half] ? low[half] : g;
                g = g > high[half] ? high[half] : g;
                conductance[half] = g;
                // Narrowed to float after the clamp, as process narrows the double that
                // nextConductance returns.
                narrowed[half] = __builtin_convertvector(g, v4f);
            }
            const Vec gv = __builtin_shufflevector(narrowed[0], narrowed[1], 0, 1, 2, 3, 4, 5, 6, 7);
            const Vec bigG = gv + seriesConductance;
            const Vec a = gv * kNodeOneInverseCapacitance;
            const Vec A = k2 * bigG * h + 1.f;
            const Vec J = a * h;
            const Vec E = A * (1.f + 2.f * a * h) - gv * k2 * h * J;
            const Vec q = 1.f / (A * E);
            const Vec H = E * q;
            const Vec inverseD = A * A * q;
            const Vec I = H * gv * k2 * h;
            const Vec lLeft = H * s1Left;
            const Vec mLeft = (xLeft * giLeft * a * h + J * lLeft + s2Left) * inverseD;
            yLeft = lLeft + I * mLeft;
            s1Left = 2.f * yLeft - s1Left;
            s2Left = 2.f * mLeft - s2Left;
            const Vec lRight = H * s1Right;
            const Vec mRight = (xRight * giRight * a * h + J * lRight + s2Right) * inverseD;
            yRight = lRight + I * mRight;
            s1Right = 2.f * yRight - s1Right;
            s2Right = 2.f * mRight - s2Right;
        };
        int j = 0;
        // Whole blocks of eight samples load transposed, one vector per sample; the outputs
        // overwrite the input rows and are transposed back, skipping null outputs.
        for (; j + 8 <= n; j += 8) {
            Vec xLeft[8], xRight[8];
            loadColumns(inLeft, j, xLeft);
            loadColumns(inRight, j, xRight);
            for (int s = 0; s < 8; ++s) runSample(j + s, xLeft[s], xRight[s], xLeft[s], xRight[s]);
            storeColumns(xLeft, outLeft, j);
            storeColumns(xRight, outRight, j);
        }
        // The remaining n mod 8 samples are gathered and scattered one lane at a time, writing
        // only real lanes.
        for (; j < n; ++j) {
            Vec yLeft, yRight;
            runSample(j, perLane([&](int k) { return inLeft[k][j]; }), perLane([&](int k) { return inRight[k][j]; }),
                      yLeft, yRight);
            for (int k = 0; k < lanes; ++k) {
                outLeft[k][j] = yLeft[k];
                if (outRight[k]) outRight[k][j] = yRight[k];
            }
        }
        for (int k = 0; k < lanes; ++k) {
            left[k]->cell.setPresentConductance(conductance[k / 4][k % 4]);
            // Countdown relative to the next block: substeps 4, n 10 and a last tick at 8 give
            // nextTick 12 and countdown 2, the same as stepping sample by sample.
            left[k]->countdown = nextTick[k] - n;
            left[k]->present.s1 = s1Left[k];
            left[k]->present.s2 = s2Left[k];
            // Aliased right lanes and spare lanes write nothing back.
            if (right[k] != left[k]) {
                right[k]->present.s1 = s1Right[k];
                right[k]->present.s2 = s2Right[k];
            }
        }
    }
}

}  // namespace kv
