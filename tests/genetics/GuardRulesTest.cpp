// The guard's rules G2 to G21 against a real rig, each through check (its
// messages) and repair (what it mends), from a default patch.
#include "genetics/Guard.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace tarnwick::genetics {
namespace {

namespace src = dsp::source;
using detail::Guard;

using Values = std::vector<std::pair<std::uint32_t, double>>;

// The one message a case expects, or none.
std::vector<std::string> onlyIf(const char* message) {
    return message ? std::vector<std::string>{message} : std::vector<std::string>{};
}

// Applies entries in order, so a later entry for the same id wins. The genome is taken by value,
// leaving the caller's copy unchanged.
Genome with(Genome g, const Values& values) {
    for (const auto& [id, v] : values) g.values[id] = v;
    return g;
}

class GuardRules : public ::testing::Test {
protected:
    GuardRules() {
        // check and repair reach the rig through the context, so this pointer must be set before
        // any guard call.
        context.rig = &rig;
        // The default patch with Op4, at 80, as its only operator.
        base = capture(rig);
        // Base starts at generation 1, the generation the regen cap in RegenFoldDetune applies to.
        base.graph = dsp::AlgoGraph::fromCode(0x0800);
        base.generation = 1;
    }

    // Messages of check that start with tag, and the child after repair.
    struct Outcome {
        std::vector<std::string> messages;
        Genome child;
    };
    // check runs on the child as given and repair on a copy, so messages describe the unrepaired
    // child. rfind at position 0 is a prefix test, so a short tag such as "G1" keeps every message
    // starting with it.
    Outcome guard(const Genome& child, const Genome& parent, const Genome& root, const std::string& tag) const {
        Outcome out{{}, child};
        for (auto& m : check(child, parent, root, context))
            if (m.rfind(tag, 0) == 0) out.messages.push_back(m);
        repair(out.child, parent, root, context);
        return out;
    }
    // Uses the parent as the root too, for rules that compare only against the parent.
    Outcome guard(const Genome& child, const Genome& parent, const std::string& tag) const {
        return guard(child, parent, parent, tag);
    }

    // Convert a value between plain and normalised form through the rig, so filter cutoffs can be
    // written as fractions from 0 to 1.
    double norm(std::uint32_t id, double plain) const { return detail::normOf(rig, id, plain); }
    double plain(std::uint32_t id, double n) const { return detail::plainOf(rig, id, n); }

    ParameterRig rig;
    Context context;
    Genome base;
};

// The default patch raises no message and repair records no change, so no other test picks up
// stray messages from base itself.
TEST_F(GuardRules, DefaultPatchIsClean) {
    EXPECT_TRUE(check(base, base, base, context).empty());
    Genome child = base;
    repair(child, base, base, context);
    EXPECT_TRUE(child.changes.empty());
}

// Glide 500 with a parent at 300 is capped at 400, but with a parent at 600 it stays at 500. A
// frozen id the parent lacks is reported when non-zero, keeps its value, and passes silently at 0.
// Release 6000 with the gate newly switched in is reported. A parent already on the gate, or a
// release of exactly 5000, passes.
TEST_F(GuardRules, FrozenGlideAndGate) {
    struct Case {
        const char* label;
        Values child, parent;
        std::uint32_t id;
        double want;
        int messages;
        const char* tag;
    };
    const Case kCases[] = {
        {"frozen id moved",
         {{param_id::kMasterLevel, 50}},
         {{param_id::kMasterLevel, 80}},
         1000,
         80,
         1,
         "G19 frozen params: "},
        {"frozen id the parent lacks", {{param_id::kTune, 5}}, {}, param_id::kTune, 5, 1, "G19 frozen params: "},
        {"frozen id the parent lacks, at 0", {{param_id::kTune, 0}}, {}, param_id::kTune, 0, 0, "G19 frozen params: "},
        {"glide over 400",
         {{param_id::kPortamento, 500}},
         {{param_id::kPortamento, 300}},
         param_id::kPortamento,
         400,
         1,
         "G20 portamento cap: "},
        {"glide under the parent's",
         {{param_id::kPortamento, 500}},
         {{param_id::kPortamento, 600}},
         param_id::kPortamento,
         500,
         0,
         "G20 portamento cap: "},
        {"gate switched in with a long release",
         {{param_id::kOutputStage, 1}, {param_id::envRelease(0), 6000}},
         {{param_id::envRelease(0), 6000}},
         3000,
         0,
         1,
         "G21 gate release: "},
        {"parent already on the gate",
         {{param_id::kOutputStage, 1}, {param_id::envRelease(0), 6000}},
         {{param_id::kOutputStage, 2}, {param_id::envRelease(0), 6000}},
         3000,
         1,
         0,
         "G21 gate release: "},
        {"release exactly 5 s",
         {{param_id::kOutputStage, 2}, {param_id::envRelease(0), 5000}},
         {{param_id::envRelease(0), 5000}},
         3000,
         2,
         0,
         "G21 gate release: "},
    };
    for (const auto& c : kCases) {
        const Genome parent = with(base, c.parent);
        // The child is built on the parent, so the two differ only in the case's child values.
        const auto out = guard(with(parent, c.child), parent, c.tag);
        EXPECT_EQ(static_cast<int>(out.messages.size()), c.messages) << c.label;
        EXPECT_EQ(out.child.value(c.id, -1), c.want) << c.label;
    }
}

TEST_F(GuardRules, PitchAnchorAndFixedOperators) {
    // Op4, the only carrier, goes Fixed: the root's pitch anchor is gone.
    const Genome parent = with(base, {{param_id::oscFreqMode(1), 2}, {param_id::oscPitch(3), 3}});  // Op2 already Fixed
    const Genome child = with(parent, {{param_id::oscFreqMode(3), 2},
                                       {param_id::oscPitch(3), 7},
                                       {param_id::oscRatio(3), 4},
                                       {param_id::oscFreqMode(2), 2}});
    // After repair each listed id equals the parent's value, and a second guard on the repaired
    // child reports nothing.
    auto out = guard(child, parent, base, "G10 pitch anchor: ");
    EXPECT_EQ(out.messages, std::vector<std::string>{"G10 pitch anchor: the root's pitch anchor is gone"});
    for (const std::uint32_t id :
         {param_id::oscFreqMode(3), param_id::oscPitch(3), 2048u, param_id::oscFreqMode(2), param_id::oscFreqMode(1)})
        EXPECT_EQ(out.child.value(id, -1), parent.value(id, 0)) << id;
    EXPECT_TRUE(guard(out.child, parent, base, "G10 pitch anchor: ").messages.empty());

    // With the anchor in place, each operator gone Fixed is reported and put back.
    out = guard(with(parent, {{param_id::oscFreqMode(2), 2}}), parent, base, "G10 pitch anchor: ");
    EXPECT_EQ(out.messages, std::vector<std::string>{"G10 pitch anchor: Op3 went Fixed"});
    EXPECT_EQ(out.child.value(param_id::oscFreqMode(2), -1), 0.0);
}

// Each case puts Op1 at full level with full cross-mod, for an index of 2π, and expects one
// message and a repaired index equal to the cap. Caps: 4.6 × 1.35 into a carrier, 2.4 × 1.35 two
// steps away, 1.5 × 1.35 at ratio 9. Warp 29 keeps the full cap, 70 scales it by 0.65 and 70.5 by
// 0.45, so 70 is the last value of the milder step.
TEST_F(GuardRules, FmIndexCaps) {
    const double s = 1.35;
    const double beta = 2.0 * std::numbers::pi;  // a full-level modulator at full cross-mod
    struct Case {
        const char* label;
        std::uint16_t graph;
        Values values;
        double cap;
    };
    const Case kCases[] = {
        {"into a carrier", 0x0804, {}, 4.6 * s},
        {"two steps from the carrier", 0x0811, {}, 2.4 * s},
        {"ratio 8 and above", 0x0804, {{param_id::oscRatio(0), 9}}, 1.5 * s},
        {"warp exactly 70", 0x0804, {{param_id::oscWarp(0), 70}}, 4.6 * s * 0.65},
        {"warp 70.5", 0x0804, {{param_id::oscWarp(0), 70.5}}, 4.6 * s * 0.45},
        {"warp 29", 0x0804, {{param_id::oscWarp(0), 29}}, 4.6 * s},
    };
    for (const auto& c : kCases) {
        Genome child = with(base, c.values);
        child.values[param_id::oscLevel(0)] = 100;
        child.values[param_id::kCrossMod] = 100;
        child.graph = dsp::AlgoGraph::fromCode(c.graph);
        const auto out = guard(child, base, base, "G3 fm index: ");
        // Builds the expected text with Guard::number, the formatter the messages use, so the
        // digits match however the number is printed.
        const std::string want = "G3 fm index: Op1 index " + Guard::number(beta) + " over " + Guard::number(c.cap);
        EXPECT_EQ(out.messages, std::vector<std::string>{want}) << c.label;
        EXPECT_NEAR(rolesOf(out.child).fmIndex[0], c.cap, 1e-9) << c.label;
    }
    // The parent's own index widens the cap.
    Genome parent = with(base, {{param_id::oscLevel(0), 100}, {param_id::kCrossMod, 100}});
    parent.graph = dsp::AlgoGraph::fromCode(0x0804);
    // The parent already has this index, so the child may keep it even with warp 80, which alone
    // would lower the cap.
    Genome child = with(parent, {{param_id::oscWarp(0), 80}});
    EXPECT_TRUE(guard(child, parent, "G3 fm index: ").messages.empty());
}

TEST_F(GuardRules, FanInLowersRegenFirst) {
    // The cap on the summed FM into one operator is 7.5 × 1.35. Here repair lowers regen only,
    // leaves cross-mod at 100, and stops at 98% of the cap.
    const double cap = 7.5 * 1.35;
    // Op1 into Op4 and Op4's own feedback: regen alone is enough.
    Genome parent = with(base, {{param_id::kRegen, 100}, {param_id::kCrossMod, 100}, {param_id::oscLevel(3), 100}});
    Genome child = with(parent, {{param_id::oscLevel(0), 5.0 / (2.0 * std::numbers::pi) * 100.0}});
    child.values[param_id::oscLevel(0)] = 100.0 * levelForBeta(5.0, 1.0);
    child.graph = dsp::AlgoGraph::fromCode(0x0804);
    auto out = guard(child, parent, "G3 fm index: fan-in");
    EXPECT_EQ(out.messages, std::vector<std::string>{"G3 fm index: fan-in into Op4 over " + Guard::number(cap)});
    EXPECT_LT(out.child.value(param_id::kRegen, 0), 100.0);
    EXPECT_EQ(out.child.value(param_id::kCrossMod, 0), 100.0) << "cross-mod stays";
    EXPECT_NEAR(rolesOf(out.child).incomingFm[3], 0.98 * cap, 1e-9);

    // Three full modulators: regen goes to 0 and cross-mod comes down too.
    child = with(parent, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(1), 100}, {param_id::oscLevel(2), 100}});
    child.graph = dsp::AlgoGraph::fromCode(0x0834);
    out = guard(child, parent, "G3 fm index: fan-in");
    EXPECT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.child.value(param_id::kRegen, -1), 0.0);
    EXPECT_LT(out.child.value(param_id::kCrossMod, 0), 100.0);
    EXPECT_LE(rolesOf(out.child).incomingFm[3], cap + 1e-6);
}

// Regen 60 becomes 50 at generation 1 but stands at generation 3. Fold 80 becomes 75, yet mode 2
// allows up to 90, so 80 stays and 95 becomes 90. Detune 20 becomes 15 with one carrier. Detune 30
// becomes 25 when Op1 is heard too, unless Op1 is Fixed, which puts the cap back at 15.
TEST_F(GuardRules, RegenFoldDetune) {
    struct Case {
        const char* label;
        std::int32_t generation;
        std::uint16_t graph;
        Values child;
        std::uint32_t id;
        double want;
        const char* tag;
    };
    const Case kCases[] = {
        {"regen over 50", 1, 0x0800, {{param_id::kRegen, 60}}, param_id::kRegen, 50, "G4 regen cap: "},
        {"regen 60 in generation 3", 3, 0x0800, {{param_id::kRegen, 60}}, param_id::kRegen, 60, "G4 regen cap: "},
        {"fold over 75", 1, 0x0800, {{param_id::kFoldAmount, 80}}, param_id::kFoldAmount, 75, "G5 fold cap: "},
        {"fold 80 in mode 2",
         1,
         0x0800,
         {{param_id::kFoldAmount, 80}, {param_id::kFoldMode, 2}},
         param_id::kFoldAmount,
         80,
         "G5 fold cap: "},
        {"fold 95 in mode 2",
         1,
         0x0800,
         {{param_id::kFoldAmount, 95}, {param_id::kFoldMode, 2}},
         param_id::kFoldAmount,
         90,
         "G5 fold cap: "},
        {"detune with one carrier", 1, 0x0800, {{param_id::kDetune, 20}}, param_id::kDetune, 15, "G6 detune cap: "},
        {"detune with Op1 and Op4 heard",
         1,
         0x0900,
         {{param_id::kDetune, 30}, {param_id::oscLevel(0), 50}},
         param_id::kDetune,
         25,
         "G6 detune cap: "},
        {"detune with Op1 heard but Fixed",
         1,
         0x0900,
         {{param_id::kDetune, 30}, {param_id::oscLevel(0), 50}, {param_id::oscFreqMode(0), 2}},
         param_id::kDetune,
         15,
         "G6 detune cap: "},
    };
    for (const auto& c : kCases) {
        Genome child = with(base, c.child);
        child.generation = c.generation;
        child.graph = dsp::AlgoGraph::fromCode(c.graph);
        // The parent differs only in the value under test, which it holds at its default.
        Genome parent = with(child, {{c.id, base.value(c.id, 0)}});
        parent.generation = c.generation - 1;
        const auto out = guard(child, parent, base, c.tag);
        // A message is expected exactly when repair has to move the value.
        EXPECT_EQ(out.messages.size(), c.want != child.value(c.id, 0) ? 1u : 0u) << c.label;
        EXPECT_EQ(out.child.value(c.id, -1), c.want) << c.label;
    }
}

// Cutoffs are normalised. A low-pass at 0.2 under a high-pass parent at 0.5 rises to 0.3, but
// under a dark low-pass parent at 0.1 it stays. A high-pass at 0.8 from a parent at 0.5 comes down
// to 0.7. A band-pass at 0.9 is held to its parent's 0.85. Type 8 switched on fully open comes
// down to 0.9.
TEST_F(GuardRules, FilterBandAndResonance) {
    struct Case {
        const char* label;
        double type, cutoff;              // the child's, cutoff normalised
        double parentType, parentCutoff;  //
        double want;                      // normalised cutoff after repair
    };
    const Case kCases[] = {
        {"low-pass under a high-pass parent", 1, 0.2, 2, 0.5, 0.3},
        {"low-pass under a dark low-pass parent", 1, 0.2, 4, 0.1, 0.2},
        {"high-pass opened too far", 9, 0.8, 1, 0.5, 0.7},
        {"band-pass past its parent", 3, 0.9, 5, 0.85, 0.85},
        {"switched on fully open", 8, 1.0, 0, 1.0, 0.9},
    };
    for (const auto& c : kCases) {
        const Genome parent = with(base, {{param_id::kFilterType, c.parentType},
                                          {param_id::kFilterFreq, plain(param_id::kFilterFreq, c.parentCutoff)}});
        const auto out = guard(with(parent, {{param_id::kFilterType, c.type},
                                             {param_id::kFilterFreq, plain(param_id::kFilterFreq, c.cutoff)}}),
                               parent, "G7 cutoff band: ");
        // Compares exact doubles: a case whose wanted cutoff equals the child's own expects no
        // message.
        EXPECT_EQ(out.messages.size(), c.want != c.cutoff ? 1u : 0u) << c.label;
        // The cutoff goes to plain form and back through the rig, so it is compared within 1e-9.
        EXPECT_NEAR(norm(param_id::kFilterFreq, out.child.value(param_id::kFilterFreq, 0)), c.want, 1e-9) << c.label;
    }

    struct Resonance {
        const char* label;
        double type, cutoff, q, drive;
        double wantQ, wantDrive;
    };
    // Ladder Q 80 drops to 70 at cutoff 0.2, and 95 drops to 90 at 0.5. State-variable Q 80 stays
    // at 0.2. Diode drive 90 is cut to 80 with Q untouched.
    const Resonance kResonance[] = {
        {"ladder at a low cutoff", 4, 0.2, 80, 0, 70, 0},
        {"ladder at a high cutoff", 4, 0.5, 95, 0, 90, 0},
        {"state variable at a low cutoff", 1, 0.2, 80, 0, 80, 0},
        {"diode drive", 7, 0.5, 50, 90, 50, 80},
    };
    for (const auto& c : kResonance) {
        const Genome parent = with(base, {{param_id::kFilterType, c.type},
                                          {param_id::kFilterFreq, plain(param_id::kFilterFreq, c.cutoff)}});
        const auto out = guard(with(parent, {{param_id::kFilterQ, c.q}, {param_id::kFilterDrive, c.drive}}), parent,
                               "G8 filter caps: ");
        EXPECT_EQ(out.child.value(param_id::kFilterQ, -1), c.wantQ) << c.label;
        EXPECT_EQ(out.child.value(param_id::kFilterDrive, -1), c.wantDrive) << c.label;
    }
}

// Attack: a root at 30 caps the attack at 60, while a root at 30.01 lets 61 pass but raises 5 to
// 10, so 30 is the class edge. Release: under the default root, 800 comes down to 500 unless the
// parent had 800. Near-zero sustain: the decay floor is 150 under the default root and 60 under a
// root with sustain 20, and a parent at 100 lets 100 stand. Curves are held to ±70, or to the
// parent's value if further out, with a message either way.
TEST_F(GuardRules, EnvelopeOne) {
    struct Case {
        const char* label;
        Values root, parent, child;
        std::uint32_t id;
        double want;
        const char* message;
    };
    const Case kCases[] = {
        {"fast root: attack over 60",
         {{param_id::envAttack(0), 30}},
         {{param_id::envAttack(0), 20}},
         {{param_id::envAttack(0), 61}},
         4000,
         60,
         "G9 envelope class: attack outside the root's class"},
        {"root at 30.01: 61 fits",
         {{param_id::envAttack(0), 30.01}},
         {{param_id::envAttack(0), 20}},
         {{param_id::envAttack(0), 61}},
         4000,
         61,
         nullptr},
        {"root at 30.01: 5 is too fast",
         {{param_id::envAttack(0), 30.01}},
         {{param_id::envAttack(0), 20}},
         {{param_id::envAttack(0), 5}},
         4000,
         10,
         "G9 envelope class: attack outside the root's class"},
        {"long release under a short root",
         {},
         {},
         {{param_id::envRelease(0), 800}},
         param_id::envRelease(0),
         500,
         "G9 envelope class: release outside the root's class"},
        {"release as long as the parent's",
         {},
         {{param_id::envRelease(0), 800}},
         {{param_id::envRelease(0), 800}},
         param_id::envRelease(0),
         800,
         nullptr},
        {"no sustain, short decay",
         {},
         {{param_id::envDecay(0), 200}},
         {{param_id::envSustain(0), 5}, {param_id::envDecay(0), 100}},
         param_id::envDecay(0),
         150,
         "G9 envelope class: sustain near zero with a decay under the floor"},
        {"no sustain under a plucked root",
         {{param_id::envSustain(0), 20}},
         {{param_id::envDecay(0), 200}},
         {{param_id::envSustain(0), 5}, {param_id::envDecay(0), 50}},
         param_id::envDecay(0),
         60,
         "G9 envelope class: sustain near zero with a decay under the floor"},
        {"no sustain, parent as short",
         {},
         {{param_id::envDecay(0), 100}},
         {{param_id::envSustain(0), 5}, {param_id::envDecay(0), 100}},
         param_id::envDecay(0),
         100,
         nullptr},
        {"curve past 70",
         {},
         {},
         {{param_id::envFallCurve(0), 80}},
         param_id::envFallCurve(0),
         70,
         "G9 envelope class: curve past +-70"},
        {"curve within the parent's",
         {},
         {{param_id::envAttackCurve(0), -75}},
         {{param_id::envAttackCurve(0), -80}},
         param_id::envAttackCurve(0),
         -75,
         "G9 envelope class: curve past +-70"},
    };
    for (const auto& c : kCases) {
        const Genome root = with(base, c.root);
        const Genome parent = with(base, c.parent);
        // Parent and child are built on base, not on the root, so the root affects the child only
        // through the rules.
        const auto out = guard(with(parent, c.child), parent, root, "G9 envelope class: ");
        EXPECT_EQ(out.messages, onlyIf(c.message)) << c.label;
        EXPECT_EQ(out.child.value(c.id, -1), c.want) << c.label;
    }
}

// Of two identical rows the first stays. A new row into the sequencer clock input is dropped, but
// one inherited from the parent stays, and a row the rig refuses is dropped. Depth is compared by
// size: -0.3 under a parent at 0.3 is kept, but 0.3 over 0.29 meets a cap of 0 and the row goes. A
// new row at -0.5 is cut to -0.1, keeping its sign.
TEST_F(GuardRules, IllegalDuplicateAndDeepRows) {
    struct Case {
        const char* label;
        std::vector<ModAssignment> parent, child, want;
        std::vector<std::string> messages;
    };
    const std::string dup = "G12 row legality: illegal or duplicate row";
    const std::string deep = "G11 row depth: row depth over its cap";
    const std::vector<Case> kCases = {
        {"a duplicate goes, the first stays",
         {},
         {{src::kLfo1, param_id::kFilterFreq, 0.2}, {src::kLfo1, param_id::kFilterFreq, 0.5}},
         {{src::kLfo1, param_id::kFilterFreq, 0.2}},
         {dup}},
        {"a new row into the clock input", {}, {{src::kMacro1, param_id::kSeqClock, 0.5}}, {}, {dup}},
        {"an inherited row into the clock input",
         {{src::kMacro1, param_id::kSeqClock, 0.5}},
         {{src::kMacro1, param_id::kSeqClock, 0.5}},
         {{src::kMacro1, param_id::kSeqClock, 0.5}},
         {}},
        {"a row the rig refuses", {}, {{src::kEnv2, param_id::envDecay(1), 0.05}}, {}, {dup}},
        {"deep but no deeper than the parent",
         {{src::kVelocity, param_id::oscPitch(3), 0.3}},
         {{src::kVelocity, param_id::oscPitch(3), -0.3}},
         {{src::kVelocity, param_id::oscPitch(3), -0.3}},
         {}},
        {"deeper than the parent, cap 0",
         {{src::kVelocity, param_id::oscPitch(3), 0.29}},
         {{src::kVelocity, param_id::oscPitch(3), 0.3}},
         {},
         {deep}},
        {"new and over the cap",
         {},
         {{src::kLfo1, param_id::envAttack(1), -0.5}},
         {{src::kLfo1, param_id::envAttack(1), -0.1}},
         {deep}},
    };
    for (const auto& c : kCases) {
        Genome parent = base;
        parent.rows = c.parent;
        Genome child = base;
        child.rows = c.child;
        // The tag "G1" matches every rule name starting with G1, so the loop below keeps only the
        // G11 and G12 messages.
        const auto out = guard(child, parent, "G1");
        std::vector<std::string> rowMessages;
        for (const auto& m : out.messages)
            if (m.rfind("G11 row depth: ", 0) == 0 || m.rfind("G12 row legality: ", 0) == 0) rowMessages.push_back(m);
        EXPECT_EQ(rowMessages, c.messages) << c.label;
        ASSERT_EQ(out.child.rows.size(), c.want.size()) << c.label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(out.child.rows[i].source, c.want[i].source) << c.label;
            EXPECT_EQ(out.child.rows[i].target, c.want[i].target) << c.label;
            // Compared within 1e-12 because repair computes depths.
            EXPECT_NEAR(out.child.rows[i].depth, c.want[i].depth, 1e-12) << c.label;
        }
    }
}

// A patch holds at most 40 rows. A destination holds at most 3, except the cutoff with 4. A source
// holds at most 6. The row dropped is the new one even when it sits mid-list.
TEST_F(GuardRules, TooManyRows) {
    const std::string tooMany = "G12 row legality: too many rows";
    // 40 rows: eight controller rows into each of five effect percentages.
    std::vector<ModAssignment> forty;
    for (std::uint32_t d :
         {param_id::kBrannockDepth, param_id::kBrannockTime, param_id::kBrannockDown, param_id::kBrannockUp,
          param_id::kBrannockLow, param_id::kBrannockMid, param_id::kBrannockHigh, param_id::kEchTimeR})
        for (dsp::ModSource s = src::kController1; s <= src::kControllerLast; ++s) forty.push_back({s, d, 0.1});
    Genome parent = base;
    parent.rows = forty;
    Genome child = parent;
    const ModAssignment extra{src::kVelocity, param_id::kDetune, 0.2};
    // Inserted at index 10 instead of appended, so dropping the last row would fail the test.
    child.rows.insert(child.rows.begin() + 10, extra);
    auto out = guard(child, parent, "G12 row legality: ");
    EXPECT_EQ(out.messages, std::vector<std::string>{tooMany});
    EXPECT_EQ(out.child.rows.size(), 40u);
    EXPECT_EQ(out.child.row(src::kVelocity, param_id::kDetune), nullptr);

    // A destination over its limit loses the last new row into it, not the
    // last new row of the patch.
    parent.rows = {{src::kEnv1, param_id::kDetune, 0.1},
                   {src::kEnv2, param_id::kDetune, 0.1},
                   {src::kLfo1, param_id::kDetune, 0.02}};
    child = parent;
    // The fourth row into kDetune breaks that destination's limit. The kFilterQ row after it is
    // new as well and must survive.
    child.rows.push_back({src::kModWheel, param_id::kDetune, 0.1});
    child.rows.push_back({src::kMacro1, param_id::kFilterQ, 0.2});
    out = guard(child, parent, "G12 row legality: ");
    EXPECT_EQ(out.messages, std::vector<std::string>{tooMany});
    EXPECT_EQ(out.child.row(src::kModWheel, param_id::kDetune), nullptr);
    EXPECT_NE(out.child.row(src::kMacro1, param_id::kFilterQ), nullptr);

    // Four rows into the cutoff are allowed, into anything else only when
    // the parent had four.
    struct Case {
        const char* label;
        std::uint32_t id;
        int parentRows;
        bool breach;
    };
    const Case kCases[] = {
        {"four into the cutoff", param_id::kFilterFreq, 0, false},
        {"four into cross-mod", param_id::kCrossMod, 0, true},
        {"four into cross-mod after a parent with four", param_id::kCrossMod, 4, false},
    };
    const dsp::ModSource kSources[] = {src::kModWheel, src::kMacro1, src::kPressure, src::kVelocity};
    for (const auto& c : kCases) {
        // Every parent uses filter type 1. Only the first parentRows of the four rows are also
        // copied into it.
        Genome p = with(base, {{param_id::kFilterType, 1}});
        Genome k = p;
        for (int i = 0; i < 4; ++i) {
            k.rows.push_back({kSources[i], c.id, 0.1});
            if (i < c.parentRows) p.rows.push_back({kSources[i], c.id, 0.1});
        }
        EXPECT_EQ(guard(k, p, "G12 row legality: ").messages.size(), c.breach ? 1u : 0u) << c.label;
    }

    // A source with seven rows breaks the rule unless the parent had as many.
    Genome wide = base;
    for (std::uint32_t d : {param_id::oscWarp(0), param_id::oscWarp(1), param_id::oscWarp(3), param_id::kCrossMod,
                            param_id::kDetune, param_id::kFoldAmount, param_id::kNoiseLevel})
        wide.rows.push_back({src::kModWheel, d, 0.1});
    out = guard(wide, base, "G12 row legality: ");
    EXPECT_EQ(out.messages, std::vector<std::string>{tooMany});
    // The seventh row, into the noise level and last in order, is the one removed.
    EXPECT_EQ(out.child.rowsFrom(src::kModWheel), 6);
    EXPECT_EQ(out.child.row(src::kModWheel, param_id::kNoiseLevel), nullptr);
}

// The child's carrier sits at 50, below the parent's 80. A new LFO row of 0.45 is cut to 0.4. The
// same row inherited from the parent keeps its depth, and the carrier level is raised from 50 to
// 55 instead. Env2 counts only with a negative depth, and a velocity row beside a swinging one
// keeps its depth.
TEST_F(GuardRules, SwingToSilence) {
    // Op4, the only carrier, at 50; a root as loud keeps the loudness rule out.
    const Genome root = with(base, {{param_id::oscLevel(3), 50}});
    struct Case {
        const char* label;
        std::vector<ModAssignment> parentRows, childRows, wantRows;
        double wantLevel;
        bool breach;
    };
    const std::vector<Case> kCases = {
        {"a new LFO row is shrunk",
         {},
         {{src::kLfo1, param_id::oscLevel(3), 0.45}},
         {{src::kLfo1, param_id::oscLevel(3), 0.4}},
         50,
         true},
        {"an inherited row stays, the level rises",
         {{src::kLfo1, param_id::oscLevel(3), 0.45}},
         {{src::kLfo1, param_id::oscLevel(3), 0.45}},
         {{src::kLfo1, param_id::oscLevel(3), 0.45}},
         55,
         true},
        {"a rising envelope does not count",
         {},
         {{src::kEnv2, param_id::oscLevel(3), 0.5}},
         {{src::kEnv2, param_id::oscLevel(3), 0.5}},
         50,
         false},
        {"a falling envelope does",
         {},
         {{src::kEnv2, param_id::oscLevel(3), -0.45}},
         {{src::kEnv2, param_id::oscLevel(3), -0.4}},
         50,
         true},
        {"only rows that swing are shrunk",
         {},
         {{src::kEnv2, param_id::oscLevel(3), -0.45}, {src::kVelocity, param_id::oscLevel(3), 0.3}},
         {{src::kEnv2, param_id::oscLevel(3), -0.4}, {src::kVelocity, param_id::oscLevel(3), 0.3}},
         50,
         true},
    };
    for (const auto& c : kCases) {
        Genome parent = with(base, {{param_id::oscLevel(3), 80}});
        parent.rows = c.parentRows;
        Genome child = with(base, {{param_id::oscLevel(3), 50}});
        child.rows = c.childRows;
        const auto out = guard(child, parent, root, "G13 carrier swing: ");
        const std::vector<std::string> want =
            c.breach ? std::vector<std::string>{"G13 carrier swing: Op4 can swing to silence"}
                     : std::vector<std::string>{};
        EXPECT_EQ(out.messages, want) << c.label;
        ASSERT_EQ(out.child.rows.size(), c.wantRows.size()) << c.label;
        for (std::size_t i = 0; i < c.wantRows.size(); ++i)
            EXPECT_NEAR(out.child.rows[i].depth, c.wantRows[i].depth, 1e-12) << c.label;
        // The level is compared within 1e-9 because repair computes it.
        EXPECT_NEAR(out.child.value(param_id::oscLevel(3), -1), c.wantLevel, 1e-9) << c.label;
    }

    // The cutoff of a low-pass filter; other responses are left alone.
    for (const double type : {1.0, 9.0, 5.0}) {
        // The parent holds the cutoff at 0.3. An LFO row of 0.25 under type 1 is cut to 0.1 with
        // one message, while types 9 and 5 keep 0.25 silently.
        const Genome parent =
            with(base, {{param_id::kFilterType, type}, {param_id::kFilterFreq, plain(param_id::kFilterFreq, 0.3)}});
        Genome child = parent;
        child.rows = {{src::kLfo1, param_id::kFilterFreq, 0.25}};
        const auto out = guard(child, parent, "G14 cutoff swing: ");
        const bool lowPass = type == 1.0;
        EXPECT_EQ(out.messages.size(), lowPass ? 1u : 0u) << type;
        EXPECT_NEAR(out.child.rows[0].depth, lowPass ? 0.1 : 0.25, 1e-9) << type;
    }
}

TEST_F(GuardRules, Loudness) {
    const double rootLoudness = std::pow(0.8, 1.4);  // Op4 at 80
    const auto levelFor = [](double loudness) { return 100.0 * std::pow(loudness, 1.0 / 1.4); };
    struct Case {
        const char* label;
        double ratio;   // child loudness / root loudness
        double target;  // of the repair, / root loudness; 0: no repair
    };
    const Case kCases[] = {
        {"too quiet", 0.69, 1.02 * 0.7},
        {"too loud", 1.35, 0.98 * 1.3},
        {"within the band", 1.0, 0.0},
        {"at the lower edge", 0.7, 0.0},
    };
    for (const auto& c : kCases) {
        // The child differs from base only in Op4's level.
        const Genome child = with(base, {{param_id::oscLevel(3), levelFor(c.ratio * rootLoudness)}});
        const auto out = guard(child, base, "G2 loudness: ");
        ASSERT_EQ(out.messages.size(), c.target > 0.0 ? 1u : 0u) << c.label;
        if (c.target > 0.0) {
            const std::string want = "G2 loudness: loudness " + Guard::number(c.ratio * rootLoudness) + " outside [" +
                                     Guard::number(0.7 * rootLoudness) + ", " + Guard::number(1.3 * rootLoudness) + "]";
            EXPECT_EQ(out.messages[0], want) << c.label;
            EXPECT_NEAR(rolesOf(out.child).totalLoudness, c.target * rootLoudness, 1e-6) << c.label;
        }
    }
    // A nearly silent root switches the rule off.
    const Genome quietRoot = with(base, {{param_id::oscLevel(3), levelFor(0.04)}});
    EXPECT_TRUE(guard(with(base, {{param_id::oscLevel(3), 100}}), base, quietRoot, "G2 loudness: ").messages.empty());

    // Too quiet with nothing left to raise: no message; sub below full can rise.
    Genome loudRoot =
        with(base, {{param_id::oscLevel(0), 100}, {param_id::oscLevel(2), 100}, {param_id::oscLevel(3), 100}});
    // Three operators at full make this root louder than any single carrier can reach.
    loudRoot.graph = dsp::AlgoGraph::fromCode(0x0D00);
    const Genome full = with(base, {{param_id::oscLevel(3), 100}});
    // Op4 at 100, and sub at 100, leave nothing to raise, so there is no message. Sub at 30 is
    // raised with one message.
    EXPECT_TRUE(guard(full, full, loudRoot, "G2 loudness: ").messages.empty());
    EXPECT_TRUE(guard(with(full, {{param_id::kSubLevel, 100}}), full, loudRoot, "G2 loudness: ").messages.empty());
    const auto raised = guard(with(full, {{param_id::kSubLevel, 30}}), full, loudRoot, "G2 loudness: ");
    EXPECT_EQ(raised.messages.size(), 1u);
    EXPECT_GT(raised.child.value(param_id::kSubLevel, 0), 30.0);
}

TEST_F(GuardRules, Effects) {
    // Sets the value at id 5000 + 32·e to 1 for all six effects, then to 0 for those listed. The
    // checks below count an effect as on when its value is under 0.5.
    const auto active = [](std::initializer_list<int> effects) {
        Values v;
        for (int e = 0; e < 6; ++e) v.push_back({5000u + 32u * e, 1.0});
        for (int e : effects) v.push_back({5000u + 32u * e, 0.0});
        return v;
    };
    const std::string flipped = "G15 effect limits: more than one bypass flipped";
    const std::string tooMany = "G15 effect limits: too many effects active";
    struct Switching {
        const char* label;
        Values parent, child;
        std::vector<std::string> messages;
        std::vector<int> wantActive;
    };
    // {0} to {1,2} is one flip too many and ends with none on. {0,1} to {0,1,2,3} gives both
    // messages and keeps {0,1,2}. Four to five keeps {0,1,2,3}. Swapping 3 for 4 is reported as
    // flips and keeps {0,1,2}.
    const std::vector<Switching> kSwitching = {
        {"one off, two on", active({0}), active({1, 2}), {flipped}, {}},
        {"two to four", active({0, 1}), active({0, 1, 2, 3}), {flipped, tooMany}, {0, 1, 2}},
        {"four to five", active({0, 1, 2, 3}), active({0, 1, 2, 3, 4}), {tooMany}, {0, 1, 2, 3}},
        {"four to four others", active({0, 1, 2, 3}), active({0, 1, 2, 4}), {flipped}, {0, 1, 2}},
    };
    for (const auto& c : kSwitching) {
        const Genome parent = with(base, c.parent);
        // The child is built on base, so its effect values come only from the case.
        const auto out = guard(with(base, c.child), parent, "G15 effect limits: ");
        EXPECT_EQ(out.messages, c.messages) << c.label;
        std::vector<int> on;
        for (int e = 0; e < 6; ++e)
            if (out.child.value(5000u + 32u * e, 1) < 0.5) on.push_back(e);
        EXPECT_EQ(on, c.wantActive) << c.label;
    }

    struct Setting {
        const char* label;
        Values values;  // on parent and child alike
        Values child;
        std::uint32_t id;
        double want;
        const char* message;
    };
    // Reverb mix is capped at 60, and hall time at 7 while the plate keeps 9. Delay mix is capped
    // at 70, and delay regen at -3, or at the parent's -2. Shift is held to the parent's -40.
    // Compressor time is at least 15 unless the parent ran faster. Kessan floors depend on the
    // algorithm: knob 2 at 50 under algorithm 4, knob 1 at 50 under 9, knob 3 at 30 under 12.
    // Under 6, knob 1 is held to 80 and knob 2 to 70. A bypassed Kessan is not checked.
    const std::vector<Setting> kSettings = {
        {"reverb mix",
         {{param_id::fxBypass(2), 0}, {param_id::fxMix(2), 50}},
         {{param_id::fxMix(2), 70}},
         param_id::fxMix(2),
         60,
         "G15 effect limits: reverb mix over cap"},
        {"reverb time of a hall",
         {{param_id::fxBypass(2), 0}, {param_id::kHalAlgorithm, 2}},
         {{param_id::kHalTime, 9}},
         param_id::kHalTime,
         7,
         "G15 effect limits: reverb time over cap"},
        {"reverb time of a plate",
         {{param_id::fxBypass(2), 0}, {param_id::kHalAlgorithm, 0}},
         {{param_id::kHalTime, 9}},
         param_id::kHalTime,
         9,
         nullptr},
        {"delay mix",
         {{param_id::fxBypass(1), 0}, {param_id::fxMix(1), 50}},
         {{param_id::fxMix(1), 80}},
         param_id::fxMix(1),
         70,
         "G15 effect limits: delay mix over cap"},
        {"delay regen",
         {{param_id::fxBypass(1), 0}},
         {{param_id::kEchRegen, -1}},
         param_id::kEchRegen,
         -3,
         "G15 effect limits: delay regen over cap"},
        {"delay regen under a parent at -2",
         {{param_id::fxBypass(1), 0}, {param_id::kEchRegen, -2}},
         {{param_id::kEchRegen, -1}},
         param_id::kEchRegen,
         -2,
         "G15 effect limits: delay regen over cap"},
        {"frequency shift",
         {{param_id::fxBypass(3), 0}, {param_id::kLunShiftAmount, -40}},
         {{param_id::kLunShiftAmount, -50}},
         param_id::kLunShiftAmount,
         -40,
         "G15 effect limits: frequency shift over cap"},
        {"clip lows",
         {{param_id::fxBypass(4), 0}, {param_id::kKesAlgorithm, 4}, {param_id::kKesKnob3, 60}},
         {{param_id::kKesKnob2, 10}},
         param_id::kKesKnob2,
         50,
         "G15 effect limits: Kessan knob under its algorithm's floor"},
        {"clip lows while bypassed",
         {{param_id::fxBypass(4), 1}, {param_id::kKesAlgorithm, 4}, {param_id::kKesKnob3, 60}},
         {{param_id::kKesKnob2, 10}},
         param_id::kKesKnob2,
         10,
         nullptr},
        {"degrade rate at 80",
         {{param_id::fxBypass(4), 0}, {param_id::kKesAlgorithm, 6}},
         {{param_id::kKesKnob1, 80}},
         param_id::kKesKnob1,
         80,
         nullptr},
        {"degrade rate over 80",
         {{param_id::fxBypass(4), 0}, {param_id::kKesAlgorithm, 6}},
         {{param_id::kKesKnob1, 81}},
         param_id::kKesKnob1,
         80,
         "G15 effect limits: degrade rate too low"},
        {"degrade bits",
         {{param_id::fxBypass(4), 0}, {param_id::kKesAlgorithm, 6}},
         {{param_id::kKesKnob2, 71}},
         param_id::kKesKnob2,
         70,
         "G15 effect limits: degrade bits too few"},
        {"octaver dry",
         {{param_id::fxBypass(4), 0}, {param_id::kKesAlgorithm, 9}},
         {{param_id::kKesKnob1, 10}},
         param_id::kKesKnob1,
         50,
         "G15 effect limits: Kessan knob under its algorithm's floor"},
        {"tube clip mix",
         {{param_id::fxBypass(4), 0}, {param_id::kKesAlgorithm, 12}},
         {{param_id::kKesKnob3, 10}},
         param_id::kKesKnob3,
         30,
         "G15 effect limits: Kessan knob under its algorithm's floor"},
        {"compressor time",
         {{param_id::fxBypass(0), 0}, {param_id::kBrannockTime, 50}},
         {{param_id::kBrannockTime, 5}},
         param_id::kBrannockTime,
         15,
         "G15 effect limits: Brannock time under floor"},
        {"compressor time under a fast parent",
         {{param_id::fxBypass(0), 0}, {param_id::kBrannockTime, 5}},
         {{param_id::kBrannockTime, 5}},
         param_id::kBrannockTime,
         5,
         nullptr},
    };
    for (const auto& c : kSettings) {
        const Genome parent = with(base, c.values);
        // Parent and child share the case's values, and the child adds its own on top.
        const auto out = guard(with(parent, c.child), parent, "G15 effect limits: ");
        EXPECT_EQ(out.messages, onlyIf(c.message)) << c.label;
        EXPECT_EQ(out.child.value(c.id, -1), c.want) << c.label;
    }
}

// LFO1 shape 90 is pulled to 80 when LFO1 feeds an operator level or pitch. Rows into the cutoff,
// or from LFO2, leave it at 90.
TEST_F(GuardRules, SquareLfos) {
    struct Case {
        const char* label;
        ModAssignment row;
        double want;
    };
    const Case kCases[] = {
        {"on a level", {src::kLfo1, param_id::oscLevel(3), 0.1}, 80},
        {"on a pitch", {src::kLfo1, param_id::oscPitch(3), 0.01}, 80},
        {"on the cutoff", {src::kLfo1, param_id::kFilterFreq, 0.1}, 90},
        {"the other LFO", {src::kLfo2, param_id::oscLevel(3), 0.1}, 90},
    };
    for (const auto& c : kCases) {
        Genome child = with(base, {{param_id::lfoShape(0), 90}});
        child.rows = {c.row};
        EXPECT_EQ(guard(child, base, "G16 smooth lfo: ").child.value(param_id::lfoShape(0), -1), c.want) << c.label;
    }
}

TEST_F(GuardRules, Sequencer) {
    Values flat;
    // Every step is set to 0 first; with applies entries in order, so the later step 15 entry of
    // 50 wins.
    for (std::uint32_t i = 0; i < 16; ++i) flat.push_back({param_id::seqStepValue(i), 0.0});
    flat.push_back({param_id::seqStepValue(15), 50.0});  // one note is still a flat lane
    const Genome lane = with(base, flat);

    struct Case {
        const char* label;
        std::uint64_t seed;
    };
    // Seeds whose first draws rest on seven or all eight steps: the lane
    // still ends with two notes.
    const Case kCases[] = {{"ordinary seed", 1}, {"one note drawn", 227}, {"no note drawn", 5545}};
    // Whatever the seed, repair must leave at least two of the first eight steps at magnitude 20
    // or more, leave steps 8 to 15 alone, produce a child the rule accepts, and give the same
    // values for the same seed.
    for (const auto& c : kCases) {
        Genome child = lane;
        child.seed = c.seed;
        child.rows = {{src::kSeq, param_id::kFilterFreq, 0.2}};
        const auto out = guard(child, lane, "G17 sequencer limits: ");
        EXPECT_EQ(out.messages, std::vector<std::string>{"G17 sequencer limits: flat sequencer lane"}) << c.label;
        int notes = 0;
        for (std::uint32_t i = 0; i < 8; ++i)
            notes += std::abs(out.child.value(param_id::seqStepValue(i), 0)) >= 20.0 ? 1 : 0;
        EXPECT_GE(notes, 2) << c.label;
        for (std::uint32_t i = 8; i < 16; ++i)
            EXPECT_EQ(out.child.value(param_id::seqStepValue(i), -1), lane.value(param_id::seqStepValue(i), -2));
        EXPECT_TRUE(guard(out.child, lane, "G17 sequencer limits: ").messages.empty()) << c.label;
        // The same child is mended the same way.
        EXPECT_EQ(guard(child, lane, "G17 sequencer limits: ").child.values, out.child.values) << c.label;
    }
    // A parent that already played the lane keeps it flat.
    Genome parent = lane;
    // The parent already drove a row from the sequencer, so the flat lane is inherited and
    // accepted.
    parent.rows = {{src::kSeq, param_id::oscLevel(0), 0.1}};
    Genome child = lane;
    child.rows = {{src::kSeq, param_id::kFilterFreq, 0.2}};
    EXPECT_TRUE(guard(child, parent, "G17 sequencer limits: ").messages.empty());

    struct Value {
        const char* label;
        Values parent, child;
        std::vector<ModAssignment> rows;
        std::uint32_t id;
        double want;
        const char* message;
    };
    const std::vector<ModAssignment> gate = {{src::kSeqGate, param_id::kFilterFreq, 0.2}};
    const std::vector<ModAssignment> onLevel = {{src::kSeq, param_id::oscLevel(3), 0.1},
                                                {src::kSeq, param_id::kFilterFreq, 0.1}};
    // Gate length 100 drops to 98 unless the parent had 100. Slew 1 rises to 2 when the sequencer
    // feeds a level. Seq level 10 rises to 60 unless a macro row opens it. Length 1 becomes 8 even
    // when the parent had length 1.
    const std::vector<Value> kValues = {
        {"gate at the tie cliff",
         {},
         {{param_id::kSeqGateLength, 100}},
         gate,
         param_id::kSeqGateLength,
         98,
         "G17 sequencer limits: seq gate at the tie cliff"},
        {"gate tied in the parent too",
         {{param_id::kSeqGateLength, 100}},
         {{param_id::kSeqGateLength, 100}},
         gate,
         param_id::kSeqGateLength,
         100,
         nullptr},
        {"slew under 2 ms on a level",
         {},
         {{param_id::kSeqSlew, 1}},
         onLevel,
         param_id::kSeqSlew,
         2,
         "G17 sequencer limits: seq slew under 2 ms on level or pitch"},
        {"quiet sequencer",
         {},
         {{param_id::kSeqLevel, 10}},
         onLevel,
         param_id::kSeqLevel,
         60,
         "G17 sequencer limits: seq level under floor"},
        {"quiet sequencer a macro opens",
         {},
         {{param_id::kSeqLevel, 10}},
         {{src::kSeq, param_id::kFilterFreq, 0.1}, {src::kMacro1, param_id::kSeqLevel, 0.5}},
         param_id::kSeqLevel,
         10,
         nullptr},
        {"length 1",
         {{param_id::kSeqLength, 1}},
         {{param_id::kSeqLength, 1}},
         gate,
         param_id::kSeqLength,
         8,
         "G17 sequencer limits: seq length 1"},
    };
    // A lane that plays, so that the flat-lane rule stays out of these cases.
    const Genome playing = with(base, {{param_id::seqStepValue(0), 50}, {param_id::seqStepValue(1), -50}});
    for (const auto& c : kValues) {
        const Genome p = with(playing, c.parent);
        Genome k = with(p, c.child);
        // Rows are replaced whole, so each case sees only its own rows.
        k.rows = c.rows;
        const auto out = guard(k, p, "G17 sequencer limits: ");
        EXPECT_EQ(out.messages, onlyIf(c.message)) << c.label;
        EXPECT_EQ(out.child.value(c.id, -1), c.want) << c.label;
    }
}

// Times are held between 2 and 10000 unless the parent was already outside. A cycling generator's
// rise plus fall must reach 40, so with rise 10, fall 20 goes up to 30. Free mode with cycling off
// goes back to mode 0, unless the parent was set the same way.
TEST_F(GuardRules, FunctionGenerators) {
    struct Case {
        const char* label;
        Values parent, child;
        std::uint32_t id;
        double want;
        const char* message;
    };
    const std::vector<Case> kCases = {
        {"rise under 2 ms",
         {{param_id::funcRise(0), 100}},
         {{param_id::funcRise(0), 1}},
         9000,
         2,
         "G18 function limits: func time outside 2 ms .. 10 s"},
        {"rise as short as the parent's", {{param_id::funcRise(0), 1}}, {{param_id::funcRise(0), 1}}, 9000, 1, nullptr},
        {"fall over 10 s",
         {},
         {{param_id::funcFall(0), 20000}},
         param_id::funcFall(0),
         10000,
         "G18 function limits: func time outside 2 ms .. 10 s"},
        {"cycling too fast",
         {{param_id::funcCycle(0), 1}, {param_id::funcRise(0), 10}, {param_id::funcFall(0), 40}},
         {{param_id::funcFall(0), 20}},
         param_id::funcFall(0),
         30,
         "G18 function limits: cycling func under 40 ms period"},
        {"cycling as fast as the parent",
         {{param_id::funcCycle(0), 1}, {param_id::funcRise(0), 10}, {param_id::funcFall(0), 20}},
         {},
         param_id::funcFall(0),
         20,
         nullptr},
        {"free and never triggered",
         {{param_id::funcMode(0), 0}},
         {{param_id::funcMode(0), 1}, {param_id::funcCycle(0), 0}},
         param_id::funcMode(0),
         0,
         "G18 function limits: dead func feeding a row"},
        {"free like the parent",
         {{param_id::funcMode(0), 1}, {param_id::funcCycle(0), 0}},
         {},
         param_id::funcMode(0),
         1,
         nullptr},
    };
    for (const auto& c : kCases) {
        const Genome parent = with(base, c.parent);
        Genome child = with(parent, c.child);
        // Every case gets the same single row from Func1, since the rules check only generators
        // that feed a row.
        child.rows = {{src::kFunc1, param_id::kFilterFreq, 0.2}};
        const auto out = guard(child, parent, "G18 function limits: ");
        EXPECT_EQ(out.messages, onlyIf(c.message)) << c.label;
        EXPECT_EQ(out.child.value(c.id, -1), c.want) << c.label;
    }
    // Without rows from the generator nothing is checked.
    const Genome parent = with(base, {{param_id::funcRise(0), 100}});
    // The same short rise that the first case reports passes silently here, because no row reads
    // the generator.
    EXPECT_TRUE(guard(with(parent, {{param_id::funcRise(0), 1}}), parent, "G18 function limits: ").messages.empty());
}

}  // namespace
}  // namespace tarnwick::genetics
