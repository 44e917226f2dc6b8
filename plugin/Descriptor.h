#pragma once
// The one plug-in this module offers, as hosts see it before creating it.

#include "clap/ClapCore.h"

namespace tarnwick {

// Stable for ever: hosts' saved projects, the preset-discovery ids and the
// AAX adapter refer to it.
inline constexpr const char kPluginId[] = "com.korvane.tarnwick";
inline constexpr const char kProductName[] = "Tarnwick";
inline constexpr const char kVendor[] = "Korvane, Inc.";
inline constexpr const char kMakerUrl[] = "https://korvane.com";

extern const char* const kClapFeatures[4];
extern const clap_plugin_descriptor_t kDescriptor;

}  // namespace tarnwick
