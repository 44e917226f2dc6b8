// capture and applyGenome against a real rig: what reaches the host, and
// how the rig's rows end up.
#include "genetics/Genome.h"

#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

namespace tarnwick::genetics {
namespace {

using UiEvent = ParameterRig::UiEvent;

// Accepts every event and keeps them in arrival order, so tests can check the kind, id and order
// of what the rig sends to the host.
struct RecordingSink final : ParameterRig::UiEventSink {
    std::vector<UiEvent> events;
    bool tryPush(const UiEvent& e) override {
        events.push_back(e);
        return true;
    }
};

// Flushes the rig's pending host events into a fresh sink and returns them. Tests rely on this
// emptying the queue: the fixture drains after setup, and the empty results expected later depend
// on it.
std::vector<UiEvent> drain(ParameterRig& rig) {
    RecordingSink sink;
    rig.flushToHost(&sink);
    return sink.events;
}

std::vector<std::int32_t> changeCounts(const ParameterRig& rig) {
    std::vector<std::int32_t> counts;
    // byIndex returns null past the last parameter, which ends the loop. The for init-statement
    // keeps i scoped to the loop.
    for (std::size_t i = 0; const Parameter* p = rig.byIndex(i); ++i) counts.push_back(p->changeCount.load());
    return counts;
}

// Turns rows into (source, target, depth) tuples so whole row lists compare in order with
// EXPECT_EQ.
std::vector<std::tuple<int, std::uint32_t, double>> rowsOf(const std::vector<ModAssignment>& rows) {
    std::vector<std::tuple<int, std::uint32_t, double>> out;
    for (const auto& r : rows) out.emplace_back(r.source, r.target, r.depth);
    return out;
}

class GenomeRig : public ::testing::Test {
protected:
    // Two rows with depths, a Q of 40 and a reversed effect order give capture more than defaults
    // to copy. The final drain discards the events this setup queued.
    GenomeRig() {
        rig.addModAssignment(3, param_id::oscLevel(0));
        rig.setModDepth(3, param_id::oscLevel(0), 0.25);
        rig.addModAssignment(1, param_id::kFilterFreq);
        rig.setModDepth(1, param_id::kFilterFreq, -0.5);
        rig.setFromUi(param_id::kFilterQ, 40.0);
        rig.setFxOrder({5, 4, 3, 2, 1, 0});
        drain(rig);
    }
    ParameterRig rig;
};

// A parameter is breedable when it is not hidden, not a device setting, and has a category other
// than None. Capture must hold exactly those ids, each at the rig's plain value, and none of the
// rest.
TEST_F(GenomeRig, CaptureTakesTheBreedablePatch) {
    const Genome g = capture(rig);
    for (std::size_t i = 0; const Parameter* p = rig.byIndex(i); ++i) {
        const ParamDesc& d = *p->descriptor;
        const bool breedable = !d.hidden && !d.deviceSetting && categoryOf(d.id) != Category::None;
        EXPECT_EQ(g.values.count(d.id), breedable ? 1u : 0u) << d.id;
        if (breedable) {
            EXPECT_EQ(g.value(d.id, -1), p->plain()) << d.id;
        }
    }
    EXPECT_EQ(g.value(param_id::kFilterQ, -1), 40.0);
    EXPECT_EQ(g.values.count(param_id::kMasterLevel), 0u) << "frozen";
    EXPECT_EQ(g.values.count(param_id::kMpeMode), 0u) << "device setting";
    EXPECT_EQ(g.values.count(param_id::funcIn(0)), 0u) << "hidden";
    EXPECT_EQ(rowsOf(g.rows), rowsOf(rig.modAssignments()));
    // The graph comes from the rig's active graph. Generation, seed, changes, touched, label and
    // name all start empty or zero.
    EXPECT_EQ(g.graph, rig.activeGraph());
    EXPECT_EQ(g.fxOrder, (std::array<std::int32_t, 6>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(g.generation, 0);
    EXPECT_EQ(g.seed, 0u);
    EXPECT_TRUE(g.changes.empty());
    EXPECT_TRUE(g.touched.empty());
    EXPECT_TRUE(g.label.empty());
    EXPECT_TRUE(g.name.empty());
}

// Applying what was just captured must send no host events, move no change counter, and leave the
// same rows in the same order.
TEST_F(GenomeRig, ApplyingTheCapturedPatchChangesNothing) {
    const auto counts = changeCounts(rig);
    const auto rows = rowsOf(rig.modAssignments());
    applyGenome(rig, capture(rig));
    EXPECT_TRUE(drain(rig).empty());
    EXPECT_EQ(changeCounts(rig), counts);
    EXPECT_EQ(rowsOf(rig.modAssignments()), rows);
}

TEST_F(GenomeRig, ChangedValuesGoThroughGestures) {
    Genome g = capture(rig);
    g.values[param_id::kFilterQ] = 250.0;  // clamped to 100
    g.values[param_id::oscWarp(0)] = -30.0;
    g.values[999999] = 1.0;  // not in the rig: skipped
    // The level is set to its current value, so it must produce no events.
    g.values[param_id::oscLevel(0)] = rig.byId(param_id::oscLevel(0))->plain();
    const std::int32_t before = rig.byId(param_id::kFilterQ)->changeCount.load();
    applyGenome(rig, g);
    const auto events = drain(rig);
    // Six events are two gestures of three: begin, value, end. Only warp and Q changed, and the
    // unknown id and the unchanged level add nothing. Warp is expected before Q.
    ASSERT_EQ(events.size(), 6u);
    const std::uint32_t order[] = {param_id::oscWarp(0), param_id::kFilterQ};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events[3 * i].kind, UiEvent::kGestureBegin);
        EXPECT_EQ(events[3 * i + 1].kind, UiEvent::kValue);
        EXPECT_EQ(events[3 * i + 2].kind, UiEvent::kGestureEnd);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(events[3 * i + j].id, order[i]);
    }
    EXPECT_EQ(rig.byId(param_id::kFilterQ)->plain(), 100.0);
    EXPECT_EQ(rig.byId(param_id::oscWarp(0))->plain(), -30.0);
    // The clamped Q write still counts as exactly one change.
    EXPECT_EQ(rig.byId(param_id::kFilterQ)->changeCount.load(), before + 1);
}

// Algorithm 4 is a factory slot: the genome's graph is ignored, and the active graph becomes that
// factory graph. Algorithm 10 stores the genome's graph as the custom graph and makes it active.
TEST_F(GenomeRig, CustomGraphIsStoredForTheCustomSlotOnly) {
    const dsp::AlgoGraph custom{0x21, 0x0A};
    const dsp::AlgoGraph original = rig.customGraph.load();
    ASSERT_NE(original, custom);

    Genome factory = capture(rig);
    factory.values[param_id::kAlgorithm] = 4.0;
    factory.graph = custom;
    applyGenome(rig, factory);
    EXPECT_EQ(rig.customGraph.load(), original) << "a factory slot leaves the custom bytes";
    EXPECT_EQ(rig.activeGraph(), dsp::AlgoGraph::fromCode(dsp::factoryGraph(4)));

    Genome g = capture(rig);
    g.values[param_id::kAlgorithm] = 10.0;
    g.graph = custom;
    // Drains first so only the second apply's events are counted.
    drain(rig);
    applyGenome(rig, g);
    EXPECT_EQ(rig.customGraph.load(), custom);
    EXPECT_EQ(rig.activeGraph(), custom);
    const auto events = drain(rig);
    // Only the algorithm change produces a gesture triplet; storing the custom graph adds no event
    // of its own.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].id, param_id::kAlgorithm);
}

// Each case starts from a rig holding rows for sources 3 and 1 and applies a genome carrying the
// case's rows. The result follows the genome's order. Rows the rig refuses are dropped without
// disturbing the rest: here source 2 into envDecay(1), source 0 into oscLevel(0) and source 7 into
// lfoSync(0).
TEST_F(GenomeRig, RowsAreEditedAndRebuiltInTheGenomesOrder) {
    struct Case {
        const char* label;
        std::vector<ModAssignment> rows;
        std::vector<std::tuple<int, std::uint32_t, double>> want;
    };
    const std::vector<Case> kCases = {
        {"depth changed, row added",
         {{3, param_id::oscLevel(0), 0.75}, {1, param_id::kFilterFreq, -0.5}, {4, param_id::oscWarp(0), 0.3}},
         {{3, param_id::oscLevel(0), 0.75}, {1, param_id::kFilterFreq, -0.5}, {4, param_id::oscWarp(0), 0.3}}},
        {"row removed", {{1, param_id::kFilterFreq, -0.5}}, {{1, param_id::kFilterFreq, -0.5}}},
        {"reordered",
         {{1, param_id::kFilterFreq, -0.5}, {3, param_id::oscLevel(0), 0.25}},
         {{1, param_id::kFilterFreq, -0.5}, {3, param_id::oscLevel(0), 0.25}}},
        {"refused rows dropped",
         {{2, param_id::envDecay(1), 0.5},
          {3, param_id::oscLevel(0), 0.25},
          {0, param_id::oscLevel(0), 0.5},
          {7, param_id::lfoSync(0), 0.5},
          {1, param_id::kFilterFreq, -0.5}},
         {{3, param_id::oscLevel(0), 0.25}, {1, param_id::kFilterFreq, -0.5}}},
        {"refused row and reorder",
         {{1, param_id::kFilterFreq, -0.5}, {2, param_id::envDecay(1), 0.5}, {3, param_id::oscLevel(0), 0.25}},
         {{1, param_id::kFilterFreq, -0.5}, {3, param_id::oscLevel(0), 0.25}}},
        {"no rows", {}, {}},
    };
    for (const auto& c : kCases) {
        // A fresh rig per case keeps one case's rows from leaking into the next.
        ParameterRig fresh;
        fresh.addModAssignment(3, param_id::oscLevel(0));
        fresh.setModDepth(3, param_id::oscLevel(0), 0.25);
        fresh.addModAssignment(1, param_id::kFilterFreq);
        fresh.setModDepth(1, param_id::kFilterFreq, -0.5);
        Genome g = capture(fresh);
        g.rows = c.rows;
        applyGenome(fresh, g);
        EXPECT_EQ(rowsOf(fresh.modAssignments()), c.want) << c.label;
        // Row changes must reach the rig without any parameter gesture events.
        EXPECT_TRUE(drain(fresh).empty()) << c.label << ": row edits send no parameter events";
    }
}

}  // namespace
}  // namespace tarnwick::genetics
