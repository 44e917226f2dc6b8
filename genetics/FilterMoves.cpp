// Filter moves: cutoff, resonance and drive, trading one filter model for
// another of the same response ("flavor"), and switching the filter off or on.
#include "genetics/ValueMoves.h"
#include "genetics/MoveDraws.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"

#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

// Builds the filter part of the move catalogue from the current filter type and settings. A filter
// that is off (type 0) gets at most a "Filter on" move. Any other type gets cutoff, resonance and
// drive moves, and in structural mode may also get a "flavor" swap among types of the same
// response and model group, plus "Filter off". The kResponse table and ladder() together define
// which types count as interchangeable.
constexpr Category kCategory = Category::Filter;

enum class Response { None, LowPass, HighPass, BandPass };

// By filter type 0..11.
constexpr std::array<Response, 12> kResponse = {
    Response::None,    Response::LowPass,  Response::HighPass, Response::BandPass,
    Response::LowPass, Response::BandPass, Response::HighPass, Response::LowPass,
    Response::LowPass, Response::HighPass, Response::LowPass,  Response::HighPass,
};
// Types 4 to 7 form the ladder/diode group; every other type from 1 to 11 falls in the other
// group.
constexpr bool ladder(int type) { return type >= 4 && type <= 7; }

// The other types of the same response and the same model group: the SVF,
// SK and K35 models among themselves, ladder and diode with each other.
std::vector<int> flavorCandidates(int type) {
    std::vector<int> out;
    // Type 0 and out-of-range types have no flavors. Example: type 1 (low-pass, not ladder) yields
    // {8, 10}, type 4 yields {7}, and type 5 yields nothing, because the only other band-pass
    // type, 3, lies in the other group.
    if (type < 1 || type > 11) return out;
    for (int k = 1; k <= 11; ++k)
        if (k != type && kResponse[static_cast<std::size_t>(k)] == kResponse[static_cast<std::size_t>(type)] &&
            ladder(k) == ladder(type))
            out.push_back(k);
    return out;
}

}  // namespace

void filterMoves(const CatalogueState& state, Builder& builder) {
    const Genome& g = state.genome;
    const ParameterRig* rig = &state.rig;
    const double e = state.stepExponent;
    const std::int32_t type = roundedInt(g.value(param_id::kFilterType, 0.0), -1);

    // When the filter is off, no cutoff, resonance or drive moves are built.
    if (type == 0) {
        if (!state.structural) return;
        builder.direct(
            kCategory, 3.0, {param_id::kFilterType, param_id::kFilterFreq, param_id::kFilterQ, param_id::kFilterDrive},
            "Filter on",
            [rig](Genome& child, Rng& rng) {
                // These are exactly the low-pass entries of kResponse.
                static constexpr std::array<int, 5> kLowPass = {1, 4, 7, 8, 10};
                put(child, *rig, param_id::kFilterType, kLowPass[static_cast<std::size_t>(rng.pick(0, 4))]);
                // The cutoff is drawn as a normalized position from 0.6 to 0.85 and then converted
                // to a plain value, which lands inside the range where "Filter off" is offered.
                put(child, *rig, param_id::kFilterFreq, plainOf(*rig, param_id::kFilterFreq, rng.uniform(0.6, 0.85)));
                put(child, *rig, param_id::kFilterQ, rng.uniform(5.0, 25.0));
                put(child, *rig, param_id::kFilterDrive, rng.uniform(0.0, 20.0));
            },
            true, family::kFilterSwitch);
        return;
    }

    // Darker and brighter are separate moves of equal weight, so the direction depends on which of
    // the two is picked; each one shifts the normalized cutoff by 0.04–0.12 times E.
    builder.param(
        kCategory, 2.5, param_id::kFilterFreq, "Filter darker",
        [rig, e](const Genome&, Rng& rng, double old) {
            return stepNorm(*rig, param_id::kFilterFreq, old, -rng.uniform(0.04, 0.12) * e);
        },
        true);
    builder.param(
        kCategory, 2.5, param_id::kFilterFreq, "Filter brighter",
        [rig, e](const Genome&, Rng& rng, double old) {
            return stepNorm(*rig, param_id::kFilterFreq, old, rng.uniform(0.04, 0.12) * e);
        },
        true);
    builder.param(
        kCategory, 2.0, param_id::kFilterQ, "Resonance",
        [e](const Genome&, Rng& rng, double old) { return old + signedStep(rng, 10.0, 20.0) * e; }, true);
    builder.param(
        kCategory, 2.0, param_id::kFilterDrive, "Filter drive",
        [e](const Genome&, Rng& rng, double old) { return old + signedStep(rng, 10.0, 25.0) * e; }, true);
    if (!state.structural) return;

    std::vector<int> candidates = flavorCandidates(type);
    // No flavor swap is offered at resonance 80 or above; the candidate list is non-empty here, so
    // last is at least 0.
    if (!candidates.empty() && g.value(param_id::kFilterQ, 0.0) < 80.0) {
        builder.param(
            kCategory, 2.0, param_id::kFilterType, "Filter flavor",
            [candidates = std::move(candidates)](const Genome&, Rng& rng, double) {
                const std::int32_t last = static_cast<std::int32_t>(candidates.size()) - 1;
                return static_cast<double>(candidates[static_cast<std::size_t>(rng.pick(0, last))]);
            },
            true);
    }
    // "Filter off" is offered only when the normalized cutoff is 0.6 or higher, and it shares its
    // family with "Filter on".
    if (normOf(*rig, param_id::kFilterFreq, g.value(param_id::kFilterFreq, 0.0)) >= 0.6)
        builder.param(
            kCategory, 1.0, param_id::kFilterType, "Filter off", [](const Genome&, Rng&, double) { return 0.0; }, true,
            family::kFilterSwitch);
}

}  // namespace tarnwick::genetics::detail
