// Depth caps, waking an idle source, and the routing value write.
#include "genetics/RoutingMoves.h"

#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

namespace src = dsp::source;

// The largest gap between an Env 2 shape value and its descriptor default for the shape to still
// count as untouched.
constexpr double kDefaultTolerance = 1e-6;
// A level under this is taken for "left at zero" when a source wakes.
constexpr double kUnheldLevel = 20.0;
constexpr double kStepActive = 1.0;  // a step value whose magnitude counts as a note

// Env 2's attack, decay, sustain and release.
constexpr std::array<std::uint32_t, 4> kEnv2Shape = {param_id::envAttack(1), param_id::envDecay(1),
                                                     param_id::envSustain(1), param_id::envRelease(1)};

// Reads the old value, 0 when absent, before storing the clamped new one, so each log entry
// records the value this write replaced. A write that changes nothing is still logged.
void write(Genome& genome, const ParameterRig& rig, std::uint32_t id, double x, std::vector<Change>& log) {
    const double before = genome.value(id, 0.0);
    const double after = clampTo(rig, id, x);
    genome.values[id] = after;
    log.push_back(Change{change_kind::kValue, id, 0, before, after, false, {}});
}

// The writes of wakeSource, logged into the caller's list.
struct Writer {
    Genome& genome;
    const ParameterRig& rig;
    std::vector<Change>& log;

    void set(std::uint32_t id, double x) { write(genome, rig, id, x, log); }
};

// Below kUnheldLevel with no performance row holding it up.
bool unheld(const Genome& g, std::uint32_t id) {
    // A level of 20 or more counts as set. A lower one still counts as held when any performable
    // row targets it, and is then left alone.
    if (g.value(id, 0.0) >= kUnheldLevel) return false;
    return std::none_of(g.rows.begin(), g.rows.end(),
                        [id](const ModAssignment& r) { return r.target == id && sourceIsPerformable(r.source); });
}

// Returns false as soon as one of the four shape values lies more than 1e-6 from its default, or
// has no descriptor.
bool env2AtDefaults(const Genome& g, const ParameterRig& rig) {
    for (const std::uint32_t id : kEnv2Shape) {
        const ParamDesc* d = descOf(rig, id);
        if (!d || std::abs(g.value(id, 0.0) - d->defaultValue) > kDefaultTolerance) return false;
    }
    return true;
}

// Draws come in a fixed order: the level draw, taken only when unheld, then three shape draws. The
// shape is written only for an Env 2 left at defaults and used by no row. Example: an Env 1 attack
// of 1000 gives an Env 2 attack of 500 to 1000, decay of 2000 to 6000 and sustain of 20 to 50.
// Release copies Env 1's release without a draw.
void wakeEnv2(Genome& g, const ParameterRig& rig, Rng& rng, Writer& w) {
    if (unheld(g, param_id::envLevel(1))) w.set(param_id::envLevel(1), rng.uniform(60.0, 100.0));
    if (!env2AtDefaults(g, rig) || g.sourceHasRows(src::kEnv2)) return;
    // An untouched Env 2 takes a shape in the spirit of Env 1's attack.
    const double attack = g.value(param_id::envAttack(0), 0.0);
    if (attack <= 300.0) {
        w.set(param_id::envAttack(1), rng.uniform(0.1, 20.0));
        w.set(param_id::envDecay(1), rng.uniform(200.0, 1200.0));
        w.set(param_id::envSustain(1), rng.uniform(0.0, 30.0));
    } else {
        w.set(param_id::envAttack(1), rng.uniform(0.5, 1.0) * attack);
        w.set(param_id::envDecay(1), rng.uniform(2000.0, 6000.0));
        w.set(param_id::envSustain(1), rng.uniform(20.0, 50.0));
    }
    w.set(param_id::envRelease(1), g.value(param_id::envRelease(0), 0.0));
}

void wakeFunction(Genome& g, std::int32_t j, Rng& rng, Writer& w) {
    const std::uint32_t level = param_id::funcLevel(j);
    const std::uint32_t cycle = param_id::funcCycle(j);
    const std::uint32_t mode = param_id::funcMode(j);
    if (unheld(g, level)) w.set(level, rng.uniform(60.0, 100.0));
    // A free-running generator that never cycles and is never triggered
    // would sit still: make it fire on notes, or cycle.
    const bool fed = std::any_of(g.rows.begin(), g.rows.end(), [j, cycle](const ModAssignment& r) {
        return r.target == param_id::funcTrig(j) || r.target == cycle || r.target == param_id::funcIn(j);
    });
    // Mode is read rounded, with -1 for a non-finite value, so only a mode rounding to 1
    // qualifies. One draw then sets mode 0 with chance 0.7, otherwise turns cycling on.
    if (roundedInt(g.value(mode, 0.0), -1) == 1 && g.value(cycle, 0.0) < 0.5 && !fed) {
        if (rng.uniform(0.0, 1.0) < 0.7)
            w.set(mode, 0.0);
        else
            w.set(cycle, 1.0);
    }
}

// Steps whose magnitude exceeds 1 count as notes. With fewer than two notes, the first n steps are
// rewritten, where n is the length, raised to 8 when under 4 and capped at the step count. Each
// step takes one draw deciding rest (chance 0.3), and non-rests take two more for sign and a
// magnitude of 20 to 100.
void wakeSequencer(Genome& g, Rng& rng, Writer& w) {
    if (unheld(g, param_id::kSeqLevel)) w.set(param_id::kSeqLevel, rng.uniform(60.0, 100.0));
    int active = 0;
    bool gated = false;
    for (int i = 0; i < param_id::kNumSeqSteps; ++i) {
        if (std::abs(g.value(param_id::seqStepValue(i), 0.0)) > kStepActive) ++active;
        if (g.value(param_id::seqStepGate(i), 0.0) >= 0.5) gated = true;
    }
    if (active < 2) {
        std::int32_t n = roundedInt(g.value(param_id::kSeqLength, 0.0), 0);
        if (n < 4) {
            w.set(param_id::kSeqLength, 8.0);
            n = 8;
        }
        const auto steps = static_cast<std::uint32_t>(std::min(n, param_id::kNumSeqSteps));
        std::vector<std::uint32_t> rests;
        for (std::uint32_t i = 0; i < steps; ++i) {
            const std::uint32_t step = param_id::seqStepValue(static_cast<int>(i));
            if (rng.uniform(0.0, 1.0) < 0.3) {
                w.set(step, 0.0);
                rests.push_back(step);
                continue;
            }
            const double sign = rng.uniform(0.0, 1.0) < 0.5 ? 1.0 : -1.0;
            w.set(step, sign * rng.uniform(20.0, 100.0));
        }
        // A lane of rests with one note at most is still flat: give the
        // first rests notes until two steps play.
        for (std::size_t r = 0; r < rests.size() && steps - rests.size() + r < 2; ++r) {
            const double sign = rng.uniform(0.0, 1.0) < 0.5 ? 1.0 : -1.0;
            w.set(rests[r], sign * rng.uniform(20.0, 100.0));
        }
    }
    // When no gate is on anywhere, every step's gate is turned on, including those beyond the
    // length.
    if (!gated)
        for (int i = 0; i < param_id::kNumSeqSteps; ++i) w.set(param_id::seqStepGate(i), 1.0);
    // Also catches a length of 0 or 1 left in place when the lane already had two notes and was
    // not rewritten.
    if (roundedInt(g.value(param_id::kSeqLength, 0.0), 0) <= 1) w.set(param_id::kSeqLength, 8.0);
}

}  // namespace

// Both end-of-rise sources and the sequencer gate share the Gate class. Every other performable
// source falls into Performance, and the rest into Other.
SourceClass sourceClass(dsp::ModSource source) {
    switch (source) {
    case src::kEnv1:
    case src::kEnv2: return SourceClass::Envelope;
    case src::kLfo1:
    case src::kLfo2: return SourceClass::Lfo;
    case src::kVelocity: return SourceClass::Velocity;
    case src::kNote: return SourceClass::Note;
    case src::kFunc1:
    case src::kFunc2: return SourceClass::Function;
    case src::kFunc1EndOfRise:
    case src::kFunc2EndOfRise:
    case src::kSeqGate: return SourceClass::Gate;
    case src::kSeq: return SourceClass::Sequencer;
    default: return sourceIsPerformable(source) ? SourceClass::Performance : SourceClass::Other;
    }
}

bool sourceIsBipolar(dsp::ModSource source) {
    return source == src::kLfo1 || source == src::kLfo2 || source == src::kNote || source == src::kPitchBend ||
           source == src::kSeq;
}

// Pitch-offset targets get small caps by source class, looser on a pure modulator than on a heard
// operator. Note may not move a carrier's pitch at all, and unlisted classes get 0; at generation
// 3 the LFO cap is 0.05. Envelope times and LFO rates are capped at 0.1, function Both inputs at
// 0.3, sequencer rate at 0.25, and anything else at 1.
double depthCap(const Genome& genome, const Roles& roles, dsp::ModSource source, std::uint32_t id) {
    if (isOpPitch(id)) {
        const auto k = static_cast<std::size_t>(opOf(id));
        const bool pureModulator = roles.isModulator[k] && !roles.isCarrier[k];
        switch (sourceClass(source)) {
        case SourceClass::Envelope: return pureModulator ? 0.1 : 0.05;
        case SourceClass::Note: return pureModulator ? 0.1 : 0.0;
        // The LFO pitch cap grows with the generation; a depth never passes 1.
        case SourceClass::Lfo: return std::min(scalesFor(genome.generation).pitchDepthCap, 1.0);
        case SourceClass::Sequencer: return 0.25;
        default: return 0.0;
        }
    }
    switch (id) {
    case param_id::envAttack(0):  // Env 1 attack, decay, release
    case param_id::envDecay(0):
    case param_id::envRelease(0):
    case param_id::envAttack(1):  // Env 2 attack, decay, release
    case param_id::envDecay(1):
    case param_id::envRelease(1):
    case param_id::lfoRate(0):  // LFO rates
    case param_id::lfoRate(1): return 0.1;
    case param_id::funcBoth(0):  // function generators' "Both" inputs
    case param_id::funcBoth(1): return 0.3;
    case param_id::kSeqRate: return 0.25;
    default: return 1.0;
    }
}

// context.rig is dereferenced, so it must be set. Env 1, velocity, note and the performance
// sources write nothing. A function's output and its end-of-rise wake the same generator, and
// every write goes into the caller's log.
void wakeSource(Genome& genome, const Context& context, dsp::ModSource source, Rng& rng, std::vector<Change>& log) {
    Writer w{genome, *context.rig, log};
    switch (source) {
    case src::kEnv2: wakeEnv2(genome, *context.rig, rng, w); return;
    case src::kLfo1:
    case src::kLfo2: {
        const std::uint32_t level = param_id::lfoLevel(source - src::kLfo1);
        if (unheld(genome, level)) w.set(level, rng.uniform(50.0, 100.0));
        return;
    }
    case src::kFunc1:
    case src::kFunc1EndOfRise: wakeFunction(genome, 0, rng, w); return;
    case src::kFunc2:
    case src::kFunc2EndOfRise: wakeFunction(genome, 1, rng, w); return;
    case src::kSeq:
    case src::kSeqGate: wakeSequencer(genome, rng, w); return;
    default: return;
    }
}

// Makes the same clamped, logged write as wakeSource, but logs it into the genome's own change
// list.
void routingPut(Genome& genome, const ParameterRig& rig, std::uint32_t id, double value) {
    write(genome, rig, id, value, genome.changes);
}

}  // namespace tarnwick::genetics::detail
