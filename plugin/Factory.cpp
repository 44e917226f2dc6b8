/*
 * Implements the entry functions and the one-plug-in factory: get_factory answers the plug-in, AAX
 * info or preset-discovery factory by id, and createPlugin builds an instance only for the exact
 * plug-in id and a compatible host.
 */
#include "plugin/Factory.h"

#include "plugin/AaxInfo.h"
#include "plugin/Descriptor.h"
#include "plugin/TarnwickPlugin.h"

#include <cstring>

extern "C" {

// Nothing to set up, so init always succeeds and deinit does nothing.
bool tarnwick_entry_init(const char*) noexcept { return true; }

void tarnwick_entry_deinit() noexcept {}

const void* tarnwick_entry_get_factory(const char* factoryId) noexcept {
    if (!factoryId) return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &tarnwick::kFactory;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_INFO_AAX) == 0) return &tarnwick::kAaxFactory;
    // Both preset-discovery ids answer the same factory.
    if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return tarnwick::presetDiscoveryFactory();
    return nullptr;
}
}

namespace tarnwick {

const clap_plugin_factory_t kFactory = {getPluginCount, getPluginDescriptor, createPlugin};

uint32_t getPluginCount(const clap_plugin_factory_t*) noexcept { return 1; }

// The index is not checked: every index gets the single descriptor.
const clap_plugin_descriptor_t* getPluginDescriptor(const clap_plugin_factory_t*, uint32_t) noexcept {
    return &kDescriptor;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                  const char* pluginId) noexcept {
    if (!pluginId || std::strcmp(pluginId, kDescriptor.id) != 0) return nullptr;
    // Nothing can be reported to a host that is missing or speaks a
    // pre-release ABI; refuse rather than fail later.
    if (!host || !clap_version_is_compatible(host->clap_version)) return nullptr;
    try {
        // new releases the memory itself when the constructor throws.
        return (new TarnwickPlugin(host))->clapPlugin();
    } catch (...) {
        // Any exception from construction becomes null, because nothing may escape a noexcept
        // function.
        return nullptr;
    }
}

}  // namespace tarnwick
