#pragma once
// Tests of a Tarnwick instance as a host sees it: the built module loaded
// through clap_entry, driven by the recording test host, each test with a
// private HOME.

#include "tests/support/TestHost.h"
#include "hosts/claphost/PluginInstance.h"
#include "hosts/claphost/PluginModule.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace instancetest {

inline constexpr const char* kPluginId = "com.korvane.tarnwick";

// The misbehaviour policy is read when an instance is built, from the
// environment the module shares with the test.
class ScopedPolicy {
public:
    explicit ScopedPolicy(const char* value) { ::setenv("TARNWICK_CLAP_MISBEHAVIOUR", value, 1); }
    ~ScopedPolicy() { ::unsetenv("TARNWICK_CLAP_MISBEHAVIOUR"); }
};

inline clap_event_param_value_t paramValue(uint32_t time, clap_id id, double value) {
    clap_event_param_value_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

inline clap_event_midi_t midi(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2) {
    clap_event_midi_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = d1;
    e.data[2] = d2;
    return e;
}

// A state stream in memory, for both directions.
using Stream = claphost::StateStream;

class InstanceTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        std::string error;
        module = claphost::PluginModule::load(TARNWICK_CLAP_PATH, &error);
        ASSERT_TRUE(module) << error;
    }
    void TearDown() override {
        module.reset();
        TempHome::TearDown();
    }

    // An initialised instance on `host`.
    std::unique_ptr<claphost::PluginInstance> make(testhost::TestHost& host) {
        auto plugin = std::make_unique<claphost::PluginInstance>(module->pluginFactory(), host, kPluginId);
        EXPECT_TRUE(*plugin && plugin->init());
        return plugin;
    }
    // Initialised, activated and processing.
    std::unique_ptr<claphost::PluginInstance> running(testhost::TestHost& host, double rate = 48000.0,
                                                      uint32_t maxFrames = 1024) {
        auto plugin = make(host);
        EXPECT_TRUE(plugin->activate(rate, 1, maxFrames));
        EXPECT_TRUE(plugin->startProcessing());
        return plugin;
    }

    template <typename Table>
    static const Table& ext(const claphost::PluginInstance& plugin, const char* id) {
        const Table* table = plugin.extension<Table>(id);
        EXPECT_NE(table, nullptr) << id;
        return *table;
    }

    static std::vector<uint8_t> save(const claphost::PluginInstance& plugin) {
        Stream s;
        EXPECT_TRUE(ext<clap_plugin_state_t>(plugin, CLAP_EXT_STATE).save(plugin.get(), &s.out));
        return s.bytes;
    }
    static bool load(const claphost::PluginInstance& plugin, std::vector<uint8_t> bytes) {
        Stream s;
        s.bytes = std::move(bytes);
        return ext<clap_plugin_state_t>(plugin, CLAP_EXT_STATE).load(plugin.get(), &s.in);
    }
    static double value(const claphost::PluginInstance& plugin, clap_id id) {
        double v = -12345.0;
        EXPECT_TRUE(ext<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS).get_value(plugin.get(), id, &v)) << id;
        return v;
    }
    // The name the host is given for a parameter ("" for an unknown id).
    static std::string paramName(const claphost::PluginInstance& plugin, clap_id id) {
        const auto& params = ext<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS);
        clap_param_info_t info{};
        for (uint32_t i = 0; params.get_info(plugin.get(), i, &info); ++i)
            if (info.id == id) return std::string(info.name, strnlen(info.name, sizeof info.name));
        return {};
    }
    // Sets parameters through the host's flush (not processing).
    static void flush(const claphost::PluginInstance& plugin, const std::vector<std::pair<clap_id, double>>& values) {
        claphost::InputEvents in;
        for (const auto& [id, v] : values) in.add(paramValue(0, id, v).header);
        claphost::OutputEvents out;
        ext<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS).flush(plugin.get(), in.list(), out.list());
    }

    std::unique_ptr<claphost::PluginModule> module;
};

}  // namespace instancetest
