/* The AAX information factory that the AAX adapter layer asks a CLAP module
 * for: the AAX package identity and, per plug-in, its AAX ids and stem
 * configurations. Our own C declarations in the field order the adapter
 * reads; natural alignment on x86-64, pinned below. */
#ifndef TARNWICK_CLAP_CLAPAAXINFO_H
#define TARNWICK_CLAP_CLAPAAXINFO_H

#include "clap/ClapCore.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_PLUGIN_FACTORY_INFO_AAX[] = "clap.plugin-factory-info-as-aax/1";

/* AAX's stereo stem format: layout 1, two channels. */
static const uint32_t CLAP_AAX_STEM_FORMAT_STEREO = 0x00010002u;

typedef struct clap_aax_stem_config {
    const char* name;
    uint32_t input_stem_format;
    uint32_t output_stem_format;
    uint32_t native_plugin_type_id; /* four-character code */
} clap_aax_stem_config_t;

typedef struct clap_aax_info {
    uint32_t category;        /* 0: derived from the CLAP features */
    uint32_t manufacturer_id; /* four-character codes: first character in the top byte */
    uint32_t product_id;
    uint32_t reserved;
    const char* midi_input_node_name;  /* null: no MIDI input node */
    const char* midi_output_node_name; /* null: no MIDI output node */
    uint32_t midi_input_channel_mask;
    uint32_t midi_output_channel_mask;
    uint32_t (*get_stem_config_count)(void);
    const clap_aax_stem_config_t* (*get_stem_config)(uint32_t index);
} clap_aax_info_t;

typedef struct clap_plugin_factory_as_aax clap_plugin_factory_as_aax_t;
struct clap_plugin_factory_as_aax {
    const char* package_name;
    const char* manufacturer_name;
    uint32_t package_version;
    const clap_aax_info_t* (*get_info)(const struct clap_plugin_factory_as_aax* factory, uint32_t index);
};

static_assert(sizeof(clap_aax_stem_config_t) == 24, "clap_aax_stem_config");
static_assert(offsetof(clap_aax_stem_config_t, input_stem_format) == 8, "stem.input_stem_format");
static_assert(offsetof(clap_aax_stem_config_t, output_stem_format) == 12, "stem.output_stem_format");
static_assert(offsetof(clap_aax_stem_config_t, native_plugin_type_id) == 16, "stem.native_plugin_type_id");
static_assert(sizeof(clap_aax_info_t) == 56, "clap_aax_info");
static_assert(offsetof(clap_aax_info_t, midi_input_node_name) == 16, "aax_info.midi_input_node_name");
static_assert(offsetof(clap_aax_info_t, midi_output_node_name) == 24, "aax_info.midi_output_node_name");
static_assert(offsetof(clap_aax_info_t, midi_input_channel_mask) == 32, "aax_info.midi_input_channel_mask");
static_assert(offsetof(clap_aax_info_t, midi_output_channel_mask) == 36, "aax_info.midi_output_channel_mask");
static_assert(offsetof(clap_aax_info_t, get_stem_config_count) == 40, "aax_info.get_stem_config_count");
static_assert(offsetof(clap_aax_info_t, get_stem_config) == 48, "aax_info.get_stem_config");
static_assert(sizeof(clap_plugin_factory_as_aax_t) == 32, "clap_plugin_factory_as_aax");
static_assert(offsetof(clap_plugin_factory_as_aax_t, package_version) == 16, "aax_factory.package_version");
static_assert(offsetof(clap_plugin_factory_as_aax_t, get_info) == 24, "aax_factory.get_info");

#ifdef __cplusplus
}
#endif

#endif
