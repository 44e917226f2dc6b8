/*
 * Drives ProbePlugin instances through the C entry points a host would use, and checks how calls
 * out of order or on the wrong thread are caught. A Bench owns one instance on a recording
 * TestHost, with two 1024-frame output channels and a pair of event lists. With it each test can
 * run lifecycle calls on the main or audio thread, then read back what the probe counted and what
 * the host logged. The tests cover which ids get_extension answers, refused and passed-on slips,
 * once-per-kind logging with totals at destroy, caught exceptions, the Terminate policy and how
 * the policy is chosen from the environment.
 */
#include "ProbePlugin.h"

#include "hosts/claphost/Events.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>

using clap::MisbehaviourPolicy;
using testhost::TestHost;

namespace {

// One probe instance on a recording host; slips are logged, not fatal.
struct Bench {
    TestHost host;
    ProbePlugin* probe = nullptr;
    // Built when the Bench is constructed, with the LogAndIgnore policy; create also hands back
    // the probe object through the out pointer, so tests can set what it offers and read its call
    // counts.
    const clap_plugin_t* plugin = ProbePlugin::create(host.clapHost(), MisbehaviourPolicy::LogAndIgnore, &probe);
    claphost::InputEvents in;
    claphost::OutputEvents out;
    // 1024 frames per channel covers the largest block processOn is given here, 1000 frames.
    float left[1024] = {}, right[1024] = {};
    float* channels[2] = {left, right};
    // One stereo 32-bit output; the two zeros are the buffer's latency and constant mask.
    clap_audio_buffer_t buffer{channels, nullptr, 2, 0, 0};

    // Tests that destroy the instance themselves set plugin to null, so it is not destroyed a
    // second time here.
    ~Bench() {
        if (plugin) plugin->destroy(plugin);
    }
    bool init() { return plugin->init(plugin); }
    bool activate(uint32_t maxFrames = 512) { return plugin->activate(plugin, 48000.0, 1, maxFrames); }
    // start_processing belongs to the audio thread, so its result is carried out of the lambda.
    bool start() {
        bool ok = false;
        host.runOnAudioThread([&] { ok = plugin->start_processing(plugin); });
        return ok;
    }
    // Builds a process call with only the output buffer and the Bench's event lists; audioThread
    // picks whether it runs on the host's audio thread or on the calling thread.
    clap_process_status processOn(bool audioThread, uint32_t frames = 64) {
        clap_process_t p{};
        p.frames_count = frames;
        p.audio_outputs = &buffer;
        p.audio_outputs_count = 1;
        p.in_events = in.list();
        p.out_events = out.list();
        clap_process_status status = CLAP_PROCESS_ERROR;
        if (audioThread)
            host.runOnAudioThread([&] { status = plugin->process(plugin, &p); });
        else
            status = plugin->process(plugin, &p);
        return status;
    }
    void onAudio(void (*call)(const clap_plugin_t*)) {
        host.runOnAudioThread([&] { call(plugin); });
    }
    // The probe keeps call counts by member name; a name never called reads 0 without adding an
    // entry.
    int called(const char* name) const { return probe->calls.count(name) ? probe->calls.at(name) : 0; }
    bool misbehaviourLogged(const char* part) const { return host.logged(CLAP_LOG_HOST_MISBEHAVING, part); }
    // Counts lines at host-misbehaving severity, the severity the slips checked in these tests are
    // logged at.
    size_t misbehaviours() const {
        size_t n = 0;
        for (const auto& e : host.logs()) n += e.severity == CLAP_LOG_HOST_MISBEHAVING;
        return n;
    }
};

// Each extension in turn is the only one the probe implements, and every id is then asked. Only
// ids whose primary spelling matches may return a table, so a compat id is answered by the same
// implementation as its current id.
TEST(PluginBaseTest, ExtensionIsOfferedExactlyWhenImplemented) {
    struct Ext {
        const char* id;
        const char* primary;  // the spelling the plug-in implements
    };
    const Ext all[] = {
        {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS},
        {CLAP_EXT_NOTE_PORTS, CLAP_EXT_NOTE_PORTS},
        {CLAP_EXT_LATENCY, CLAP_EXT_LATENCY},
        {CLAP_EXT_TAIL, CLAP_EXT_TAIL},
        {CLAP_EXT_VOICE_INFO, CLAP_EXT_VOICE_INFO},
        {CLAP_EXT_PARAMS, CLAP_EXT_PARAMS},
        {CLAP_EXT_STATE, CLAP_EXT_STATE},
        {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD},
        {CLAP_EXT_PRESET_LOAD_COMPAT, CLAP_EXT_PRESET_LOAD},
        {CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS},
        {CLAP_EXT_REMOTE_CONTROLS_COMPAT, CLAP_EXT_REMOTE_CONTROLS},
        {CLAP_EXT_GUI, CLAP_EXT_GUI},
        {CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_TIMER_SUPPORT},
        {CLAP_EXT_POSIX_FD_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT},
    };
    for (const auto& implemented : all) {
        Bench b;
        b.probe->offered = {implemented.primary};
        ASSERT_TRUE(b.init());
        for (const auto& asked : all) {
            const bool expected = std::string(asked.primary) == implemented.primary;
            EXPECT_EQ(b.plugin->get_extension(b.plugin, asked.id) != nullptr, expected)
                << "implements " << implemented.id << ", asked " << asked.id;
        }
        EXPECT_EQ(b.plugin->get_extension(b.plugin, "clap.unknown"), nullptr);
        // Unknown and null ids both return null without being logged as a host slip, as the zero
        // count below shows.
        EXPECT_EQ(b.plugin->get_extension(b.plugin, nullptr), nullptr);
        EXPECT_EQ(b.misbehaviours(), 0u);
    }
}

// The instance processes an oversized block in pieces, so dropping it would
// only lose audio; the host's slip is only logged.
TEST(PluginBaseTest, OversizedBlockIsPassedOnAndLoggedOnce) {
    Bench b;
    ASSERT_TRUE(b.init());
    ASSERT_TRUE(b.activate(256));
    ASSERT_TRUE(b.start());
    // 257 frames is one past the 256 allowed by activate. Both oversized blocks still reach the
    // probe's process, but the kind is logged only once.
    EXPECT_EQ(b.processOn(true, 257), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(b.processOn(true, 1000), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(b.called("process"), 2);
    EXPECT_TRUE(b.misbehaviourLogged("more frames"));
    EXPECT_EQ(b.misbehaviours(), 1u);
    // The proxy's count stays 0 while the log holds a line, so an oversized block is recorded only
    // in the log.
    EXPECT_EQ(b.probe->proxy().misbehaviourCount(), 0u) << "not a refused call";
}

// A host that renders offline from a thread it never announced breaks the
// same rule at every block: the log hears of each kind once, and of the
// total when the instance goes.
TEST(PluginBaseTest, EachKindOfSlipIsLoggedOncePerInstanceWithItsCountAtTheEnd) {
    // Counts log lines containing the fragment, at any severity.
    auto lines = [](const TestHost& host, const std::string& part) {
        size_t n = 0;
        for (const auto& e : host.logs()) n += e.message.find(part) != std::string::npos;
        return n;
    };
    // Running two instances in turn shows that the once-per-kind memory belongs to the instance:
    // the second logs each kind afresh.
    for (int instance = 0; instance < 2; ++instance) {
        Bench b;
        ASSERT_TRUE(b.init());
        ASSERT_TRUE(b.activate(512));
        ASSERT_TRUE(b.start());
        // 1000 blocks from the main thread; each is processed and counted as a slip.
        for (int block = 0; block < 1000; ++block) ASSERT_EQ(b.processOn(false), CLAP_PROCESS_CONTINUE);
        // Three 1000-frame blocks exceed the 512 allowed; unlike the off-thread calls, these are
        // logged but not counted.
        for (int block = 0; block < 3; ++block) ASSERT_EQ(b.processOn(true, 1000), CLAP_PROCESS_CONTINUE);
        b.onAudio([](const clap_plugin_t* p) { p->stop_processing(p); });
        b.plugin->deactivate(b.plugin);
        b.plugin->deactivate(b.plugin);  // once only: no count at the end
        // 1000 off-thread process calls plus the second deactivate give 1001; the oversized blocks
        // add nothing.
        EXPECT_EQ(b.probe->proxy().misbehaviourCount(), 1001u) << "every slip is still counted";
        EXPECT_EQ(lines(b.host, "process() called off the audio thread"), 1u);
        EXPECT_EQ(lines(b.host, "more frames"), 1u);
        // Three kinds have been logged so far: off-thread process, oversized block and deactivate
        // while inactive.
        EXPECT_EQ(b.misbehaviours(), 3u);

        // Destroy writes totals for the kinds that recurred; the deactivate slip came only once,
        // so it gets no total, and the count reaches 5.
        b.plugin->destroy(b.plugin);
        b.plugin = nullptr;
        EXPECT_TRUE(b.misbehaviourLogged("process() called off the audio thread (1000 times in all)"));
        EXPECT_TRUE(b.misbehaviourLogged("process() called with more frames than activate() allowed (3 times in all)"));
        EXPECT_EQ(lines(b.host, "deactivate() called while not active"), 1u);
        EXPECT_EQ(b.misbehaviours(), 5u);
    }
}

// Two full rounds from activate to deactivate, with a params flush on the audio thread while
// active but not yet processing, must reach every probe member with no slip logged. A flush from
// the main thread while inactive is allowed too, hence 3 flushes.
TEST(PluginBaseTest, OrderlyLifecycleReachesEveryMemberWithoutComplaint) {
    Bench b;
    b.probe->offered = {CLAP_EXT_PARAMS};
    ASSERT_TRUE(b.init());
    for (int round = 0; round < 2; ++round)  // activate again after deactivate
    {
        ASSERT_TRUE(b.activate());
        auto* params = static_cast<const clap_plugin_params_t*>(b.plugin->get_extension(b.plugin, CLAP_EXT_PARAMS));
        b.host.runOnAudioThread([&] { params->flush(b.plugin, b.in.list(), b.out.list()); });
        ASSERT_TRUE(b.start());
        EXPECT_EQ(b.processOn(true), CLAP_PROCESS_CONTINUE);
        b.onAudio([](const clap_plugin_t* p) { p->reset(p); });
        b.onAudio([](const clap_plugin_t* p) { p->stop_processing(p); });
        b.plugin->deactivate(b.plugin);
    }
    auto* params = static_cast<const clap_plugin_params_t*>(b.plugin->get_extension(b.plugin, CLAP_EXT_PARAMS));
    params->flush(b.plugin, b.in.list(), b.out.list());  // main thread while inactive
    b.plugin->on_main_thread(b.plugin);
    EXPECT_EQ(b.misbehaviours(), 0u);
    for (const char* member : {"activate", "startProcessing", "process", "reset", "stopProcessing", "deactivate"})
        EXPECT_EQ(b.called(member), 2) << member;
    EXPECT_EQ(b.called("paramsFlush"), 3);
    EXPECT_EQ(b.called("init"), 1);
    EXPECT_EQ(b.called("onMainThread"), 1);
}

// One out-of-order scenario. setUp brings a fresh Bench to a valid state and misstep makes the
// single wrong call. The test then expects exactly one counted slip, a log line containing logPart
// when the host log is usable, and no new call to refusedMember.
struct Slip {
    const char* label;
    std::function<void(Bench&)> setUp;    // a valid lead-in
    std::function<bool(Bench&)> misstep;  // answers whether the call reported the expected result
    const char* logPart;
    const char* refusedMember;  // the member the base must not have called; null when it may run
};

// A null refusedMember leaves that check to misstep where it matters. A second init and a second
// activate are checked there to stay at one probe call, while a zero sample rate and an off-thread
// process or activate go through.
const Slip kSlips[] = {
    {"activate before init", [](Bench&) {}, [](Bench& b) { return !b.activate(); }, "activate() called before init()",
     "activate"},
    {"init twice", [](Bench& b) { b.init(); }, [](Bench& b) { return b.init() && b.called("init") == 1; },
     "init() called twice", nullptr},
    {"activate twice", [](Bench& b) { b.init(), b.activate(); },
     [](Bench& b) { return !b.activate() && b.called("activate") == 1; }, "already active", nullptr},
    {"empty frame range", [](Bench& b) { b.init(); },
     [](Bench& b) { return !b.plugin->activate(b.plugin, 48000.0, 0, 0); }, "frame range", "activate"},
    {"reversed frame range", [](Bench& b) { b.init(); },
     [](Bench& b) { return !b.plugin->activate(b.plugin, 48000.0, 512, 64); }, "frame range", "activate"},
    {"sample rate zero is reported but passed on", [](Bench& b) { b.init(); },
     [](Bench& b) { return b.plugin->activate(b.plugin, 0.0, 1, 512); }, "sample rate", nullptr},
    {"start processing while inactive", [](Bench& b) { b.init(); }, [](Bench& b) { return !b.start(); },
     "start_processing() called while not active", "startProcessing"},
    {"process before start", [](Bench& b) { b.init(), b.activate(); },
     [](Bench& b) { return b.processOn(true) == CLAP_PROCESS_ERROR; }, "process() called while not processing",
     "process"},
    {"process off the audio thread", [](Bench& b) { b.init(), b.activate(), b.start(); },
     [](Bench& b) { return b.processOn(false) == CLAP_PROCESS_CONTINUE; }, "process() called off the audio thread",
     nullptr},
    {"stop processing while not processing", [](Bench& b) { b.init(), b.activate(); },
     [](Bench& b) { return b.onAudio([](const clap_plugin_t* p) { p->stop_processing(p); }), true; },
     "stop_processing() called while not processing", "stopProcessing"},
    {"deactivate while inactive", [](Bench& b) { b.init(); },
     [](Bench& b) { return b.plugin->deactivate(b.plugin), true; }, "deactivate() called while not active",
     "deactivate"},
    {"reset while inactive", [](Bench& b) { b.init(); },
     [](Bench& b) { return b.onAudio([](const clap_plugin_t* p) { p->reset(p); }), true; },
     "reset() called while not active", "reset"},
    {"activate off the main thread", [](Bench& b) { b.init(); },
     [](Bench& b) {
         bool ok = false;
         b.host.runOnAudioThread([&] { ok = b.activate(); });
         return ok;
     },
     "activate() called off the main thread", nullptr},
    {"extension before init", [](Bench&) {},
     [](Bench& b) { return b.plugin->get_extension(b.plugin, CLAP_EXT_PARAMS) == nullptr; },
     "get_extension() called before init()", nullptr},
    {"main-thread callback before init", [](Bench&) {},
     [](Bench& b) { return b.plugin->on_main_thread(b.plugin), true; }, "on_main_thread() called before init()",
     "onMainThread"},
    {"params flush while processing",
     [](Bench& b) {
         b.probe->offered = {CLAP_EXT_PARAMS};
         b.init(), b.activate(), b.start();
     },
     [](Bench& b) {
         auto* params = static_cast<const clap_plugin_params_t*>(b.plugin->get_extension(b.plugin, CLAP_EXT_PARAMS));
         b.host.runOnAudioThread([&] { params->flush(b.plugin, b.in.list(), b.out.list()); });
         return true;
     },
     "params.flush() called while processing", "paramsFlush"},
};

TEST(PluginBaseTest, OutOfOrderCallsAreCaughtAndUnsafeOnesRefused) {
    // Each row gets a fresh Bench; the lead-in must count no slip, so the one counted afterwards
    // belongs to the misstep.
    for (const auto& slip : kSlips) {
        Bench b;
        slip.setUp(b);
        ASSERT_EQ(b.probe->proxy().misbehaviourCount(), 0u) << slip.label << ": the lead-in itself misbehaved";
        // Probe count of the refused member before the misstep, compared afterwards to show it did
        // not move.
        const auto before = slip.refusedMember ? b.called(slip.refusedMember) : 0;
        EXPECT_TRUE(slip.misstep(b)) << slip.label;
        EXPECT_EQ(b.probe->proxy().misbehaviourCount(), 1u) << slip.label;
        // Before init the host's log is not known yet; the count is the trace.
        if (b.probe->proxy().canUseLog()) {
            EXPECT_TRUE(b.misbehaviourLogged(slip.logPart)) << slip.label;
        }
        if (slip.refusedMember) {
            EXPECT_EQ(b.called(slip.refusedMember), before) << slip.label;
        }
    }
}

// Outside outlives the probe, so it can record the deactivate and the destroy that follow when
// destroy comes while the instance is active.
TEST(PluginBaseTest, DestroyWhileActiveDeactivatesFirst) {
    ProbePlugin::Outside outside;
    Bench b;
    b.probe->outside = &outside;
    b.init();
    b.activate();
    b.plugin->destroy(b.plugin);
    b.plugin = nullptr;
    EXPECT_TRUE(b.misbehaviourLogged("destroy() called while active"));
    EXPECT_EQ(outside.deactivated, 1);
    EXPECT_EQ(outside.destroyed, 1);
}

TEST(PluginBaseTest, ExceptionsNeverReachTheHost) {
    // A throw in init, activate or process is caught: init and activate return false, process
    // returns CLAP_PROCESS_ERROR, and an error-severity line mentioning the exception is logged.
    // Each chain requires the earlier steps to succeed, so only the named member can account for
    // the failure.
    for (const char* member : {"init", "activate", "process"}) {
        Bench b;
        b.probe->throwIn = member;
        bool failed = false;
        if (std::string(member) == "init")
            failed = !b.init();
        else if (std::string(member) == "activate")
            failed = b.init() && !b.activate();
        else
            failed = b.init() && b.activate() && b.start() && b.processOn(true) == CLAP_PROCESS_ERROR;
        EXPECT_TRUE(failed) << member;
        EXPECT_TRUE(b.host.logged(CLAP_LOG_ERROR, "exception")) << member;
    }
}

using PluginBaseDeathTest = ::testing::Test;

TEST(PluginBaseDeathTest, TerminatePolicyStopsAtTheFirstSlip) {
    // The threadsafe style runs each statement in a freshly started child process. The second case
    // shows that destroy while active is fatal under Terminate as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestHost host;
            const auto* p = ProbePlugin::create(host.clapHost(), MisbehaviourPolicy::Terminate);
            p->activate(p, 48000.0, 1, 512);
        },
        "activate\\(\\) called before init\\(\\)");
    EXPECT_DEATH(
        {
            TestHost host;
            const auto* p = ProbePlugin::create(host.clapHost(), MisbehaviourPolicy::Terminate);
            p->init(p);
            p->activate(p, 48000.0, 1, 512);
            p->destroy(p);
        },
        "destroy\\(\\) called while active");
}

// A recognised TARNWICK_CLAP_MISBEHAVIOUR value wins; otherwise a TARNWICK_TEST of 1 picks
// Terminate, and otherwise the build default applies. An unrecognised choice and an empty
// TARNWICK_TEST both fall back to that default.
TEST(PluginBaseTest, PolicyFollowsTheEnvironment) {
#ifdef NDEBUG
    constexpr auto kBuildDefault = MisbehaviourPolicy::LogAndIgnore;
#else
    constexpr auto kBuildDefault = MisbehaviourPolicy::Terminate;
#endif
    struct Case {
        const char* chosen;  // TARNWICK_CLAP_MISBEHAVIOUR
        const char* test;    // TARNWICK_TEST
        MisbehaviourPolicy want;
    };
    const Case cases[] = {
        {"terminate", nullptr, MisbehaviourPolicy::Terminate},
        {"log", "1", MisbehaviourPolicy::LogAndIgnore},  // an explicit choice beats the test mark
        {nullptr, "1", MisbehaviourPolicy::Terminate},
        {nullptr, nullptr, kBuildDefault},
        {"bogus", "", kBuildDefault},
    };
    auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // The environment is shared with later tests, so TARNWICK_TEST is saved here and restored at
    // the end; an empty saved value is restored as unset.
    const std::string savedTest = std::getenv("TARNWICK_TEST") ? std::getenv("TARNWICK_TEST") : "";
    for (const auto& c : cases) {
        set("TARNWICK_CLAP_MISBEHAVIOUR", c.chosen);
        set("TARNWICK_TEST", c.test);
        EXPECT_EQ(clap::defaultMisbehaviourPolicy(), c.want)
            << (c.chosen ? c.chosen : "unset") << " / " << (c.test ? c.test : "unset");
    }
    ::unsetenv("TARNWICK_CLAP_MISBEHAVIOUR");
    set("TARNWICK_TEST", savedTest.empty() ? nullptr : savedTest.c_str());
}

}  // namespace
