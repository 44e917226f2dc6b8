/*
 * Exercises HostProxy, which wraps a clap_host_t given at construction and forwards calls to the
 * host's extension tables, against a recording TestHost. The tests show that tables are looked up
 * by init() and not before, and that missing or incomplete tables turn forwarded calls into
 * no-ops. They show that calls made from the wrong thread are logged as plug-in misbehaviour and
 * dropped, that the once-per-kind log of host slips caps how many kinds it names, and that a host
 * with no extensions answers every call with false, empty or null.
 */
#include "clap/HostProxy.h"

#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using clap::HostProxy;
using clap::MisbehaviourPolicy;
using testhost::Call;
using testhost::TestHost;

namespace {

// Every canUse query turns true only after init(); later forwarded calls must not ask the host for
// extensions again, which the unchanged query count checks.
TEST(HostProxyTest, LooksUpEveryTableOnceAtInit) {
    TestHost host;
    HostProxy proxy(host.clapHost(), MisbehaviourPolicy::LogAndIgnore);
    EXPECT_FALSE(proxy.canUseParams()) << "nothing is looked up before init";
    proxy.init();
    EXPECT_TRUE(proxy.canUseLog());
    EXPECT_TRUE(proxy.canUseThreadCheck());
    EXPECT_TRUE(proxy.canUseParams());
    EXPECT_TRUE(proxy.canUseState());
    EXPECT_TRUE(proxy.canUseLatency());
    EXPECT_TRUE(proxy.canUseTail());
    EXPECT_TRUE(proxy.canUsePresetLoad());
    EXPECT_TRUE(proxy.canUseGui());
    EXPECT_TRUE(proxy.canUseTimerSupport());
    EXPECT_TRUE(proxy.canUsePosixFdSupport());
    const auto asked = host.extensionQueries().size();
    proxy.paramsRescan(CLAP_PARAM_RESCAN_VALUES);
    proxy.stateMarkDirty();
    EXPECT_EQ(host.extensionQueries().size(), asked);
    EXPECT_EQ(host.rescans(), std::vector<clap_param_rescan_flags>{CLAP_PARAM_RESCAN_VALUES});
    EXPECT_EQ(host.calls(Call::StateMarkDirty), 1);
    EXPECT_STREQ(proxy.name(), "Tarnwick Test Host");
}

TEST(HostProxyTest, MissingOrIncompleteTablesAreNotUsed) {
    TestHost host;
    host.withdraw(CLAP_EXT_STATE);
    host.withdraw(CLAP_EXT_THREAD_CHECK);
    host.offerIncomplete(CLAP_EXT_PARAMS);
    // Under Terminate a counted slip would end the process, so reaching the checks shows that
    // withdrawn and incomplete tables are handled quietly.
    HostProxy proxy(host.clapHost(), MisbehaviourPolicy::Terminate);  // nothing here may count as a slip
    proxy.init();
    EXPECT_FALSE(proxy.canUseState());
    EXPECT_FALSE(proxy.canUseParams());
    // An incomplete params table is reported at warning severity, and canUseParams stays false, so
    // calls through it are skipped as if the table were missing.
    EXPECT_TRUE(host.logged(CLAP_LOG_WARNING, "clap.params is incomplete"));
    proxy.stateMarkDirty();
    proxy.paramsRescan(CLAP_PARAM_RESCAN_ALL);
    EXPECT_EQ(host.calls(Call::StateMarkDirty) + host.calls(Call::ParamsRescan), 0);
    // Without a thread check nothing can be told apart, so every thread passes.
    EXPECT_TRUE(proxy.isMainThread());
    EXPECT_TRUE(proxy.isAudioThread());
    // latencyChanged is forwarded from both threads here, because with no thread check neither
    // call can be placed on a wrong thread; the count of 2 shows that both got through.
    proxy.latencyChanged();
    host.runOnAudioThread([&] { proxy.latencyChanged(); });
    EXPECT_EQ(host.calls(Call::LatencyChanged), 2);
}

TEST(HostProxyTest, CallsFromTheWrongThreadAreReportedAndNotForwarded) {
    struct Case {
        const char* label;
        bool fromAudio;
        void (*call)(const HostProxy&);
        Call forwarded;
        bool allowed;
    };
    const Case cases[] = {
        {"rescan on main", false, [](const HostProxy& p) { p.paramsRescan(CLAP_PARAM_RESCAN_INFO); },
         Call::ParamsRescan, true},
        {"rescan on audio", true, [](const HostProxy& p) { p.paramsRescan(CLAP_PARAM_RESCAN_INFO); },
         Call::ParamsRescan, false},
        {"request flush on audio", true, [](const HostProxy& p) { p.paramsRequestFlush(); }, Call::ParamsRequestFlush,
         false},
        {"request flush on main", false, [](const HostProxy& p) { p.paramsRequestFlush(); }, Call::ParamsRequestFlush,
         true},
        {"tail changed on audio", true, [](const HostProxy& p) { p.tailChanged(); }, Call::TailChanged, true},
        {"tail changed on main", false, [](const HostProxy& p) { p.tailChanged(); }, Call::TailChanged, false},
        {"mark dirty on audio", true, [](const HostProxy& p) { p.stateMarkDirty(); }, Call::StateMarkDirty, false},
        {"timer on audio", true,
         [](const HostProxy& p) {
             clap_id id;
             p.timerSupportRegister(10, &id);
         },
         Call::TimerRegister, false},
        {"gui resize on audio", true, [](const HostProxy& p) { p.guiRequestResize(800, 600); }, Call::GuiRequestResize,
         true},
    };
    // Each case gets a fresh host and proxy, so counts start at zero. An allowed call is forwarded
    // once and logs nothing, while a disallowed one is not forwarded and logs one
    // plug-in-misbehaving line containing the fragment checked below.
    for (const auto& c : cases) {
        TestHost host;
        HostProxy proxy(host.clapHost(), MisbehaviourPolicy::LogAndIgnore);
        proxy.init();
        if (c.fromAudio)
            host.runOnAudioThread([&] { c.call(proxy); });
        else
            c.call(proxy);
        EXPECT_EQ(host.calls(c.forwarded), c.allowed ? 1 : 0) << c.label;
        // The bool from logged is compared against !allowed, so an allowed call must leave no such
        // line at all.
        EXPECT_EQ(host.logged(CLAP_LOG_PLUGIN_MISBEHAVING, "called o"), !c.allowed) << c.label;
    }
}

// A host may break more kinds of rule than the once-per-kind log has slots
// for: each kind that finds a slot is told once, and the kinds past the last
// slot are told once in all (the first of them) and counted, however often
// they come back.
TEST(HostProxyTest, KindsOfSlipPastTheLastSlotAreLoggedOnceInAll) {
    // Far more kinds than the proxy has slots, so the slot count is derived from what gets logged
    // rather than fixed here.
    constexpr std::size_t kKinds = 200;  // well past the slots
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (std::size_t k = 0; k < kKinds; ++k) t.push_back("slip of kind " + std::to_string(k));
        return t;
    }();
    TestHost host;
    HostProxy proxy(host.clapHost(), MisbehaviourPolicy::LogAndIgnore);
    proxy.init();
    // Drops whatever init() logged, so index 0 of the log is the first slip sent below.
    host.clearRecords();
    for (int round = 0; round < 3; ++round)
        for (const std::string& text : texts) proxy.hostMisbehaving(text.c_str());
    // Every call is counted, repeats and unslotted kinds included: 3 rounds of 200 kinds gives
    // 600.
    EXPECT_EQ(proxy.misbehaviourCount(), 3 * kKinds);

    // The slotted kinds in order, then the first kind that found none.
    const auto told = host.logs();
    ASSERT_LT(told.size(), kKinds) << "the kinds past the slots are not each told";
    ASSERT_GE(told.size(), 2u);
    // The log holds one line per slotted kind plus one for the first unslotted kind, so slots is
    // the length minus one; with 64 slots the log would hold 65 lines, texts[0] through texts[64].
    const std::size_t slots = told.size() - 1;
    for (std::size_t k = 0; k < told.size(); ++k) EXPECT_EQ(told[k].message, texts[k]) << k;

    // logRepeats appends one total per slotted kind and a single line covering everything past the
    // slots.
    proxy.logRepeats();
    const auto all = host.logs();
    ASSERT_EQ(all.size(), told.size() + slots + 1);
    // Kind 0 came once per round, so its total reads 3.
    EXPECT_EQ(all[told.size()].message, texts[0] + " (3 times in all)");
    // Unslotted kinds occur 3*(200 - slots) times, and the first of those was already told, so one
    // fewer is reported; with 64 slots that is 3*136 - 1 = 407.
    EXPECT_EQ(all.back().message, std::to_string(3 * (kKinds - slots) - 1) + " further broken rules of other kinds");
}

TEST(HostProxyTest, HostWithoutExtensionsIsSafeToCall) {
    // A zero-initialised host whose only field is a version, so every callback pointer is null;
    // the calls below return only if the proxy checks for null before calling through.
    clap_host_t bare{};
    bare.clap_version = CLAP_VERSION_1_2_10;
    HostProxy proxy(&bare, MisbehaviourPolicy::Terminate);
    proxy.init();
    proxy.log(CLAP_LOG_INFO, "dropped");
    proxy.requestProcess();
    proxy.requestCallback();
    proxy.requestRestart();
    clap_id id = 0;
    // Calls that have a result report false when the host offers nothing to forward to; name()
    // gives an empty string, not null.
    EXPECT_FALSE(proxy.timerSupportRegister(16, &id));
    EXPECT_FALSE(proxy.guiRequestResize(1, 1));
    EXPECT_STREQ(proxy.name(), "");
    EXPECT_EQ(proxy.getExtension(CLAP_EXT_LOG), nullptr);
}

}  // namespace
