/*
 * Derives the per-operator picture that breeding steers by from a Genome's graph and values: which
 * operators carry or modulate, how loud they are, and their FM indices, pitch ratios and chain
 * depths. rolesOf fills a Roles in dependent stages. It sets per-operator flags, levels and ratios
 * first, then sums incoming FM over the set edges, then computes chain depths, and finally picks
 * the root carrier and pitch anchor, which need loudness and ratio already in place. Alongside sit
 * the generation limits, rounding helpers, id and source predicates, and isInert, which reads a
 * Genome together with the Roles taken from it.
 */
#include "genetics/Roles.h"

#include "params/ParamIds.h"
#include "params/ParamLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarnwick::genetics {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// [0, 1]; NaN reads as 0.
double unit(double x) { return x > 0.0 ? std::min(x, 1.0) : 0.0; }

// Gives the operator's pitch relative to the note. In Ratio mode the ratio comes from the harmonic
// list, with the index clamped to 0..18. In Free mode it is the free ratio. The result is then
// multiplied by 2^(offset/12), so a free ratio of 2 with offset 12 gives 4. Fixed and any unknown
// mode give NaN, which keeps them out of ratio comparisons.
double pitchRatio(const Genome& g, int k) {
    const double mode = g.value(param_id::oscFreqMode(k), 0.0);
    const double offset = g.value(param_id::oscPitch(k), 0.0);
    double base;
    if (detail::roundsTo(mode, 0.0)) {
        const double index = g.value(param_id::oscRatio(k), 1.0);
        // An index that is not finite reads like an absent one.
        const std::int32_t i = std::clamp(detail::roundedInt(index, 1), 0, 18);
        base = detail::ratioOfIndex(i);
    } else if (detail::roundsTo(mode, 1.0)) {
        base = g.value(param_id::oscFreqFree(k), 1.0);
    } else {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::exp2(offset / 12.0) * base;
}

}  // namespace

double betaFor(double crossMod, double level) {
    if (level < 0.0) return 0.0;
    return kTwoPi * crossMod * std::pow(std::min(level, 1.0), 1.4);
}

// Inverts betaFor as (beta / (2 pi crossMod))^(1/1.4). With crossMod 0.5, beta pi gives 1 and beta
// 1.19 gives about 0.5. Any beta above 2 pi crossMod clamps to 1, and the negated tests also turn
// NaN inputs into 0.
double levelForBeta(double beta, double crossMod) {
    if (!(beta > 0.0) || !(crossMod > 0.0)) return 0.0;
    return std::clamp(std::pow(beta / (kTwoPi * crossMod), 1.0 / 1.4), 0.0, 1.0);
}

Roles rolesOf(const Genome& genome) {
    Roles r;
    r.edges = genome.graph.edges;
    r.carriers = genome.graph.carriers;
    r.crossMod = genome.value(param_id::kCrossMod, 0.0) / 100.0;
    r.regen = genome.value(param_id::kRegen, 0.0) / 100.0;
    for (int k = 0; k < 4; ++k) {
        r.isCarrier[k] = ((r.carriers >> k) & 1) != 0;
        // Any set edge from k makes it a modulator, whether or not it is also a carrier.
        r.isModulator[k] = (dsp::kEdgesFrom[static_cast<std::size_t>(k)] & r.edges) != 0;
        r.isIdle[k] = !r.isCarrier[k] && !r.isModulator[k];
        r.level[k] = unit(genome.value(param_id::oscLevel(k), 0.0) / 100.0);
        r.loudness[k] = r.isCarrier[k] ? std::pow(r.level[k], 1.4) : 0.0;
        r.fmIndex[k] = r.isModulator[k] ? betaFor(r.crossMod, r.level[k]) : 0.0;
        r.ratio[k] = pitchRatio(genome, k);
        // True for every mode that does not round to 2, so an unknown mode counts as ratio mode
        // even though its ratio is NaN. The anchor search drops it through its isfinite test.
        r.ratioMode[k] = !detail::roundsTo(genome.value(param_id::oscFreqMode(k), 0.0), 2.0);
    }
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        if (((r.edges >> e) & 1) == 0) continue;
        const auto& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        r.incomingFm[edge.dest] += r.fmIndex[edge.source];
    }
    // Op4's feedback is added whatever the edges, on the same level^1.4 law scaled by regen: regen
    // 0.5 at full level adds pi.
    r.incomingFm[3] += kTwoPi * r.regen * std::pow(r.level[3], 1.4);
    // Runs from Op4 down, so a destination above k already holds its final depth when k reads it.
    // Example: with Op1 to Op2 to carrier Op3, Op2 gets depth 0 because its only target is a
    // carrier, and Op1 gets depth 1.
    for (int k = 3; k >= 0; --k) {
        std::int32_t depth = 0;
        for (int e = 0; e < dsp::kNumEdges; ++e) {
            const auto& edge = dsp::kEdges[static_cast<std::size_t>(e)];
            if (edge.source != k || ((r.edges >> e) & 1) == 0 || r.isCarrier[edge.dest]) continue;
            depth = std::max(depth, 1 + r.chainDepth[edge.dest]);
        }
        r.chainDepth[k] = depth;
    }
    for (int k = 0; k < 4; ++k) r.totalLoudness += r.loudness[k];
    // The first operator with positive loudness starts the search. A later one replaces it only
    // when strictly louder, or equally loud with a strictly lower ratio, so full ties keep the
    // lower index. Non-carriers have loudness 0 and never qualify.
    for (int k = 0; k < 4; ++k) {
        if (!(r.loudness[k] > 0.0)) continue;
        const int c = r.rootCarrier;
        if (c < 0 || r.loudness[k] > r.loudness[c] || (r.loudness[k] == r.loudness[c] && r.ratio[k] < r.ratio[c]))
            r.rootCarrier = k;
    }
    if (r.rootCarrier >= 0) {
        // Only operators at least a quarter as loud as the root count: a root loudness of 0.8 sets
        // the floor at 0.2. Because the floor is above 0, the anchor is always a carrier.
        const double floor = r.loudness[r.rootCarrier] / 4.0;
        for (int k = 0; k < 4; ++k) {
            if (!(r.loudness[k] >= floor) || !r.ratioMode[k] || !std::isfinite(r.ratio[k])) continue;
            if (r.pitchAnchor < 0 || r.ratio[k] < r.ratio[r.pitchAnchor]) r.pitchAnchor = k;
        }
    }
    return r;
}

namespace detail {

// A generation of 0 or below counts as 1. For generation 3 (a 3, b 2) the results are: step
// exponent 2.5, 17 to 21 moves, 8 to 12 drifts, boost 3.2, boldness 2, regen cap 70, fold caps 95
// and 100, resonance cap 100, detune caps 45 and 25, and pitch depth cap 0.05.
Scales scalesFor(std::int32_t generation) {
    const std::int32_t a = std::max(generation, 1);
    const double b = static_cast<double>(a - 1);
    Scales s;
    s.generation = a;
    s.stepExponent = 1.5 + 0.5 * b;
    s.minMoves = 4 * a + 5;
    s.maxMoves = 5 * a + 6;
    s.minDrifts = 2 * a + 2;
    s.maxDrifts = 3 * a + 3;
    s.familyBoost = 1.8 + 0.7 * b;
    s.boldness = 1.0 + 0.5 * b;
    s.maxRowsAdded = 2 * a + 1;
    s.maxDepthChanges = a + 2;
    s.maxRowsRemoved = a + 1;
    s.structural = true;
    s.fmIndexScale = 1.35 + 0.3 * b;
    s.regenCap = std::min(50.0 + 10.0 * b, 70.0);
    s.foldCap = std::min(75.0 + 10.0 * b, 95.0);
    s.foldCapMode2 = std::min(90.0 + 10.0 * b, 100.0);
    s.resonanceCap = std::min(90.0 + 5.0 * b, 100.0);
    s.detuneCapWide = std::min(25.0 + 10.0 * b, 50.0);
    s.detuneCapNarrow = std::min(15.0 + 5.0 * b, 30.0);
    s.pitchDepthCap = 0.02 + 0.015 * b;
    s.generationReal = static_cast<double>(a);
    return s;
}

bool roundsTo(double x, double n) { return std::round(x) == n; }

std::int32_t roundedInt(double x, std::int32_t fallback) {
    const double r = std::round(x);
    // Written as a negated range test, so NaN also returns fallback because both comparisons fail
    // for it. Both bounds are exact in a double, so any r inside them converts without overflow.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return fallback;
    return static_cast<std::int32_t>(r);
}

std::string opName(std::int32_t k) { return "Op" + std::to_string(k + 1); }

std::int32_t opOf(std::uint32_t id) { return param_id::oscOf(id); }

namespace {
bool isOpParam(std::uint32_t id, std::uint32_t j) { return opOf(id) >= 0 && param_id::oscOffset(id) == j; }
}  // namespace

bool isOpLevel(std::uint32_t id) { return isOpParam(id, param_id::osc::kLevel); }
bool isOpWarp(std::uint32_t id) { return isOpParam(id, param_id::osc::kWarp); }
bool isOpPitch(std::uint32_t id) { return isOpParam(id, param_id::osc::kPitch); }

// A linear scan whose tolerance lets a ratio that passed through arithmetic still find its entry.
// Among near-equal entries the lower index wins.
std::int32_t ratioIndexOf(double ratio) {
    const auto& ratios = harmonicRatios();
    for (std::size_t i = 0; i < ratios.size(); ++i)
        if (std::abs(ratios[i] - ratio) <= 1e-6) return static_cast<std::int32_t>(i);
    return -1;
}

double ratioOfIndex(std::int32_t index) {
    const auto& ratios = harmonicRatios();
    if (index < 0 || static_cast<std::size_t>(index) >= ratios.size()) return 1.0;
    return ratios[static_cast<std::size_t>(index)];
}

bool sourceIsPerformable(dsp::ModSource source) { return (source >= 5 && source <= 22) || source == 29; }

bool sourceIsLatent(dsp::ModSource source) { return (source >= 7 && source <= 22) || source == 29; }

// Groups are tried in a fixed order: operator ids, the named global ids, Env 2, LFOs, function
// generators, sequencer, then effects. The first group an id belongs to decides, and an id that
// matches none is audible.
bool isInert(const Genome& g, const Roles& roles, std::uint32_t id) {
    const auto v = [&g](std::uint32_t i) { return g.value(i, 0.0); };
    const auto has = [&g](dsp::ModSource s) { return g.sourceHasRows(s); };

    if (const std::int32_t k = opOf(id); k >= 0) {
        // Every parameter of an idle operator is inert. Otherwise only the three frequency sources
        // are weighed, each audible just in its own pitch mode.
        if (roles.isIdle[static_cast<std::size_t>(k)]) return true;
        const double mode = v(param_id::oscFreqMode(k));
        switch (param_id::oscOffset(id)) {
        case param_id::osc::kRatio: return !roundsTo(mode, 0.0);
        case param_id::osc::kFreqFree: return !roundsTo(mode, 1.0);
        case param_id::osc::kFreqFixed: return !roundsTo(mode, 2.0);
        default: return false;
        }
    }
    switch (id) {
    // Regen feeds Op4 back into itself, so it matters only while Op4 is a carrier at level 0.1 or
    // more.
    case param_id::kRegen: return roles.level[3] < 0.1 || !roles.isCarrier[3];
    case param_id::kFoldMode: return v(param_id::kFoldAmount) < 10.0;
    case param_id::kCrossMod: return roles.edges == 0;
    case param_id::kSubType:
    case param_id::kSubWarp: return v(param_id::kSubLevel) < 10.0;
    case param_id::kNoiseColor:
    case param_id::kNoiseType:
    case param_id::kNoiseWidth: return v(param_id::kNoiseLevel) < 5.0;
    case param_id::kFilterFreq:
    case param_id::kFilterQ:
    case param_id::kFilterDrive: return roundsTo(v(param_id::kFilterType), 0.0);
    case param_id::kPortamento: return roundsTo(v(param_id::kVoiceMode), 0.0);
    case param_id::kOutputResponse: return roundsTo(v(param_id::kOutputStage), 0.0);
    default: break;
    }
    // Env 2 is heard only through modulation rows, so its whole block is inert while no row uses
    // it.
    if (param_id::envBlock(1).contains(id)) return !has(dsp::source::kEnv2);
    if (const int n = param_id::lfoOf(id); n >= 0) {
        // An LFO without rows is inert outright. Otherwise rate counts only when unsynced,
        // division only when synced, and phase only with retrigger on, each switch reading as on
        // from 0.5.
        if (!has(n == 0 ? dsp::source::kLfo1 : dsp::source::kLfo2)) return true;
        if (id == param_id::lfoRate(n)) return v(param_id::lfoSync(n)) >= 0.5;
        if (id == param_id::lfoDivision(n)) return v(param_id::lfoSync(n)) < 0.5;
        if (id == param_id::lfoPhase(n)) return v(param_id::lfoRetrigger(n)) < 0.5;
        return false;
    }
    if (const int n = param_id::funcOf(id); n >= 0) {
        // A function generator stays audible while either its output or its end-of-rise source
        // feeds a row.
        return !has(static_cast<dsp::ModSource>(dsp::source::kFunc1 + n)) &&
               !has(static_cast<dsp::ModSource>(dsp::source::kFunc1EndOfRise + n));
    }
    if (param_id::kSequencerIds.contains(id)) {
        if (!has(dsp::source::kSeq) && !has(dsp::source::kSeqGate)) return true;
        if (id == param_id::kSeqRate) return v(param_id::kSeqSync) >= 0.5;
        if (id == param_id::kSeqDivision) return v(param_id::kSeqSync) < 0.5;
        return false;
    }
    if (const int e = param_id::fxOf(id); e >= 0) {
        const std::uint32_t bypass = param_id::fxBypass(e);
        // A bypassed effect makes all its parameters inert except the bypass switch itself.
        if (id != bypass && v(bypass) >= 0.5) return true;
        switch (e) {
        case param_id::fx::kDelay:
            if (id == param_id::kEchTimeL || id == param_id::kEchTimeR) return v(param_id::kEchSync) >= 0.5;
            if (id == param_id::kEchDivL || id == param_id::kEchDivR) return v(param_id::kEchSync) < 0.5;
            return false;
        case param_id::fx::kModulation: {
            const double mode = v(param_id::kLunMode);
            // Each id range belongs to one modulation mode, 0 to 3, and is inert in the other
            // three.
            if (id >= param_id::kLunFlangeDepth && id <= param_id::kLunFlangeInvert) return !roundsTo(mode, 0.0);
            if (id >= param_id::kLunChorusDepth && id <= param_id::kLunChorusMode) return !roundsTo(mode, 1.0);
            if (id >= param_id::kLunVaporDepth && id <= param_id::kLunVaporLoCut) return !roundsTo(mode, 2.0);
            if (id >= param_id::kLunShiftDepth && id <= param_id::kLunShiftStereo) return !roundsTo(mode, 3.0);
            return false;
        }
        case param_id::fx::kDistortion: {
            // Distortion knobs that the current algorithm does not use.
            const double a = std::round(v(param_id::kKesAlgorithm));
            const bool known = a >= 0.0 && a <= 13.0;
            if (id == param_id::kKesKnob1) return a == 0.0;
            if (id == param_id::kKesKnob2) return !known || a == 0.0 || a == 1.0 || a == 2.0 || a == 5.0;
            if (id == param_id::kKesKnob3)
                return !known || a == 0.0 || a == 1.0 || a == 2.0 || a == 3.0 || a == 5.0 || a == 10.0 || a == 11.0;
            return false;
        }
        case param_id::fx::kPhaser:
            if (id >= param_id::kCvAStages && id <= param_id::kCvAFeedback) return v(param_id::kCvAActive) < 0.5;
            if (id >= param_id::kCvBStages && id <= param_id::kCvBDirection) return v(param_id::kCvBActive) < 0.5;
            return false;
        default: return false;
        }
    }
    if (param_id::kEffectIds.contains(id)) return true;  // past the last effect block
    return false;
}

}  // namespace detail
}  // namespace tarnwick::genetics
