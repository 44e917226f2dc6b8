// Routing scenes (vibrato, wheel vibrato, pitch blip, arpeggio, tremolo)
// and the row edits (depth change, removal).
#include "genetics/RoutingMoves.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

namespace src = dsp::source;

// Depth changes that end below this remove the row instead.
constexpr double kSmallestDepth = 0.02;
// Rows whose depth magnitude lies within this of 1, such as -1.0 or 0.9999999999, are skipped by
// depthChangeMoves; the wheel vibrato's performance row is written at exactly 1.0, so it is never
// rescaled.
constexpr double kFullDepth = 1e-9;  // tolerance of "depth magnitude 1"
// Every arpeggio row into an operator pitch gets this fixed depth, unscaled by the step exponent.
constexpr double kArpeggioDepth = 0.25;
// One semitone in step-value units: an octave is 100.
constexpr double kStepSemitone = 100.0 / 12.0;

// Arpeggio patterns, in semitones.
struct Pattern {
    // Up to eight semitone offsets; entries at or past length are never read, and the arpeggio
    // writes 0 to those steps.
    std::array<double, 8> steps;
    // How many steps play; arpeggio writes it to kSeqLength.
    std::size_t length;
};
// The arpeggio move picks an entry with rng.pick(0, 5), so that range must match the count here.
constexpr std::array<Pattern, 6> kArpeggios = {{
    {{0, 12, 0, 7}, 4},               // octave and fifth
    {{0, 3, 7, 10}, 4},               // minor seventh
    {{0, 0, 12, 0, 7, 0, 12, 0}, 8},  // pedal with octave and fifth
    {{0, 7, 12, 7}, 4},               // fifth up and back
    {{0, 5, 7, 12}, 4},               // fourth, fifth, octave
    {{0, -12, 0, 12}, 4},             // octave down and up
}};
// Guards the pick(0, 5) in arpeggio: adding or removing a pattern means changing both.
static_assert(kArpeggios.size() == 6);

// Parameters of LFO j (0 or 1).
struct LfoIds {
    std::uint32_t rate, sync, shape, phase, retrigger, level, delay;
};
// Gathers LFO j's ids into one value so that each scene's apply lambda can capture them by copy.
LfoIds lfoIds(std::int32_t j) {
    namespace id = param_id;
    return {id::lfoRate(j),      id::lfoSync(j),  id::lfoShape(j), id::lfoPhase(j),
            id::lfoRetrigger(j), id::lfoLevel(j), id::lfoDelay(j)};
}

std::uint32_t pitchOf(std::int32_t k) { return param_id::oscPitch(k); }

// Adds a row through addRow and logs it as added by a move.
void addLogged(Genome& g, dsp::ModSource source, std::uint32_t id, double depth) {
    // The Change logs a prior depth of 0.0 and the new depth, in the same field order as the
    // depth-change and removal records below.
    addRow(g, source, id, depth);
    g.changes.push_back(Change{change_kind::kRowAdded, id, source, 0.0, depth, true, {}});
}

// Fills the fields every scene shares, with the category always Modulation; the caller sets apply
// afterwards.
Move sceneMove(const std::string& label, double weight, bool flag, std::vector<std::uint32_t> ids) {
    Move m;
    m.category = Category::Modulation;
    m.weight = weight;
    m.flag = flag;
    m.ids = std::move(ids);
    m.label = label;
    return m;
}

// Depth changes and removals leave the function generators' switches and
// the sequencer's clock inputs alone.
bool triggerInput(std::uint32_t id) {
    switch (id) {
    case param_id::funcCycle(0):
    case param_id::funcIn(0):
    case param_id::funcTrig(0):
    case param_id::funcCycle(1):
    case param_id::funcIn(1):
    case param_id::funcTrig(1):
    case param_id::kSeqClock:
    case param_id::kSeqReset: return true;
    default: return false;
    }
}

// An id with no category is never editable, and neither is one whose category the context has
// disabled.
bool editable(const Context& context, std::uint32_t id) {
    const Category c = categoryOf(id);
    return c != Category::None && context.isEnabled(c);
}

// Weight 0.8 when the LFO already drives rows and 2.0 when it is free, so fresh LFOs are
// preferred. The lambda keeps pointers to s.context and s.rig, so both must outlive the move; the
// operator list is copied.
Move lfoVibrato(const RoutingState& s, std::int32_t j) {
    const LfoIds lfo = lfoIds(j);
    const auto source = static_cast<dsp::ModSource>(src::kLfo1 + j);
    const bool used = s.genome.sourceHasRows(source);
    std::vector<std::uint32_t> ids = {lfo.rate, lfo.retrigger, lfo.delay};
    for (const std::int32_t k : s.vibratoOps) ids.push_back(pitchOf(k));
    Move m = sceneMove("LFO " + std::to_string(j + 1) + " vibrato", used ? 0.8 : 2.0, true, std::move(ids));
    m.apply = [ctx = &s.context, rig = &s.rig, ops = s.vibratoOps, e = s.scales.stepExponent, lfo, source,
               used](Genome& child, Rng& rng) {
        // The source is woken before any row is added to it.
        wakeSource(child, *ctx, source, rng, child.changes);
        // One depth for all operators, e.g. 0.005 drawn with E = 2 gives 0.01 on every operator
        // pitch.
        const double depth = rng.uniform(0.003, 0.008) * e;
        for (const std::int32_t k : ops) addLogged(child, source, pitchOf(k), depth);
        // used was read from s.genome when the move was built, not from the child at apply time.
        if (!used) {
            // A fresh LFO gets a classic vibrato: free running, 4.5 to 6.5 Hz.
            if (child.value(lfo.sync, 0.0) >= 0.5) routingPut(child, *rig, lfo.sync, 0.0);
            routingPut(child, *rig, lfo.rate, rng.uniform(4.5, 6.5));
            routingPut(child, *rig, lfo.shape, 25.0);
        }
        // Retrigger, zero phase and a 300 to 1200 delay are written even for an LFO that already
        // had rows.
        routingPut(child, *rig, lfo.retrigger, 1.0);
        routingPut(child, *rig, lfo.phase, 0.0);
        routingPut(child, *rig, lfo.delay, rng.uniform(300.0, 1200.0));
        // A level below 50 is raised to 50 to 100; a higher one is kept.
        if (child.value(lfo.level, 0.0) < 50.0) routingPut(child, *rig, lfo.level, rng.uniform(50.0, 100.0));
    };
    return m;
}

// The LFO vibrato, brought in by the wheel (or pressure, when the parent
// plays with it): the LFO's own level goes low and a performance row opens it.
Move wheelVibrato(const RoutingState& s, const Move& vibrato, std::int32_t j) {
    const std::uint32_t level = lfoIds(j).level;
    Move m = sceneMove("Wheel vibrato", 1.0, false, vibrato.ids);
    m.ids.push_back(level);
    // The choice follows the parent's rows, not the child's.
    const dsp::ModSource performer = s.parent.sourceHasRows(src::kPressure) ? src::kPressure : src::kModWheel;
    // The vibrato's apply is copied into this lambda, so the vibrato Move may be moved from after
    // this returns.
    m.apply = [vibrate = vibrato.apply, rig = &s.rig, level, performer](Genome& child, Rng& rng) {
        vibrate(child, rng);
        // Runs after the vibrato, overriding its level raise, so the LFO sits at 0 to 15 until the
        // full-depth performance row opens it.
        routingPut(child, *rig, level, rng.uniform(0.0, 15.0));
        addLogged(child, performer, level, 1.0);
    };
    return m;
}

Move pitchBlip(const RoutingState& s) {
    // The envelope is reshaped only when Env 2 drove no rows in s.genome.
    const bool reshape = !s.genome.sourceHasRows(src::kEnv2);
    std::vector<std::uint32_t> ids = {param_id::envSustain(1), param_id::envDecay(1)};
    for (const std::int32_t k : s.vibratoOps) ids.push_back(pitchOf(k));
    Move m = sceneMove("Env 2 pitch blip", 1.0, true, std::move(ids));
    m.apply = [ctx = &s.context, rig = &s.rig, ops = s.vibratoOps, e = s.scales.stepExponent, reshape](Genome& child,
                                                                                                       Rng& rng) {
        wakeSource(child, *ctx, src::kEnv2, rng, child.changes);
        if (reshape) {
            // A short percussive envelope: no sustain, a quick decay.
            routingPut(child, *rig, param_id::envSustain(1), 0.0);
            routingPut(child, *rig, param_id::envDecay(1), rng.uniform(50.0, 300.0));
            routingPut(child, *rig, param_id::envAttack(1), rng.uniform(0.1, 5.0));
        }
        const double sign = rng.uniform(0.0, 1.0) < 0.5 ? 1.0 : -1.0;
        // Sign chosen with even odds; e.g. sign -1 with 0.02 and E = 1 gives -0.02 on every
        // operator pitch.
        const double depth = sign * rng.uniform(0.01, 0.04) * e;
        for (const std::int32_t k : ops) addLogged(child, src::kEnv2, pitchOf(k), depth);
    };
    return m;
}

Move arpeggio(const RoutingState& s) {
    std::vector<std::uint32_t> ids = {param_id::kSeqLength, param_id::kSeqDirection, param_id::kSeqGateLength,
                                      param_id::kSeqSlew, param_id::kSeqTrigMode};
    for (int i = 0; i < param_id::kNumSeqSteps; ++i) ids.push_back(param_id::seqStepValue(i));
    for (const std::int32_t k : s.vibratoOps) ids.push_back(pitchOf(k));
    // Weight grows with boldness: 1.0 at boldness 0.
    Move m = sceneMove("Seq arpeggio", s.scales.boldness + 1.0, true, std::move(ids));
    m.apply = [rig = &s.rig, ops = s.vibratoOps](Genome& child, Rng& rng) {
        const Pattern& p = kArpeggios[static_cast<std::size_t>(rng.pick(0, 5))];
        for (int i = 0; i < param_id::kNumSeqSteps; ++i) {
            const auto step = static_cast<std::size_t>(i);
            // Steps past the pattern are zeroed; e.g. the fifth, 7 semitones, becomes 7 × 100 / 12
            // ≈ 58.33.
            const double semitones = step < p.length ? p.steps[step] : 0.0;
            routingPut(child, *rig, param_id::seqStepValue(i), semitones * kStepSemitone);
            // Every step's gate is switched on, including the zeroed ones past the pattern length.
            routingPut(child, *rig, param_id::seqStepGate(i), 1.0);
        }
        routingPut(child, *rig, param_id::kSeqLength, static_cast<double>(p.length));
        routingPut(child, *rig, param_id::kSeqDirection, 0.0);
        routingPut(child, *rig, param_id::kSeqGateLength, 50.0);
        routingPut(child, *rig, param_id::kSeqSlew, 2.0);
        routingPut(child, *rig, param_id::kSeqTrigMode, 0.0);
        // One draw serves either clock: synced, u < 0.5 picks 11, else 14; free running, the rate
        // is 4 + 4u, from 4 up to 8.
        const double u = rng.uniform(0.0, 1.0);
        if (child.value(param_id::kSeqSync, 0.0) >= 0.5)
            routingPut(child, *rig, param_id::kSeqDivision, u < 0.5 ? 11.0 : 14.0);  // "1/8" or "1/16"
        else
            routingPut(child, *rig, param_id::kSeqRate, 4.0 + 4.0 * u);
        // A level below 100 is raised to 100.
        if (child.value(param_id::kSeqLevel, 0.0) < 100.0) routingPut(child, *rig, param_id::kSeqLevel, 100.0);
        for (const std::int32_t k : ops) addLogged(child, src::kSeq, pitchOf(k), kArpeggioDepth);
    };
    return m;
}

}  // namespace

void vibratoBlipArpeggioMoves(const RoutingState& s, std::vector<Move>& out) {
    // Nothing is offered without vibrato operators or with the Operators category disabled.
    if (s.vibratoOps.empty() || !s.context.isEnabled(Category::Operators)) return;
    for (std::int32_t j = 0; j < 2; ++j) {
        Move vibrato = lfoVibrato(s, j);
        const bool used = s.genome.sourceHasRows(static_cast<dsp::ModSource>(src::kLfo1 + j));
        Move wheel;
        // The wheel move is built before vibrato is moved into out, because wheelVibrato copies
        // vibrato.ids and vibrato.apply; it is offered only for an LFO without rows.
        if (!used) wheel = wheelVibrato(s, vibrato, j);
        out.push_back(std::move(vibrato));
        if (!used) out.push_back(std::move(wheel));
    }
    // Offered when Env 2 drives nothing, or when its sustain is below 20.
    if (!s.genome.sourceHasRows(src::kEnv2) || s.genome.value(param_id::envSustain(1), 0.0) < 20.0)
        out.push_back(pitchBlip(s));
    // Offered only when the sequencer drives no rows.
    if (!s.genome.sourceHasRows(src::kSeq)) out.push_back(arpeggio(s));
}

void tremoloMoves(const RoutingState& s, std::vector<Move>& out) {
    if (s.tremoloOps.empty() || !s.context.isEnabled(Category::Operators)) return;
    for (std::int32_t j = 0; j < 2; ++j) {
        const LfoIds lfo = lfoIds(j);
        const auto source = static_cast<dsp::ModSource>(src::kLfo1 + j);
        const bool used = s.genome.sourceHasRows(source);
        // A fast LFO already at work would turn tremolo into a buzz.
        if (used && s.genome.value(lfo.rate, 0.0) > 8.0) continue;
        bool present = false;
        // When any tremolo operator's level already has a row from this LFO, the whole LFO is
        // skipped.
        for (const std::int32_t k : s.tremoloOps) present = present || s.genome.row(source, param_id::oscLevel(k));
        if (present) continue;
        std::vector<std::uint32_t> ids;
        for (const std::int32_t k : s.tremoloOps) ids.push_back(param_id::oscLevel(k));
        // The rate is listed only when the move writes it.
        if (!used) ids.push_back(lfo.rate);
        Move m = sceneMove("LFO " + std::to_string(j + 1) + " tremolo", 1.0, true, std::move(ids));
        m.apply = [ctx = &s.context, rig = &s.rig, ops = s.tremoloOps, e = s.scales.stepExponent, lfo, source,
                   used](Genome& child, Rng& rng) {
            wakeSource(child, *ctx, source, rng, child.changes);
            if (!used) {
                if (child.value(lfo.sync, 0.0) >= 0.5) routingPut(child, *rig, lfo.sync, 0.0);
                routingPut(child, *rig, lfo.rate, rng.uniform(2.0, 6.0));
            }
            // e.g. 0.08 with E = 1.5 gives 0.12 on every tremolo operator level.
            const double depth = rng.uniform(0.05, 0.12) * e;
            for (const std::int32_t k : ops) addLogged(child, source, param_id::oscLevel(k), depth);
        };
        out.push_back(std::move(m));
    }
}

void depthChangeMoves(const RoutingState& s, std::vector<Move>& out) {
    for (const ModAssignment& r : s.genome.rows) {
        // Full-depth rows, trigger inputs and targets that are not editable get no depth move.
        if (std::abs(std::abs(r.depth) - 1.0) <= kFullDepth || triggerInput(r.target) || !editable(s.context, r.target))
            continue;
        // Rows from a latent source get a false flag.
        Move m = sceneMove(rowLabel(s.rig, r.source, r.target) + " depth", 1.0, !sourceIsLatent(r.source), {r.target});
        m.apply = [source = r.source, id = r.target](Genome& child, Rng& rng) {
            // The row is looked up again in the child; if it is gone the move does nothing.
            ModAssignment* row = child.row(source, id);
            if (!row) return;
            const double old = row->depth;
            const double scaled = old * rng.uniform(0.7, 1.4);
            // The cap comes from the child's own roles, computed at apply time.
            const double cap = depthCap(child, rolesOf(child), source, id);
            // Clamping keeps the sign, e.g. -0.9 scaled to -1.2 becomes -cap.
            const double depth = std::clamp(scaled, -cap, cap);
            // A small row can vanish, e.g. 0.025 × 0.7 = 0.0175, which is below 0.02, so it is
            // removed and logged as removed.
            if (std::abs(depth) < kSmallestDepth) {
                removeRow(child, source, id);
                child.changes.push_back(Change{change_kind::kRowRemoved, id, source, old, 0.0, true, {}});
                return;
            }
            row->depth = depth;
            child.changes.push_back(Change{change_kind::kDepthChanged, id, source, old, depth, true, {}});
        };
        out.push_back(std::move(m));
    }
}

void removalMoves(const RoutingState& s, std::vector<Move>& out) {
    // A dark cutoff opened by a row would close without it.
    const bool darkCutoff = normOf(s.rig, param_id::kFilterFreq, s.genome.value(param_id::kFilterFreq, 0.0)) < 0.4;
    for (const ModAssignment& r : s.genome.rows) {
        // Velocity and note rows are never offered for removal.
        if (r.source == src::kVelocity || r.source == src::kNote || !editable(s.context, r.target)) continue;
        // Only positive rows into a dark cutoff are kept; negative ones may still be removed.
        if (r.target == param_id::kFilterFreq && r.depth > 0.0 && darkCutoff) continue;
        Move m = sceneMove("no " + rowLabel(s.rig, r.source, r.target), 0.5, !sourceIsLatent(r.source), {r.target});
        m.apply = [source = r.source, id = r.target](Genome& child, Rng&) {
            const ModAssignment* row = child.row(source, id);
            // If the row is already gone, removeRow still runs and the removal is logged with a
            // prior depth of 0.0.
            const double old = row ? row->depth : 0.0;
            removeRow(child, source, id);
            child.changes.push_back(Change{change_kind::kRowRemoved, id, source, old, 0.0, true, {}});
        };
        out.push_back(std::move(m));
    }
}

}  // namespace tarnwick::genetics::detail
