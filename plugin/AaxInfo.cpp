#include "plugin/AaxInfo.h"

#include "plugin/Descriptor.h"

namespace tarnwick {

const clap_aax_stem_config_t kStereo = {
    "Stereo",
    CLAP_AAX_STEM_FORMAT_STEREO,
    CLAP_AAX_STEM_FORMAT_STEREO,
    fourCharCode("TwSt"),
};

const clap_aax_info_t kInfo = {
    0,  // category derived from the CLAP features
    fourCharCode("KoVa"),
    fourCharCode("Trnw"),
    0,
    "Note Input",
    nullptr,  // no MIDI output node
    0xFFFF,   // all sixteen MIDI channels in
    0,
    getAaxStemConfigCount,
    getAaxStemConfig,
};

const clap_plugin_factory_as_aax_t kAaxFactory = {
    kProductName,
    kVendor,
    1,
    getAaxInfo,
};

const clap_aax_info_t* getAaxInfo(const clap_plugin_factory_as_aax_t*, uint32_t index) {
    return index == 0 ? &kInfo : nullptr;
}

uint32_t getAaxStemConfigCount() { return 1; }

const clap_aax_stem_config_t* getAaxStemConfig(uint32_t index) { return index == 0 ? &kStereo : nullptr; }

}  // namespace tarnwick
