// Function generator moves: rise and fall times, response curve, and one
// switch of the run mode of each generator that modulates something.
#include "genetics/MoveDraws.h"
#include "genetics/ValueMoves.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <string>

namespace tarnwick::genetics::detail {

namespace {

// Offsets inside a generator's block. Mode 0: started by notes, 1: free-running.
using param_id::func::kCycle;
using param_id::func::kFall;
using param_id::func::kMode;
using param_id::func::kResponse;
using param_id::func::kRise;

void offerGenerator(const CatalogueState& s, Builder& builder, int n) {
    // The output (23 + n) or the end-of-rise gate (25 + n) must feed a row.
    if (!s.genome.sourceHasRows(static_cast<dsp::ModSource>(23 + n)) &&
        !s.genome.sourceHasRows(static_cast<dsp::ModSource>(25 + n)))
        return;
    const std::string prefix = "Func " + std::to_string(n + 1);
    const std::uint32_t base = param_id::funcParam(n, 0);
    const double cycle = s.genome.value(base + kCycle, 0.0);
    const std::int32_t mode = roundedInt(s.genome.value(base + kMode, 0.0), -1);
    const double e = s.stepExponent;
    const Category cat = Category::Modulation;

    const auto time = [e](const Genome&, Rng& rng, double old) {
        return std::clamp(old * stretchFactor(rng, 1.5, 3.0, e), 2.0, 10000.0);
    };
    builder.param(cat, 2.0, base + kRise, prefix + " rise", time, true);
    builder.param(cat, 2.0, base + kFall, prefix + " fall", time, true);
    builder.param(
        cat, 1.0, base + kResponse, prefix + " response",
        [e](const Genome&, Rng& rng, double old) {
            return std::clamp(old + signedStep(rng, 20.0, 40.0) * e, -70.0, 70.0);
        },
        true);

    if (!s.structural) return;
    const auto write = [](double value) { return [value](const Genome&, Rng&, double) { return value; }; };
    if (mode == 0 && cycle < 0.5)
        builder.param(cat, 1.0, base + kCycle, prefix + " cycles", write(1.0), true, family::kModulatorMode);
    else if (mode == 0 && cycle >= 0.5)
        builder.param(cat, 0.5, base + kCycle, prefix + " one-shot", write(0.0), true, family::kModulatorMode);
    else if (mode == 1)
        builder.param(cat, 0.5, base + kMode, prefix + " on note", write(0.0), false, family::kModulatorMode);
}

}  // namespace

void functionGeneratorMoves(const CatalogueState& state, Builder& builder) {
    for (int n = 0; n < 2; ++n) offerGenerator(state, builder, n);
}

}  // namespace tarnwick::genetics::detail
