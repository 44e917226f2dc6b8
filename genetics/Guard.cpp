/*
 * Runs the guard over a bred child. check() runs a Guard in reporting mode on a copy and returns
 * its messages, while repair() runs one in fixing mode on the child itself with no message list.
 * run() fixes the rule order and calls the carrier floor twice, the second time last, so that a
 * child changed by the later rules is tested again. Value repairs pass through set(); the carrier
 * floor's graph repair writes the child directly, and only when fix is on.
 */
#include "genetics/Guard.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

namespace tarnwick::genetics {

namespace detail {

namespace {

constexpr double kAudibleLevel = 0.15;
constexpr double kSameValue = 1e-12;
constexpr std::uint32_t kSubLevel = param_id::kSubLevel;
constexpr std::uint32_t kNoiseLevel = param_id::kNoiseLevel;

}  // namespace

// Only pointers are kept, so the Genomes, the context and the message list must outlive the Guard;
// the scales are taken once from the child's generation.
Guard::Guard(Genome& child, const Genome& parent, const Genome& ancestor, const Context& context, bool fix,
             std::vector<std::string>* messages)
    : child(&child), parent(&parent), ancestor(&ancestor), context(&context), scales(scalesFor(child.generation)),
      fix(fix), messages(messages) {
    assert(context.rig != nullptr);
}

void Guard::run() {
    frozenParams();
    portamento();
    gateRelease();
    pitch();
    audible();
    fmIndex();
    regenFoldDetune();
    filter();
    envelope();
    rowLimits();
    swings();
    effects();
    squareLfos();
    sequencer();
    functionGenerators();
    loudness();
    audible();
}

// An id the child lacks reads as 0, so a repair to 0 of a missing id is dropped. Example: old 12
// and an x that clamps to 40, with fix on, store 40 and log a kind-5 Change from 12 to 40.
void Guard::set(std::uint32_t id, double x) {
    const double old = child->value(id, 0.0);
    const double v = clampTo(*context->rig, id, x);
    if (std::abs(old - v) < kSameValue || !fix) return;
    child->values[id] = v;
    child->changes.push_back(Change{change_kind::kRepair, id, 0, old, v, false, {}});
}

namespace {

// Rule names by tag number; index 0 is unused.
constexpr std::array<const char*, 22> kRuleNames = {
    "",                  //
    "carrier floor",     // G1
    "loudness",          // G2
    "fm index",          // G3
    "regen cap",         // G4
    "fold cap",          // G5
    "detune cap",        // G6
    "cutoff band",       // G7
    "filter caps",       // G8
    "envelope class",    // G9
    "pitch anchor",      // G10
    "row depth",         // G11
    "row legality",      // G12
    "carrier swing",     // G13
    "cutoff swing",      // G14
    "effect limits",     // G15
    "smooth lfo",        // G16
    "sequencer limits",  // G17
    "function limits",   // G18
    "frozen params",     // G19
    "portamento cap",    // G20
    "gate release",      // G21
};
static_assert(kRuleNames.size() == 22);

}  // namespace

// Indexes the name table by the enum's value: Rule::FmIndex is 3, giving "G3 fm index".
std::string ruleTag(Rule rule) {
    const auto n = static_cast<std::size_t>(rule);
    return "G" + std::to_string(n) + " " + kRuleNames[n];
}

std::string ruleMessage(Rule rule, std::string_view what) {
    std::string message = ruleTag(rule);
    message += ": ";
    message += what;
    return message;
}

void Guard::report(Rule rule, std::string_view what) {
    if (messages) messages->push_back(ruleMessage(rule, what));
}
std::string Guard::number(double x) {
    char text[352];  // room for the widest double in fixed notation
    const auto result = std::to_chars(text, text + sizeof(text), x, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// Counts carriers at or above kAudibleLevel. With exactly one, that carrier may not fall below
// min(parent level, 40): a parent at 25 gives a floor of 25, and a parent at 60 a floor of 40. Two
// or more pass. With none, the child is reported, unless the root is nearly silent and sub or
// noise reaches 20.
void Guard::audible() {
    const Roles roles = rolesOf(*child);
    const Roles rootRoles = rolesOf(*ancestor);
    int audibleCount = 0;
    int sole = -1;
    for (int k = 0; k < 4; ++k) {
        if (roles.isCarrier[k] && roles.level[k] >= kAudibleLevel) {
            ++audibleCount;
            sole = k;
        }
    }
    if (audibleCount == 1) {
        const std::uint32_t id = param_id::oscLevel(sole);
        const double floor = std::min(parent->value(id, 0.0), 40.0);
        if (child->value(id, 0.0) < floor) {
            report(Rule::CarrierFloor, "sole carrier below its floor");
            set(id, floor);
        }
        return;
    }
    if (audibleCount >= 2) return;

    // Under a nearly silent root a child may sound through sub or noise alone.
    if (rootRoles.totalLoudness <= 0.05 &&
        (child->value(kSubLevel, 0.0) >= 20.0 || child->value(kNoiseLevel, 0.0) >= 20.0))
        return;
    report(Rule::CarrierFloor, "no audible carrier with level >= 15");
    if (!fix) return;

    // A graph with no carrier at all first gets one: the parent's root carrier (root carrier 2
    // gives mask 0x04), or else bit 3.
    if (child->graph.carriers == 0) {
        const Roles parentRoles = rolesOf(*parent);
        child->graph.carriers =
            parentRoles.rootCarrier >= 0 ? static_cast<std::uint8_t>(1u << parentRoles.rootCarrier) : 0x08;
        const double before = child->value(param_id::kAlgorithm, 0.0);
        // applyGenome stores the graph only when the algorithm rounds to 10, so the new carrier
        // mask needs this switch, which is logged like a set() repair.
        child->values[param_id::kAlgorithm] = 10.0;  // the custom graph
        child->changes.push_back(Change{change_kind::kRepair, param_id::kAlgorithm, 0, before, 10.0, false, {}});
    }
    // Roles are read again because the carrier mask may have just changed. The loudest carrier,
    // the first one on a tie, is raised to at least max(parent level, 30).
    const Roles after = rolesOf(*child);
    int loudest = -1;
    for (int k = 0; k < 4; ++k)
        if (after.isCarrier[k] && (loudest < 0 || after.level[k] > after.level[loudest])) loudest = k;
    if (loudest < 0) return;
    const std::uint32_t id = param_id::oscLevel(loudest);
    set(id, std::max(parent->value(id, 0.0), 30.0));
}

}  // namespace detail

std::vector<std::string> check(const Genome& child, const Genome& parent, const Genome& ancestor,
                               const Context& context) {
    Genome copy = child;
    std::vector<std::string> messages;
    detail::Guard(copy, parent, ancestor, context, false, &messages).run();
    return messages;
}

void repair(Genome& child, const Genome& parent, const Genome& ancestor, const Context& context) {
    detail::Guard(child, parent, ancestor, context, true, nullptr).run();
}

}  // namespace tarnwick::genetics
