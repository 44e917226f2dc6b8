// Oscillator moves: the voice-wide FM parameters (cross-mod depth, operator
// 4's regeneration, wave fold amount and mode, detune, range).
#include "genetics/ValueMoves.h"
#include "genetics/MoveDraws.h"

#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

constexpr Category kCategory = Category::Oscillator;

}  // namespace

void oscillatorMoves(const CatalogueState& state, Builder& builder) {
    const Genome& g = state.genome;
    const Roles& roles = state.roles;
    const double e = state.stepExponent;
    // An operator counts as audible from a level of 0.15.
    int audibleCarriers = 0;
    int audibleModulators = 0;
    int pitchedCarriers = 0;
    for (int k = 0; k < 4; ++k) {
        const bool audible = roles.level[k] >= 0.15;
        if (roles.isCarrier[k] && audible) ++audibleCarriers;
        if (roles.isModulator[k] && audible) ++audibleModulators;
        if (roles.isCarrier[k] && audible && roles.ratioMode[k]) ++pitchedCarriers;
    }

    // Cross-mod moves are listed only when the graph has edges. Below 0.1 the only offer is "FM
    // on", and only if some modulator is audible.
    if (roles.edges != 0) {
        if (state.crossMod >= 0.1) {
            builder.param(
                kCategory, 2.0, param_id::kCrossMod, "FM deeper",
                [e](const Genome&, Rng& rng, double old) { return old * std::pow(rng.uniform(1.3, 1.7), e); }, true);
            builder.param(
                kCategory, 1.5, param_id::kCrossMod, "FM shallower",
                [e](const Genome&, Rng& rng, double old) { return old / std::pow(rng.uniform(1.3, 1.7), e); }, true);
        } else if (audibleModulators > 0) {
            builder.param(
                kCategory, 2.0, param_id::kCrossMod, "FM on",
                [](const Genome&, Rng& rng, double) { return rng.uniform(25.0, 45.0); }, true);
        }
    }

    if (!isInert(g, roles, param_id::kRegen)) {
        // Regeneration below 5 counts as off, so it is offered a fresh value of 12 to 25 instead
        // of a stretch.
        if (g.value(param_id::kRegen, 0.0) < 5.0)
            builder.param(
                kCategory, 1.2, param_id::kRegen, "Regen on",
                [](const Genome&, Rng& rng, double) { return rng.uniform(12.0, 25.0); }, true);
        else
            builder.param(
                kCategory, 1.5, param_id::kRegen, "Regen",
                [e](const Genome&, Rng& rng, double old) { return old * stretchFactor(rng, 1.3, 1.6, e); }, true);
    }

    const double fold = g.value(param_id::kFoldAmount, 0.0);
    // Fold moves need an audible carrier. "Fold off" is offered only below 10.
    if (audibleCarriers > 0) {
        if (fold <= 0.0) {
            builder.param(
                kCategory, 2.5, param_id::kFoldAmount, "Fold on",
                [e](const Genome&, Rng& rng, double) { return rng.uniform(15.0, 35.0) * e; }, true);
        } else {
            builder.param(
                kCategory, 3.0, param_id::kFoldAmount, "Fold",
                [e](const Genome&, Rng& rng, double old) { return old + signedStep(rng, 10.0, 20.0) * e; }, true);
            if (fold < 10.0)
                builder.param(
                    kCategory, 0.8, param_id::kFoldAmount, "Fold off", [](const Genome&, Rng&, double) { return 0.0; },
                    true);
        }
    }
    // Only from a fold amount of 15 is the fold mode worth changing.
    if (state.structural && fold >= 15.0) {
        builder.param(
            kCategory, 1.0, param_id::kFoldMode, "Fold mode",
            [](const Genome&, Rng& rng, double old) {
                // Draws one of the other two modes: the pick of 0 or 1 is shifted past the rounded
                // current mode. Example: old 1 gives 0 or 2; old 2 gives 0 or 1.
                const double b = rng.pick(0, 1);
                return b >= std::round(old) ? b + 1.0 : b;
            },
            true);
    }

    // The weight is 1.5 when more than one carrier is pitched and audible.
    if (pitchedCarriers > 0) {
        builder.param(
            kCategory, pitchedCarriers == 1 ? 1.0 : 1.5, param_id::kDetune, "Detune",
            [e](const Genome&, Rng& rng, double old) { return std::max(0.0, old + signedStep(rng, 3.0, 8.0) * e); },
            true);
    }

    if (state.structural) {
        builder.param(
            kCategory, 1.0, param_id::kRange, "Range",
            [](const Genome&, Rng& rng, double old) {
                const double a = std::round(old);
                const double step = rng.uniform(0.0, 1.0) < 0.5 ? 1.0 : -1.0;
                const double next = a + step;
                // A step of 1 either way that reflects at the ends of 0..4; for example 4 with +1
                // gives 3.
                return next >= 0.0 && next <= 4.0 ? next : a - step;
            },
            true);
    }
}

}  // namespace tarnwick::genetics::detail
