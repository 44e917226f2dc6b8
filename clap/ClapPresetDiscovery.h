/* The preset-discovery factory of the CLAP 1.2 ABI: providers describe where
 * a plug-in's presets live and read one preset's metadata for a host's
 * indexer. Our own C declarations, pinned to the published layout below. */
#ifndef TARNWICK_CLAP_CLAPPRESETDISCOVERY_H
#define TARNWICK_CLAP_CLAPPRESETDISCOVERY_H

#include "clap/ClapCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The next line differs only in its draft suffix; a lookup for the factory has to compare against
   both strings by content to find either one. */
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

typedef uint64_t clap_timestamp; /* seconds since 1970; 0 = unknown */

/* These kinds fill clap_preset_discovery_location.kind and the location_kind arguments of
   get_metadata and of the preset-load calls in ClapExtensions.h. */
enum {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

/* Content flags combine by OR; factory content marked as a favourite carries 1 | 8 = 9. They fill
   the flags of locations and soundpacks and the argument of set_flags. */
enum {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

/* The struct holds two string pointers, 16 bytes, and no text of its own. */
typedef struct clap_universal_plugin_id {
    const char* abi; /* "clap" for CLAP plug-ins */
    const char* id;
} clap_universal_plugin_id_t;

/* Declaring the typedef first makes the short name usable before the body. Every callback gets the
   receiver back, which is how it reaches receiver_data. */
typedef struct clap_preset_discovery_metadata_receiver clap_preset_discovery_metadata_receiver_t;
struct clap_preset_discovery_metadata_receiver {
    /* This is opaque state for whoever built the receiver; nothing declared here reads it. */
    void* receiver_data;
    void (*on_error)(const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                     const char* error_message);
    /* begin_preset opens the record for one preset named by name and load_key, and the add_ and
       set_ calls after it describe that preset. */
    bool (*begin_preset)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* name,
                         const char* load_key);
    void (*add_plugin_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                          const clap_universal_plugin_id_t* plugin_id);
    void (*set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    void (*set_flags)(const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (*add_creator)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (*set_description)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* description);
    void (*set_timestamps)(const struct clap_preset_discovery_metadata_receiver* receiver, clap_timestamp creation_time,
                           clap_timestamp modification_time);
    void (*add_feature)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (*add_extra_info)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* key,
                           const char* value);
};

/* The three pointers make 24 bytes, and only the pointers are stored, so the text has to outlive
   the declaration call. */
typedef struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;    /* may be null */
    const char* file_extension; /* without the dot */
} clap_preset_discovery_filetype_t;

/* flags at 0 is followed by 4 bytes of padding, so name sits at 8. kind at 16 leaves another
   4-byte hole, and location at 24 ends the 32 bytes; moving kind next to flags would shrink this
   to 24 and fail the pins. */
typedef struct clap_preset_discovery_location {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location; /* a path for the file kind, null for the plug-in kind */
} clap_preset_discovery_location_t;

/* flags at 0 and 4 bytes of padding come first, then six string pointers from 8 to 56, and the
   8-byte release_timestamp at 56 ends the 64 bytes. */
typedef struct clap_preset_discovery_soundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
} clap_preset_discovery_soundpack_t;

/* The version takes the first 16 bytes, as id's offset of 16 shows, and three string pointers
   bring the size to 40. */
typedef struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
} clap_preset_discovery_provider_descriptor_t;

typedef struct clap_preset_discovery_indexer clap_preset_discovery_indexer_t;
/* After the 16-byte version, four strings span 16 to 48, indexer_data sits at 48, and four
   callbacks span 56 to 88. */
struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    /* The provider calls these to tell the indexer about file types, locations and soundpacks;
       each takes a pointer to a struct filled by the caller. */
    bool (*declare_filetype)(const struct clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_filetype_t* filetype);
    bool (*declare_location)(const struct clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_location_t* location);
    bool (*declare_soundpack)(const struct clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_soundpack_t* soundpack);
    const void* (*get_extension)(const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
};

typedef struct clap_preset_discovery_provider clap_preset_discovery_provider_t;
/* desc at 0 and provider_data at 8 come before four callbacks, 48 bytes in all. */
struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    bool (*init)(const struct clap_preset_discovery_provider* provider);
    void (*destroy)(const struct clap_preset_discovery_provider* provider);
    /* get_metadata sends its results through the receiver's callbacks rather than as a return
       value; location_kind and location name the place to read. */
    bool (*get_metadata)(const struct clap_preset_discovery_provider* provider, uint32_t location_kind,
                         const char* location, const clap_preset_discovery_metadata_receiver_t* receiver);
    const void* (*get_extension)(const struct clap_preset_discovery_provider* provider, const char* extension_id);
};

typedef struct clap_preset_discovery_factory clap_preset_discovery_factory_t;
struct clap_preset_discovery_factory {
    /* count and get_descriptor walk the providers by index from 0 to count - 1, while create
       selects one by the id string from a descriptor and takes the indexer it will report to. */
    uint32_t (*count)(const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t* (*get_descriptor)(
        const struct clap_preset_discovery_factory* factory, uint32_t index);
    const clap_preset_discovery_provider_t* (*create)(const struct clap_preset_discovery_factory* factory,
                                                      const clap_preset_discovery_indexer_t* indexer,
                                                      const char* provider_id);
};

/* ---- layout pins ---- */
static_assert(sizeof(clap_preset_discovery_factory_t) == 24, "clap_preset_discovery_factory");
/* The factory is three function pointers, 24 bytes. */
static_assert(offsetof(clap_preset_discovery_factory_t, get_descriptor) == 8, "pd_factory.get_descriptor");
static_assert(offsetof(clap_preset_discovery_factory_t, create) == 16, "pd_factory.create");

static_assert(sizeof(clap_preset_discovery_provider_descriptor_t) == 40, "pd_provider_descriptor");
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, id) == 16, "pd_descriptor.id");
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, name) == 24, "pd_descriptor.name");
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, vendor) == 32, "pd_descriptor.vendor");

static_assert(sizeof(clap_preset_discovery_provider_t) == 48, "clap_preset_discovery_provider");
static_assert(offsetof(clap_preset_discovery_provider_t, provider_data) == 8, "pd_provider.provider_data");
static_assert(offsetof(clap_preset_discovery_provider_t, init) == 16, "pd_provider.init");
static_assert(offsetof(clap_preset_discovery_provider_t, destroy) == 24, "pd_provider.destroy");
static_assert(offsetof(clap_preset_discovery_provider_t, get_metadata) == 32, "pd_provider.get_metadata");
static_assert(offsetof(clap_preset_discovery_provider_t, get_extension) == 40, "pd_provider.get_extension");

/* 88 is the 16-byte version plus nine 8-byte members. */
static_assert(sizeof(clap_preset_discovery_indexer_t) == 88, "clap_preset_discovery_indexer");
static_assert(offsetof(clap_preset_discovery_indexer_t, name) == 16, "pd_indexer.name");
static_assert(offsetof(clap_preset_discovery_indexer_t, vendor) == 24, "pd_indexer.vendor");
static_assert(offsetof(clap_preset_discovery_indexer_t, url) == 32, "pd_indexer.url");
static_assert(offsetof(clap_preset_discovery_indexer_t, version) == 40, "pd_indexer.version");
static_assert(offsetof(clap_preset_discovery_indexer_t, indexer_data) == 48, "pd_indexer.indexer_data");
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_filetype) == 56, "pd_indexer.declare_filetype");
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_location) == 64, "pd_indexer.declare_location");
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_soundpack) == 72, "pd_indexer.declare_soundpack");
static_assert(offsetof(clap_preset_discovery_indexer_t, get_extension) == 80, "pd_indexer.get_extension");

static_assert(sizeof(clap_preset_discovery_location_t) == 32, "clap_preset_discovery_location");
static_assert(offsetof(clap_preset_discovery_location_t, name) == 8, "pd_location.name");
static_assert(offsetof(clap_preset_discovery_location_t, kind) == 16, "pd_location.kind");
static_assert(offsetof(clap_preset_discovery_location_t, location) == 24, "pd_location.location");

static_assert(sizeof(clap_preset_discovery_filetype_t) == 24, "clap_preset_discovery_filetype");
static_assert(offsetof(clap_preset_discovery_filetype_t, description) == 8, "pd_filetype.description");
static_assert(offsetof(clap_preset_discovery_filetype_t, file_extension) == 16, "pd_filetype.file_extension");

/* 64 includes the 4-byte hole after flags. */
static_assert(sizeof(clap_preset_discovery_soundpack_t) == 64, "clap_preset_discovery_soundpack");
static_assert(offsetof(clap_preset_discovery_soundpack_t, id) == 8, "pd_soundpack.id");
static_assert(offsetof(clap_preset_discovery_soundpack_t, name) == 16, "pd_soundpack.name");
static_assert(offsetof(clap_preset_discovery_soundpack_t, description) == 24, "pd_soundpack.description");
static_assert(offsetof(clap_preset_discovery_soundpack_t, homepage_url) == 32, "pd_soundpack.homepage_url");
static_assert(offsetof(clap_preset_discovery_soundpack_t, vendor) == 40, "pd_soundpack.vendor");
static_assert(offsetof(clap_preset_discovery_soundpack_t, image_path) == 48, "pd_soundpack.image_path");
static_assert(offsetof(clap_preset_discovery_soundpack_t, release_timestamp) == 56, "pd_soundpack.release_timestamp");

/* receiver_data plus ten callbacks make 11 × 8 = 88 bytes. */
static_assert(sizeof(clap_preset_discovery_metadata_receiver_t) == 88, "clap_preset_discovery_metadata_receiver");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, on_error) == 8, "pd_receiver.on_error");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, begin_preset) == 16, "pd_receiver.begin_preset");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_plugin_id) == 24, "pd_receiver.add_plugin_id");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_soundpack_id) == 32,
              "pd_receiver.set_soundpack_id");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_flags) == 40, "pd_receiver.set_flags");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_creator) == 48, "pd_receiver.add_creator");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_description) == 56,
              "pd_receiver.set_description");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_timestamps) == 64, "pd_receiver.set_timestamps");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_feature) == 72, "pd_receiver.add_feature");
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_extra_info) == 80, "pd_receiver.add_extra_info");

/* Two pointers: abi at 0 and id at 8. */
static_assert(sizeof(clap_universal_plugin_id_t) == 16 && offsetof(clap_universal_plugin_id_t, id) == 8,
              "clap_universal_plugin_id");

#ifdef __cplusplus
}
#endif

#endif
