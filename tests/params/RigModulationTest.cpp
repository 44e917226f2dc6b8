// The rig's modulation rows: routing rules, editing, and what a publication
// holds for the engine and the engine bridge.
#include "params/ModDestLookup.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tarnwick {
namespace {

namespace src = dsp::source;

// The first parameter the matrix modulates at parameter level.
Parameter* firstGlobalTarget(ParameterRig& rig) {
    // Scans in index order, so the result is the lowest-indexed parameter whose globalTarget is
    // set, or null when no parameter has it.
    for (std::size_t i = 0; i < rig.size(); ++i)
        if (rig.byIndex(i)->globalTarget) return rig.byIndex(i);
    return nullptr;
}

TEST(RigModulation, RoutingRules) {
    struct Case {
        const char* label;
        dsp::ModSource source;
        std::uint32_t id;
        bool allowed;
    };
    const Case cases[] = {
        {"env 1 onto its own attack", src::kEnv1, 4000, false},
        {"env 2 onto env 1's attack", src::kEnv2, 4000, true},
        {"env 2 onto its own block", src::kEnv2, param_id::envAttack(1), false},
        {"LFO 2 onto its own rate", src::kLfo2, param_id::lfoRate(1), false},
        {"LFO 2 onto LFO 1's rate", src::kLfo2, 7000, true},
        {"LFO 1 onto its own rate", src::kLfo1, 7000, false},
        {"sync switch is not modulatable", src::kVelocity, param_id::lfoSync(0), false},
        {"source 0", 0, param_id::kFilterFreq, false},
        {"source 30", 30, param_id::kFilterFreq, false},
        {"last source", src::kSlide, param_id::kFilterFreq, true},
        {"unknown id", src::kVelocity, 999999, false},
        {"not modulatable (master)", src::kMacro1, param_id::kMasterLevel, false},
    };
    ParameterRig rig;
    // All cases share this one assertion, so the streamed label is what names the failing case.
    for (const Case& c : cases) EXPECT_EQ(rig.routingAllowed(c.source, c.id), c.allowed) << c.label;
    // The rule alone knows nothing of the table.
    EXPECT_FALSE(routingIsSupported(src::kEnv1, 4015));
    EXPECT_TRUE(routingIsSupported(src::kEnv1, param_id::envAttack(1)));
    // Source 200 passes the free rule here, while the rig refused source 30 above, so the source
    // range is checked by routingAllowed and not by routingIsSupported.
    EXPECT_TRUE(routingIsSupported(200, 4000));
}

TEST(RigModulation, EditingKeepsPairsUniqueDepthsInRangeAndOrder) {
    ParameterRig rig;
    const std::uint32_t a = param_id::oscLevel(0), b = param_id::kFilterFreq, c = param_id::kFilterQ;
    // These three rows are added in this order, and the comparisons below expect exactly this
    // order back.
    ASSERT_TRUE(rig.addModAssignment(src::kVelocity, a));
    ASSERT_TRUE(rig.addModAssignment(src::kVelocity, b));
    ASSERT_TRUE(rig.addModAssignment(src::kEnv2, c));
    rig.setModDepth(src::kVelocity, a, 0.25);
    EXPECT_FALSE(rig.addModAssignment(src::kVelocity, a));  // exists: refused, depth kept
    EXPECT_FALSE(rig.addModAssignment(src::kEnv1, 4000));   // not allowed
    // Out-of-range and not-a-number depths are still stored: 1.7 comes back as 1.0 and NaN as 0.0
    // in the comparison below.
    rig.setModDepth(src::kVelocity, b, 1.7);
    rig.setModDepth(src::kEnv2, c, std::numeric_limits<double>::quiet_NaN());
    rig.setModDepth(src::kLfo1, c, 0.5);  // no such row: nothing
    // The refused duplicate, the refused routing and the depth set on a missing row leave no
    // trace; only the three added rows remain.
    EXPECT_EQ(rig.modAssignments(),
              (std::vector<ModAssignment>{{src::kVelocity, a, 0.25}, {src::kVelocity, b, 1.0}, {src::kEnv2, c, 0.0}}));

    // Removing the middle row keeps the other two in their original order.
    rig.removeModAssignment(src::kVelocity, b);
    rig.removeModAssignment(src::kVelocity, b);  // gone already: nothing
    EXPECT_EQ(rig.modAssignments(), (std::vector<ModAssignment>{{src::kVelocity, a, 0.25}, {src::kEnv2, c, 0.0}}));
}

TEST(RigModulation, PublicationSplitsVoiceAndParameterRoutes) {
    ParameterRig rig;
    Parameter* global = firstGlobalTarget(rig);
    ASSERT_NE(global, nullptr);
    const std::uint32_t pitch = param_id::oscPitch(1);
    ASSERT_TRUE(rig.addModAssignment(src::kEnv1, pitch));
    rig.setModDepth(src::kEnv1, pitch, 0.5);
    ASSERT_TRUE(rig.addModAssignment(src::kLfo1, paramForDestination(dsp::dest::kFunc1Input)));
    ASSERT_TRUE(rig.addModAssignment(src::kLfo1, paramForDestination(dsp::dest::kFunc2Input)));
    ASSERT_TRUE(rig.addModAssignment(src::kLfo1, paramForDestination(dsp::dest::kSeqClock)));
    ASSERT_TRUE(rig.addModAssignment(src::kPressure, global->descriptor->id));
    rig.setModDepth(src::kPressure, global->descriptor->id, -0.3);
    ASSERT_TRUE(rig.addModAssignment(src::kMacro1, global->descriptor->id));  // macros keep no voice source alive

    const PublishedModulation& p = rig.latestModulation();
    const dsp::ModMatrix& m = p.matrix;
    // The test makes eight editing calls (six adds, two depth sets), and a fresh rig reaches
    // generation 8 after them.
    EXPECT_EQ(m.generation, 8u);  // one publish per change
    // The pitch row and the three LFO rows make the four voice routes; the pressure and macro rows
    // on the parameter-level target go to paramRoutes instead.
    ASSERT_EQ(m.count, 4);
    const dsp::ModDest pitchDest = destinationForParam(pitch);
    EXPECT_EQ(m.routes[0].source, src::kEnv1);
    EXPECT_EQ(m.routes[0].dest, pitchDest);
    // Both depth and base pass through depthToEngineUnits for the route's destination, with base
    // taken from a depth of 0.
    EXPECT_EQ(m.routes[0].depth, depthToEngineUnits(pitchDest, 0.5));
    EXPECT_EQ(m.routes[0].base, depthToEngineUnits(pitchDest, 0.0));
    // Slots past count are marked kNone, so a reader can see where the used routes end.
    EXPECT_EQ(m.routes[4].dest, dsp::dest::kNone);  // empty slot
    EXPECT_EQ(m.fnInputs, 3);
    EXPECT_EQ(m.seqClock, 1);
    // The mask is compared whole, so only the pressure bit may be set even though envelope, LFO
    // and macro rows are also routed.
    EXPECT_EQ(m.sourceMask, 1u << dsp::voiceSourceIndex(src::kPressure));

    ASSERT_EQ(p.paramRoutes.count, 2);
    EXPECT_EQ(p.paramRoutes.routes[0].param, global);
    // Unlike the matrix depth above, this depth is the plain value narrowed to float, with no
    // engine-unit conversion.
    EXPECT_EQ(p.paramRoutes.routes[0].depth, static_cast<float>(-0.3));  // unscaled
    EXPECT_EQ(p.paramRoutes.routes[1].source, src::kMacro1);
}

TEST(RigModulation, OnlySixtyFourVoiceRoutesSound) {
    ParameterRig rig;
    int added = 0;
    // Tries every source and destination pair, each mapped back to a parameter, and counts only
    // the adds the rig accepts until 65 rows exist.
    for (dsp::ModSource s = src::kVelocity; s <= src::kLast && added < 65; ++s)
        for (dsp::ModDest d = 0; d < dsp::dest::kNone && added < 65; ++d)
            if (rig.addModAssignment(s, paramForDestination(d))) ++added;
    ASSERT_EQ(added, 65);
    // All 65 rows are kept as assignments, but the matrix holds 64 routes.
    EXPECT_EQ(rig.latestModulation().matrix.count, 64);

    const ModAssignment last = rig.modAssignments().back();
    const ModAssignment first = rig.modAssignments().front();
    // Removing the first row frees a slot, and the 65th row, which had no slot before, must now
    // appear as route 63.
    rig.removeModAssignment(first.source, first.target);
    const dsp::ModMatrix& m = rig.latestModulation().matrix;
    EXPECT_EQ(m.count, 64);
    EXPECT_EQ(m.routes[63].source, last.source);
    EXPECT_EQ(m.routes[63].dest, destinationForParam(last.target));
}

}  // namespace
}  // namespace tarnwick
