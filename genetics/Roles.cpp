#include "genetics/Roles.h"

#include "plugin/params/ParamIds.h"
#include "plugin/params/ParamLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarnwick::genetics {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::uint32_t opId(int k, int j) { return static_cast<std::uint32_t>(2000 + 16 * k + j); }

// [0, 1]; NaN reads as 0.
double unit(double x) { return x > 0.0 ? std::min(x, 1.0) : 0.0; }

double pitchRatio(const Genome& g, int k) {
    const double mode = g.value(opId(k, 3), 0.0);
    const double offset = g.value(opId(k, 7), 0.0);
    double base;
    if (detail::roundsTo(mode, 0.0)) {
        const double index = g.value(opId(k, 0), 1.0);
        // An index that is not finite reads like an absent one.
        const std::int32_t i = std::clamp(detail::roundedInt(index, 1), 0, 18);
        base = detail::ratioOfIndex(i);
    } else if (detail::roundsTo(mode, 1.0)) {
        base = g.value(opId(k, 4), 1.0);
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
        r.isModulator[k] = (dsp::kEdgesFrom[static_cast<std::size_t>(k)] & r.edges) != 0;
        r.isIdle[k] = !r.isCarrier[k] && !r.isModulator[k];
        r.level[k] = unit(genome.value(opId(k, 1), 0.0) / 100.0);
        r.loudness[k] = r.isCarrier[k] ? std::pow(r.level[k], 1.4) : 0.0;
        r.fmIndex[k] = r.isModulator[k] ? betaFor(r.crossMod, r.level[k]) : 0.0;
        r.ratio[k] = pitchRatio(genome, k);
        r.ratioMode[k] = !detail::roundsTo(genome.value(opId(k, 3), 0.0), 2.0);
    }
    for (int e = 0; e < dsp::kNumEdges; ++e) {
        if (((r.edges >> e) & 1) == 0) continue;
        const auto& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        r.incomingFm[edge.dest] += r.fmIndex[edge.source];
    }
    r.incomingFm[3] += kTwoPi * r.regen * std::pow(r.level[3], 1.4);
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
    for (int k = 0; k < 4; ++k) {
        if (!(r.loudness[k] > 0.0)) continue;
        const int c = r.rootCarrier;
        if (c < 0 || r.loudness[k] > r.loudness[c] || (r.loudness[k] == r.loudness[c] && r.ratio[k] < r.ratio[c]))
            r.rootCarrier = k;
    }
    if (r.rootCarrier >= 0) {
        const double floor = r.loudness[r.rootCarrier] / 4.0;
        for (int k = 0; k < 4; ++k) {
            if (!(r.loudness[k] >= floor) || !r.ratioMode[k] || !std::isfinite(r.ratio[k])) continue;
            if (r.pitchAnchor < 0 || r.ratio[k] < r.ratio[r.pitchAnchor]) r.pitchAnchor = k;
        }
    }
    return r;
}

namespace detail {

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
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return fallback;
    return static_cast<std::int32_t>(r);
}

std::string opName(std::int32_t k) { return "Op" + std::to_string(k + 1); }

std::int32_t opOf(std::uint32_t id) {
    if (id < 2000 || id > 2063) return -1;
    return static_cast<std::int32_t>((id - 2000) / 16);
}

namespace {
bool isOpParam(std::uint32_t id, std::uint32_t j) { return opOf(id) >= 0 && (id - 2000) % 16 == j; }
}  // namespace

bool isOpLevel(std::uint32_t id) { return isOpParam(id, 1); }
bool isOpWarp(std::uint32_t id) { return isOpParam(id, 2); }
bool isOpPitch(std::uint32_t id) { return isOpParam(id, 7); }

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

bool sourceIsPerformable(dsp::ModSource source) {
    return (source >= 5 && source <= 22) || source == 29;
}

bool sourceIsLatent(dsp::ModSource source) {
    return (source >= 7 && source <= 22) || source == 29;
}

bool isInert(const Genome& g, const Roles& roles, std::uint32_t id) {
    const auto v = [&g](std::uint32_t i) { return g.value(i, 0.0); };
    const auto has = [&g](dsp::ModSource s) { return g.sourceHasRows(s); };

    if (const std::int32_t k = opOf(id); k >= 0) {
        if (roles.isIdle[static_cast<std::size_t>(k)]) return true;
        const double mode = v(opId(k, 3));
        switch ((id - 2000) % 16) {
        case 0: return !roundsTo(mode, 0.0);
        case 4: return !roundsTo(mode, 1.0);
        case 5: return !roundsTo(mode, 2.0);
        default: return false;
        }
    }
    switch (id) {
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
    if (id >= 4016 && id <= 4031) return !has(dsp::source::kEnv2);
    if (id >= 7000 && id <= 7031) {
        const std::uint32_t p = id < 7016 ? 7000 : 7016;
        if (!has(id < 7016 ? dsp::source::kLfo1 : dsp::source::kLfo2)) return true;
        if (id == p) return v(p + 1) >= 0.5;
        if (id == p + 2) return v(p + 1) < 0.5;
        if (id == p + 6) return v(p + 7) < 0.5;
        return false;
    }
    if (id >= 9000 && id <= 9031) {
        const auto n = static_cast<dsp::ModSource>((id - 9000) / 16);
        return !has(static_cast<dsp::ModSource>(dsp::source::kFunc1 + n)) &&
               !has(static_cast<dsp::ModSource>(dsp::source::kFunc1EndOfRise + n));
    }
    if (id >= 10000 && id <= 10255) {
        if (!has(dsp::source::kSeq) && !has(dsp::source::kSeqGate)) return true;
        if (id == param_id::kSeqRate) return v(param_id::kSeqSync) >= 0.5;
        if (id == param_id::kSeqDivision) return v(param_id::kSeqSync) < 0.5;
        return false;
    }
    if (id >= 5000 && id <= 5191) {
        const std::uint32_t e = (id - 5000) / 32;
        const std::uint32_t bypass = 5000 + 32 * e;
        if (id != bypass && v(bypass) >= 0.5) return true;
        switch (e) {
        case 1:
            if (id == 5034 || id == 5035) return v(param_id::kEchSync) >= 0.5;
            if (id == 5037 || id == 5038) return v(param_id::kEchSync) < 0.5;
            return false;
        case 3: {
            const double mode = v(param_id::kLunMode);
            if (id >= 5099 && id <= 5104) return !roundsTo(mode, 0.0);
            if (id >= 5105 && id <= 5109) return !roundsTo(mode, 1.0);
            if (id >= 5110 && id <= 5114) return !roundsTo(mode, 2.0);
            if (id >= 5115 && id <= 5119) return !roundsTo(mode, 3.0);
            return false;
        }
        case 4: {
            // Distortion knobs that the current algorithm does not use.
            const double a = std::round(v(5130));
            const bool known = a >= 0.0 && a <= 13.0;
            if (id == 5131) return a == 0.0;
            if (id == 5132) return !known || a == 0.0 || a == 1.0 || a == 2.0 || a == 5.0;
            if (id == 5133)
                return !known || a == 0.0 || a == 1.0 || a == 2.0 || a == 3.0 || a == 5.0 || a == 10.0 || a == 11.0;
            return false;
        }
        case 5:
            if (id >= 5168 && id <= 5170) return v(5167) < 0.5;
            if (id >= 5173 && id <= 5178) return v(5172) < 0.5;
            return false;
        default: return false;
        }
    }
    if (id >= 5192 && id <= 5999) return true;
    return false;
}

}  // namespace detail
}  // namespace tarnwick::genetics
