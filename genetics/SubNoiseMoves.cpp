// Sub oscillator and noise moves: bring either source in or out, move its
// level, type, colour, warp and width.
#include "genetics/ValueMoves.h"
#include "genetics/MoveDraws.h"

#include "params/ParamIds.h"

#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

// Every sub and noise move is filed under this category.
constexpr Category kCategory = Category::SubNoise;

// True for a finite positive ratio within 0.02 octave of a power of two: 2 and 0.5 pass with log2
// of 1 and -1, while 1.5 fails, its log2 of about 0.585 being 0.415 off.
bool onOctave(double r) {
    if (!(r > 0.0) || !std::isfinite(r) || !std::isnormal(r)) return false;
    const double octaves = std::log2(r);
    return std::abs(octaves - std::round(octaves)) <= 0.02;
}

// A level multiplied or divided by U(1.2, 1.5)^E.
void levelMove(Builder& builder, double weight, std::uint32_t id, const char* label, double e) {
    // Multiplies, so a zero level stays zero; callers use it only on a sub of at least 10 or noise
    // of at least 5.
    builder.param(
        kCategory, weight, id, label,
        [e](const Genome&, Rng& rng, double old) { return old * stretchFactor(rng, 1.2, 1.5, e); }, true);
}

// Adds signedStep(rng, lo, hi) × e to the current value; any limit on the result is left to put.
void signedStepMove(Builder& builder, double weight, std::uint32_t id, const char* label, double lo, double hi,
                    double e) {
    builder.param(
        kCategory, weight, id, label,
        [lo, hi, e](const Genome&, Rng& rng, double old) { return old + signedStep(rng, lo, hi) * e; }, true);
}

}  // namespace

void subNoiseMoves(const CatalogueState& state, Builder& builder) {
    const Genome& g = state.genome;
    const Roles& roles = state.roles;
    const ParameterRig* rig = &state.rig;
    const double e = state.stepExponent;
    // Value function shared by the "out" moves.
    const auto zero = [](const Genome&, Rng&, double) { return 0.0; };

    const double sub = g.value(param_id::kSubLevel, 0.0);
    // Offered only when roles.ratioMode[0] is set, roles.ratio[0] lies on an octave and the sub is
    // off.
    if (roles.ratioMode[0] && onOctave(roles.ratio[0]) && sub <= 0.0) {
        builder.direct(
            kCategory, 2.0, {param_id::kSubLevel, param_id::kSubType}, "Sub in",
            [rig](Genome& child, Rng& rng) {
                // Weights for types 0, 1 and 2; weightedPick's index becomes the type.
                static constexpr std::array<double, 3> kTypeWeights = {0.5, 0.35, 0.15};
                put(child, *rig, param_id::kSubLevel, rng.uniform(30.0, 60.0));
                put(child, *rig, param_id::kSubType, weightedPick(rng, kTypeWeights));
            },
            true);
    }
    // A sub above 0 but below 10 gets no move at all.
    if (sub >= 10.0) {
        levelMove(builder, 2.0, param_id::kSubLevel, "Sub", e);
        // Sub out is offered only for levels from 10 up to 25.
        if (sub < 25.0) builder.param(kCategory, 0.6, param_id::kSubLevel, "Sub out", zero, true);
        if (state.structural)
            builder.param(
                kCategory, 0.7, param_id::kSubType, "Sub type",
                [](const Genome&, Rng& rng, double old) {
                    // The current type's weight is zeroed; when old rounds outside 0 to 2, all
                    // three stay possible.
                    std::array<double, 3> weights = {1.0, 1.0, 0.5};
                    const double current = std::round(old);
                    for (std::size_t t = 0; t < weights.size(); ++t)
                        if (current == static_cast<double>(t)) weights[t] = 0.0;
                    return static_cast<double>(weightedPick(rng, weights));
                },
                true);
        signedStepMove(builder, 1.0, param_id::kSubWarp, "Sub warp", 20.0, 40.0, e);
    }

    const double noise = g.value(param_id::kNoiseLevel, 0.0);
    // e.g. 12 with E = 1.5 brings noise in at 18.
    if (noise <= 0.0) {
        builder.param(
            kCategory, 1.5, param_id::kNoiseLevel, "Noise in",
            [e](const Genome&, Rng& rng, double) { return rng.uniform(8.0, 20.0) * e; }, true);
    } else if (noise >= 5.0) {
        levelMove(builder, 1.5, param_id::kNoiseLevel, "Noise", e);
        // Noise out is offered only for levels from 5 up to 15; noise above 0 but below 5 gets no
        // move.
        if (noise < 15.0) builder.param(kCategory, 0.5, param_id::kNoiseLevel, "Noise out", zero, true);
        if (state.structural) {
            builder.direct(
                kCategory, 0.7, {param_id::kNoiseType, param_id::kNoiseColor}, "Noise type",
                [rig](Genome& child, Rng& rng) {
                    const double b = rng.pick(0, 4);  // one of the five other types
                    const double current = std::round(child.value(param_id::kNoiseType, 0.0));
                    // Skips the current type: with current 2, b = 2 gives 3 and b = 1 stays 1.
                    put(child, *rig, param_id::kNoiseType, b >= current ? b + 1.0 : b);
                    // The colour is reset to 50 with each new type.
                    put(child, *rig, param_id::kNoiseColor, 50.0);
                },
                true);
        }
        signedStepMove(builder, 1.0, param_id::kNoiseColor, "Noise color", 15.0, 30.0, e);
        signedStepMove(builder, 0.7, param_id::kNoiseWidth, "Noise width", 20.0, 40.0, e);
    }
}

}  // namespace tarnwick::genetics::detail
