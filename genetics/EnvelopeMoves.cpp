// Envelope moves: envelope 1's stages and curves, three reshaping moves
// ("Pluckier", "More sustain", "Pad" or "Keys"), and envelope 2's stages and
// fall curve while envelope 2 modulates anything.
#include "genetics/ValueMoves.h"
#include "genetics/MoveDraws.h"

#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

// Builds the envelope part of the move catalogue from the current genome: plain moves on envelope
// 1's stages and curves, one reshaping move chosen by the present sustain and attack, a "Pad" or
// "Keys" move weighted by boldness, and envelope 2 moves only while envelope 2 has modulation
// rows. Each move is registered with the builder as either a per-parameter rule (old value in, new
// value out) or a direct rewrite of several parameters through put.
constexpr Category kCategory = Category::Envelopes;

// A time stretched or shrunk by f^E, f = U(lo, hi).
void stretchMove(Builder& builder, double weight, std::uint32_t id, const char* label, double hi, double e, bool flag) {
    // The lower bound of the stretch factor is always 1.5 here; only the upper bound varies per
    // move.
    builder.param(
        kCategory, weight, id, label,
        [hi, e](const Genome&, Rng& rng, double old) { return old * stretchFactor(rng, 1.5, hi, e); }, flag);
}

// Old plus or minus U(lo, hi) * E, within +-limit.
void stepMove(Builder& builder, double weight, std::uint32_t id, const char* label, double lo, double hi, double limit,
              double e, bool flag) {
    builder.param(
        kCategory, weight, id, label,
        [lo, hi, limit, e](const Genome&, Rng& rng, double old) {
            // With kNoLimit the clamp bounds are infinite, so it never changes the value; with
            // kCurveLimit a curve at 60 stepped by +25 ends at 70.
            return std::clamp(old + signedStep(rng, lo, hi) * e, -limit, limit);
        },
        flag);
}

// Curves stop short of the ends, where the guard would repair them.
constexpr double kCurveLimit = 70.0;
// Infinite, so a stepMove given it is effectively unclamped (used for envelope 2's sustain).
constexpr double kNoLimit = HUGE_VAL;

}  // namespace

void envelopeMoves(const CatalogueState& state, Builder& builder) {
    const Genome& g = state.genome;
    const ParameterRig* rig = &state.rig;
    const double e = state.stepExponent;
    // In a gate mode the sustain step is smaller (6–12 instead of 15–30, times E), and "More
    // sustain" is limited in how far it can rise.
    const bool gate = roundedInt(g.value(param_id::kOutputStage, 0.0), -1) != 0;  // a low-pass gate mode
    const double sustain = g.value(param_id::envSustain(0), 0.0);
    const double attack = g.value(param_id::envAttack(0), 0.0);

    stretchMove(builder, 2.0, param_id::envAttack(0), "Attack", 2.5, e, false);
    stretchMove(builder, 3.0, param_id::envDecay(0), "Decay", 3.0, e, false);
    builder.param(
        kCategory, 3.0, param_id::envSustain(0), "Sustain",
        [gate, e](const Genome&, Rng& rng, double old) {
            return old + (gate ? signedStep(rng, 6.0, 12.0) : signedStep(rng, 15.0, 30.0)) * e;
        },
        true);
    stretchMove(builder, 2.0, param_id::envRelease(0), "Release", 2.5, e, false);

    // Sustain above 40 with attack above 60 gets neither reshaping move, and a sustain of exactly
    // 40 gets neither either.
    if (sustain > 40.0 && attack <= 60.0) {
        builder.direct(
            kCategory, 2.0, {param_id::envSustain(0), param_id::envDecay(0)}, "Pluckier",
            [rig](Genome& child, Rng& rng) {
                put(child, *rig, param_id::envSustain(0), rng.uniform(0.0, 20.0));
                const double decay = child.value(param_id::envDecay(0), 0.0);
                // A decay already inside 150–700 is kept; only one outside that window is redrawn.
                if (decay < 150.0 || decay > 700.0) put(child, *rig, param_id::envDecay(0), rng.uniform(150.0, 700.0));
            },
            true);
    } else if (sustain < 40.0) {
        builder.param(
            kCategory, 1.5, param_id::envSustain(0), "More sustain",
            [gate](const Genome&, Rng& rng, double old) {
                const double v = rng.uniform(60.0, 90.0);
                // Gate example: old 20 and a draw of 80 gives min(80, 45) = 45.
                return gate ? std::min(v, old + 25.0) : v;
            },
            true);
    }

    stepMove(builder, 0.5, param_id::envFallCurve(0), "Fall curve", 20.0, 40.0, kCurveLimit, e, false);
    stepMove(builder, 0.5, param_id::envAttackCurve(0), "Attack curve", 20.0, 40.0, kCurveLimit, e, false);

    if (state.boldness > 0.0) {
        // An attack of 300 or less counts as short, so the move lengthens attack to 300–1500 and
        // release to 1500–5000; a longer attack is cut to 1–30 with release 150–600.
        const bool pad = attack <= 300.0;
        builder.direct(
            kCategory, state.boldness, {param_id::envAttack(0), param_id::envRelease(0)}, pad ? "Pad" : "Keys",
            [rig, pad](Genome& child, Rng& rng) {
                put(child, *rig, param_id::envAttack(0), pad ? rng.uniform(300.0, 1500.0) : rng.uniform(1.0, 30.0));
                put(child, *rig, param_id::envRelease(0),
                    pad ? rng.uniform(1500.0, 5000.0) : rng.uniform(150.0, 600.0));
            },
            false);
    }

    // Envelope 2 moves are offered only when envelope 2 is used as a modulation source.
    if (g.sourceHasRows(dsp::source::kEnv2)) {
        stretchMove(builder, 1.5, param_id::envAttack(1), "Env 2 attack", 3.0, e, true);
        stretchMove(builder, 1.5, param_id::envDecay(1), "Env 2 decay", 3.0, e, true);
        stepMove(builder, 1.5, param_id::envSustain(1), "Env 2 sustain", 20.0, 40.0, kNoLimit, e, true);
        stretchMove(builder, 1.0, param_id::envRelease(1), "Env 2 release", 3.0, e, false);
        stepMove(builder, 0.5, param_id::envFallCurve(1), "Env 2 curve", 20.0, 40.0, kCurveLimit, e, true);
    }
}

}  // namespace tarnwick::genetics::detail
