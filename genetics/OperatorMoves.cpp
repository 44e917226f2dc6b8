// Operator level and warp moves, the order of the operator section, and the
// level trades between carrier pairs. A modulator's level is moved as FM
// depth (through its FM index), a carrier's as loudness.
#include "genetics/OperatorMoves.h"
#include "genetics/MoveDraws.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace tarnwick::genetics::detail {

// Searches depth first. Each live edge leaving `op` is tried in kEdges order, and the subtree of
// an earlier edge is searched fully before any later edge is looked at. Example: if 0 feeds the
// modulator 1 and 1 feeds the carrier 2, the call returns 2 at depth 1. The depth limit also
// bounds the recursion when edges form a loop.
std::int32_t carrierFedBy(const dsp::AlgoGraph& graph, int op, int depth) {
    if (depth > 4 || op < 0 || op >= dsp::kNumOperators) return -1;
    for (int e = 0; e < dsp::kNumEdges; ++e) {  // kEdges runs in increasing destination order per source
        const dsp::OpEdge& edge = dsp::kEdges[static_cast<std::size_t>(e)];
        if (edge.source != op || !graph.hasEdge(e)) continue;
        // A carrier that is the direct destination is returned without descending past it.
        if (graph.isCarrier(edge.dest)) return edge.dest;
        const std::int32_t reached = carrierFedBy(graph, edge.dest, depth + 1);
        if (reached >= 0) return reached;
    }
    return -1;
}

// A snapshot taken when the catalogue is built. The moves capture these values, so they do not see
// later changes to the genome.
OperatorView operatorView(const CatalogueState& state, int k) {
    const Roles& roles = state.roles;
    OperatorView op;
    op.k = k;
    op.level = roles.level[k];
    op.modulating = roles.isModulator[k] && state.crossMod >= 0.1;
    op.mode = roundedInt(state.genome.value(param_id::oscFreqMode(k), 0.0), -1);
    op.fed = carrierFedBy(state.genome.graph, k, 0);
    op.fedIncoming = op.fed >= 0 ? roles.incomingFm[op.fed] : 0.0;
    return op;
}

namespace {

// The modulator group: FM depth up, down, in and out, warp, beat.
void modulatorMoves(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const Roles& roles = state.roles;
    const int k = op.k;
    const std::uint32_t level = param_id::oscLevel(k);
    const double crossMod = state.crossMod;
    const double e = state.stepExponent;
    const double l = op.level;

    // Each FM step turns the 0..1 level into an FM index for the current cross-mod, scales the
    // index by U(1.25, 1.6)^e and converts it back to a level. The factor 100 maps the 0..1 Roles
    // level onto the parameter's 0..100 range.
    if (l >= 0.05 && l <= 0.82) {
        const double beta = betaFor(crossMod, l);
        builder.param(
            Category::Operators, 4.0, level, opName(k) + " FM +",
            [beta, crossMod, e](const Genome&, Rng& rng, double) {
                return 100.0 * levelForBeta(beta * std::pow(rng.uniform(1.25, 1.6), e), crossMod);
            },
            true);
    }
    if (l >= 0.2) {
        const double beta = betaFor(crossMod, l);
        builder.param(
            Category::Operators, 3.0, level, opName(k) + " FM -",
            [beta, crossMod, e](const Genome&, Rng& rng, double) {
                return 100.0 * levelForBeta(beta / std::pow(rng.uniform(1.25, 1.6), e), crossMod);
            },
            true);
    }
    // A near-silent modulator is brought in at an index of 0.7 to 2.4, scaled by 0.6 below the top
    // of a chain. When the carrier it feeds is quiet, that carrier's level is added to `ids`,
    // because the move may also write it.
    if (l < 0.05) {
        std::vector<std::uint32_t> ids = {level};
        if (op.fed >= 0 && roles.level[op.fed] < 0.15) ids.push_back(param_id::oscLevel(op.fed));
        const double depthScale = roles.chainDepth[k] == 0 ? 1.0 : 0.6;
        builder.direct(
            Category::Operators, 3.0, std::move(ids), opName(k) + " FM in",
            [rig = &state.rig, level, crossMod, depthScale, fed = op.fed](Genome& g, Rng& rng) {
                const double target = rng.uniform(0.7, 2.4) * depthScale;
                put(g, *rig, level, 100.0 * levelForBeta(target, crossMod));
                // The carrier it feeds may have been raised since the move was listed.
                if (fed >= 0 && g.value(param_id::oscLevel(fed), 0.0) < 15.0)
                    put(g, *rig, param_id::oscLevel(fed), rng.uniform(30.0, 50.0));
            },
            true);
    }
    // "FM out" is listed only when another operator keeps an FM index above 0.3, so some FM
    // remains afterwards. Its weight is 0.5 * boldness + 1, which gives 2.0 at boldness 2.
    if (l >= 0.2) {
        bool otherDeep = false;
        for (int j = 0; j < 4; ++j)
            if (j != k && roles.fmIndex[j] > 0.3) otherDeep = true;
        if (otherDeep)
            builder.param(
                Category::Operators, 0.5 * state.boldness + 1.0, level, opName(k) + " FM out",
                [](const Genome&, Rng&, double) { return 0.0; }, true);
    }
    // Warp is skipped while the fed carrier already takes an incoming index of 3 or more, or while
    // the ratio is above 6. A NaN ratio passes the `!(> 6)` test.
    if (l >= 0.15 && (op.fed < 0 || op.fedIncoming < 3.0) && !(roles.ratio[k] > 6.0)) {
        builder.param(
            Category::Operators, 2.0, param_id::oscWarp(k), "Warp " + std::to_string(k + 1),
            [e](const Genome&, Rng& rng, double current) {
                return std::clamp(current + signedStep(rng, 10.0, 20.0) * e, -70.0, 70.0);
            },
            true);
    }
    // The beat move follows the warp, so the section keeps a fixed order.
    beatMove(state, op, builder);
}

// Carrier warp: now and then a jump to one of the corners or the middle,
// else a step.
double carrierWarp(Rng& rng, double current, double e) {
    static constexpr std::array<double, 3> kPositions = {-100.0, 0.0, 100.0};
    // A 30% chance of a jump; otherwise a step of 15 to 30 scaled by e, with no clamp at this
    // point.
    if (rng.uniform(0.0, 1.0) < 0.3) {
        const int p = rng.pick(0, 2);
        const double jump = kPositions[static_cast<std::size_t>(p)];
        // When the drawn position is within 1 of the current one, a second pick chooses between
        // the other two positions, skipping p. Example: p = 1 and other = 1 gives index 2 (100);
        // other = 0 gives -100.
        if (std::abs(jump - current) > 1.0) return jump;
        const int other = rng.pick(0, 1);  // the two other positions, in order
        return kPositions[static_cast<std::size_t>(other < p ? other : other + 1)];
    }
    return current + signedStep(rng, 15.0, 30.0) * e;
}

// A silent carrier comes in: in ratio mode at a ratio related to the pitch
// anchor's (1, 2, 1/2 or 4 times it, by weight), then at a moderate level.
void bringIn(Genome& g, Rng& rng, const ParameterRig& rig, int k, int mode, double anchorRatio) {
    // Only ratio mode (0) sets a ratio and resets the pitch offset. The level is drawn in every
    // mode, after the multiplier pick.
    if (mode == 0) {
        static constexpr std::array<double, 4> kMultipliers = {1.0, 2.0, 0.5, 4.0};
        static constexpr std::array<double, 4> kWeights = {0.4, 0.35, 0.15, 0.1};
        const int m = weightedPick(rng, kWeights);
        // When the multiplied ratio is not in the table, the anchor's own ratio is used; when that
        // is missing too, index 1 is used.
        std::int32_t index = ratioIndexOf(anchorRatio * kMultipliers[static_cast<std::size_t>(m)]);
        if (index < 0) index = ratioIndexOf(anchorRatio);
        if (index < 0) index = 1;
        put(g, rig, param_id::oscRatio(k), index);
        put(g, rig, param_id::oscPitch(k), 0.0);
    }
    put(g, rig, param_id::oscLevel(k), rng.uniform(15.0, 35.0));
}

// The carrier group: warp, in, out.
void carrierMoves(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const Roles& roles = state.roles;
    const int k = op.k;
    const std::uint32_t level = param_id::oscLevel(k);
    const double l = op.level;
    const int anchor = roles.pitchAnchor;

    if (l >= 0.15) {
        const double e = state.stepExponent;
        builder.param(
            Category::Operators, 3.0, param_id::oscWarp(k), "Warp " + std::to_string(k + 1),
            [e](const Genome&, Rng& rng, double current) { return carrierWarp(rng, current, e); }, true);
    }
    // Requires a silent carrier in ratio mode, at least one loud carrier, and a pitch anchor other
    // than this operator. The anchor's ratio is captured at build time.
    if (l < 0.05 && roles.ratioMode[k] && state.loudCarriers >= 1 && anchor >= 0 && anchor != k) {
        builder.direct(
            Category::Operators, 3.0, {level, param_id::oscRatio(k), param_id::oscPitch(k)}, opName(k) + " in",
            [rig = &state.rig, k, mode = op.mode, anchorRatio = roles.ratio[anchor]](Genome& g, Rng& rng) {
                bringIn(g, rng, *rig, k, mode, anchorRatio);
            },
            true);
    }
    // The anchor is never silenced. Another carrier must be at 0.25 or louder, which is stricter
    // than the 0.15 used for loudCarriers.
    if (l >= 0.15 && state.loudCarriers >= 2 && k != anchor) {
        bool otherLoud = false;
        for (int j = 0; j < 4; ++j)
            if (j != k && roles.isCarrier[j] && roles.level[j] >= 0.25) otherLoud = true;
        if (otherLoud)
            builder.param(
                Category::Operators, 1.0, level, opName(k) + " out", [](const Genome&, Rng&, double) { return 0.0; },
                true);
    }
}

// Raises a by 15 to 30 % and lowers b so that their summed loudness
// (level^1.4) stays; b goes to 0 when it has too little to give.
void tradeLevels(Genome& g, Rng& rng, const ParameterRig& rig, int a, int b) {
    // Reads the current levels from the genome when the move runs, not the build-time Roles.
    // Example: la = lb = 0.5 with a factor of 1.2 gives na = 0.6. Then rest = 2 * 0.5^1.4 -
    // 0.6^1.4 ≈ 0.269, so b goes from 50 to about 39.1.
    const double la = g.value(param_id::oscLevel(a), 0.0) / 100.0;
    const double lb = g.value(param_id::oscLevel(b), 0.0) / 100.0;
    const double na = std::min(rng.uniform(1.15, 1.3) * la, 1.0);
    put(g, rig, param_id::oscLevel(a), 100.0 * na);
    // Clamped at 0 so that b becomes silent when a's gain exceeds b's share, instead of taking a
    // NaN root.
    const double rest = std::max(std::pow(la, 1.4) + std::pow(lb, 1.4) - std::pow(na, 1.4), 0.0);
    put(g, rig, param_id::oscLevel(b), 100.0 * std::pow(rest, 1.0 / 1.4));
}

void levelTradeMoves(const CatalogueState& state, Builder& builder) {
    const Roles& roles = state.roles;
    // Only pure carriers (not also modulators) at 0.15 or louder take part.
    const auto tradable = [&](int k) { return roles.isCarrier[k] && !roles.isModulator[k] && roles.level[k] >= 0.15; };
    // Ordered pairs, so each direction is a separate move; four tradable carriers give 12 moves.
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            if (a == b || !tradable(a) || !tradable(b)) continue;
            builder.direct(
                Category::Operators, 1.0, {param_id::oscLevel(a), param_id::oscLevel(b)},
                opName(a) + " up, " + opName(b) + " down",
                [rig = &state.rig, a, b](Genome& g, Rng& rng) { tradeLevels(g, rng, *rig, a, b); }, true);
        }
    }
}

}  // namespace

// Moves are appended per operator in this order: modulator group, carrier group, frequency. An
// operator that is both a modulator and a carrier gets both groups. Idle operators add nothing.
void operatorMoves(const CatalogueState& state, Builder& builder) {
    for (int k = 0; k < 4; ++k) {
        if (state.roles.isIdle[k]) continue;
        const OperatorView op = operatorView(state, k);
        if (op.modulating) modulatorMoves(state, op, builder);
        if (state.roles.isCarrier[k]) carrierMoves(state, op, builder);
        frequencyMoves(state, op, builder);
    }
    // Unison beats change the frequency mode, so they are listed only for structural breeding.
    if (state.structural && state.loudCarriers >= 2) unisonBeatMoves(state, builder);
    if (state.loudCarriers >= 2) levelTradeMoves(state, builder);
}

}  // namespace tarnwick::genetics::detail
