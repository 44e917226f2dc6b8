// Step sequencer moves: a few step values, the clock (free rate or tempo
// division), length, direction, gate length and slew, while the sequencer's
// steps or gate modulate something.
#include "genetics/MoveDraws.h"
#include "genetics/ValueMoves.h"

#include "params/ParamIds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

constexpr dsp::ModSource kSteps = 27;
constexpr dsp::ModSource kGate = 28;

// Step values that drive an operator pitch land on a whole semitone of the
// 100-unit, one-octave step range.
constexpr double kSemitone = 100.0 / 12.0;

// Lengths the length move chooses from: whole bars of sixteenths.
constexpr std::array<std::int32_t, 4> kLengths = {4, 8, 12, 16};

// Doubles or halves with equal chance (one draw).
double doubleOrHalve(Rng& rng, double old) { return rng.uniform(0.0, 1.0) < 0.5 ? old * 2.0 : old * 0.5; }

// One of the lengths other than `current` (any of them when `current` is
// not one): a first pick over all four, and when that repeats the current
// length a second pick over the other three, in list order.
double newLength(Rng& rng, std::int32_t current) {
    const std::int32_t a = kLengths[static_cast<std::size_t>(rng.pick(0, 3))];
    if (a != current) return a;
    std::array<std::int32_t, 3> others{};
    std::size_t n = 0;
    for (const std::int32_t l : kLengths)
        if (l != current) others[n++] = l;
    return others[static_cast<std::size_t>(rng.pick(0, 2))];
}

// Forward, reverse, pendulum or random, never the current one; a pendulum
// needs three steps to differ from forward and back, and the random
// direction grows likelier with the boldness.
double newDirection(Rng& rng, double old, std::int32_t length, double boldness) {
    std::array<double, 4> weights = {1.0, 1.0, length >= 3 ? 1.0 : 0.0, boldness};
    weights[static_cast<std::size_t>(std::clamp(roundedInt(old, 0), 0, 3))] = 0.0;
    const int i = weightedPick(rng, weights);
    return i < 0 ? old : i;
}

}  // namespace

void sequencerMoves(const CatalogueState& s, Builder& builder) {
    if (!s.genome.sourceHasRows(kSteps) && !s.genome.sourceHasRows(kGate)) return;
    bool pitchTarget = false;
    bool levelTarget = false;
    for (const ModAssignment& row : s.genome.rows) {
        if (row.source != kSteps) continue;
        pitchTarget = pitchTarget || isOpPitch(row.target);
        levelTarget = levelTarget || isOpLevel(row.target);
    }
    const bool synced = s.genome.value(param_id::kSeqSync, 0.0) >= 0.5;
    const std::int32_t length = std::clamp(roundedInt(s.genome.value(param_id::kSeqLength, 0.0), 1), 1, 16);
    const double e = s.stepExponent;
    const double b = s.boldness;
    const Category cat = Category::Modulation;
    const ParameterRig* rig = &s.rig;

    Move steps;
    steps.category = cat;
    steps.weight = 2.0;
    steps.flag = true;
    for (int i = 0; i < param_id::kNumSeqSteps; ++i) steps.ids.push_back(param_id::seqStepValue(i));
    steps.label = "Seq steps";
    // One to three steps within the played length; a step hit twice moves
    // on from its new value.
    steps.apply = [length, e, pitchTarget, rig](Genome& g, Rng& rng) {
        const std::int32_t count = rng.pick(1, 3);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t id = param_id::seqStepValue(rng.pick(0, length - 1));
            double x = g.value(id, 0.0) + signedStep(rng, 20.0, 40.0) * e;
            if (pitchTarget) x = kSemitone * std::round(x / kSemitone);
            put(g, *rig, id, std::clamp(x, -100.0, 100.0));
        }
    };
    builder.add(std::move(steps));

    if (!synced)
        builder.param(
            cat, 1.5, param_id::kSeqRate, "Seq rate",
            [](const Genome&, Rng& rng, double old) { return doubleOrHalve(rng, old); }, true);
    else if (s.structural)
        builder.param(
            cat, 1.5, param_id::kSeqDivision, "Seq division",
            [](const Genome&, Rng& rng, double old) { return divisionStep(rng, old, 4, 17); }, true);

    if (s.structural) {
        builder.param(
            cat, 1.0, param_id::kSeqLength, "Seq length",
            [length](const Genome&, Rng& rng, double) { return newLength(rng, length); }, true);
        builder.param(
            cat, 0.7, param_id::kSeqDirection, "Seq direction",
            [length, b](const Genome&, Rng& rng, double old) { return newDirection(rng, old, length, b); }, true);
    }

    builder.param(
        cat, 0.7, param_id::kSeqGateLength, "Seq gate",
        [e](const Genome&, Rng& rng, double old) {
            return std::clamp(old + signedStep(rng, 10.0, 25.0) * e, 2.0, 98.0);
        },
        true);
    // A sequencer that steps an operator's pitch or level keeps a little
    // slew so that its steps do not click.
    const bool slewFloor = pitchTarget || levelTarget;
    builder.param(
        cat, 0.5, param_id::kSeqSlew, "Seq slew",
        [slewFloor](const Genome&, Rng& rng, double old) {
            const double v = doubleOrHalve(rng, old);
            return slewFloor && v < 2.0 ? 2.0 : v;
        },
        true);
}

}  // namespace tarnwick::genetics::detail
