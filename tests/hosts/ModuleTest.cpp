// The built Tarnwick.clap, loaded through dlopen and clap_entry as a host
// loads it.

#include "tests/support/TestHost.h"
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>

namespace {

// The module path comes from the TARNWICK_CLAP_PATH macro, so every test here loads that one file,
// whether through PluginModule::load or through raw dlopen.
constexpr const char* kModulePath = TARNWICK_CLAP_PATH;
// Instances are created by this id. EntryHandsOutTheFactories checks that it equals the descriptor
// id the factory reports at index 0.
constexpr const char* kPluginId = "com.korvane.tarnwick";

// Each test gets TempHome's setup before the module is loaded and its teardown after the module is
// released.
class ModuleTest : public TempHome {
protected:
    // The base SetUp runs first. The ASSERT here stops the test body when loading fails and prints
    // the loader's error text.
    void SetUp() override {
        TempHome::SetUp();
        std::string error;
        module = claphost::PluginModule::load(kModulePath, &error);
        ASSERT_TRUE(module) << error;
    }
    // This runs in reverse order to SetUp: the module handle is dropped before TempHome tears
    // down.
    void TearDown() override {
        module.reset();
        TempHome::TearDown();
    }
    // Each log entry adds 1 when it carries either misbehaving severity and 0 otherwise, because
    // the bool converts to an integer. For example, one warning plus one host-misbehaving entry
    // gives 1.
    size_t hostMisbehaviours(const testhost::TestHost& host) const {
        size_t n = 0;
        for (const auto& e : host.logs())
            n += e.severity == CLAP_LOG_HOST_MISBEHAVING || e.severity == CLAP_LOG_PLUGIN_MISBEHAVING;
        return n;
    }

    // This is null only when loading failed, and in that case SetUp has already failed the test.
    std::unique_ptr<claphost::PluginModule> module;
};

// The module is opened by hand rather than through PluginModule so that symbols can be looked up
// by name. clap_entry must resolve and the internal names must not.
TEST_F(ModuleTest, ExportsOnlyTheEntryRecord) {
    void* handle = ::dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(::dlsym(handle, "clap_entry"), nullptr);
    // The last name is in C++ mangled form, so this check covers a namespaced variable as well as
    // the plain C names.
    for (const char* hidden : {"tarnwick_entry_get_factory", "tarnwick_entry_init", "_ZN8tarnwick8kFactoryE"})
        EXPECT_EQ(::dlsym(handle, hidden), nullptr) << hidden;
    ::dlclose(handle);
}

// The version fields of the entry record are checked first, then the plug-in factory and the
// lookup of other factories by id.
TEST_F(ModuleTest, EntryHandsOutTheFactories) {
    const auto& entry = module->entry();
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    EXPECT_EQ(entry.clap_version.revision, 10u);
    const auto* factory = module->pluginFactory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_STREQ(factory->get_plugin_descriptor(factory, 0)->id, kPluginId);
    // Factory ids are matched as whole strings. The AAX info id answers, while an unsuffixed VST3
    // id and an empty id both give null.
    EXPECT_NE(module->factory("clap.plugin-factory-info-as-aax/1"), nullptr);
    EXPECT_EQ(module->factory("clap.plugin-factory-info-as-vst3"), nullptr);
    EXPECT_EQ(module->factory(""), nullptr);
}

// Each id is asked for through get_extension after init. An extension counts as offered when the
// returned pointer is non-null, and an unknown id must give null.
TEST_F(ModuleTest, InstanceOffersExactlyTheExtensionsItImplements) {
    struct Case {
        const char* id;
        bool offered;
    };
    const Case cases[] = {
        {CLAP_EXT_AUDIO_PORTS, true},
        {CLAP_EXT_NOTE_PORTS, true},
        {CLAP_EXT_LATENCY, true},
        {CLAP_EXT_TAIL, true},
        {CLAP_EXT_VOICE_INFO, true},
        {CLAP_EXT_PARAMS, true},
        {CLAP_EXT_STATE, true},
        {CLAP_EXT_PRESET_LOAD, true},
        {CLAP_EXT_PRESET_LOAD_COMPAT, true},
        {CLAP_EXT_REMOTE_CONTROLS, true},
        {CLAP_EXT_REMOTE_CONTROLS_COMPAT, true},
        {CLAP_EXT_GUI, true},
        {CLAP_EXT_TIMER_SUPPORT, true},
        {CLAP_EXT_POSIX_FD_SUPPORT, true},
        {"clap.unknown", false},
    };
    testhost::TestHost host;
    claphost::PluginInstance plugin(module->pluginFactory(), host, kPluginId);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin.init());
    for (const auto& c : cases)
        EXPECT_EQ(plugin.get()->get_extension(plugin.get(), c.id) != nullptr, c.offered) << c.id;
    // Querying extensions in a correct order must not make either side log misbehaviour.
    EXPECT_EQ(hostMisbehaviours(host), 0u);
}

// In both port extensions the bool argument selects the direction, with true meaning input.
TEST_F(ModuleTest, PortsAreOneStereoOutputAndOneNoteInput) {
    testhost::TestHost host;
    claphost::PluginInstance plugin(module->pluginFactory(), host, kPluginId);
    ASSERT_TRUE(plugin.init());
    const auto* audio = plugin.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    const auto* notes = plugin.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_TRUE(audio && notes);

    EXPECT_EQ(audio->count(plugin.get(), true), 0u);
    EXPECT_EQ(audio->count(plugin.get(), false), 1u);
    clap_audio_port_info_t port{};
    // Asking for an index that does not exist, or for the wrong direction, must return false
    // rather than fill the struct.
    EXPECT_FALSE(audio->get(plugin.get(), 0, true, &port));
    EXPECT_FALSE(audio->get(plugin.get(), 1, false, &port));
    ASSERT_TRUE(audio->get(plugin.get(), 0, false, &port));
    EXPECT_EQ(port.id, 0u);
    EXPECT_STREQ(port.name, "Output");
    EXPECT_EQ(port.flags, 3u);
    EXPECT_EQ(port.channel_count, 2u);
    EXPECT_STREQ(port.port_type, "stereo");
    EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID);

    // Note ports mirror the audio ports: one input and no output.
    EXPECT_EQ(notes->count(plugin.get(), true), 1u);
    EXPECT_EQ(notes->count(plugin.get(), false), 0u);
    clap_note_port_info_t note{};
    EXPECT_FALSE(notes->get(plugin.get(), 0, false, &note));
    ASSERT_TRUE(notes->get(plugin.get(), 0, true, &note));
    EXPECT_EQ(note.id, 0u);
    EXPECT_STREQ(note.name, "Note Input");
    EXPECT_EQ(note.supported_dialects, 3u);
    EXPECT_EQ(note.preferred_dialect, 1u);
}

TEST_F(ModuleTest, FullLifecycleRendersANoteAndComesToRest) {
    testhost::TestHost host;
    claphost::PluginInstance plugin(module->pluginFactory(), host, kPluginId);
    ASSERT_TRUE(plugin.init());
    // The second pass activates the same instance again after deactivate, so any state that
    // depends on the sample rate must be rebuilt at 96 kHz.
    for (double rate : {44100.0, 96000.0})  // a second activation with a new rate
    {
        // The arguments are the rate, a minimum of 1 frame and a maximum of 128 frames. Every
        // block below stays inside that range, including the empty one.
        ASSERT_TRUE(plugin.activate(rate, 1, 128));
        ASSERT_TRUE(plugin.startProcessing());
        claphost::InputEvents in;
        // The note on and its note off are both queued before the first block. Because `in` is
        // cleared after each call, only that first block receives them.
        in.add(claphost::noteEvent(CLAP_EVENT_NOTE_ON, 3, 60, 0.8, 1).header);
        in.add(claphost::noteEvent(CLAP_EVENT_NOTE_OFF, 100, 60, 0.0, 1).header);
        claphost::OutputEvents out;
        float peak = 0.f;
        // The block sizes cover the maximum, a single frame, zero frames and an uneven size. None
        // of these calls may return an error.
        for (uint32_t frames : {128u, 1u, 0u, 77u}) {
            EXPECT_NE(plugin.process(frames, in, out), CLAP_PROCESS_ERROR);
            in.clear();
            for (uint32_t f = 0; f < frames; ++f) {
                // The left channel must be finite and below full scale. The right channel only
                // adds to the peak.
                ASSERT_TRUE(std::isfinite(plugin.left()[f]) && std::fabs(plugin.left()[f]) < 1.f) << f;
                peak = std::max({peak, std::fabs(plugin.left()[f]), std::fabs(plugin.right()[f])});
            }
        }
        EXPECT_GT(peak, 0.f);
        // Released: once the voice is done the instance may sleep.
        clap_process_status status = CLAP_PROCESS_CONTINUE;
        // The release gets up to 4000 blocks of 128 frames, which is 512000 frames: about 11.6 s
        // at 44.1 kHz and 5.3 s at 96 kHz. The voice must finish and report sleep within that.
        for (int block = 0; block < 4000 && status != CLAP_PROCESS_SLEEP; ++block)
            status = plugin.process(128, in, out);
        EXPECT_EQ(status, CLAP_PROCESS_SLEEP);
        // Processing is stopped and the instance deactivated so that the next pass can activate it
        // again at the new rate.
        plugin.stopProcessing();
        plugin.deactivate();
    }
    EXPECT_EQ(hostMisbehaviours(host), 0u);
}

// The policy is read when an instance is built, from the process environment
// the module shares with the test.
class ScopedPolicy {
public:
    // The policy has to be set before a PluginInstance is built, because the policy is read at
    // that point. The destructor clears it so that later tests run without it.
    explicit ScopedPolicy(const char* value) { ::setenv("TARNWICK_CLAP_MISBEHAVIOUR", value, 1); }
    ~ScopedPolicy() { ::unsetenv("TARNWICK_CLAP_MISBEHAVIOUR"); }
};

// Under the "log" policy, each out-of-order call fails and is logged as host misbehaviour instead
// of ending the process.
TEST_F(ModuleTest, OutOfOrderCallsAreCaughtByTheBase) {
    ScopedPolicy policy("log");
    testhost::TestHost host;
    claphost::PluginInstance plugin(module->pluginFactory(), host, kPluginId);
    // The raw activate function is called on an instance that has not been initialised, and it
    // must return false.
    EXPECT_FALSE(plugin.get()->activate(plugin.get(), 48000.0, 1, 256)) << "activate before init";
    ASSERT_TRUE(plugin.init());
    EXPECT_FALSE(plugin.startProcessing());
    EXPECT_TRUE(host.logged(CLAP_LOG_HOST_MISBEHAVING, "start_processing() called while not active"));
    ASSERT_TRUE(plugin.activate(48000.0, 1, 256));
    claphost::InputEvents in;
    claphost::OutputEvents out;
    // The instance is active but was never started, so process must report an error.
    EXPECT_EQ(plugin.process(64, in, out), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(host.logged(CLAP_LOG_HOST_MISBEHAVING, "process() called while not processing"));
}

using ModuleDeathTest = ModuleTest;

TEST_F(ModuleDeathTest, StrictPolicyEndsTheProcessOnASlip) {
    // The threadsafe style runs the death statement in a freshly started child. The policy set
    // inside the statement therefore affects only that child, and the expected message is a regex
    // with its parentheses escaped.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ScopedPolicy policy("terminate");
            testhost::TestHost host;
            claphost::PluginInstance plugin(module->pluginFactory(), host, kPluginId);
            plugin.init();
            plugin.get()->deactivate(plugin.get());
        },
        "deactivate\\(\\) called while not active");
}

}  // namespace
