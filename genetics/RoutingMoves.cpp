// The routing catalogue's entry and its row-adding moves: which sources may
// gain a row, which destinations may receive one, and the pairing table
// that decides how deep a source may drive a destination.
#include "genetics/RoutingMoves.h"

#include "genetics/RigValues.h"
#include "plugin/params/ParamDesc.h"
#include "plugin/params/ParamIds.h"
#include "plugin/params/ParameterRig.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

namespace src = dsp::source;

// A Genome with this many rows gains no further row from a single move.
constexpr std::size_t kRowLimit = 40;
// A source with more rows than this is not offered again.
constexpr std::int32_t kSourceRowsOffered = 5;
constexpr std::int32_t kDestinationRows = 3;
constexpr std::int32_t kCutoffRows = 4;  // the filter cutoff takes one row more

struct Offer {
    dsp::ModSource source = 0;
    double weight = 0.0;
};

struct Destination {
    std::uint32_t id = 0;
    double weight = 0.0;
    std::string name;  // targetName, looked up once per call
};

std::int32_t countKind(const Genome& g, std::uint32_t kind) {
    return static_cast<std::int32_t>(
        std::count_if(g.changes.begin(), g.changes.end(), [kind](const Change& c) { return c.kind == kind; }));
}

std::vector<Offer> sources(const Genome& genome, const Genome& parent, const Scales& scales) {
    const auto uses = [&parent](dsp::ModSource s) { return parent.sourceHasRows(s); };
    std::vector<Offer> out;
    const auto offer = [&](dsp::ModSource s, double weight) {
        if (genome.rowsFrom(s) <= kSourceRowsOffered && weight > 0.0) out.push_back({s, weight});
    };
    offer(src::kEnv2, uses(src::kEnv2) ? 7.5 : 5.0);
    offer(src::kVelocity, uses(src::kVelocity) ? 7.5 : 5.0);
    dsp::ModSource macro = src::kMacro1;
    for (dsp::ModSource m = src::kMacro1 + 1; m <= src::kMacro1 + 3; ++m)
        if (genome.rowsFrom(m) < genome.rowsFrom(macro)) macro = m;
    offer(macro, 4.0);
    offer(src::kLfo1, uses(src::kLfo1) ? 4.5 : 3.0);
    offer(src::kLfo2, uses(src::kLfo2) ? 3.0 : 2.0);
    offer(src::kNote, uses(src::kNote) ? 4.5 : 3.0);
    offer(src::kModWheel, uses(src::kModWheel) ? 4.5 : 3.0);
    offer(src::kEnv1, 2.0);
    offer(src::kFunc1, uses(src::kFunc1) ? 3.0 : 2.0);
    offer(src::kFunc2, uses(src::kFunc2) ? 1.5 : 1.0);
    offer(src::kSeq, (scales.boldness + 1.0) * (uses(src::kSeq) ? 1.5 : 1.0));
    offer(src::kPressure, uses(src::kPressure) || uses(src::kSlide) ? 3.0 : 1.0);
    bool controllers = false;
    for (dsp::ModSource c = src::kController1; c <= src::kControllerLast; ++c) controllers = controllers || uses(c);
    if (controllers)
        for (dsp::ModSource c = src::kController1; c <= src::kControllerLast; ++c) offer(c, uses(c) ? 1.5 : 0.5);
    return out;
}

std::vector<Destination> destinations(const Genome& genome, const Roles& roles, const Context& context) {
    const ParameterRig& rig = *context.rig;
    std::vector<Destination> out;
    const auto offer = [&](std::uint32_t id, double weight) {
        if (!(weight > 0.0)) return;
        const Category category = categoryOf(id);
        if (category == Category::None || !context.isEnabled(category)) return;
        if (genome.rowsTo(id) >= (id == param_id::kFilterFreq ? kCutoffRows : kDestinationRows)) return;
        out.push_back({id, weight, targetName(rig, id)});
    };
    const auto v = [&genome](std::uint32_t id) { return genome.value(id, 0.0); };

    if (!roundsTo(v(param_id::kFilterType), 0.0)) {
        offer(param_id::kFilterFreq, 5.0);
        offer(param_id::kFilterQ, 1.5);
        offer(param_id::kFilterDrive, 1.5);
    }
    for (int k = 0; k < 4; ++k) {
        if (roles.isIdle[k]) continue;
        const bool modulating = roles.isModulator[k] && roles.crossMod >= 0.1;
        if (modulating && 1.0 - roles.level[k] >= 0.08)
            offer(param_id::oscLevel(k), 4.0);
        else if (roles.isCarrier[k])
            offer(param_id::oscLevel(k), 2.0);
        offer(param_id::oscWarp(k), 3.0);
    }
    bool loudCarrier = false;
    for (int k = 0; k < 4; ++k) loudCarrier = loudCarrier || (roles.isCarrier[k] && roles.level[k] >= 0.15);
    if (loudCarrier) offer(param_id::kFoldAmount, 3.0);
    if (roles.edges != 0) offer(param_id::kCrossMod, 3.0);
    if (!isInert(genome, roles, param_id::kRegen)) offer(param_id::kRegen, 1.5);
    offer(param_id::kDetune, 1.0);
    // The sub sits an octave under Op1, so it only fits while Op1 follows
    // the key at a power-of-two ratio.
    const double r = roles.ratio[0];
    const bool octaveOp1 = roles.ratioMode[0] && std::isfinite(r) && r > 0.0 &&
                           std::abs(std::log2(r) - std::round(std::log2(r))) < 0.02;
    if (v(param_id::kSubLevel) >= 10.0 || octaveOp1) offer(param_id::kSubLevel, 2.0);
    offer(param_id::kNoiseLevel, 1.5);
    for (int e = 0; e < param_id::kNumFx; ++e) {
        if (!(v(param_id::fxBypass(e)) < 0.5)) continue;
        offer(param_id::fxMix(e), 1.5);
        for (std::uint32_t id = param_id::fxParam(e, 2); id <= param_id::blockRange(param_id::kFxBase, param_id::kFxStride, e).last; ++id) {
            const ParamDesc* d = descOf(rig, id);
            if (!d || d->stepped || !d->modulatable || frozen(id) || isInert(genome, roles, id)) continue;
            offer(id, 0.5);
        }
    }
    for (int j = 0; j < param_id::kNumLfos; ++j) {
        if (!genome.sourceHasRows(static_cast<dsp::ModSource>(src::kLfo1 + j))) continue;
        offer(param_id::lfoLevel(j), 1.0);
        if (v(param_id::lfoSync(j)) < 0.5) offer(param_id::lfoRate(j), 0.7);
    }
    if (genome.sourceHasRows(src::kEnv2)) {
        offer(param_id::envDecay(1), 0.5);
        offer(param_id::envAttack(1), 0.3);
        offer(param_id::envLevel(1), 0.5);
        offer(param_id::envSustain(1), 0.3);
    }
    offer(param_id::envDecay(0), 0.5);
    offer(param_id::envRelease(0), 0.3);
    // The "Both" inputs are frozen and have no category, so the filter
    // above always drops them; they stay listed as the catalogue gives them.
    for (int j = 0; j < param_id::kNumFuncs; ++j) {
        if (!genome.sourceHasRows(static_cast<dsp::ModSource>(src::kFunc1 + j))) continue;
        offer(param_id::funcRise(j), 0.5);
        offer(param_id::funcFall(j), 0.5);
        offer(param_id::funcBoth(j), 0.3);
    }
    if (genome.sourceHasRows(src::kSeq)) {
        offer(param_id::kSeqLevel, 1.0);
        offer(param_id::kSeqRate, 0.3);
    }
    return out;
}

// Env 1 shapes the whole note, so it only drives timbre: cross-mod, fold,
// cutoff, warps and the levels of pure modulators.
bool env1Drives(const Roles& roles, std::uint32_t id) {
    if (id == param_id::kCrossMod || id == param_id::kFoldAmount || id == param_id::kFilterFreq || isOpWarp(id))
        return true;
    if (!isOpLevel(id)) return false;
    const auto k = static_cast<std::size_t>(opOf(id));
    return roles.isModulator[k] && !roles.isCarrier[k];
}

double weightFactor(dsp::ModSource source, std::uint32_t id, const Roles& roles) {
    const SourceClass c = sourceClass(source);
    if (source == src::kEnv2 && id == param_id::kFilterFreq) return 2.0;
    if (c == SourceClass::Performance &&
        (id == param_id::kCrossMod || id == param_id::kFoldAmount || id == param_id::kFilterDrive))
        return 1.5;
    if (c == SourceClass::Velocity && isOpLevel(id)) return 1.5;
    if (c == SourceClass::Note && id == param_id::kFilterFreq) return 1.5;
    if (source == src::kEnv2 && isOpLevel(id) && roles.isModulator[static_cast<std::size_t>(opOf(id))]) return 1.5;
    if (c == SourceClass::Lfo && (id == param_id::kFilterFreq || isOpWarp(id))) return 1.5;
    return 1.0;
}

// Effect parameters a performance source or a slow LFO may sweep: the
// percentages, without the delay times and filters, the reverb's time and
// size, and the distortion knobs whose meaning changes with the algorithm.
bool sweepableEffectParam(const ParameterRig& rig, std::uint32_t id) {
    if (param_id::fxOf(id) < 0 || param_id::fxOffset(id) <= param_id::fx::kMix) return false;
    switch (id) {
    case param_id::kEchTimeL:
    case param_id::kEchTimeR:
    case param_id::kEchRegen:
    case param_id::kEchLoCut:
    case param_id::kEchHiCut:
    case param_id::kHalTime:
    case param_id::kHalSize:
    case param_id::kKesKnob2:
    case param_id::kKesKnob3: return false;
    default: break;
    }
    const ParamDesc* d = descOf(rig, id);
    return d && !d->stepped && d->unit == Unit::Percent;
}

void rowAddingMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                    const std::vector<Offer>& from, const std::vector<Destination>& to, std::vector<Move>& out) {
    const ParameterRig& rig = *context.rig;
    const double magnitudeScale = std::min(2.0, scales.stepExponent);
    const Context* ctx = &context;
    for (const Offer& s : from) {
        const std::string sourceText = sourceName(rig, s.source);
        for (const Destination& d : to) {
            if (genome.row(s.source, d.id) || !rig.routingAllowed(s.source, d.id)) continue;
            if (s.source == src::kEnv1 && !env1Drives(roles, d.id)) continue;
            const std::optional<Pairing> p = pairing(genome, roles, rig, s.source, d.id);
            if (!p || !(depthCap(genome, roles, s.source, d.id) > 0.0)) continue;
            Move m;
            m.category = Category::Modulation;
            m.weight = s.weight * d.weight * 0.25 * weightFactor(s.source, d.id, roles);
            m.flag = !(sourceIsLatent(s.source) || s.source == src::kVelocity || s.source == src::kNote);
            m.ids = {d.id};
            m.label = sourceText + " -> " + d.name;
            m.apply = [ctx, source = s.source, pair = *p, magnitudeScale, id = d.id](Genome& child, Rng& rng) {
                const Roles now = rolesOf(child);
                wakeSource(child, *ctx, source, rng, child.changes);
                const double magnitude = magnitudeScale * rng.uniform(pair.lo, pair.hi);
                double depth = std::min(depthCap(child, now, source, id), magnitude);
                if (pair.sign == Sign::Negative || (pair.sign == Sign::Either && !(rng.uniform(0.0, 1.0) < 0.5)))
                    depth = -depth;
                addRow(child, source, id, depth);
                child.changes.push_back(Change{change_kind::kRowAdded, id, source, 0.0, depth, true, {}});
            };
            out.push_back(std::move(m));
        }
    }
}

}  // namespace

std::string rowLabel(const ParameterRig& rig, dsp::ModSource source, std::uint32_t destination) {
    return sourceName(rig, source) + " -> " + targetName(rig, destination);
}

std::optional<Pairing> pairing(const Genome& genome, const Roles& roles, const ParameterRig& rig,
                               dsp::ModSource source, std::uint32_t destination) {
    using C = SourceClass;
    constexpr Sign kPlus = Sign::Positive;
    constexpr Sign kMinus = Sign::Negative;
    constexpr Sign kEither = Sign::Either;
    const C c = sourceClass(source);
    const auto v = [&genome](std::uint32_t id) { return genome.value(id, 0.0); };
    std::optional<Pairing> p;
    const auto entry = [&p](double lo, double hi, Sign sign) { p = Pairing{lo, hi, sign}; };

    const std::uint32_t id = destination;
    if (id == param_id::kFilterFreq) {
        const double n = normOf(rig, id, v(id));
        switch (c) {
        case C::Envelope: {
            const double t = (v(param_id::kFilterQ) >= 70.0 ? 0.55 : 0.75) - n;
            if (n < 0.3)
                entry(0.15, std::max(0.2, std::min(0.5, t)), kPlus);
            else
                entry(0.1, std::max(0.15, std::min(0.4, t)), n <= 0.6 ? kPlus : kEither);
            break;
        }
        case C::Velocity: entry(0.1, 0.3, kPlus); break;
        case C::Note: entry(0.1, 0.25, kEither); break;
        case C::Performance: entry(0.2, 0.4, n <= 0.75 ? kPlus : kEither); break;
        case C::Lfo: entry(0.03, 0.12, kEither); break;
        case C::Function: entry(0.1, 0.35, kPlus); break;
        case C::Sequencer: entry(0.05, 0.15, kEither); break;
        default: break;
        }
    } else if (isOpLevel(id)) {
        const auto k = static_cast<std::size_t>(opOf(id));
        const double level = roles.level[k];
        if (roles.isModulator[k] && roles.crossMod >= 0.1) {
            switch (c) {
            case C::Envelope:
            case C::Velocity:
            case C::Performance:
            case C::Function: entry(0.15, 0.35, kPlus); break;
            case C::Note: entry(0.1, 0.2, kEither); break;
            case C::Lfo: entry(0.05, 0.15, kEither); break;
            case C::Sequencer: entry(0.1, 0.25, kEither); break;
            default: break;
            }
        } else if (roles.isCarrier[k]) {
            switch (c) {
            case C::Envelope:
                if (level <= 0.5) entry(0.2, 0.5, kPlus);
                break;
            case C::Velocity:
                if (level <= 0.7) entry(0.15, std::max(0.16, std::min(0.35, 1.0 - level)), kPlus);
                break;
            case C::Note: entry(0.1, 0.2, kEither); break;
            case C::Performance:
                if (level < 0.3) entry(0.2, 0.4, kPlus);
                break;
            case C::Lfo: entry(0.05, 0.12, kEither); break;
            case C::Function: entry(0.15, 0.3, kPlus); break;
            case C::Sequencer: entry(0.1, 0.2, kEither); break;
            default: break;
            }
        }
    } else if (isOpWarp(id)) {
        const auto k = static_cast<std::size_t>(opOf(id));
        // Warp on a deeply modulating operator is heard far more strongly.
        const double w = roles.isModulator[k] && roles.fmIndex[k] >= 2.0 ? 0.6 : 1.0;
        switch (c) {
        case C::Envelope:
        case C::Performance:
        case C::Function: entry(0.1 * w, 0.3 * w, kEither); break;
        case C::Velocity: entry(0.1 * w, 0.25 * w, kPlus); break;
        case C::Note:
        case C::Sequencer: entry(0.05, 0.15, kEither); break;
        case C::Lfo: entry(0.05 * w, 0.15 * w, kEither); break;
        default: break;
        }
    } else if (id == param_id::kCrossMod) {
        switch (c) {
        case C::Envelope: entry(0.2, 0.5, kPlus); break;
        case C::Velocity: entry(0.15, 0.3, kPlus); break;
        case C::Note:
        case C::Lfo:
        case C::Sequencer: entry(0.05, 0.15, kEither); break;
        case C::Performance:
            if (roles.crossMod <= 0.4) entry(0.3, 0.6, kPlus);
            break;
        case C::Function: entry(0.2, 0.4, kPlus); break;
        default: break;
        }
    } else if (id == param_id::kDetune) {
        switch (c) {
        case C::Envelope: entry(0.05, 0.12, kPlus); break;
        case C::Performance: entry(0.05, 0.15, kPlus); break;
        case C::Lfo: entry(0.02, 0.05, kEither); break;
        default: break;
        }
    } else if (id == param_id::kFoldAmount) {
        switch (c) {
        case C::Envelope:
        case C::Function: entry(0.15, 0.3, kPlus); break;
        case C::Velocity: entry(0.1, 0.25, kPlus); break;
        case C::Note:
        case C::Sequencer: entry(0.05, 0.1, kEither); break;
        case C::Performance: entry(0.25, 0.45, kPlus); break;
        case C::Lfo: entry(0.05, 0.12, kEither); break;
        default: break;
        }
    } else if (id == param_id::kSubLevel) {
        switch (c) {
        case C::Envelope:
        case C::Velocity: entry(0.2, 0.4, kPlus); break;
        case C::Note: entry(0.2, 0.4, kEither); break;
        case C::Performance: entry(0.3, 0.6, kPlus); break;
        default: break;
        }
    } else if (id == param_id::kNoiseLevel) {
        switch (c) {
        case C::Envelope:
        case C::Function: entry(0.1, 0.3, kPlus); break;
        case C::Velocity: entry(0.1, 0.25, kPlus); break;
        case C::Note: entry(0.1, 0.2, kEither); break;
        case C::Performance: entry(0.2, 0.5, kPlus); break;
        case C::Lfo: entry(0.05, 0.1, kEither); break;
        default: break;
        }
    } else if (id == param_id::kRegen) {
        switch (c) {
        case C::Envelope:
        case C::Performance: entry(0.1, 0.25, kPlus); break;
        case C::Velocity:
        case C::Function: entry(0.1, 0.2, kPlus); break;
        case C::Lfo: entry(0.05, 0.1, kEither); break;
        default: break;
        }
    } else if (id == param_id::kFilterQ) {
        switch (c) {
        case C::Envelope:
        case C::Function: entry(0.1, 0.3, kPlus); break;
        case C::Velocity: entry(0.1, 0.2, kPlus); break;
        case C::Performance: entry(0.2, 0.4, kPlus); break;
        case C::Lfo: entry(0.05, 0.15, kEither); break;
        default: break;
        }
    } else if (id == param_id::kFilterDrive) {
        switch (c) {
        case C::Envelope: entry(0.1, 0.3, kPlus); break;
        case C::Velocity: entry(0.15, 0.3, kPlus); break;
        case C::Performance: entry(0.3, 0.5, kPlus); break;
        default: break;
        }
    } else if (id == param_id::envAttack(1) || id == param_id::envDecay(1)) {
        if (c == C::Velocity) entry(0.005, 0.03, kPlus);
        if (c == C::Performance) entry(0.005, 0.03, kEither);
    } else if (id == param_id::envSustain(1) || id == param_id::envLevel(1)) {
        if (c == C::Velocity) entry(0.2, 0.4, kPlus);
        if (c == C::Performance) entry(0.2, 0.4, kEither);
    } else if (id == param_id::envDecay(0) || id == param_id::envRelease(0)) {
        if (c == C::Velocity) entry(0.005, 0.02, kPlus);
    } else if (id == param_id::lfoLevel(0) || id == param_id::lfoLevel(1)) {
        if (c == C::Velocity) entry(0.3, 0.6, kPlus);
        if (c == C::Performance) entry(0.5, 1.0, kPlus);
    } else if (id == param_id::lfoRate(0) || id == param_id::lfoRate(1)) {
        if (c == C::Performance) entry(0.02, 0.1, kPlus);
    } else if (id == param_id::funcRise(0) || id == param_id::funcFall(0) || id == param_id::funcRise(1) || id == param_id::funcFall(1)) {
        if (c == C::Velocity) entry(0.05, 0.15, kMinus);
        if (c == C::Performance || c == C::Function) entry(0.1, 0.25, kEither);
    } else if (id == param_id::funcBoth(0) || id == param_id::funcBoth(1)) {
        if (c == C::Performance) entry(0.1, 0.3, kEither);
    } else if (id == param_id::kSeqRate) {
        if (c == C::Performance) entry(0.1, 0.25, kPlus);
    } else if (id == param_id::kSeqLevel) {
        if (c == C::Performance && v(id) <= 40.0) entry(0.4, 0.7, kPlus);
    } else if (param_id::fxOf(id) >= 0 && param_id::fxOffset(id) == param_id::fx::kMix) {
        // A performance source opens a dry effect, or closes a wet one.
        if (c == C::Performance) entry(0.3, 0.6, v(id) <= 50.0 ? kPlus : kMinus);
    } else if (sweepableEffectParam(rig, id)) {
        if (c == C::Performance) entry(id == param_id::kKesKnob1 ? 0.3 : 0.15, id == param_id::kKesKnob1 ? 0.6 : 0.3, kEither);
        if (c == C::Lfo) {
            // Only a slow, free-running LFO sweeps an effect without chopping it.
            const int lfo = source - src::kLfo1;
            if (v(param_id::lfoSync(lfo)) < 0.5 && v(param_id::lfoRate(lfo)) <= 2.0) entry(0.05, 0.15, kEither);
        }
    }
    if (p && sourceIsBipolar(source)) p->sign = Sign::Either;
    return p;
}

void collectRoutingMoves(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
                         const Genome& parent, std::vector<Move>& out) {
    if (!context.isEnabled(Category::Modulation)) return;
    const std::int32_t added = countKind(genome, change_kind::kRowAdded);
    const std::int32_t rescaled = countKind(genome, change_kind::kDepthChanged);
    const std::int32_t removed = countKind(genome, change_kind::kRowRemoved);

    RoutingState state{genome, roles, context, scales, parent, *context.rig, {}, {}};
    for (std::int32_t k = 0; k < 4; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (roles.ratioMode[i] && !roles.isIdle[i]) state.vibratoOps.push_back(k);
        if (roles.isCarrier[i] && !roles.isModulator[i] && roles.level[i] >= 0.25) state.tremoloOps.push_back(k);
    }

    if (added < scales.maxRowsAdded && genome.rows.size() < kRowLimit) {
        rowAddingMoves(genome, roles, context, scales, sources(genome, parent, scales),
                       destinations(genome, roles, context), out);
        const bool pitchRows = std::any_of(genome.rows.begin(), genome.rows.end(),
                                           [](const ModAssignment& r) { return isOpPitch(r.target); });
        if (!pitchRows) vibratoBlipArpeggioMoves(state, out);
        tremoloMoves(state, out);
    }
    if (rescaled < scales.maxDepthChanges) depthChangeMoves(state, out);
    if (removed < scales.maxRowsRemoved) removalMoves(state, out);
}

}  // namespace tarnwick::genetics::detail
