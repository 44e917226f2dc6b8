#pragma once
// The plug-in's identity for AAX hosts, read by the AAX adapter layer
// through the entry's "clap.plugin-factory-info-as-aax/1" factory. Static
// data and pure functions; any thread.

#include "clap/ClapAaxInfo.h"

#include <cstdint>

namespace tarnwick {

// A four-character code as AAX stores it: the first character in the most
// significant byte.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

extern const clap_plugin_factory_as_aax_t kAaxFactory;
extern const clap_aax_info_t kInfo;
extern const clap_aax_stem_config_t kStereo;

const clap_aax_info_t* getAaxInfo(const clap_plugin_factory_as_aax_t* factory, uint32_t index);
uint32_t getAaxStemConfigCount();
const clap_aax_stem_config_t* getAaxStemConfig(uint32_t index);

}  // namespace tarnwick
