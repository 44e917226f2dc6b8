// The guard keeps bred children playable: a fixed sequence of rules (tags
// G1 to G21) comparing a child with its parent, the tree's root and fixed
// limits. repair() runs them in fixing mode on the child itself; check()
// runs them in reporting mode on a private copy and returns one message per
// breach. Main thread, inside a breeding call; the rig is only read.
#pragma once

#include "genetics/Genome.h"
#include "genetics/Roles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::genetics {

// Messages of every breach, in rule order; the child is never changed.
std::vector<std::string> check(const Genome& child, const Genome& parent, const Genome& ancestor,
                               const Context& context);
// Repairs every breach the rules can mend, in the child itself. Value
// repairs are logged as Changes of kind 5; row repairs leave no Change.
void repair(Genome& child, const Genome& parent, const Genome& ancestor, const Context& context);

namespace detail {

// The guard's rules, by what each keeps. Every message starts with the
// rule's tag and name and then says what broke, for example
// "G21 gate release: LPG with a release over 5 s".
enum class Rule : std::uint8_t {
    CarrierFloor = 1,      // G1: some carrier stays heard
    Loudness = 2,          // G2: loudness near the root's
    FmIndex = 3,           // G3: FM index and fan-in caps
    RegenCap = 4,          // G4
    FoldCap = 5,           // G5
    DetuneCap = 6,         // G6
    CutoffBand = 7,        // G7: the cutoff within its filter type's band
    FilterCaps = 8,        // G8: resonance and diode drive caps
    EnvelopeClass = 9,     // G9: envelope 1 in the root's class
    PitchAnchor = 10,      // G10: the root's pitch anchor kept
    RowDepth = 11,         // G11: row depth caps
    RowLegality = 12,      // G12: legal, unique rows, not too many
    CarrierSwing = 13,     // G13: no row swings a carrier to silence
    CutoffSwing = 14,      // G14: no row swings the filter shut
    EffectLimits = 15,     // G15: effect switching and settings
    SmoothLfo = 16,        // G16: no square LFO on level or pitch
    SequencerLimits = 17,  // G17
    FunctionLimits = 18,   // G18: function generator times and modes
    FrozenParams = 19,     // G19: frozen parameters never move
    PortamentoCap = 20,    // G20
    GateRelease = 21,      // G21: no low-pass gate switched in with a long release
};
// The start of every message of the rule, e.g. "G21 gate release".
std::string ruleTag(Rule rule);
// ruleTag(rule) + ": " + what.
std::string ruleMessage(Rule rule, std::string_view what);

// One guard pass; lives on the stack of check or repair.
//
// Adding a rule: give its step a body (the rule files GuardVoice.cpp,
// GuardRows.cpp and GuardEffects.cpp hold them, run() fixes their order).
// A rule builds its message and passes it to report() before it repairs;
// value repairs go through set(), which does nothing in reporting mode;
// every other repair (rows, carriers) first tests `fix`.
class Guard {
public:
    Guard(Genome& child, const Genome& parent, const Genome& ancestor, const Context& context, bool fix,
          std::vector<std::string>* messages);

    void run();

    // The value write of every value repair: clamps x through the id's
    // descriptor, and unless it equals the current value (within 1e-12) or
    // the guard only reports, stores it and logs a Change of kind 5.
    void set(std::uint32_t id, double x);
    // Carrier floor: at least one carrier at level 15 or more.
    void audible();
    // Effect limits: effect switching and settings.
    void effects();

    // Steps of run(), in order (carrier floor and effect limits above).
    void frozenParams();        // frozen params
    void portamento();          // portamento cap
    void gateRelease();         // gate release
    void pitch();               // pitch anchor: the root's anchor, operators gone Fixed
    void fmIndex();             // fm index: the index, then fan-in, per operator
    void regenFoldDetune();     // regen, fold and detune caps
    void filter();              // cutoff band, filter caps (resonance and diode drive)
    void envelope();            // envelope class: envelope 1 against the root's class
    void rowLimits();           // row legality, row depth, zero rows, row count
    void swings();              // carrier swing, cutoff swing, near-zero rows
    void squareLfos();          // smooth lfo
    void sequencer();           // sequencer limits
    void functionGenerators();  // function limits
    void loudness();            // loudness

    // Appends ruleMessage(rule, what) when the guard collects messages.
    void report(Rule rule, std::string_view what);
    // Standard fixed notation with six decimals: 4.6 -> "4.600000".
    static std::string number(double x);

    Genome* child;
    const Genome* parent;
    const Genome* ancestor;  // "the root" of every rule
    const Context* context;
    Scales scales;  // of the child's generation
    bool fix;
    std::vector<std::string>* messages;
};

}  // namespace detail
}  // namespace tarnwick::genetics
