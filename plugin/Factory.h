#pragma once
// The module's entry functions and its plug-in factory. The exported
// clap_entry record (ClapEntry.cpp, built only into the module) points at
// the tarnwick_entry_* functions. All of them are stateless and may be
// called from any thread; creating an instance runs its constructor on the
// calling (main) thread.

#include "clap/Clap.h"

extern "C" {
bool tarnwick_entry_init(const char* pluginPath) noexcept;
void tarnwick_entry_deinit() noexcept;
// Ids are compared byte for byte; any unknown id answers null.
const void* tarnwick_entry_get_factory(const char* factoryId) noexcept;
}

namespace tarnwick {

extern const clap_plugin_factory_t kFactory;

uint32_t getPluginCount(const clap_plugin_factory_t* factory) noexcept;
// The one descriptor, whatever the index.
const clap_plugin_descriptor_t* getPluginDescriptor(const clap_plugin_factory_t* factory, uint32_t index) noexcept;
// A new, independent instance, or null when the id is not exactly ours, the
// host record is missing or construction fails.
const clap_plugin_t* createPlugin(const clap_plugin_factory_t* factory, const clap_host_t* host,
                                  const char* pluginId) noexcept;

// The preset-discovery factory this module offers (PresetDiscovery.cpp).
const clap_preset_discovery_factory_t* presetDiscoveryFactory() noexcept;

}  // namespace tarnwick
