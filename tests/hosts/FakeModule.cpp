// A minimal CLAP module for the render host's failure paths: one plug-in that
// plays silence and misbehaves as the TW_FAKE_MODE environment variable says:
//   bare    offers no extension at all
//   refuse  offers state and preset-load, and answers false to every call
//   nan     writes not-a-number into its output
//   log     logs one line of each severity through the host at init

#include "clap/Clap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Read anew on each call, so the mode follows the environment at that moment. When the variable is
// unset, none of the modes match and the plug-in plays silence with no extension.
std::string mode() {
    const char* m = std::getenv("TW_FAKE_MODE");
    return m ? m : "";
}

// CLAP reads features up to the null entry.
const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};
const clap_plugin_descriptor_t kDescriptor{
    {1, 2, 10}, "test.fake", "Fake", "Tests", "", "", "", "1.0", "A plug-in that misbehaves on purpose", kFeatures,
};

// Both saving and loading state fail.
const clap_plugin_state_t kRefusingState{
    [](const clap_plugin_t*, const clap_ostream_t*) { return false; },
    [](const clap_plugin_t*, const clap_istream_t*) { return false; },
};

const clap_plugin_preset_load_t kRefusingPresetLoad{
    [](const clap_plugin_t*, uint32_t, const char*, const char*) { return false; },
};

// Does nothing when the host offers no log. The severities run from debug to plug-in misbehaving
// and index the names directly, so the names must follow the severity values in order from 0. Each
// message carries a second line.
void logEverySeverity(const clap_host_t* host) {
    const auto* log = static_cast<const clap_host_log_t*>(host->get_extension(host, CLAP_EXT_LOG));
    if (!log || !log->log) return;
    const char* const names[] = {
        "debug", "info", "warning", "error", "fatal", "host misbehaving", "plug-in misbehaving"};
    for (clap_log_severity s = CLAP_LOG_DEBUG; s <= CLAP_LOG_PLUGIN_MISBEHAVING; ++s)
        log->log(host, s, (std::string("fake ") + names[s] + "\nsecond line").c_str());
}

clap_plugin_t makePlugin(const clap_host_t* host) {
    clap_plugin_t p{};
    p.desc = &kDescriptor;
    // The host is kept in plugin_data so that init can reach it; the const_cast only fits the
    // pointer into that void* field.
    p.plugin_data = const_cast<clap_host_t*>(host);
    p.init = [](const clap_plugin_t* self) {
        if (mode() == "log") logEverySeverity(static_cast<const clap_host_t*>(self->plugin_data));
        return true;
    };
    // Frees the heap copy made by the factory's create call.
    p.destroy = [](const clap_plugin_t* self) { delete self; };
    p.activate = [](const clap_plugin_t*, double, uint32_t, uint32_t) { return true; };
    p.deactivate = [](const clap_plugin_t*) {};
    p.start_processing = [](const clap_plugin_t*) { return true; };
    p.stop_processing = [](const clap_plugin_t*) {};
    p.reset = [](const clap_plugin_t*) {};
    // Fills every channel of output port 0 for the whole block, with NaN in nan mode and zeros
    // otherwise; other ports are not touched.
    p.process = [](const clap_plugin_t*, const clap_process_t* process) -> clap_process_status {
        const float value = mode() == "nan" ? NAN : 0.f;
        for (uint32_t c = 0; c < process->audio_outputs[0].channel_count; ++c)
            for (uint32_t f = 0; f < process->frames_count; ++f) process->audio_outputs[0].data32[c][f] = value;
        return CLAP_PROCESS_CONTINUE;
    };
    p.get_extension = [](const clap_plugin_t*, const char* id) -> const void* {
        if (mode() != "refuse") return nullptr;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kRefusingState;
        if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &kRefusingPresetLoad;
        return nullptr;
    };
    p.on_main_thread = [](const clap_plugin_t*) {};
    return p;
}

// Offers one plug-in; create answers only its id, with a heap copy that destroy later deletes.
const clap_plugin_factory_t kFactory{
    [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [](const clap_plugin_factory_t*, uint32_t index) { return index == 0 ? &kDescriptor : nullptr; },
    [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        return std::strcmp(id, kDescriptor.id) == 0 ? new clap_plugin_t(makePlugin(host)) : nullptr;
    },
};

}  // namespace

// Exported under CLAP's entry name. init always succeeds, and only the plug-in factory is offered.
extern "C" __attribute__((visibility("default"))) const clap_plugin_entry_t clap_entry{
    {1, 2, 10},
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr; },
};
