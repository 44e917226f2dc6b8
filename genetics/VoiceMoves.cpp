// Voice moves: how the patch answers playing. Velocity amount, low-pass gate
// response, glide, the output stage (amplifier or one of two low-pass gate
// settings) and the voice mode.
#include "genetics/ValueMoves.h"
#include "genetics/MoveDraws.h"

#include "params/ParamIds.h"

#include <algorithm>

namespace tarnwick::genetics::detail {

namespace {

constexpr Category kCategory = Category::Voice;

// Output stages and voice modes.
constexpr double kVca = 0.0, kLpgGate = 1.0, kLpgBoth = 2.0;
constexpr double kPoly = 0.0, kMono = 1.0, kRetrig = 2.0;

// A switch to a fixed value, without a draw.
auto to(double value) {
    // Returns a move that ignores the genome, the draw source and the current value and always
    // gives value; the family switches below use it to offer each alternative setting.
    return [value](const Genome&, Rng&, double) { return value; };
}

}  // namespace

void voiceMoves(const CatalogueState& state, Builder& builder) {
    const Genome& g = state.genome;
    const double e = state.stepExponent;
    const std::int32_t stage = roundedInt(g.value(param_id::kOutputStage, 0.0), -1);
    const std::int32_t voice = roundedInt(g.value(param_id::kVoiceMode, 0.0), -1);

    builder.param(
        kCategory, 0.5, param_id::kOutputVelocity, "Velocity",
        [e](const Genome&, Rng& rng, double c) {
            const double v = c + signedStep(rng, 15.0, 30.0) * e;
            // The result is clamped into 30..100: a current 90 with a scaled step of +20 gives
            // 110, returned as 100, and a result of 25 becomes 30.
            return v < 30.0 ? 30.0 : std::min(v, 100.0);
        },
        false);
    // The response move is offered only when the output stage is not the amplifier (kVca, 0).
    if (stage != 0)
        builder.param(
            kCategory, 0.7, param_id::kOutputResponse, "LPG response",
            [e](const Genome&, Rng& rng, double c) { return c + signedStep(rng, 20.0, 40.0) * e; }, true);
    if (voice != 0) {
        // The cap the guard applies to glide times as well.
        const double cap = std::max(g.value(param_id::kPortamento, 0.0), 400.0);
        builder.param(
            kCategory, 0.7, param_id::kPortamento, "Glide",
            [cap](const Genome&, Rng& rng, double c) {
                // A glide of zero or less cannot grow by a factor, so it restarts from a uniform
                // draw in 40..150.
                if (c <= 0.0) return rng.uniform(40.0, 150.0);
                return std::min(c * stretchFactor(rng, 1.5, 2.5, 1.0), cap);
            },
            false);
    }
    if (!state.structural) return;

    // From the amplifier, the gate is offered only when envelope 0's release is at most 5000; the
    // draw picks kLpgGate with probability 0.6 and kLpgBoth otherwise.
    if (stage == 0 && g.value(param_id::envRelease(0), 0.0) <= 5000.0) {
        builder.param(
            kCategory, 0.3, param_id::kOutputStage, "LPG",
            [](const Genome&, Rng& rng, double) { return rng.uniform(0.0, 1.0) < 0.6 ? kLpgGate : kLpgBoth; }, true,
            family::kOutputStage);
    } else if (stage != 0) {
        // From a gate setting, two moves in one family are offered: back to the amplifier, or to
        // the other gate setting (stage 1 goes to kLpgBoth, any other non-zero stage to kLpgGate).
        builder.param(kCategory, 0.3, param_id::kOutputStage, "VCA", to(kVca), true, family::kOutputStage);
        builder.param(kCategory, 0.3, param_id::kOutputStage, stage == 1 ? "LPG both" : "LPG gate",
                      to(stage == 1 ? kLpgBoth : kLpgGate), true, family::kOutputStage);
    }
    // Mono and retrig each offer the other plus poly; otherwise mono or retrig is offered at even
    // odds only when boldness is positive, with boldness scaling its weight.
    if (voice == 1 || voice == 2) {
        builder.param(kCategory, 0.3, param_id::kVoiceMode, voice == 1 ? "Retrig" : "Mono",
                      to(voice == 1 ? kRetrig : kMono), false, family::kVoiceMode);
        builder.param(kCategory, 0.2, param_id::kVoiceMode, "Poly", to(kPoly), false, family::kVoiceMode);
    } else if (state.boldness > 0.0) {
        builder.param(
            kCategory, 0.3 * state.boldness, param_id::kVoiceMode, "Mono",
            [](const Genome&, Rng& rng, double) { return rng.uniform(0.0, 1.0) < 0.5 ? kMono : kRetrig; }, false,
            family::kVoiceMode);
    }
}

}  // namespace tarnwick::genetics::detail
