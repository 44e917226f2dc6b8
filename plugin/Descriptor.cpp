/*
 * Holds the static descriptor that hosts read before they create the plug-in; its feature list is
 * three feature strings followed by a null end marker.
 */
#include "plugin/Descriptor.h"

namespace tarnwick {

const char* const kClapFeatures[4] = {
    CLAP_PLUGIN_FEATURE_INSTRUMENT,
    CLAP_PLUGIN_FEATURE_SYNTHESIZER,
    CLAP_PLUGIN_FEATURE_STEREO,
    nullptr,
};

const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_1_2_10, kPluginId, kProductName,           kVendor,       kMakerUrl, kMakerUrl,
    kMakerUrl,           "1.0.0",   "Tarnwick Synthesizer", kClapFeatures,
};

}  // namespace tarnwick
