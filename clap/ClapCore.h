/* Core records of the CLAP 1.2 ABI: version, entry, plug-in factory and
 * descriptor, the plug-in and host records, streams and audio buffers.
 *
 * These are our own C declarations, valid C11 and C++20, laid out byte for
 * byte like the published ABI; every size and offset is pinned below so a
 * slip breaks the build rather than a host. Names keep the ABI's spelling. */
#ifndef TARNWICK_CLAP_CLAPCORE_H
#define TARNWICK_CLAP_CLAPCORE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Parameter and other ids are 32-bit unsigned. The all-ones value, UINT32_MAX (4294967295), is
   kept apart as the invalid id, so a real id must lie below it. */
typedef uint32_t clap_id;
static const clap_id CLAP_INVALID_ID = UINT32_MAX;

/* These are enumerators rather than static const ints, so they are integer constant expressions
   that C, and not only C++, accepts as array bounds. */
enum {
    CLAP_NAME_SIZE = 256,
    CLAP_PATH_SIZE = 1024,
};

/* Three 32-bit fields and no pointer make this record 12 bytes with 4-byte alignment. Every record
   that starts with it pads to 16 before its first pointer. */
typedef struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

/* The version this module is built against and reports everywhere. */
static const clap_version_t CLAP_VERSION_1_2_10 = {1, 2, 10};

/* Every 1.x record is a superset of 1.0; 0.x drafts are not compatible. */
static inline bool clap_version_is_compatible(clap_version_t v) { return v.major >= 1; }

/* This is the id a caller hands to the entry's get_factory to ask for the clap_plugin_factory
   record declared below. */
static const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

/* Strings for a descriptor's features array, which may list several of them. */
static const char CLAP_PLUGIN_FEATURE_INSTRUMENT[] = "instrument";
static const char CLAP_PLUGIN_FEATURE_SYNTHESIZER[] = "synthesizer";
static const char CLAP_PLUGIN_FEATURE_STEREO[] = "stereo";

/* features points to an array of string pointers ended by a null pointer, so a reader counts
   entries by walking to that null. For example, {instrument, synthesizer, stereo, null} holds
   three features. */
typedef struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; /* null-terminated */
} clap_plugin_descriptor_t;

/* get_factory maps an id such as CLAP_PLUGIN_FACTORY_ID to a factory record. It is typed const
   void* because each factory id names a different record type, and the caller casts to the one it
   asked for. */
typedef struct clap_plugin_entry {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    const void* (*get_factory)(const char* factory_id);
} clap_plugin_entry_t;

/* The result of process is a plain 32-bit integer, so the enumerator values below are the values
   exchanged across the ABI and must keep these exact numbers. */
typedef int32_t clap_process_status;
enum {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

/* These are only declared, which is enough for clap_process_t to hold pointers to them. Their full
   layouts are in ClapEvents.h. */
struct clap_event_transport;
struct clap_input_events;
struct clap_output_events;

/* A buffer holds per-channel pointers for 32-bit or 64-bit samples, and channel_count gives the
   length of those arrays. constant_mask is 64 bits wide, one bit per channel, so only the first 64
   channels can be flagged. */
typedef struct clap_audio_buffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
} clap_audio_buffer_t;

/* steady_time is signed so that -1 can mean no clock. frames_count is the block length that the
   event times in this call are measured against as frame offsets. */
typedef struct clap_process {
    int64_t steady_time; /* -1 when the host has no steady clock */
    uint32_t frames_count;
    const struct clap_event_transport* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const struct clap_input_events* in_events;
    const struct clap_output_events* out_events;
} clap_process_t;

typedef struct clap_plugin clap_plugin_t;
/* Every callback takes the record itself as its first argument, which is how a function reaches
   its own instance state through plugin_data. */
struct clap_plugin {
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool (*init)(const struct clap_plugin* plugin);
    void (*destroy)(const struct clap_plugin* plugin);
    bool (*activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const struct clap_plugin* plugin);
    bool (*start_processing)(const struct clap_plugin* plugin);
    void (*stop_processing)(const struct clap_plugin* plugin);
    void (*reset)(const struct clap_plugin* plugin);
    clap_process_status (*process)(const struct clap_plugin* plugin, const clap_process_t* process);
    const void* (*get_extension)(const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const struct clap_plugin* plugin);
};

typedef struct clap_host clap_host_t;
/* This is the host-side counterpart of clap_plugin: host_data is the host's own pointer, and the
   three request callbacks are how a plug-in asks the host for a restart, a process call or a
   main-thread callback. */
struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const struct clap_host* host, const char* extension_id);
    void (*request_restart)(const struct clap_host* host);
    void (*request_process)(const struct clap_host* host);
    void (*request_callback)(const struct clap_host* host);
};

typedef struct clap_plugin_factory clap_plugin_factory_t;
/* get_plugin_descriptor takes an index below get_plugin_count, while create_plugin selects by the
   descriptor's id string rather than by index. */
struct clap_plugin_factory {
    uint32_t (*get_plugin_count)(const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const struct clap_plugin_factory* factory, uint32_t index);
    const clap_plugin_t* (*create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                          const char* plugin_id);
};

/* A caller keeps reading until read answers 0 and treats -1 as failure. A positive answer is a
   byte count and can be smaller than the size asked for. */
typedef struct clap_istream {
    void* ctx;
    /* returns bytes read, 0 at end of stream, -1 on error */
    int64_t (*read)(const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
    void* ctx;
    /* returns bytes written, -1 on error */
    int64_t (*write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

/* ---- layout pins (x86-64, published 1.2.10 figures) ---- */
static_assert(sizeof(clap_version_t) == 12, "clap_version");
/* The version is three consecutive uint32_t: minor at 4, revision at 8, with no padding between
   them. */
static_assert(offsetof(clap_version_t, minor) == 4 && offsetof(clap_version_t, revision) == 8, "clap_version");

/* The version fills bytes 0 to 11, then 4 bytes of padding bring init to 16. Three 8-byte pointers
   then end the record at 40. */
static_assert(sizeof(clap_plugin_entry_t) == 40, "clap_plugin_entry");
static_assert(offsetof(clap_plugin_entry_t, init) == 16, "clap_plugin_entry.init");
static_assert(offsetof(clap_plugin_entry_t, deinit) == 24, "clap_plugin_entry.deinit");
static_assert(offsetof(clap_plugin_entry_t, get_factory) == 32, "clap_plugin_entry.get_factory");

/* Three function pointers of 8 bytes each, so 24 bytes with no padding. */
static_assert(sizeof(clap_plugin_factory_t) == 24, "clap_plugin_factory");
static_assert(offsetof(clap_plugin_factory_t, get_plugin_descriptor) == 8, "clap_plugin_factory");
static_assert(offsetof(clap_plugin_factory_t, create_plugin) == 16, "clap_plugin_factory");

/* The padded version takes 16 bytes, then nine pointers follow: 16 + 9 × 8 = 88. */
static_assert(sizeof(clap_plugin_descriptor_t) == 88, "clap_plugin_descriptor");
static_assert(offsetof(clap_plugin_descriptor_t, id) == 16, "descriptor.id");
static_assert(offsetof(clap_plugin_descriptor_t, name) == 24, "descriptor.name");
static_assert(offsetof(clap_plugin_descriptor_t, vendor) == 32, "descriptor.vendor");
static_assert(offsetof(clap_plugin_descriptor_t, url) == 40, "descriptor.url");
static_assert(offsetof(clap_plugin_descriptor_t, manual_url) == 48, "descriptor.manual_url");
static_assert(offsetof(clap_plugin_descriptor_t, support_url) == 56, "descriptor.support_url");
static_assert(offsetof(clap_plugin_descriptor_t, version) == 64, "descriptor.version");
static_assert(offsetof(clap_plugin_descriptor_t, description) == 72, "descriptor.description");
static_assert(offsetof(clap_plugin_descriptor_t, features) == 80, "descriptor.features");

/* Twelve 8-byte pointers with no padding: 96. */
static_assert(sizeof(clap_plugin_t) == 96, "clap_plugin");
static_assert(offsetof(clap_plugin_t, plugin_data) == 8, "clap_plugin.plugin_data");
static_assert(offsetof(clap_plugin_t, init) == 16, "clap_plugin.init");
static_assert(offsetof(clap_plugin_t, destroy) == 24, "clap_plugin.destroy");
static_assert(offsetof(clap_plugin_t, activate) == 32, "clap_plugin.activate");
static_assert(offsetof(clap_plugin_t, deactivate) == 40, "clap_plugin.deactivate");
static_assert(offsetof(clap_plugin_t, start_processing) == 48, "clap_plugin.start_processing");
static_assert(offsetof(clap_plugin_t, stop_processing) == 56, "clap_plugin.stop_processing");
static_assert(offsetof(clap_plugin_t, reset) == 64, "clap_plugin.reset");
static_assert(offsetof(clap_plugin_t, process) == 72, "clap_plugin.process");
static_assert(offsetof(clap_plugin_t, get_extension) == 80, "clap_plugin.get_extension");
static_assert(offsetof(clap_plugin_t, on_main_thread) == 88, "clap_plugin.on_main_thread");

/* The padded version takes 16 bytes, then host_data, four strings and four callbacks follow: 16 +
   9 × 8 = 88. */
static_assert(sizeof(clap_host_t) == 88, "clap_host");
static_assert(offsetof(clap_host_t, host_data) == 16, "clap_host.host_data");
static_assert(offsetof(clap_host_t, name) == 24, "clap_host.name");
static_assert(offsetof(clap_host_t, vendor) == 32, "clap_host.vendor");
static_assert(offsetof(clap_host_t, url) == 40, "clap_host.url");
static_assert(offsetof(clap_host_t, version) == 48, "clap_host.version");
static_assert(offsetof(clap_host_t, get_extension) == 56, "clap_host.get_extension");
static_assert(offsetof(clap_host_t, request_restart) == 64, "clap_host.request_restart");
static_assert(offsetof(clap_host_t, request_process) == 72, "clap_host.request_process");
static_assert(offsetof(clap_host_t, request_callback) == 80, "clap_host.request_callback");

/* steady_time takes bytes 0 to 7 and frames_count 8 to 11. Four bytes of padding put transport at
   16, and the two counts share the 8 bytes at 40 before the event lists at 48 and 56. */
static_assert(sizeof(clap_process_t) == 64, "clap_process");
static_assert(offsetof(clap_process_t, frames_count) == 8, "clap_process.frames_count");
static_assert(offsetof(clap_process_t, transport) == 16, "clap_process.transport");
static_assert(offsetof(clap_process_t, audio_inputs) == 24, "clap_process.audio_inputs");
static_assert(offsetof(clap_process_t, audio_outputs) == 32, "clap_process.audio_outputs");
static_assert(offsetof(clap_process_t, audio_inputs_count) == 40, "clap_process.audio_inputs_count");
static_assert(offsetof(clap_process_t, audio_outputs_count) == 44, "clap_process.audio_outputs_count");
static_assert(offsetof(clap_process_t, in_events) == 48, "clap_process.in_events");
static_assert(offsetof(clap_process_t, out_events) == 56, "clap_process.out_events");

/* Two pointers (16 bytes) and two uint32_t (8 bytes) put the 64-bit mask at 24, for 32 bytes in
   all. */
static_assert(sizeof(clap_audio_buffer_t) == 32, "clap_audio_buffer");
static_assert(offsetof(clap_audio_buffer_t, data64) == 8, "clap_audio_buffer.data64");
static_assert(offsetof(clap_audio_buffer_t, channel_count) == 16, "clap_audio_buffer.channel_count");
static_assert(offsetof(clap_audio_buffer_t, latency) == 20, "clap_audio_buffer.latency");
static_assert(offsetof(clap_audio_buffer_t, constant_mask) == 24, "clap_audio_buffer.constant_mask");

/* Each stream is a context pointer followed by one function pointer, 16 bytes each. */
static_assert(sizeof(clap_istream_t) == 16 && offsetof(clap_istream_t, read) == 8, "clap_istream");
static_assert(sizeof(clap_ostream_t) == 16 && offsetof(clap_ostream_t, write) == 8, "clap_ostream");

#ifdef __cplusplus
}
#endif

#endif
