#pragma once
// The effect rack's guard scenarios: a fixed signal (noise and tones, loud then
// soft, with silences so the tails decay through the range where flush-to-zero
// takes over) through the whole chain with the bench's demanding rack, the
// other reverb and distortion algorithms, modulation modes and phaser routings,
// each with a change of settings halfway. Shared by the accuracy guard and the
// program that renders its reference data.

#include "effects/FxChain.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "tests/kvsp/SignalProbe.h"
#include "tests/support/AccuracyGuard.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace fxguard {

using tarnwick::FxChain;
using tarnwick::MeterSource;
using tarnwick::ParameterRig;
namespace id = tarnwick::param_id;

inline constexpr double kRate = 48000.0;
inline constexpr int kBlock = 16;
inline constexpr int kSegment = 12000;  // a quarter second

using Settings = std::vector<std::pair<std::uint32_t, double>>;

struct Scenario {
    const char* name;
    Settings settings;
    // Applied halfway through, to cover parameter glides and re-tuning.
    Settings change;
};

// Noise and a sine, loud then soft, with two long silences so the tails decay
// through the range where flush-to-zero takes over.
inline void fillSource(std::vector<float>& left, std::vector<float>& right) {
    std::uint32_t seed = 0x2545F491u;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(seed)) * (1.f / 2147483648.f);
    };
    const std::size_t n = left.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t segment = i / kSegment;
        const bool silent = segment == 1 || segment == 2 || segment == 5;
        const float level = segment == 0 ? 0.8f : 0.15f;
        const double phase = 2.0 * 3.141592653589793 * 330.0 * static_cast<double>(i) / kRate;
        const float tone = static_cast<float>(std::sin(phase));
        const float l = level * (0.6f * tone + 0.4f * noise());
        const float r = level * (0.5f * static_cast<float>(std::cos(phase * 1.5)) + 0.5f * noise());
        left[i] = silent ? 0.f : l;
        right[i] = silent ? 0.f : r;
    }
}

// The rack's output, and its band and sweep meters read every kMeterEvery
// blocks (bandLow, bandMid, bandHigh in the left channel, sweepA, sweepB in the
// right, one after another).
struct Rendered {
    tarnwick::accuracy::Signal audio;
    tarnwick::accuracy::Signal meters;
};

inline constexpr std::size_t kMeterEvery = 16;
// The audio is compared sample by sample over its first 50 ms (loud noise and
// tone through every effect), then by bands and levels: the reverbs and the
// delay's regeneration carry differences of one rounding a long way.
inline constexpr double kPrefixSeconds = 0.05;

inline Rendered render(const Scenario& scenario) {
    probe::FlushToZero ftz;
    ParameterRig rig;
    MeterSource meters;
    const auto apply = [&rig](const Settings& settings) {
        for (const auto& [parameterId, plain] : settings)
            rig.byId(parameterId)->value.store(plain, std::memory_order_relaxed);
    };
    for (int effect = 0; effect < 6; ++effect)
        rig.byId(static_cast<std::uint32_t>(5000 + 32 * effect))->value.store(0.0, std::memory_order_relaxed);
    apply(scenario.settings);

    FxChain chain(rig);
    chain.setMeterSource(&meters);
    chain.prepare(kRate, kBlock);
    chain.refresh();

    Rendered out;
    std::vector<float>& left = out.audio.left;
    std::vector<float>& right = out.audio.right;
    left.resize(6 * kSegment);
    right.resize(6 * kSegment);
    fillSource(left, right);
    for (std::size_t at = 0; at < left.size(); at += kBlock) {
        if (at == left.size() / 2) apply(scenario.change);
        chain.refresh();
        chain.process(&left[at], &right[at], kBlock);
        if ((at / kBlock) % kMeterEvery != 0) continue;
        for (const std::atomic<float>* meter : {&meters.bandLow, &meters.bandMid, &meters.bandHigh})
            out.meters.left.push_back(meter->load(std::memory_order_relaxed));
        for (const std::atomic<float>* meter : {&meters.sweepA, &meters.sweepB, &meters.sweepB})
            out.meters.right.push_back(meter->load(std::memory_order_relaxed));
    }
    return out;
}

// The bench's demanding rack, then the other reverb algorithms, distortion
// algorithms, modulation modes and phaser routings.
inline const Scenario kScenarios[] = {
    {"demanding",
     {{id::kBrannockDepth, 100},
      {id::kEchTimeL, 900},
      {id::kEchTimeR, 700},
      {id::kEchRegen, -2},
      {id::kEchSaturation, 80},
      {id::kEchDepth, 100},
      {id::kHalAlgorithm, 2},
      {id::kHalTime, 9.9},
      {id::kHalSize, 99},
      {id::kLunMode, 1},
      {id::kLunChorusMode, 1},
      {id::kLunChorusDepth, 100},
      {id::kKesAlgorithm, 12},
      {id::kKesKnob1, 80},
      {id::kKesKnob2, 50},
      {id::kKesKnob3, 70},
      {id::kCvAStages, 1},
      {id::kCvBStages, 1},
      {id::kCvBInput, 1}},
     {{id::kHalSize, 40}, {id::kEchTimeL, 300}, {id::kKesKnob1, 20}}},
    {"defaults", {}, {{id::kBrannockDown, 30}, {id::kHalTime, 1.0}}},
    {"plate flanger",
     {{id::kHalAlgorithm, 1},
      {id::kHalTime, 2.5},
      {id::kHalPreDelay, 40},
      {id::kHalDiffusion, 2},
      {id::kHalRolloff, 2},
      {id::kLunMode, 0},
      {id::kLunFlangeFeedback, -6.1},
      {id::kLunFlangeDepth, 90},
      {id::kKesAlgorithm, 3},
      {id::kKesKnob1, 60},
      {id::kKesIn, 12},
      {id::kCvBInput, 0},
      {id::kBrannockUp, 20},
      {id::kBrannockLow, 6},
      {id::kEchSync, 1}},
     {{id::kLunFlangeInvert, 1}, {id::kKesAlgorithm, 5}, {id::kCvBSweep, 0}}},
    {"room diffusor",
     {{id::kHalAlgorithm, 0},
      {id::kHalTime, 0.4},
      {id::kHalSize, 5},
      {id::kHalContourLow, 0},
      {id::kLunMode, 2},
      {id::kLunVaporDiffusion, 100},
      {id::kLunVaporLoCut, 1},
      {id::kKesAlgorithm, 7},
      {id::kKesKnob2, 90},
      {id::kCvBInput, 1},
      {id::kCvBDirection, 0},
      {id::kEchLoop, 1},
      {id::kEchHiCut, 4000},
      {id::kBrannockTime, 10}},
     {{id::kKesAlgorithm, 9}, {id::kCvAActive, 0}, {id::kHalContourHigh, 0}}},
    {"hall shifter",
     {{id::kHalAlgorithm, 2},
      {id::kHalTime, 4},
      {id::kHalSize, 60},
      {id::kLunMode, 3},
      {id::kLunShiftAmount, 70},
      {id::kLunShiftFeedback, 90},
      {id::kLunShiftStereo, 1},
      {id::kKesAlgorithm, 10},
      {id::kKesKnob1, 100},
      {id::kKesKnob3, 100},
      {id::kCvAStages, 0},
      {id::kCvBStages, 1},
      {id::kCvAFeedback, 10},
      {id::kCvBFeedback, 10},
      {id::kBrannockMid, -12},
      {id::kBrannockOut, 6}},
     {{id::kLunShiftAmount, -100}, {id::kKesAlgorithm, 13}}},
    {"chorus and others",
     {{id::kHalAlgorithm, 0},
      {id::kHalTime, 9.9},
      {id::kHalSize, 99},
      {id::kLunMode, 1},
      {id::kLunChorusMode, 0},
      {id::kLunChorusFeedback, -3},
      {id::kKesAlgorithm, 1},
      {id::kKesKnob1, 40},
      {id::kEchTimeL, 4},
      {id::kEchTimeR, 1000},
      {id::kEchRate, 5},
      {id::kEchDepth, 60}},
     {{id::kKesAlgorithm, 4}, {id::kLunChorusMode, 1}, {id::kHalAlgorithm, 1}}},
};

}  // namespace fxguard
