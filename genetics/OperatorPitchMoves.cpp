// Operator pitch moves: a small beat detune of a modulator, ratio steps
// through the harmonic table, octave steps of a fixed frequency, fine detune
// and harmonic snapping of a free ratio, the jump to an inharmonic ratio and
// the unison beat between two carriers on the same ratio.
#include "genetics/OperatorMoves.h"
#include "genetics/MoveDraws.h"
#include "params/ParamIds.h"

#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

// Kept when the ratio is in the harmonic table and differs from q.
void offer(std::vector<RatioCandidate>& out, double q, double ratio, double weight) {
    // Drops ratios missing from the table and ratios equal to q, so a move always leaves the
    // current ratio. Duplicates are kept as separate entries, and the roulette adds their weights
    // together.
    if (ratioIndexOf(ratio) < 0 || std::abs(ratio - q) <= 1e-6) return;
    out.push_back({ratio, weight});
}

// The candidate roulette: the table index of the drawn candidate, or
// `fallback` (without a draw) when no candidate has a positive weight.
double drawRatioIndex(Rng& rng, const std::vector<RatioCandidate>& candidates, std::int32_t fallback) {
    // One weighted draw over the candidates in list order. With no positive weight the current
    // index comes back, so the move writes the value it already had.
    std::vector<double> weights;
    weights.reserve(candidates.size());
    for (const RatioCandidate& c : candidates) weights.push_back(c.weight);
    const int i = weightedPick(rng, weights);
    return i < 0 ? fallback : ratioIndexOf(candidates[static_cast<std::size_t>(i)].ratio);
}

// True within 0.02 octaves of a power of two: 0.5 passes, while 3 (log2 ≈ 1.585) does not.
// std::isnormal also rejects zero, subnormals, infinities and NaN.
bool nearOctave(double r) {
    if (!(r > 0.0) || !std::isnormal(r)) return false;
    const double octaves = std::log2(r);
    return std::abs(octaves - std::round(octaves)) <= 0.02;
}

void ratioMove(const OperatorView& op, double weight, std::int32_t idx, std::vector<RatioCandidate> candidates,
               Builder& builder) {
    builder.param(
        Category::Operators, weight, param_id::oscRatio(op.k), opName(op.k) + " ratio",
        [candidates = std::move(candidates), idx](const Genome&, Rng& rng, double) {
            return drawRatioIndex(rng, candidates, idx);
        },
        true);
}

// Carriers stay within 30..5000, modulators within 8..8000. A random direction is drawn only when
// both directions fit. Example: a carrier at 3000 cannot double to 6000, so it halves to 1500
// without a draw. When neither direction fits, the value stays.
void octaveMove(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const bool carrier = state.roles.isCarrier[op.k];
    const double high = carrier ? 5000.0 : 8000.0;
    const double low = carrier ? 30.0 : 8.0;
    builder.param(
        Category::Operators, 0.5, param_id::oscFreqFixed(op.k), opName(op.k) + " octave",
        [high, low](const Genome&, Rng& rng, double current) {
            const bool up = 2.0 * current <= high;
            const bool down = current / 2.0 >= low;
            if (up && down) return rng.uniform(0.0, 1.0) < 0.5 ? 2.0 * current : current / 2.0;
            if (up) return 2.0 * current;
            if (down) return current / 2.0;
            return current;
        },
        true);
}

// n is the nearest whole ratio, but never below 0.5. A ratio already within 0.02 of n gets only a
// 3..10 cent detune; for example 2.0 up by 5 cents is about 2.0058. Otherwise it gets a wider
// stretch and a snap back to n; for example 0.3 rounds to 0 and snaps to 0.5.
void freeRatioMoves(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const int k = op.k;
    const std::uint32_t id = param_id::oscFreqFree(k);
    const double e = state.stepExponent;
    const double v = state.genome.value(id, 1.0);
    const double n = std::max(std::round(v), 0.5);
    if (std::abs(v - n) < 0.02) {
        builder.param(
            Category::Operators, 0.6, id, opName(k) + " fine",
            [e](const Genome&, Rng& rng, double current) {
                return current * std::exp2(signedStep(rng, 3.0, 10.0) * e / 1200.0);
            },
            true);
        return;
    }
    builder.param(
        Category::Operators, 1.0, id, opName(k) + " fine",
        [e](const Genome&, Rng& rng, double current) { return current * stretchFactor(rng, 1.02, 1.08, e); }, true);
    builder.param(
        Category::Operators, 0.4, id, opName(k) + " harmonic", [n](const Genome&, Rng&, double) { return n; }, true);
}

// Only a modulating operator in ratio mode qualifies, whose fed carrier takes an incoming index of
// at most 3, and never operator 0 while the sub is active. The move switches to free mode and
// writes one of six fixed ratios. Its weight equals boldness, and it is rationed along the lineage
// under the inharmonic family.
void inharmonicMove(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const int k = op.k;
    if (!op.modulating || op.mode != 0 || !state.roles.ratioMode[k] || (k == 0 && state.subActive) ||
        !(op.fed < 0 || op.fedIncoming <= 3.0))
        return;
    builder.direct(
        Category::Operators, state.boldness, {param_id::oscFreqMode(k), param_id::oscFreqFree(k)},
        opName(k) + " inharmonic",
        [rig = &state.rig, k](Genome& g, Rng& rng) {
            static constexpr std::array<double, 6> kRatios = {1.41, 1.5, 2.76, 3.5, 5.19, 7.07};
            put(g, *rig, param_id::oscFreqMode(k), 1.0);
            put(g, *rig, param_id::oscFreqFree(k), kRatios[static_cast<std::size_t>(rng.pick(0, 5))]);
        },
        true, family::kInharmonic);
}

}  // namespace

// The octave candidates come first. Halving to 0.5 weighs 2 instead of 4. skipSteps keeps only the
// octaves. Ratios of 8 and above are offered at half weight, and only while the fed carrier's
// incoming index is at most 2. Example q = 4: 8 (weight 2), 2 (4), 5 and 3 (3 each), then 1, 2 and
// 3 (1 each), while a fixed 4 would be dropped as equal to q.
std::vector<RatioCandidate> modulatorRatioCandidates(double q, double fedIncoming, bool skipSteps) {
    std::vector<RatioCandidate> raw = {{2.0 * q, 4.0}, {q / 2.0, q / 2.0 == 0.5 ? 2.0 : 4.0}};
    if (!skipSteps) {
        const double step = q <= 4.0 ? 3.0 : 2.0;
        raw.push_back({q + 1.0, step});
        if (q - 1.0 >= 1.0) raw.push_back({q - 1.0, step});
        for (const double r : {1.0, 2.0, 3.0, 4.0}) raw.push_back({r, 1.0});
    }
    std::vector<RatioCandidate> out;
    for (const RatioCandidate& c : raw) {
        if (c.ratio < 8.0) {
            offer(out, q, c.ratio, c.weight);
        } else if (fedIncoming <= 2.0) {  // high ratios only while the fed carrier is lightly modulated
            offer(out, q, c.ratio, c.weight / 2.0);
        }
    }
    return out;
}

// The cap is 8 inclusive, unlike the modulators' bound of below 8. A tripling is offered only from
// a ratio near an octave, with weight boldness + 1.
std::vector<RatioCandidate> carrierRatioCandidates(double q, double boldness) {
    std::vector<RatioCandidate> raw = {{2.0 * q, q < 4.0 ? 4.0 : 2.0}, {q / 2.0, 4.0}};
    if (std::isfinite(q) && nearOctave(q)) raw.push_back({3.0 * q, boldness + 1.0});
    std::vector<RatioCandidate> out;
    for (const RatioCandidate& c : raw)
        if (c.ratio <= 8.0) offer(out, q, c.ratio, c.weight);
    return out;
}

void beatMove(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const int k = op.k;
    const std::uint32_t id = param_id::oscPitch(k);
    // Only ratio-mode operators whose pitch offset is below 0.5 in magnitude qualify (NaN fails),
    // and never operator 0 while the sub is active.
    if (!state.roles.ratioMode[k] || !(std::abs(state.genome.value(id, 0.0)) < 0.5) || (k == 0 && state.subActive))
        return;
    const double e = state.stepExponent;
    builder.param(
        Category::Operators, 1.0, id, opName(k) + " beat",
        [e](const Genome&, Rng& rng, double) { return signedStep(rng, 0.05, 0.25) * e; }, true);
}

// Dispatches on the pitch mode. A modulator in ratio mode gets a ratio move and then falls through
// to the inharmonic check. A non-modulating ratio-mode operator stops after the carrier ratio
// move. Fixed mode (2) gets octaves and free mode (1) gets fine and harmonic moves. Any other case
// reaches only the inharmonic check, which itself requires ratio mode.
void frequencyMoves(const CatalogueState& state, const OperatorView& op, Builder& builder) {
    const Roles& roles = state.roles;
    const int k = op.k;
    if (op.mode == 0 && state.structural && roles.ratioMode[k]) {
        // The ratio index is read with default 0; outside the table it counts as ratio 1.
        const std::int32_t idx = roundedInt(state.genome.value(param_id::oscRatio(k), 0.0), -1);
        const double q = ratioOfIndex(idx);
        if (op.modulating) {
            ratioMove(op, 4.0, idx, modulatorRatioCandidates(q, op.fedIncoming, k == 0 && state.subActive), builder);
        } else {
            if (roles.isCarrier[k] && op.level >= 0.15 && state.loudCarriers >= 2 && k != roles.pitchAnchor)
                ratioMove(op, 2.0, idx, carrierRatioCandidates(q, state.boldness), builder);
            return;
        }
    } else if (op.mode == 2) {
        octaveMove(state, op, builder);
        return;
    } else if (op.mode == 1) {
        freeRatioMoves(state, op, builder);
        return;
    }
    inharmonicMove(state, op, builder);
}

void unisonBeatMoves(const CatalogueState& state, Builder& builder) {
    const Roles& roles = state.roles;
    const auto loud = [&](int k) { return roles.isCarrier[k] && roles.level[k] >= 0.15; };
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            if (!loud(a) || !loud(b) || !std::isfinite(roles.ratio[a]) ||
                !(std::abs(roles.ratio[a] - roles.ratio[b]) <= 1e-6))
                continue;
            // The operator that moves is b unless b is the pitch anchor, so the anchor's tuning is
            // kept.
            const int t = b == roles.pitchAnchor ? a : b;
            if (roundedInt(state.genome.value(param_id::oscFreqMode(t), 0.0), -1) != 0 || (t == 0 && state.subActive))
                continue;
            builder.direct(
                Category::Operators, 1.5, {param_id::oscFreqMode(t), param_id::oscFreqFree(t)},
                opName(t) + " unison beat",
                [rig = &state.rig, t, ratio = roles.ratio[t]](Genome& g, Rng& rng) {
                    put(g, *rig, param_id::oscFreqMode(t), 1.0);
                    const double beat = signedStep(rng, 0.002, 0.008);
                    // A detune of 0.2 to 0.8% in either direction from the build-time ratio; for
                    // example ratio 2 with +0.005 gives 2.01.
                    put(g, *rig, param_id::oscFreqFree(t), ratio * (1.0 + beat));
                },
                true, family::kInharmonic);
        }
    }
}

}  // namespace tarnwick::genetics::detail
