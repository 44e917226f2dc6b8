// The one symbol the module exports: the record a host finds with dlsym.

#include "plugin/ClapEntry.h"

#include "plugin/Factory.h"

extern "C" __attribute__((visibility("default"))) const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_1_2_10,
    tarnwick_entry_init,
    tarnwick_entry_deinit,
    tarnwick_entry_get_factory,
};
