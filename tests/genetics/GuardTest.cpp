/*
 * Tests for the genome guard, which runs numbered rules over a child genome against its parent and
 * a root. It has two modes. `check` reports each breach as a message and leaves the genome it is
 * given untouched. `repair` writes fixes into the child and logs each one as a `kRepair` change.
 * The fixture points the context at its own parameter rig before any test runs, and
 * `detail::Guard::set` is tested directly for its clamping and its skipping of equal values.
 */
#include "genetics/Guard.h"

#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarnwick::genetics {
namespace {

// Operator k's level id, spaced 16 apart from the next: k = 0 gives 2001 and k = 3 gives 2049.
std::uint32_t levelId(int k) { return static_cast<std::uint32_t>(2001 + 16 * k); }

// Genomes with the given graph code and operator levels.
Genome voice(std::uint16_t graph, std::array<double, 4> levels) {
    Genome g;
    g.graph = dsp::AlgoGraph::fromCode(graph);
    // Every operator gets a level entry, including the zeros, so tests can compare whole value
    // maps.
    for (int k = 0; k < 4; ++k) g.values[levelId(k)] = levels[k];
    g.generation = 1;
    return g;
}

// A root this quiet switches the loudness rule off, so that the cases
// below show the audibility rule alone.
const Genome kSilentRoot = voice(0x0800, {0, 0, 0, 0});

// Keeps only the repair entries from the child's change log, in the order they were logged.
std::vector<Change> repairs(const Genome& g) {
    std::vector<Change> out;
    for (const auto& c : g.changes)
        if (c.kind == change_kind::kRepair) out.push_back(c);
    return out;
}

class Guard : public ::testing::Test {
protected:
    // The context holds only a pointer to the rig, and the rig is a member of the same fixture, so
    // it stays valid for as long as the test runs.
    Guard() { context.rig = &rig; }
    ParameterRig rig;
    Context context;
};

TEST_F(Guard, CleanChildPassesUnchanged) {
    const Genome root = voice(0x0C01, {50, 60, 0, 70});
    Genome child = root;
    EXPECT_TRUE(check(child, root, root, context).empty());
    repair(child, root, root, context);
    EXPECT_TRUE(child.changes.empty());
    EXPECT_EQ(child.values, root.values);
}

// Taken together, the cases show that a sole carrier is raised to the lower of 40 and its parent's
// level, and never lowered. For example, a child at 20 with a parent at 30 gives max(20, min(40,
// 30)) = 30.
TEST_F(Guard, SoleCarrierFloor) {
    struct Case {
        const char* label;
        double child, parent;
        double want;
    };
    const Case kCases[] = {
        {"raised to 40", 20, 55, 40},
        {"raised to the parent's 30", 20, 30, 30},
        {"parent already quieter", 20, 18, 20},
        {"exactly at the floor", 40, 55, 40},
    };
    for (const auto& c : kCases) {
        const Genome parent = voice(0x0800, {0, 0, 0, c.parent});
        Genome child = voice(0x0800, {0, 0, 0, c.child});
        const auto messages = check(child, parent, kSilentRoot, context);
        // Reporting mode mends nothing, so both runs of the rule report.
        const bool breach = c.want != c.child;
        const std::vector<std::string> want(breach ? 2 : 0, "G1 carrier floor: sole carrier below its floor");
        EXPECT_EQ(messages, want) << c.label;
        repair(child, parent, kSilentRoot, context);
        // The default of -1 makes a missing level entry fail the comparison.
        EXPECT_EQ(child.value(levelId(3), -1), c.want) << c.label;
        EXPECT_EQ(repairs(child).size(), breach ? 1u : 0u) << c.label;
    }
}

TEST_F(Guard, NoAudibleCarrier) {
    // Both runs of the rule report in reporting mode.
    const std::vector<std::string> kMessages(2, "G1 carrier floor: no audible carrier with level >= 15");
    // Op2 and Op4 heard, both quiet; the parent's were loud.
    const Genome parent = voice(0x0A21, {50, 70, 50, 45});
    // Both heard carriers sit below 15 (14 and 12), which triggers the rule.
    Genome child = voice(0x0A21, {50, 14, 50, 12});
    const Genome before = child;
    EXPECT_EQ(check(child, parent, kSilentRoot, context), kMessages);
    EXPECT_EQ(child.values, before.values) << "check works on a copy";
    EXPECT_TRUE(child.changes.empty());
    repair(child, parent, kSilentRoot, context);
    // The louder carrier (Op2) comes back to its parent's level.
    EXPECT_EQ(child.value(levelId(1), 0), 70.0);
    EXPECT_EQ(child.value(levelId(3), 0), 12.0);
    ASSERT_EQ(child.changes.size(), 1u);
    EXPECT_EQ(child.changes[0], (Change{change_kind::kRepair, levelId(1), 0, 14.0, 70.0, false, {}}));
    // After one repair, the rule no longer fires.
    EXPECT_TRUE(check(child, parent, kSilentRoot, context).empty());

    // A graph without carriers takes the parent's root carrier, the custom
    // slot, and then the level repair (at least 30).
    Genome deaf = voice(0x0001, {50, 20, 0, 0});
    // The parent's Op4 sits at 25, below 30, so the repair's floor of 30 wins over the parent's
    // level.
    const Genome quietParent = voice(0x0A01, {50, 20, 0, 25});
    EXPECT_EQ(check(deaf, quietParent, kSilentRoot, context), kMessages);
    EXPECT_EQ(deaf.graph.carriers, 0) << "check works on a copy";
    EXPECT_EQ(deaf.values.count(param_id::kAlgorithm), 0u);
    repair(deaf, quietParent, kSilentRoot, context);
    EXPECT_EQ(deaf.graph.carriers, 0x08);
    EXPECT_EQ(deaf.value(param_id::kAlgorithm, -1), 10.0);
    ASSERT_EQ(deaf.changes.size(), 2u);
    EXPECT_EQ(deaf.changes[0].id, param_id::kAlgorithm);
    EXPECT_EQ(deaf.changes[0].kind, change_kind::kRepair);
    // The custom-slot change comes first and the level repair second, each as its own log entry.
    EXPECT_EQ(deaf.changes[1], (Change{change_kind::kRepair, levelId(3), 0, 0.0, 30.0, false, {}}));

    // Under a nearly silent root, sub or noise alone may carry the sound.
    const Genome silentRoot = voice(0x0800, {0, 0, 0, 0});
    Genome subOnly = voice(0x0800, {0, 0, 0, 0});
    subOnly.values[param_id::kSubLevel] = 20.0;
    // A sub level of 20 is enough and 19 is not, so the threshold lies between them.
    EXPECT_TRUE(check(subOnly, silentRoot, silentRoot, context).empty());
    subOnly.values[param_id::kSubLevel] = 19.0;
    EXPECT_EQ(check(subOnly, silentRoot, silentRoot, context), kMessages);
}

TEST_F(Guard, SetClampsAndSkipsEqualValues) {
    const Genome parent = voice(0x0800, {0, 0, 0, 80});
    struct Case {
        const char* label;
        std::uint32_t id;
        double start, write;
        bool logged;
        double want;
    };
    const Case kCases[] = {
        {"within 1e-12", levelId(0), 50, 50 + 5e-13, false, 50},
        {"clamped to what it holds", levelId(0), 100, 150, false, 100},
        {"clamped, then written", levelId(0), 80, 150, true, 100},
        {"unknown id unclamped", 999999, 0, 150, true, 150},
    };
    for (const auto& c : kCases) {
        Genome child = parent;
        child.values[c.id] = c.start;
        // The flag passed as true selects mending mode, where `set` writes and logs.
        detail::Guard guard(child, parent, parent, context, true, nullptr);
        guard.set(c.id, c.write);
        // Every write under level ids is clamped to 100. An id the rig does not know is written as
        // given.
        EXPECT_EQ(child.value(c.id, -1), c.want) << c.label;
        EXPECT_EQ(child.changes.size(), c.logged ? 1u : 0u) << c.label;

        Genome reported = parent;
        reported.values[c.id] = c.start;
        // The same guard built with false is in reporting mode, so `set` must leave the value and
        // the log alone.
        detail::Guard reporter(reported, parent, parent, context, false, nullptr);
        reporter.set(c.id, c.write);
        EXPECT_EQ(reported.value(c.id, -1), c.start) << c.label << ": reporting mode writes nothing";
        EXPECT_TRUE(reported.changes.empty()) << c.label;
    }
    EXPECT_EQ(detail::Guard::number(4.6), "4.600000");
    // `number` prints six decimals and keeps the sign of a value that rounds to zero.
    EXPECT_EQ(detail::Guard::number(-0.0000004), "-0.000000");
}

TEST(GuardRuleNames, EachRuleHasItsTagAndItsOwnName) {
    std::set<std::string> names;
    // Rules 1 to 21 each have a tag that starts with "G<n> " and carries a non-empty name used by
    // no other rule.
    for (int n = 1; n <= 21; ++n) {
        const auto rule = static_cast<detail::Rule>(n);
        const std::string tag = detail::ruleTag(rule);
        const std::string number = "G" + std::to_string(n) + " ";
        ASSERT_EQ(tag.rfind(number, 0), 0u) << tag;
        EXPECT_GT(tag.size(), number.size()) << tag << ": no name";
        EXPECT_TRUE(names.insert(tag.substr(number.size())).second) << tag << ": name used twice";
    }
    // `ruleMessage` joins the tag and the text with ": ".
    EXPECT_EQ(detail::ruleMessage(detail::Rule::GateRelease, "LPG with a release over 5 s"),
              "G21 gate release: LPG with a release over 5 s");
}

}  // namespace
}  // namespace tarnwick::genetics
