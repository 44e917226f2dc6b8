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
#include <vector>

namespace tarnwick::genetics {

// Messages of every breach, in rule order; the child is never changed.
std::vector<std::string> check(const Genome& child, const Genome& parent, const Genome& ancestor,
                               const Context& context);
// Repairs every breach the rules can mend, in the child itself. Value
// repairs are logged as Changes of kind 5; row repairs leave no Change.
void repair(Genome& child, const Genome& parent, const Genome& ancestor, const Context& context);

namespace detail {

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
    // G1: at least one carrier at level 15 or more.
    void audible();
    // G15: effect switching and settings.
    void effects();

    // Steps of run(), in order (G1 and G15 above).
    void frozenParams();       // G19
    void portamento();         // G20
    void gateRelease();        // G21
    void pitch();              // G10: the root's pitch anchor, operators gone Fixed
    void fmIndex();            // G3: FM index, then fan-in, per operator
    void regenFoldDetune();    // G4, G5, G6
    void filter();             // G7 cutoff band, G8 resonance and diode drive
    void envelope();           // G9: envelope 1 against the root's class
    void rowLimits();          // G12 illegal or duplicate rows, G11 depths, zero rows, G12 row count
    void swings();             // G13 carriers, G14 cutoff, near-zero rows
    void squareLfos();         // G16
    void sequencer();          // G17
    void functionGenerators(); // G18
    void loudness();           // G2

    // Appends a message when the guard collects them.
    void report(std::string message);
    // Standard fixed notation with six decimals: 4.6 -> "4.600000".
    static std::string number(double x);

    Genome* child;
    const Genome* parent;
    const Genome* ancestor;  // "the root" of every rule
    const Context* context;
    Scales scales;           // of the child's generation
    bool fix;
    std::vector<std::string>* messages;
};

}  // namespace detail
}  // namespace tarnwick::genetics
