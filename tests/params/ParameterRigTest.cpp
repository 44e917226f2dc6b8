// The rig's core: construction from the table, lookups, the editor-to-host
// ring and its flush, host events, modulatedValue, names, the effect order,
// the active graph and whole-patch replacement scopes.
#include "tests/params/FindParam.h"

#include "params/ModDestLookup.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using UiEvent = ParameterRig::UiEvent;
// Quiet NaN, used where the rig must treat a host value or a modulation as not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// An id no table row uses; the first test confirms that byId returns nullptr for it.
constexpr std::uint32_t kUnknownId = 999999;

// Records what a flush hands to the host.
struct RecordingSink final : ParameterRig::UiEventSink {
    // Keeps every event handed over, including those that tryPush refuses.
    std::vector<UiEvent> events;
    // The value tryPush reports. Setting it to false lets a test check that refused events are
    // still consumed.
    bool accept = true;
    bool tryPush(const UiEvent& e) override {
        events.push_back(e);
        return accept;
    }
};

// Drains the rig's queue into a throwaway sink and returns how many events were waiting. As a side
// effect, the queue is left empty.
std::size_t queued(ParameterRig& rig) {
    RecordingSink sink;
    rig.flushToHost(&sink);
    return sink.events.size();
}

// Checks each row: its parameter points at that row, byId finds it, it starts at the default and
// has no override. globalTarget is 1 exactly for modulatable rows that have no per-voice
// destination.
TEST(ParameterRig, BuildsOneParameterPerTableRowAtItsDefault) {
    ParameterRig rig;
    const auto& table = parameterTable();
    ASSERT_EQ(rig.size(), table.size());
    EXPECT_EQ(rig.byIndex(table.size()), nullptr);
    EXPECT_EQ(rig.byId(kUnknownId), nullptr);
    for (std::size_t i = 0; i < table.size(); ++i) {
        Parameter* p = rig.byIndex(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->descriptor, &table[i]);
        EXPECT_EQ(rig.byId(table[i].id), p);
        EXPECT_EQ(p->plain(), table[i].defaultValue) << table[i].name;
        EXPECT_TRUE(std::isnan(p->normalizedOverride.load()));
        const bool global = table[i].modulatable && destinationForParam(table[i].id) == dsp::dest::kNone;
        EXPECT_EQ(p->globalTarget, global ? 1 : 0) << table[i].name;
    }
    // Six effect slots take one 4-bit nibble each, with slot 0 lowest, so the identity order
    // 0,1,2,3,4,5 reads 0x543210.
    EXPECT_EQ(rig.fxOrderWord(), 0x543210u);
    EXPECT_EQ(rig.customGraph.load(), (dsp::AlgoGraph{0, 0x0F}));
    EXPECT_EQ(rig.panel, -1);
    EXPECT_EQ(rig.eyeCandy, -1);
}

// resolve uses the cookie only if it is this rig's parameter with the given id. Any other pointer,
// whether stale, foreign or misaligned, falls back to a lookup by id.
TEST(ParameterRig, ResolveTrustsOnlyItsOwnCookieWithTheRightId) {
    ParameterRig rig;
    Parameter* filter = rig.byId(param_id::kFilterFreq);
    Parameter* master = rig.byId(param_id::kMasterLevel);
    double foreign = 0.0;
    EXPECT_EQ(rig.resolve(filter, param_id::kFilterFreq), filter);
    EXPECT_EQ(rig.resolve(filter, param_id::kMasterLevel), master);  // stale cookie: the id decides
    EXPECT_EQ(rig.resolve(&foreign, param_id::kMasterLevel), master);
    EXPECT_EQ(rig.resolve(reinterpret_cast<const char*>(filter) + 1, param_id::kFilterFreq), filter);
    EXPECT_EQ(rig.resolve(nullptr, kUnknownId), nullptr);
}

// The editor-to-host ring keeps at most 4095 events. A further setFromUi is not queued but still
// sets the value, so the stored value is current while the host never sees that event.
TEST(ParameterRig, RingHolds4095EventsAndDropsTheNextWhileTheValueIsStored) {
    ParameterRig rig;
    const ParamDesc& d = *rig.byId(param_id::kMasterLevel)->descriptor;
    for (int i = 0; i < 4095; ++i) rig.setFromUi(d.id, 10.0);
    rig.setFromUi(d.id, 42.0);  // dropped
    EXPECT_EQ(rig.byId(d.id)->plain(), 42.0);

    RecordingSink sink;
    rig.flushToHost(&sink);
    ASSERT_EQ(sink.events.size(), 4095u);
    EXPECT_EQ(sink.events.back().value, 10.0);

    // Once drained, the ring wraps and takes events again.
    rig.setFromUi(d.id, 43.0);
    EXPECT_EQ(queued(rig), 1u);
}

// Events are flushed in the order of the editor's calls. Host values are normalised: 20 Hz is the
// bottom of 20..20000, so it is sent as 0.0, and 1e9 clamps to 20000, sent as 1.0.
TEST(ParameterRig, GestureReachesTheHostInOrderWithHostValues) {
    ParameterRig rig;
    const std::uint32_t freq = param_id::kFilterFreq;  // exponential: the host sees normalised values
    rig.beginGesture(freq);
    rig.setFromUi(freq, 20.0);
    rig.setFromUi(freq, 1e9);  // clamped to the top
    rig.endGesture(freq);
    rig.setFromUi(kUnknownId, 1.0);  // unknown: nothing queued
    rig.beginGesture(kUnknownId);    // gestures are queued for any id

    RecordingSink sink;
    sink.accept = false;  // refused events are lost, the ring moves on anyway
    rig.flushToHost(&sink);
    const std::vector<std::pair<std::uint8_t, double>> want = {{UiEvent::kGestureBegin, 0.0},
                                                               {UiEvent::kValue, 0.0},
                                                               {UiEvent::kValue, 1.0},
                                                               {UiEvent::kGestureEnd, 0.0},
                                                               {UiEvent::kGestureBegin, 0.0}};
    ASSERT_EQ(sink.events.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(sink.events[i].kind, want[i].first) << i;
        EXPECT_DOUBLE_EQ(sink.events[i].value, want[i].second) << i;
        // The first four events carry the filter id. The fifth is the gesture for the unknown id,
        // queued although no row has that id.
        EXPECT_EQ(sink.events[i].id, i < 4 ? freq : kUnknownId) << i;
    }
    EXPECT_EQ(rig.byId(freq)->plain(), 20000.0);
    EXPECT_EQ(rig.byId(freq)->changeCount.load(), 0);  // the editor's own edits do not bump it
    EXPECT_EQ(queued(rig), 0u);
}

// With a nullptr sink the queued gesture and value are dropped, not kept for a later flush.
TEST(ParameterRig, FlushWithoutSinkDiscardsTheQueue) {
    ParameterRig rig;
    rig.beginGesture(param_id::kMasterLevel);
    rig.setFromUi(param_id::kMasterLevel, 50.0);
    rig.flushToHost(nullptr);
    EXPECT_EQ(queued(rig), 0u);
}

// Host values arrive plain for linear rows (250 clamps to 100) and normalised for exponential ones
// (0.0 gives 20 Hz). Each accepted value bumps changeCount, hence 2 after two edits to master.
// Modulation is stored apart from the value: plain stays at 20 while modulatedValue sits at the
// normalised 0.5 point.
TEST(ParameterRig, HostEventsClampValuesAndKeepModulationApart) {
    ParameterRig rig;
    Parameter* master = rig.byId(param_id::kMasterLevel);  // linear 0..100
    Parameter* freq = rig.byId(param_id::kFilterFreq);     // exponential 20..20000

    rig.applyHostValue(master, param_id::kMasterLevel, 250.0);
    EXPECT_EQ(master->plain(), 100.0);
    rig.applyHostValue(nullptr, param_id::kMasterLevel, kNaN);  // not finite: the default
    EXPECT_EQ(master->plain(), master->descriptor->defaultValue);
    EXPECT_EQ(master->changeCount.load(), 2);

    rig.applyHostValue(nullptr, param_id::kFilterFreq, 0.0);  // normalised host value
    rig.applyHostModulation(freq, param_id::kFilterFreq, 0.5);
    EXPECT_EQ(freq->plain(), 20.0);
    EXPECT_NEAR(freq->modulatedValue(), freq->descriptor->normalizedToPlain(0.5), 1e-9);

    rig.applyHostModulation(nullptr, param_id::kFilterFreq, kNaN);  // not finite: no modulation
    EXPECT_EQ(freq->modulatedValue(), 20.0);
    rig.applyHostValue(nullptr, kUnknownId, 1.0);  // swallowed
}

// A finite override replaces the stored value in normalised terms: 0.0 gives master's minimum, 0,
// whatever the stored 70. NaN turns the override off.
TEST(ParameterRig, ModulatedValueAppliesOverrideAndMatrixOffset) {
    ParameterRig rig;
    Parameter* master = rig.byId(param_id::kMasterLevel);
    master->value = 70.0;
    master->normalizedOverride = 0.0f;
    EXPECT_EQ(master->modulatedValue(), 0.0);
    master->normalizedOverride = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(master->modulatedValue(), 70.0);

    // The matrix offset counts only for parameter-level targets.
    Parameter* global = nullptr;
    // Takes the first non-stepped global target and the first voice-routed parameter. The offset,
    // 0.1% of each range, is added by modulatedValue only for the global one.
    Parameter* voice = nullptr;
    for (std::size_t i = 0; i < rig.size(); ++i) {
        Parameter* p = rig.byIndex(i);
        if (p->globalTarget && !p->descriptor->stepped && !global) global = p;
        if (!p->globalTarget && destinationForParam(p->descriptor->id) != dsp::dest::kNone && !voice) voice = p;
    }
    ASSERT_TRUE(global && voice);
    for (Parameter* p : {global, voice}) {
        const double mid = 0.5 * (p->descriptor->minValue + p->descriptor->maxValue);
        p->value = mid;
        p->modulationOffset = 1e-3 * (p->descriptor->maxValue - p->descriptor->minValue);
        const double want = p->globalTarget ? mid + p->modulationOffset.load() : mid;
        EXPECT_DOUBLE_EQ(p->modulatedValue(), want) << p->descriptor->name;
    }
}

// rename stores up to 256 bytes without splitting a UTF-8 sequence. 255 'a' plus a two-byte
// character is 257 bytes, and a cut at 256 would split that character, so it is dropped whole. An
// empty name removes the entry. Each of the four renames of a known id notifies once; an unknown
// id is ignored and has an empty display name.
TEST(ParameterRig, RenameStoresCutsAndRemovesNames) {
    ParameterRig rig;
    int notices = 0;
    rig.onNamesChanged = [&] { ++notices; };
    const std::uint32_t id = param_id::kMasterLevel;
    const std::string catalogue = rig.byId(id)->descriptor->name;

    rig.rename(id, "Loudness");
    EXPECT_EQ(rig.displayName(id), "Loudness");
    rig.rename(id, std::string(300, 'x'));
    EXPECT_EQ(rig.displayName(id), std::string(256, 'x'));
    // 255 ASCII bytes then a two-byte character: the cut keeps it whole or not at all.
    rig.rename(id, std::string(255, 'a') + "\xC3\xA9");
    EXPECT_EQ(rig.displayName(id), std::string(255, 'a'));
    rig.rename(id, "");
    EXPECT_EQ(rig.displayName(id), catalogue);
    EXPECT_TRUE(rig.userNames().empty());
    EXPECT_EQ(notices, 4);

    rig.rename(kUnknownId, "ghost");
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(rig.displayName(kUnknownId), "");
}

// setFxOrder keeps only permutations of 0..5. Anything else resets the word to the identity
// 0x543210 rather than keeping the order set just before. Reversed {5,4,3,2,1,0} puts 5 in the
// lowest nibble, giving 0x012345.
TEST(ParameterRig, EffectOrderStoresOnlyPermutations) {
    struct Case {
        const char* label;
        FxOrder order;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"reversed", {5, 4, 3, 2, 1, 0}, 0x012345},     {"rotated", {1, 2, 3, 4, 5, 0}, 0x054321},
        {"repeated id", {0, 1, 2, 3, 4, 4}, 0x543210},  {"id past the end", {0, 1, 2, 3, 4, 6}, 0x543210},
        {"negative id", {-1, 1, 2, 3, 4, 5}, 0x543210},
    };
    ParameterRig rig;
    for (const Case& c : cases) {
        // Makes a rejected case distinguishable from a kept previous order, since rejection must
        // give the identity instead.
        rig.setFxOrder({2, 0, 1, 3, 4, 5});  // something else first
        rig.setFxOrder(c.order);
        EXPECT_EQ(rig.fxOrderWord(), c.word) << c.label;
        if (c.word != 0x543210) {
            EXPECT_EQ(rig.fxOrder(), c.order) << c.label;
        }
    }
}

// The algorithm value is rounded to the nearest index. 3.4 picks factory graph 3, while 9.6 rounds
// to 10, the Custom slot, which returns the stored custom graph.
TEST(ParameterRig, ActiveGraphFollowsTheAlgorithmParameter) {
    struct Case {
        double algorithm;
        bool custom;
        int factory;
    };
    const Case cases[] = {{0.0, false, 0}, {3.4, false, 3}, {9.0, false, 9}, {9.6, true, 0}, {10.0, true, 0}};
    ParameterRig rig;
    const dsp::AlgoGraph custom{0x21, 0x0A};
    rig.customGraph.store(custom);
    for (const Case& c : cases) {
        rig.byId(param_id::kAlgorithm)->value = c.algorithm;
        const dsp::AlgoGraph want = c.custom ? custom : dsp::AlgoGraph::fromCode(dsp::factoryGraph(c.factory));
        EXPECT_EQ(rig.activeGraph(), want) << c.algorithm;
    }
}

// StateReplaceScope calls onBeforeReplace when built and onAfterReplace when it ends. By that
// second call, every parameter's changeCount has been bumped exactly once.
TEST(ParameterRig, ReplaceScopeBracketsAndBumpsEveryParameter) {
    ParameterRig rig;
    std::vector<std::string> calls;
    rig.onBeforeReplace = [&] { calls.push_back("before"); };
    rig.onAfterReplace = [&] {
        calls.push_back("after");
        for (std::size_t i = 0; i < rig.size(); ++i) EXPECT_EQ(rig.byIndex(i)->changeCount.load(), 1);
    };
    {
        ParameterRig::StateReplaceScope scope(rig);
        EXPECT_EQ(calls, std::vector<std::string>{"before"});
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
}

}  // namespace
}  // namespace tarnwick
