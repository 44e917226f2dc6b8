// LFO moves: speed, waveform, phase and onset delay, and the two mode
// switches of each LFO that modulates something.
#include "genetics/MoveDraws.h"
#include "genetics/ValueMoves.h"

#include "params/ParamIds.h"
#include "params/ParamLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tarnwick::genetics::detail {

namespace {

// Offsets inside an LFO's block.
using param_id::lfo::kDelay;
using param_id::lfo::kDivision;
using param_id::lfo::kPhase;
using param_id::lfo::kRate;
using param_id::lfo::kRetrigger;
using param_id::lfo::kSync;

// The range a rate move keeps the LFO in, by what it modulates: vibrato
// speeds for an operator pitch, slow sweeps for an effect.
struct RateWindow {
    double lo;
    double hi;
};
constexpr RateWindow kPitchWindow{3.5, 7.5};
constexpr RateWindow kEffectWindow{0.05, 4.0};
constexpr RateWindow kOtherWindow{0.1, 8.0};

struct Targets {
    bool pitch = false;        // an operator pitch
    bool anyOperator = false;  // an operator pitch or level
    bool effect = false;       // an effect parameter
};

Targets targetsOf(const Genome& g, dsp::ModSource source) {
    Targets t;
    for (const ModAssignment& row : g.rows) {
        if (row.source != source) continue;
        t.pitch = t.pitch || isOpPitch(row.target);
        t.anyOperator = t.anyOperator || isOpPitch(row.target) || isOpLevel(row.target);
        t.effect = t.effect || param_id::kEffectIds.contains(row.target);
    }
    return t;
}

// The free rate that matches a division at 120 beats per minute.
double rateAt120(double beats) { return 120.0 / (std::max(beats, 0.000001) * 60.0); }

// The division whose rate at 120 beats per minute lies closest to `rate` in
// octaves; the lower index on a tie, the default when no distance is finite.
std::int32_t divisionNearest(double rate) {
    // No distance to a rate of 0, below 0, infinite or not a number is finite.
    if (!(rate > 0.0 && std::isfinite(rate))) return defaultLfoDivision();
    std::int32_t best = defaultLfoDivision();
    double bestDistance = std::numeric_limits<double>::max();
    for (std::int32_t i = 3; i <= 17; ++i) {
        const double d = std::abs(std::log2(rateAt120(lfoDivisionBeats(i)) / rate));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void offerLfo(const CatalogueState& s, Builder& builder, int n) {
    const auto source = static_cast<dsp::ModSource>(3 + n);
    if (!s.genome.sourceHasRows(source)) return;
    const std::string prefix = "LFO " + std::to_string(n + 1);
    const std::uint32_t base = param_id::lfoParam(n, 0);
    const Targets targets = targetsOf(s.genome, source);
    const RateWindow window = targets.pitch ? kPitchWindow : targets.effect ? kEffectWindow : kOtherWindow;
    const double e = s.stepExponent;
    const Category cat = Category::Modulation;
    const ParameterRig* rig = &s.rig;

    if (s.genome.value(base + kSync, 0.0) < 0.5) {
        builder.param(
            cat, 3.0, base + kRate, prefix + " rate",
            [e, window](const Genome&, Rng& rng, double old) {
                return std::clamp(old * stretchFactor(rng, 1.4, 2.8, e), window.lo, window.hi);
            },
            true);
    } else if (s.structural) {
        builder.param(
            cat, 2.0, base + kDivision, prefix + " division",
            [](const Genome&, Rng& rng, double old) { return divisionStep(rng, old, 3, 17); }, true);
    }

    const bool capShape = targets.anyOperator;
    builder.param(
        cat, 2.0, param_id::lfoShape(n), prefix + " shape",
        [e, capShape](const Genome&, Rng& rng, double old) {
            const double v = old + signedStep(rng, 15.0, 30.0) * e;
            return capShape ? std::min(v, 80.0) : v;
        },
        true);
    const auto skewStep = [e](const Genome&, Rng& rng, double old) {
        return std::clamp(old + signedStep(rng, 15.0, 25.0) * e, 10.0, 90.0);
    };
    builder.param(cat, 1.0, param_id::lfoSkew(n), prefix + " skew", skewStep, true);
    builder.param(cat, 0.7, param_id::lfoWarp(n), prefix + " warp", skewStep, true);

    if (s.genome.value(base + kRetrigger, 0.0) >= 0.5) {
        builder.param(
            cat, 1.0, param_id::lfoPhase(n), prefix + " phase",
            [](const Genome&, Rng& rng, double old) { return std::fmod(old + rng.uniform(15.0, 50.0), 100.0); }, false);
        builder.param(
            cat, 1.5, base + kDelay, prefix + " delay",
            [](const Genome&, Rng& rng, double old) {
                if (old < 50.0) return rng.uniform(200.0, 1500.0);
                const double f = rng.uniform(1.5, 2.0);
                return rng.uniform(0.0, 1.0) < 0.5 ? old * f : old / f;
            },
            false);
    }

    if (!s.structural) return;

    Move retrigger;
    retrigger.category = cat;
    retrigger.weight = 0.5;
    retrigger.flag = false;
    retrigger.family = family::kModulatorMode;
    retrigger.ids = {base + kRetrigger, base + kPhase};
    retrigger.label = prefix + " retrigger";
    retrigger.apply = [base, rig](Genome& g, Rng&) {
        const bool wasOn = g.value(base + kRetrigger, 0.0) >= 0.5;
        put(g, *rig, base + kRetrigger, wasOn ? 0.0 : 1.0);
        // A note-restarted LFO starts from the top of its cycle.
        if (!wasOn) put(g, *rig, base + kPhase, 0.0);
    };
    builder.add(std::move(retrigger));

    Move sync;
    sync.category = cat;
    sync.weight = 0.3;
    sync.flag = true;
    sync.family = family::kModulatorMode;
    sync.ids = {base + kSync, base + kDivision, base + kRate};
    sync.label = prefix + " sync";
    // Either way the LFO keeps its speed as heard at 120 beats per minute.
    sync.apply = [base, rig](Genome& g, Rng&) {
        if (g.value(base + kSync, 0.0) >= 0.5) {
            put(g, *rig, base + kSync, 0.0);
            const double beats = lfoDivisionBeats(roundedInt(g.value(base + kDivision, 0.0), -1));
            put(g, *rig, base + kRate, rateAt120(beats));
        } else {
            put(g, *rig, base + kSync, 1.0);
            put(g, *rig, base + kDivision, divisionNearest(g.value(base + kRate, 0.0)));
        }
    };
    builder.add(std::move(sync));
}

}  // namespace

void lfoMoves(const CatalogueState& state, Builder& builder) {
    for (int n = 0; n < 2; ++n) offerLfo(state, builder, n);
}

}  // namespace tarnwick::genetics::detail
