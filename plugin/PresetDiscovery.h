#pragma once
// The preset-discovery factory: one provider that tells a host's preset
// indexer where Tarnwick presets live (the Factory, Artist and User folders
// under the preset root), declares the two sound packs of factory content,
// and describes one preset file on request.
//
// The host calls the factory from any thread and the provider on its
// indexing thread; neither touches a plug-in instance, only reads files.

#include "clap/ClapPresetDiscovery.h"

namespace tarnwick {

inline constexpr const char kPresetProviderId[] = "com.korvane.tarnwick.presets";
inline constexpr const char kFactorySoundPackId[] = "com.korvane.tarnwick.factory";
inline constexpr const char kArtistSoundPackId[] = "com.korvane.tarnwick.artist";

extern const clap_preset_discovery_provider_descriptor_t kPresetProviderDescriptor;

}  // namespace tarnwick
