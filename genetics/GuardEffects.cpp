// Guard rules on effects and modulators: effect switching and settings,
// square LFOs on operators, sequencers and function generators that feed
// rows without moving.
#include "genetics/Guard.h"

#include "genetics/Random.h"
#include "genetics/Roles.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics::detail {

namespace {

namespace src = dsp::source;

// Margin of over() and under(): a value within 1e-6 of its cap or floor passes.
constexpr double kTolerance = 1e-6;
constexpr int kNumEffects = 6;
constexpr double kTieCliff = 99.999999;  // a gate this long ties into the next step
// Just under 2, so that a slew of exactly 2 ms passes the floor.
constexpr double kSlewFloor = 1.999999;
// XORed into the child's seed before mix() to seed the flat-lane refill's engine.
constexpr std::uint64_t kFlatLaneSalt = 0x5EED;

bool over(double x, double cap) { return x > cap + kTolerance; }
bool under(double x, double floor) { return x < floor - kTolerance; }

// An effect is on when its bypass is below 0.5; a bypass the Genome lacks reads as 0, and so
// counts as on.
bool active(const Genome& g, int e) { return g.value(param_id::fxBypass(e), 0.0) < 0.5; }

int activeCount(const Genome& g) {
    int n = 0;
    for (int e = 0; e < kNumEffects; ++e) n += active(g, e) ? 1 : 0;
    return n;
}

bool hasRowFrom(const Genome& g, dsp::ModSource source) { return g.sourceHasRows(source); }

// A row from source into an operator's level or pitch offset.
bool drivesOperator(const Genome& g, dsp::ModSource source) {
    return std::any_of(g.rows.begin(), g.rows.end(), [source](const ModAssignment& r) {
        return r.source == source && (isOpLevel(r.target) || isOpPitch(r.target));
    });
}

bool hasRowInto(const Genome& g, std::uint32_t id) { return g.rowsTo(id) > 0; }

double unitDraw(Mt64& engine) { return static_cast<double>(engine.next()) * 0x1p-64; }

}  // namespace

void Guard::effects() {
    const auto childValue = [this](std::uint32_t id) { return child->value(id, 0.0); };
    const auto parentValue = [this](std::uint32_t id) { return parent->value(id, 0.0); };

    // At most one effect switched in or out per child.
    int flips = 0;
    for (int e = 0; e < kNumEffects; ++e) flips += active(*child, e) != active(*parent, e) ? 1 : 0;
    // With two or more bypasses flipped against the parent, the lowest-numbered flip stays and
    // every later one is set back to the parent's value: flips at effects 1 and 4 keep 1 and undo
    // 4.
    if (flips >= 2) {
        report(Rule::EffectLimits, "more than one bypass flipped");
        bool first = true;
        for (int e = 0; e < kNumEffects; ++e) {
            if (active(*child, e) == active(*parent, e)) continue;
            if (!first) set(param_id::fxBypass(e), parentValue(param_id::fxBypass(e)));
            first = false;
        }
    }

    // Counted after the flips were mended, so the walk below sees what is on.
    int n = activeCount(*child);
    // The limit is 3, or the parent's count when that is higher. Only effects that were off in the
    // parent are switched off, lowest index first, so when every active effect was also on in the
    // parent, n stays above the limit.
    const int limit = std::max(3, activeCount(*parent));
    if (n > limit) {
        report(Rule::EffectLimits, "too many effects active");
        for (int e = 0; e < kNumEffects && n > limit; ++e) {
            if (childValue(param_id::fxBypass(e)) < 0.5 && parentValue(param_id::fxBypass(e)) >= 0.5) {
                set(param_id::fxBypass(e), 1.0);
                --n;
            }
        }
    }

    // Each cap is the larger of a fixed cap and the parent's own value, so a parent already above
    // the fixed cap is never undercut: a parent reverb mix of 75 caps the child at 75, not 60.
    const auto capAt = [&](std::uint32_t id, double cap, const char* message) {
        if (!over(childValue(id), cap)) return;
        report(Rule::EffectLimits, message);
        set(id, cap);
    };
    if (childValue(param_id::fxBypass(2)) < 0.5) {
        capAt(param_id::fxMix(2), std::max(parentValue(param_id::fxMix(2)), 60.0), "reverb mix over cap");
        if (!roundsTo(childValue(param_id::kHalAlgorithm), 0.0))
            capAt(param_id::kHalTime, std::max(parentValue(param_id::kHalTime), 7.0), "reverb time over cap");
    }
    if (childValue(param_id::fxBypass(1)) < 0.5) {
        capAt(param_id::fxMix(1), std::max(parentValue(param_id::fxMix(1)), 70.0), "delay mix over cap");
        capAt(param_id::kEchRegen, std::max(parentValue(param_id::kEchRegen), -3.0), "delay regen over cap");
    }
    if (childValue(param_id::fxBypass(3)) < 0.5) {
        // The shift is capped on its absolute value and keeps its sign: parent 10 and child -45
        // give a cap of 30 and a result of -30.
        const double cap = std::max(std::abs(parentValue(param_id::kLunShiftAmount)), 30.0);
        const double shift = childValue(param_id::kLunShiftAmount);
        if (over(std::abs(shift), cap)) {
            report(Rule::EffectLimits, "frequency shift over cap");
            set(param_id::kLunShiftAmount, std::clamp(shift, -cap, cap));
        }
    }
    if (childValue(param_id::fxBypass(4)) < 0.5) {
        // Knob settings under which an algorithm falls silent or thin.
        const auto knobFloor = [&](std::uint32_t id, double f) {
            if (!under(childValue(id), f)) return;
            report(Rule::EffectLimits, "Kessan knob under its algorithm's floor");
            set(id, f);
        };
        // Only the algorithms listed are checked; any other value, including a missing algorithm
        // read as 0, takes the default.
        switch (roundedInt(childValue(param_id::kKesAlgorithm), -1)) {
        case 4:  // CLIP: low and high
            knobFloor(param_id::kKesKnob2, 50.0);
            knobFloor(param_id::kKesKnob3, 50.0);
            break;
        case 6:  // DEGRADE: rate and bits
            // DEGRADE gets ceilings instead of floors, fixed at 80 and 70 with no regard for the
            // parent.
            if (childValue(param_id::kKesKnob1) > 80.0) {
                report(Rule::EffectLimits, "degrade rate too low");
                set(param_id::kKesKnob1, 80.0);
            }
            if (childValue(param_id::kKesKnob2) > 70.0) {
                report(Rule::EffectLimits, "degrade bits too few");
                set(param_id::kKesKnob2, 70.0);
            }
            break;
        case 9: knobFloor(param_id::kKesKnob1, 50.0); break;   // OCTAVER: dry
        case 12: knobFloor(param_id::kKesKnob3, 30.0); break;  // TUBE CLIP: mix
        case 13: knobFloor(param_id::kKesKnob3, 50.0); break;  // NERD RAGE: gain
        default: break;
        }
    }
    if (childValue(param_id::fxBypass(0)) < 0.5) {
        // The floor is 15, or the parent's own time when that is lower: a parent at 8 and a child
        // at 5 set the child to 8.
        const double floor = std::min(parentValue(param_id::kBrannockTime), 15.0);
        if (under(childValue(param_id::kBrannockTime), floor)) {
            report(Rule::EffectLimits, "Brannock time under floor");
            set(param_id::kBrannockTime, floor);
        }
    }
}

// Checks only those of the two LFOs that have a row into an operator's level or pitch; the shape
// cap is max(parent shape, 80).
void Guard::squareLfos() {
    // A square wave on a level or pitch clicks at every edge.
    for (int n = 0; n < 2; ++n) {
        if (!drivesOperator(*child, static_cast<dsp::ModSource>(src::kLfo1 + n))) continue;
        const std::uint32_t shape = param_id::lfoShape(n);
        const double cap = std::max(parent->value(shape, 0.0), 80.0);
        if (!over(child->value(shape, 0.0), cap)) continue;
        report(Rule::SmoothLfo, "square LFO on level or pitch");
        set(shape, cap);
    }
}

void Guard::sequencer() {
    // There is nothing to guard unless the sequencer's value or gate output feeds a row.
    if (!hasRowFrom(*child, src::kSeq) && !hasRowFrom(*child, src::kSeqGate)) return;
    const auto childValue = [this](std::uint32_t id) { return child->value(id, 0.0); };
    const auto parentValue = [this](std::uint32_t id) { return parent->value(id, 0.0); };

    // Only a child that reaches the cliff while its parent stayed under it is pulled back to 98; a
    // parent already tied passes the tie on to the child.
    if (childValue(param_id::kSeqGateLength) >= kTieCliff && parentValue(param_id::kSeqGateLength) < kTieCliff) {
        report(Rule::SequencerLimits, "seq gate at the tie cliff");
        set(param_id::kSeqGateLength, 98.0);
    }
    // The slew floor applies only when the value output drives an operator's level or pitch and
    // the parent was at 2 ms or more.
    if (drivesOperator(*child, src::kSeq) && childValue(param_id::kSeqSlew) < kSlewFloor &&
        parentValue(param_id::kSeqSlew) >= kSlewFloor) {
        report(Rule::SequencerLimits, "seq slew under 2 ms on level or pitch");
        set(param_id::kSeqSlew, 2.0);
    }
    if (hasRowFrom(*child, src::kSeq)) {
        int moving = 0;
        for (int i = 0; i < param_id::kNumSeqSteps; ++i)
            moving += std::abs(childValue(param_id::seqStepValue(i))) > 1.0 ? 1 : 0;
        // A lane is flat when at most one step has an absolute value over 1. It is refilled only
        // when the parent had no row from the sequencer, so a parent's own flat lane is inherited.
        if (moving <= 1 && !hasRowFrom(*parent, src::kSeq)) {
            report(Rule::SequencerLimits, "flat sequencer lane");
            if (fix) {
                // Drawn from the child's own seed, never the breeding draws.
                Mt64 engine(mix(child->seed ^ kFlatLaneSalt));
                // Rest ids are kept so that the top-up below can turn the first of them into
                // notes: with 7 rests and 1 note, only the first rest becomes a note.
                std::vector<std::uint32_t> rests;
                const auto note = [&](std::uint32_t id) {
                    const double u2 = unitDraw(engine);
                    const double m = 20.0 + 80.0 * unitDraw(engine);
                    set(id, u2 < 0.5 ? m : -m);
                };
                // Each step first draws rest or note, with a rest at chance 0.3; a note then draws
                // its sign and a size from 20 to 100.
                for (std::uint32_t id = param_id::seqStepValue(0); id <= param_id::seqStepValue(7); ++id) {
                    if (unitDraw(engine) < 0.3) {
                        set(id, 0.0);
                        rests.push_back(id);
                    } else {
                        note(id);
                    }
                }
                // Two notes at least, or the lane is still flat.
                for (std::size_t r = 0; r < rests.size() && 8 - rests.size() + r < 2; ++r) note(rests[r]);
            }
        }
        // A row into the sequencer level from a source that sourceIsPerformable accepts exempts
        // the level from the floor below.
        bool held = false;
        for (const ModAssignment& r : child->rows)
            held = held || (r.target == param_id::kSeqLevel && sourceIsPerformable(r.source));
        // A level under 20 is raised to 60 only when the parent's level was 20 or more.
        if (childValue(param_id::kSeqLevel) < 20.0 && !held && parentValue(param_id::kSeqLevel) >= 20.0) {
            report(Rule::SequencerLimits, "seq level under floor");
            set(param_id::kSeqLevel, 60.0);
        }
    }
    // Applies to every child whatever the parent holds: a length that rounds to 1 or less becomes
    // 8, and so does a missing length, which reads as 0.
    if (roundedInt(childValue(param_id::kSeqLength), 0) <= 1) {
        report(Rule::SequencerLimits, "seq length 1");
        set(param_id::kSeqLength, 8.0);
    }
}

// Guards only generators whose output or end-of-rise gate feeds a row. The rise and fall bounds
// widen to take in the parent's own values: a parent rise of 1 ms makes the floor 1, not 2.
void Guard::functionGenerators() {
    for (int n = 0; n < 2; ++n) {
        if (!hasRowFrom(*child, static_cast<dsp::ModSource>(src::kFunc1 + n)) &&
            !hasRowFrom(*child, static_cast<dsp::ModSource>(src::kFunc1EndOfRise + n)))
            continue;
        const std::uint32_t rise = param_id::funcRise(n);
        const std::uint32_t fall = param_id::funcFall(n);
        const std::uint32_t cycle = param_id::funcCycle(n);
        const std::uint32_t mode = param_id::funcMode(n);
        const auto childValue = [this](std::uint32_t id) { return child->value(id, 0.0); };
        const auto parentValue = [this](std::uint32_t id) { return parent->value(id, 0.0); };
        for (const std::uint32_t id : {rise, fall}) {
            const double lo = std::min(parentValue(id), 2.0);
            const double hi = std::max(parentValue(id), 10000.0);
            if (!under(childValue(id), lo) && !over(childValue(id), hi)) continue;
            report(Rule::FunctionLimits, "func time outside 2 ms .. 10 s");
            set(id, std::clamp(childValue(id), lo, hi));
        }
        // A cycling generator whose period fell under 40 ms while the parent's did not gets a
        // longer fall: rise 10 and fall 15 give a fall of 30.
        const bool cycles = childValue(cycle) >= 0.5;
        if (cycles && childValue(rise) + childValue(fall) < 40.0 && parentValue(rise) + parentValue(fall) >= 40.0) {
            report(Rule::FunctionLimits, "cycling func under 40 ms period");
            set(fall, 40.0 - childValue(rise));
        }
        const bool fed = hasRowInto(*child, cycle) || hasRowInto(*child, param_id::funcIn(n)) ||
                         hasRowInto(*child, param_id::funcTrig(n));
        const bool parentFree = roundsTo(parentValue(mode), 1.0) && parentValue(cycle) < 0.5;
        // Mode 1 runs free. A free, non-cycling generator with no row into its cycle switch, input
        // or trigger is set back to mode 0, started by notes, unless the parent was already free
        // and non-cycling.
        if (roundsTo(childValue(mode), 1.0) && !cycles && !fed && !parentFree) {
            report(Rule::FunctionLimits, "dead func feeding a row");
            set(mode, 0.0);
        }
    }
}

}  // namespace tarnwick::genetics::detail
