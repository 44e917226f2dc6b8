// The tooltip catalogue: every entry complete and reachable, and the lookups' edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

namespace tarnwick::test {
namespace {

// Scans ids 0 to 19999: every non-empty text needs a non-null, non-empty title, a body longer than
// 20 characters and an id the rig knows, and there must be 218 of them, matching parameterCount.
TEST(Tooltips, TwoHundredEighteenCompleteEntriesOfRealParameters) {
    ParameterRig rig;
    int entries = 0;
    for (std::uint32_t id = 0; id < 20000; ++id) {
        const TooltipText t = tooltips::forParameter(id);
        if (t.isEmpty()) continue;
        ++entries;
        ASSERT_NE(t.title, nullptr) << id;
        ASSERT_NE(t.body, nullptr) << id;
        EXPECT_GT(std::strlen(t.title), 0u) << id;
        EXPECT_GT(std::strlen(t.body), 20u) << id << " has a real help text";
        EXPECT_NE(rig.byId(id), nullptr) << id << " is a parameter of the instrument";
    }
    EXPECT_EQ(entries, 218);
    EXPECT_EQ(tooltips::parameterCount(), 218u);
}

TEST(Tooltips, LookupsByIdSourceAndRow) {
    struct Case {
        std::uint32_t id;
        const char* title;  // null: the empty text
    };
    // Three oscillator frequency ids share the title Freq; a null title marks ids with no entry,
    // including 0.
    const Case cases[] = {
        {param_id::oscRatio(1), "Freq"},       {param_id::oscFreqFree(1), "Freq"},
        {param_id::oscFreqFixed(1), "Freq"},   {2006, nullptr},
        {param_id::oscPitch(0), nullptr},      {param_id::envLevel(0), "Level"},
        {param_id::envLevel(1), "Level"},      {param_id::fxBypass(5), "Power"},
        {param_id::fxMix(5), "Mix"},           {5192, nullptr},
        {param_id::kMtsEsp, "MTS-ESP"},        {param_id::ccNumber(4), "Controller Number"},
        {param_id::seqStepValue(15), nullptr}, {0, nullptr},
    };
    for (const Case& c : cases) {
        const TooltipText t = tooltips::forParameter(c.id);
        if (c.title == nullptr)
            EXPECT_TRUE(t.isEmpty()) << c.id;
        else
            EXPECT_STREQ(t.title, c.title) << c.id;
    }
    // The ratio and free-frequency ids share one body, while the two envelope levels share the
    // title Level but not the body.
    EXPECT_STREQ(tooltips::forParameter(param_id::oscRatio(1)).body,
                 tooltips::forParameter(param_id::oscFreqFree(1)).body);
    EXPECT_STRNE(tooltips::forParameter(param_id::envLevel(0)).body,
                 tooltips::forParameter(param_id::envLevel(1)).body);
    EXPECT_STREQ(tooltips::forParameter(5000).body, "Takes the effect out of the chain altogether.");

    EXPECT_STREQ(tooltips::forSource(20).title, "Controller");
    EXPECT_STREQ(tooltips::forSource(26).title, "EOR");
    // These sources, including an out-of-range 200 cast to the enum, have no entry; only 20 and 26
    // are checked to have one.
    for (int source : {0, 1, 8, 23, 27, 29, 200})
        EXPECT_TRUE(tooltips::forSource(static_cast<dsp::ModSource>(source)).isEmpty()) << source;

    const TooltipText midi = tooltips::forDeviceRow("MIDI Input");
    EXPECT_STREQ(midi.title, "MIDI Input");
    EXPECT_STREQ(midi.body, "The MIDI device Tarnwick listens to, or ALL of them.");
    // Device-row names match case-sensitively, and the empty name finds nothing.
    EXPECT_TRUE(tooltips::forDeviceRow("midi input").isEmpty());
    EXPECT_TRUE(tooltips::forDeviceRow("").isEmpty());
}

}  // namespace
}  // namespace tarnwick::test
