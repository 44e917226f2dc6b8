/*
 * Checks LpgCore in gate and "both" modes at 192 kHz with 64 vactrol substeps. The tests compare
 * its settled gain with the cell's divider, and its low-pass response at three LED drives. They
 * check that the response scale stretches the darkening time, and that a mode change crossfades
 * over 5 ms. They also check that a stereo pair, and a batch of cores run together, give exactly
 * the samples each core gives when run alone. Every test holds denormal flushing for its own
 * scope.
 */
#include "engine/LpgCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/Denormals.h"

namespace kv {
namespace {

constexpr double kRate = 192000.0;
constexpr int kSubsteps = 64;

// Passes the same substep count to prepare() and to the vactrol parameters, so both sides of the
// core agree on it.
LpgCore makeCore(int mode, float responseScale = 1.f) {
    LpgCore core;
    core.setMode(mode);
    core.prepare(kRate, kSubsteps);
    VactrolParams p;
    p.substeps = kSubsteps;
    p.responseScale = responseScale;
    core.setParams(p);
    return core;
}

std::vector<float> sine(double hz, int n) {
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate));
    return s;
}

// Reads only the second half so the settling transient at the start is left out; over 0.2 s, that
// means from 0.1 s on.
float peakOfSecondHalf(const std::vector<float>& y) {
    float peak = 0.f;
    for (std::size_t i = y.size() / 2; i < y.size(); ++i) peak = std::max(peak, std::fabs(y[i]));
    return peak;
}

// In gate mode the open network is a divider of the cell against 2 x 2500 ohm,
// scaled by the input gain: gain = 1.6788 x 5000 / (2R + 5000), with R from the
// cell's law at the held LED drive.
TEST(LpgCore, GateModeSettlesOnTheDividerOfTheCell) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    for (const double drive : {10.0, 8.0, 7.0}) {
        LpgCore core = makeCore(LpgCore::kModeGate);
        core.setConstantDrive(drive);
        // A constant input of 1 held for 0.2 s lets the last output sample stand for the settled
        // gain.
        const std::vector<float> in(static_cast<std::size_t>(kRate * 0.2), 1.f);
        std::vector<float> out(in.size());
        core.process(in.data(), nullptr, out.data(), static_cast<int>(in.size()));
        // The expected resistance comes from the LED current exp(drive / kLedConstant) * 1e-5 put
        // through the cell's law, floored at kLpgRfMin. For example, R = 2500 ohm gives 5000 /
        // 10000, half the input gain.
        const double r = std::max(kLpgRfMin, Vactrol::resistanceFor(std::exp(drive / Vactrol::kLedConstant) * 1e-5));
        EXPECT_NEAR(out.back(), LpgCore::kGateInputGain * 5000.0 / (2.0 * r + 5000.0), 0.01) << drive;
    }
}

// "Both" mode low-passes as the light fades: fully lit it passes 5 kHz, half lit it
// keeps the low end and darkens the top, dark it lets only a trace of the bass through.
TEST(LpgCore, BothModeDarkensAsTheLightFades) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    struct Case {
        double drive;
        float lowAtLeast, lowAtMost, highAtLeast, highAtMost;
    };
    // At drive 10 both tones pass within 5%. At drive 5 the 100 Hz tone keeps at least 0.8 while
    // the 5 kHz tone falls to 0.2 or less. At drive 0 the bass stays under 0.1 and the top under
    // 1e-3.
    constexpr Case kCases[] = {
        {10.0, 0.95f, 1.05f, 0.95f, 1.05f},
        {5.0, 0.8f, 1.05f, 0.f, 0.2f},
        {0.0, 0.f, 0.1f, 0.f, 1e-3f},
    };
    for (const auto& c : kCases) {
        for (const auto& [hz, atLeast, atMost] :
             {std::tuple{100.0, c.lowAtLeast, c.lowAtMost}, std::tuple{5000.0, c.highAtLeast, c.highAtMost}}) {
            // A fresh core for each tone, so no filter or cell state carries over from the
            // previous frequency.
            LpgCore core = makeCore(LpgCore::kModeBoth);
            core.setConstantDrive(c.drive);
            const auto in = sine(hz, static_cast<int>(kRate * 0.2));
            std::vector<float> out(in.size());
            core.process(in.data(), nullptr, out.data(), static_cast<int>(in.size()));
            const float peak = peakOfSecondHalf(out);
            EXPECT_GE(peak, atLeast) << "drive " << c.drive << " at " << hz << " Hz";
            EXPECT_LE(peak, atMost) << "drive " << c.drive << " at " << hz << " Hz";
        }
    }
}

// Samples until the conductance, after a full-light note, falls below a tenth of
// its lit value.
int darkeningSamples(float responseScale) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    LpgCore core = makeCore(LpgCore::kModeGate, responseScale);
    std::vector<float> in(static_cast<std::size_t>(kRate), 0.f), out(in.size());
    core.setConstantDrive(10.0);
    // Half a second at full drive lights the cell before its lit conductance is read.
    core.process(in.data(), nullptr, out.data(), static_cast<int>(kRate * 0.5));
    const double lit = core.vactrol().presentConductance();
    core.setConstantDrive(0.0);
    // Steps in blocks of 64 samples, so the returned count has a resolution of 64. It gives up
    // after 4 s and then returns -1.
    for (int i = 0; i < static_cast<int>(kRate * 4); i += kSubsteps) {
        core.process(in.data(), nullptr, out.data(), kSubsteps);
        if (core.vactrol().presentConductance() < 0.1 * lit) return i;
    }
    return -1;
}

TEST(LpgCore, ResponseScaleStretchesTheVactrolTimes) {
    const int normal = darkeningSamples(1.f);
    const int slow = darkeningSamples(2.f);
    ASSERT_GT(normal, 0);
    // The tolerance of 0.1 on the ratio absorbs the 64-sample resolution of both counts.
    EXPECT_NEAR(static_cast<double>(slow) / normal, 2.0, 0.1);
}

TEST(LpgCore, ModeChangeCrossfadesOverFiveMilliseconds) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    LpgCore core = makeCore(LpgCore::kModeGate);
    core.setConstantDrive(9.0);
    const auto in = sine(300.0, 4096);
    std::vector<float> out(in.size());
    core.process(in.data(), nullptr, out.data(), 2048);
    // A copy taken before the mode change keeps running in gate mode from identical state, to
    // serve as the reference.
    LpgCore unchanged = core;
    core.setMode(LpgCore::kModeBoth);
    EXPECT_TRUE(core.isFading());
    // The crossfade starts wholly on the old circuit.
    float first = 0.f, firstUnchanged = 0.f;
    core.process(&in[2048], nullptr, &first, 1);
    unchanged.process(&in[2048], nullptr, &firstUnchanged, 1);
    EXPECT_EQ(first, firstUnchanged);
    // 0.005 s at 192 kHz is 960 samples. One sample plus 958 in the loop is 959, so the core is
    // still fading; the 960th sample ends the fade.
    const int fadeSamples = static_cast<int>(std::round(0.005 * kRate));
    for (int i = 1; i < fadeSamples - 1; ++i) core.process(&in[2048], nullptr, out.data(), 1);
    EXPECT_TRUE(core.isFading());
    core.process(&in[2048], nullptr, out.data(), 1);
    EXPECT_FALSE(core.isFading());
}

TEST(LpgCore, PairOnEqualInputsMatchesOneCoreOnBothSides) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    LpgCore mono = makeCore(LpgCore::kModeBoth);
    LpgCore left = mono, right = mono;
    const auto in = sine(440.0, 2000);
    std::vector<float> drive(in.size());
    // The drive ramps from 0 up to just under 10 across the block, so the cell moves through its
    // whole range.
    for (std::size_t i = 0; i < drive.size(); ++i) drive[i] = 10.f * static_cast<float>(i) / 2000.f;
    std::vector<float> m(in.size()), l(in.size()), r(in.size());
    mono.process(in.data(), drive.data(), m.data(), 2000);
    left.processPair(right, in.data(), in.data(), drive.data(), l.data(), r.data(), 2000);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Exact equality: the pair path has to reproduce the single core's rounding sample for
        // sample, on both sides.
        ASSERT_EQ(l[i], m[i]) << i;
        ASSERT_EQ(r[i], m[i]) << i;
    }
}

// Gates run together give what each gives on its own: single cores and pairs,
// both modes, drives and inputs of their own, across vactrol ticks.
TEST(LpgCore, RunningTogetherMatchesRunningAlone) {
    const tarnwick::dsp::ScopedFlushDenormals flush;
    constexpr int kN = 203;  // not a multiple of eight: the last samples run one by one
    constexpr int kJobs = 11;
    std::vector<LpgCore> lefts, rights;
    for (int k = 0; k < kJobs; ++k) {
        // Every third job runs in gate mode, and each job gets its own response scale from 1.0 to
        // 2.0.
        lefts.push_back(makeCore(k % 3 == 0 ? LpgCore::kModeGate : LpgCore::kModeBoth, 1.f + 0.1f * k));
        rights.push_back(lefts.back());
    }
    // The copies are taken before any processing, so the batch and the lone runs start from
    // identical state.
    std::vector<LpgCore> aloneLefts = lefts, aloneRights = rights;
    std::vector<std::vector<float>> inLeft, inRight, drive;
    for (int k = 0; k < kJobs; ++k) {
        inLeft.push_back(sine(300.0 + 70.0 * k, kN));
        inRight.push_back(sine(500.0 + 30.0 * k, kN));
        std::vector<float> d(kN);
        for (int i = 0; i < kN; ++i)
            d[static_cast<std::size_t>(i)] = 4.f + static_cast<float>((i * (k + 1)) % 60) * 0.1f;
        drive.push_back(d);
    }
    // State carries across the three blocks, so any drift in carried state shows up as a mismatch
    // in a later block.
    for (int block = 0; block < 3; ++block) {
        std::vector<std::vector<float>> outL(kJobs, std::vector<float>(kN)), outR = outL, wantL = outL, wantR = outL;
        std::vector<LpgCore::Job> jobs;
        for (int k = 0; k < kJobs; ++k) {
            const auto u = static_cast<std::size_t>(k);
            // Even jobs are stereo pairs; odd jobs pass a null right core and run as a single
            // core.
            const bool isPair = k % 2 == 0;
            ASSERT_TRUE(lefts[u].canRunTogether(isPair ? &rights[u] : nullptr));
            jobs.push_back({&lefts[u], isPair ? &rights[u] : nullptr, inLeft[u].data(), inRight[u].data(),
                            drive[u].data(), outL[u].data(), outR[u].data()});
            if (isPair)
                aloneLefts[u].processPair(aloneRights[u], inLeft[u].data(), inRight[u].data(), drive[u].data(),
                                          wantL[u].data(), wantR[u].data(), kN);
            else
                aloneLefts[u].process(inLeft[u].data(), drive[u].data(), wantL[u].data(), kN);
        }
        // The batch has to match the per-core results bit for bit; outputs on the right are
        // checked only for the pairs, since only those write them.
        LpgCore::runTogether(jobs.data(), kJobs, kN);
        for (int k = 0; k < kJobs; ++k) {
            const auto u = static_cast<std::size_t>(k);
            ASSERT_EQ(outL[u], wantL[u]) << "job " << k << " block " << block;
            if (k % 2 == 0) {
                ASSERT_EQ(outR[u], wantR[u]) << "job " << k << " block " << block;
            }
        }
    }
}

}  // namespace
}  // namespace kv
