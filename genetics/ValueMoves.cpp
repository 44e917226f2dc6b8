#include "genetics/ValueMoves.h"

#include "params/ParamIds.h"

#include <array>
#include <cassert>

namespace tarnwick::genetics::detail {

namespace {

using Section = void (*)(const CatalogueState&, Builder&);

constexpr std::array<Section, 12> kSections = {
    operatorMoves,           // level, warp and pitch of each operator, then carrier pairs
    oscillatorMoves,         // cross-mod, regen, fold, detune, range
    algorithmMoves,          // the algorithm graph
    subNoiseMoves,           // sub oscillator and noise
    filterMoves,             //
    envelopeMoves,           //
    lfoMoves,                //
    functionGeneratorMoves,  //
    sequencerMoves,          //
    effectMoves,             // settings of the active effects
    effectSwitchMoves,       // effect types and modes, effects switched in
    voiceMoves,              // velocity response, glide, output stage, voice mode
};

}  // namespace

CatalogueState catalogueState(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                              const Genome& parent) {
    assert(context.rig != nullptr);
    std::int32_t loud = 0;
    for (int k = 0; k < 4; ++k)
        if (roles.isCarrier[k] && roles.level[k] >= 0.15) ++loud;
    const bool subActive = genome.value(param_id::kSubLevel, 0.0) >= 10.0 || genome.rowsTo(param_id::kSubLevel) > 0;
    return CatalogueState{genome,
                          roles,
                          context,
                          scales,
                          parent,
                          *context.rig,
                          scales.stepExponent,
                          scales.boldness,
                          scales.structural,
                          loud,
                          roles.crossMod,
                          subActive};
}

void collectValueMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                       const Genome& parent, std::vector<Move>& out) {
    const CatalogueState state = catalogueState(genome, roles, context, scales, parent);
    Builder builder(state.rig, out);
    for (const Section section : kSections) section(state, builder);
}

}  // namespace tarnwick::genetics::detail
