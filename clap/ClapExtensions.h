/* Plug-in and host extensions of the CLAP 1.2 ABI that this product uses.
 * Our own C declarations, pinned to the published layout below. Each
 * extension is a table of functions found by its id through the plug-in's
 * or the host's get_extension. */
#ifndef TARNWICK_CLAP_CLAPEXTENSIONS_H
#define TARNWICK_CLAP_CLAPEXTENSIONS_H

#include "clap/ClapEvents.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
static const char CLAP_EXT_LATENCY[] = "clap.latency";
static const char CLAP_EXT_TAIL[] = "clap.tail";
static const char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";
static const char CLAP_EXT_PARAMS[] = "clap.params";
static const char CLAP_EXT_STATE[] = "clap.state";
/* A revision is part of the id string, so a lookup for "clap.preset-load/2" does not match a peer
   that answers only the draft spelling on the next line; both spellings have to be checked to find
   either. */
static const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";
static const char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
static const char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";
static const char CLAP_EXT_GUI[] = "clap.gui";
static const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
static const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
static const char CLAP_EXT_LOG[] = "clap.log";
static const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

/* ---- audio ports ---- */
static const char CLAP_PORT_MONO[] = "mono";
/* Each id and port-type name here is a static array, so every translation unit that includes this
   header gets its own copy at its own address; compare these strings by content with strcmp, not
   by pointer. */
static const char CLAP_PORT_STEREO[] = "stereo";

/* These are single bits ORed into clap_audio_port_info.flags; a main port that supports 64-bit
   samples carries 1 | 2 = 3. */
enum {
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

/* The pins below fix this layout: a 4-byte id, a 256-byte name ending at 260, flags at 260,
   channel_count at 264, then 4 bytes of padding so the 8-byte port_type pointer lands at 272, and
   in_place_pair at 280 with 4 bytes of tail padding, making 288. */
typedef struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    /* Only the pointer is stored, not the text, so the string it points at, such as
       CLAP_PORT_STEREO, has to stay alive while the info is in use. */
    const char* port_type;
    clap_id in_place_pair;
} clap_audio_port_info_t;

/* Every call takes the plug-in as its first argument, so the table itself holds no instance data;
   the pins size each slot at 8 bytes, so this header compiles only where function pointers are 8
   bytes. */
typedef struct clap_plugin_audio_ports {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    /* index runs from 0 to count(plugin, is_input) - 1 for the same direction, and get fills the
       caller's info for that port. */
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

/* ---- note ports ---- */
enum {
    /* supported_dialects ORs these bits together; a port taking CLAP and MIDI notes carries 1 | 2
       = 3. */
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

/* All four fields have 4-byte alignment, so there is no padding: id at 0, supported_dialects at 4,
   preferred_dialect at 8, name at 12, and 12 + 256 = 268 bytes. */
typedef struct clap_note_port_info {
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

/* ---- latency and tail ---- */
typedef struct clap_plugin_latency {
    /* Latency and tail each pair a plug-in getter with a host changed callback that carries no
       value, so after calling changed the plug-in has to answer get with the new number. */
    uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
    void (*changed)(const clap_host_t* host);
} clap_host_latency_t;

typedef struct clap_plugin_tail {
    uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
    void (*changed)(const clap_host_t* host);
} clap_host_tail_t;

/* ---- voice info ---- */
enum {
    /* This is a bit in the 64-bit flags of clap_voice_info_t. */
    CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 << 0,
};

/* The two 4-byte counts fill offsets 0 to 8, so the 8-byte flags falls at 8 with no padding,
   making 16 bytes. */
typedef struct clap_voice_info {
    uint32_t voice_count;
    uint32_t voice_capacity;
    uint64_t flags;
} clap_voice_info_t;

typedef struct clap_plugin_voice_info {
    bool (*get)(const clap_plugin_t* plugin, clap_voice_info_t* info);
} clap_plugin_voice_info_t;

/* ---- parameters ---- */
typedef uint32_t clap_param_info_flags;
/* These flags use bits 0 to 16 of a uint32_t; a stepped enum parameter carries 1 | 65536 = 65537. */
enum {
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};

/* id and flags share the first 8 bytes and the 8-byte cookie sits at 8. name spans 16 to 272 and
   the 1024-byte module spans 272 to 1296, then the three doubles at 1296, 1304 and 1312 end at
   1320 with no padding. */
typedef struct clap_param_info {
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin_t* plugin);
    /* get_info takes a position from 0 to count - 1, while get_value, value_to_text and
       text_to_value take the id that get_info reported in clap_param_info.id; the two numberings
       are not interchangeable. */
    bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    /* The caller owns out_buffer and passes its size in out_buffer_capacity, so the text written
       has to fit in that many bytes. */
    bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    /* flush takes an input and an output event list, so parameter events can pass in both
       directions through this one call. */
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

/* Rescan bits are ORed; asking for values and text together passes 1 | 2 = 3. */
typedef uint32_t clap_param_rescan_flags;
enum {
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};

typedef uint32_t clap_param_clear_flags;
enum {
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};

typedef struct clap_host_params {
    /* These calls run the other way from clap_plugin_params_t: the plug-in asks the host to
       rescan, to clear what it holds for one param_id, or to request a flush. */
    void (*rescan)(const clap_host_t* host, clap_param_rescan_flags flags);
    void (*clear)(const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    void (*request_flush)(const clap_host_t* host);
} clap_host_params_t;

/* ---- state ---- */
typedef struct clap_plugin_state {
    /* save writes into a stream the caller provides and load reads from one, and each returns
       whether that transfer succeeded. */
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
    void (*mark_dirty)(const clap_host_t* host);
} clap_host_state_t;

/* ---- preset load ---- */
typedef struct clap_plugin_preset_load {
    /* location_kind takes the CLAP_PRESET_DISCOVERY_LOCATION values from ClapPresetDiscovery.h,
       and the same kind, location and load_key triple recurs in the host's callbacks below. */
    bool (*from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                          const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
    /* The plug-in reports the outcome of a load here, repeating the kind, location and load_key it
       was given so the host can match the report to its request; os_error accompanies the text in
       msg. */
    void (*on_error)(const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key,
                     int32_t os_error, const char* msg);
    void (*loaded)(const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;

/* ---- remote controls ---- */
enum {
    /* param_ids holds exactly this many ids, so every page describes eight controls. */
    CLAP_REMOTE_CONTROLS_COUNT = 8,
};

/* section_name fills 0 to 256, page_id sits at 256, page_name spans 260 to 516, and eight 4-byte
   ids span 516 to 548. The one-byte is_for_preset sits at 548, then 3 bytes of padding round the
   size up to 552, a multiple of the 4-byte alignment. */
typedef struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls {
    uint32_t (*count)(const clap_plugin_t* plugin);
    /* page_index runs from 0 to count - 1, and get fills the caller's page. */
    bool (*get)(const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

/* ---- GUI ---- */
static const char CLAP_WINDOW_API_X11[] = "x11";
/* These are values for clap_window.api and for the api arguments of clap_plugin_gui, compared by
   content like the ids above. */
static const char CLAP_WINDOW_API_WAYLAND[] = "wayland";
static const char CLAP_WINDOW_API_COCOA[] = "cocoa";
static const char CLAP_WINDOW_API_WIN32[] = "win32";

/* api tells which union member to read. The union is 8 bytes because of its pointer members, even
   where unsigned long is 4 bytes, so it starts at 8 and the struct is 16 bytes. */
typedef struct clap_window {
    const char* api;
    union {
        void* cocoa;
        void* uikit;
        unsigned long x11; /* the X window id */
        void* win32;
        void* ptr;
    };
} clap_window_t;

/* The three bools take bytes 0 to 2, and one byte of padding puts aspect_ratio_width at 4;
   aspect_ratio_height at 8 makes 12 bytes. */
typedef struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

/* The pins fix each slot of these fifteen pointers at 8 times its position, 120 bytes in all, so
   adding or reordering members breaks the build. */
typedef struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    /* create takes the same api and is_floating pair that is_api_supported checks and
       get_preferred_api reports through its out-pointers. */
    bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin_t* plugin);
    bool (*set_scale)(const clap_plugin_t* plugin, double scale);
    bool (*get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin_t* plugin);
    bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    /* adjust_size takes width and height by pointer and can rewrite them in place, while set_size
       takes them by value. */
    bool (*adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    /* Both calls read the member of clap_window_t that its api string selects. */
    bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool (*show)(const clap_plugin_t* plugin);
    bool (*hide)(const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host_t* host);
    bool (*request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host_t* host);
    bool (*request_hide)(const clap_host_t* host);
    void (*closed)(const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

/* ---- timers and file descriptors (the host's main loop on Linux) ---- */
typedef struct clap_plugin_timer_support {
    void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support {
    /* register_timer writes the new id through timer_id, and that id is the value on_timer later
       receives and unregister_timer takes. */
    bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

typedef uint32_t clap_posix_fd_flags_t;
/* The same bits are passed to register_fd and modify_fd and delivered to on_fd; watching for read
   and error is 1 | 4 = 5. */
enum {
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};

typedef struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

/* ---- host log and thread check ---- */
typedef int32_t clap_log_severity;
/* Severities are fixed numbers from 0 to 6 in a signed 32-bit type; the last two name which side
   misbehaved rather than a level of detail. */
enum {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

typedef struct clap_host_log {
    /* msg is a single C string, with no format arguments. */
    void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

typedef struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host_t* host);
    bool (*is_audio_thread)(const clap_host_t* host);
} clap_host_thread_check_t;

/* ---- layout pins ---- */
static_assert(sizeof(clap_plugin_audio_ports_t) == 16 && offsetof(clap_plugin_audio_ports_t, get) == 8,
              "clap_plugin_audio_ports");
/* Each pin stops the build if the compiler lays a struct out differently from these byte counts.
   The counts assume 8-byte pointers and a 4-byte clap_id. */
static_assert(sizeof(clap_audio_port_info_t) == 288, "clap_audio_port_info");
static_assert(offsetof(clap_audio_port_info_t, name) == 4, "audio_port_info.name");
static_assert(offsetof(clap_audio_port_info_t, flags) == 260, "audio_port_info.flags");
static_assert(offsetof(clap_audio_port_info_t, channel_count) == 264, "audio_port_info.channel_count");
static_assert(offsetof(clap_audio_port_info_t, port_type) == 272, "audio_port_info.port_type");
static_assert(offsetof(clap_audio_port_info_t, in_place_pair) == 280, "audio_port_info.in_place_pair");

static_assert(sizeof(clap_plugin_note_ports_t) == 16 && offsetof(clap_plugin_note_ports_t, get) == 8,
              "clap_plugin_note_ports");
static_assert(sizeof(clap_note_port_info_t) == 268, "clap_note_port_info");
static_assert(offsetof(clap_note_port_info_t, supported_dialects) == 4, "note_port_info.supported_dialects");
static_assert(offsetof(clap_note_port_info_t, preferred_dialect) == 8, "note_port_info.preferred_dialect");
static_assert(offsetof(clap_note_port_info_t, name) == 12, "note_port_info.name");

/* A table with a single function is one 8-byte pointer. */
static_assert(sizeof(clap_plugin_latency_t) == 8 && sizeof(clap_host_latency_t) == 8, "latency");
static_assert(sizeof(clap_plugin_tail_t) == 8 && sizeof(clap_host_tail_t) == 8, "tail");

static_assert(sizeof(clap_plugin_voice_info_t) == 8, "clap_plugin_voice_info");
static_assert(sizeof(clap_voice_info_t) == 16, "clap_voice_info");
static_assert(offsetof(clap_voice_info_t, voice_capacity) == 4, "voice_info.voice_capacity");
static_assert(offsetof(clap_voice_info_t, flags) == 8, "voice_info.flags");

/* Six function pointers make 6 × 8 = 48 bytes. */
static_assert(sizeof(clap_plugin_params_t) == 48, "clap_plugin_params");
static_assert(offsetof(clap_plugin_params_t, get_info) == 8, "params.get_info");
static_assert(offsetof(clap_plugin_params_t, get_value) == 16, "params.get_value");
static_assert(offsetof(clap_plugin_params_t, value_to_text) == 24, "params.value_to_text");
static_assert(offsetof(clap_plugin_params_t, text_to_value) == 32, "params.text_to_value");
static_assert(offsetof(clap_plugin_params_t, flush) == 40, "params.flush");
static_assert(sizeof(clap_param_info_t) == 1320, "clap_param_info");
static_assert(offsetof(clap_param_info_t, flags) == 4, "param_info.flags");
static_assert(offsetof(clap_param_info_t, cookie) == 8, "param_info.cookie");
static_assert(offsetof(clap_param_info_t, name) == 16, "param_info.name");
static_assert(offsetof(clap_param_info_t, module) == 272, "param_info.module");
static_assert(offsetof(clap_param_info_t, min_value) == 1296, "param_info.min_value");
static_assert(offsetof(clap_param_info_t, max_value) == 1304, "param_info.max_value");
static_assert(offsetof(clap_param_info_t, default_value) == 1312, "param_info.default_value");
static_assert(sizeof(clap_host_params_t) == 24, "clap_host_params");
static_assert(offsetof(clap_host_params_t, clear) == 8, "host_params.clear");
static_assert(offsetof(clap_host_params_t, request_flush) == 16, "host_params.request_flush");

static_assert(sizeof(clap_plugin_state_t) == 16 && offsetof(clap_plugin_state_t, load) == 8, "clap_plugin_state");
static_assert(sizeof(clap_host_state_t) == 8, "clap_host_state");

static_assert(sizeof(clap_plugin_preset_load_t) == 8, "clap_plugin_preset_load");
static_assert(sizeof(clap_host_preset_load_t) == 16 && offsetof(clap_host_preset_load_t, loaded) == 8,
              "clap_host_preset_load");

static_assert(sizeof(clap_plugin_remote_controls_t) == 16 && offsetof(clap_plugin_remote_controls_t, get) == 8,
              "clap_plugin_remote_controls");
/* 552 includes the 3 bytes of padding after is_for_preset. */
static_assert(sizeof(clap_remote_controls_page_t) == 552, "clap_remote_controls_page");
static_assert(offsetof(clap_remote_controls_page_t, page_id) == 256, "page.page_id");
static_assert(offsetof(clap_remote_controls_page_t, page_name) == 260, "page.page_name");
static_assert(offsetof(clap_remote_controls_page_t, param_ids) == 516, "page.param_ids");
static_assert(offsetof(clap_remote_controls_page_t, is_for_preset) == 548, "page.is_for_preset");

static_assert(sizeof(clap_plugin_gui_t) == 120, "clap_plugin_gui");
static_assert(offsetof(clap_plugin_gui_t, get_preferred_api) == 8, "gui.get_preferred_api");
static_assert(offsetof(clap_plugin_gui_t, create) == 16, "gui.create");
static_assert(offsetof(clap_plugin_gui_t, destroy) == 24, "gui.destroy");
static_assert(offsetof(clap_plugin_gui_t, set_scale) == 32, "gui.set_scale");
static_assert(offsetof(clap_plugin_gui_t, get_size) == 40, "gui.get_size");
static_assert(offsetof(clap_plugin_gui_t, can_resize) == 48, "gui.can_resize");
static_assert(offsetof(clap_plugin_gui_t, get_resize_hints) == 56, "gui.get_resize_hints");
static_assert(offsetof(clap_plugin_gui_t, adjust_size) == 64, "gui.adjust_size");
static_assert(offsetof(clap_plugin_gui_t, set_size) == 72, "gui.set_size");
static_assert(offsetof(clap_plugin_gui_t, set_parent) == 80, "gui.set_parent");
static_assert(offsetof(clap_plugin_gui_t, set_transient) == 88, "gui.set_transient");
static_assert(offsetof(clap_plugin_gui_t, suggest_title) == 96, "gui.suggest_title");
static_assert(offsetof(clap_plugin_gui_t, show) == 104, "gui.show");
static_assert(offsetof(clap_plugin_gui_t, hide) == 112, "gui.hide");
/* The offset of x11 checks where the whole union starts, since every member of the union shares
   that offset. */
static_assert(sizeof(clap_window_t) == 16 && offsetof(clap_window_t, x11) == 8, "clap_window");
static_assert(sizeof(clap_gui_resize_hints_t) == 12, "clap_gui_resize_hints");
static_assert(offsetof(clap_gui_resize_hints_t, can_resize_vertically) == 1, "hints.can_resize_vertically");
static_assert(offsetof(clap_gui_resize_hints_t, preserve_aspect_ratio) == 2, "hints.preserve_aspect_ratio");
static_assert(offsetof(clap_gui_resize_hints_t, aspect_ratio_width) == 4, "hints.aspect_ratio_width");
static_assert(offsetof(clap_gui_resize_hints_t, aspect_ratio_height) == 8, "hints.aspect_ratio_height");
static_assert(sizeof(clap_host_gui_t) == 40, "clap_host_gui");
static_assert(offsetof(clap_host_gui_t, request_resize) == 8, "host_gui.request_resize");
static_assert(offsetof(clap_host_gui_t, request_show) == 16, "host_gui.request_show");
static_assert(offsetof(clap_host_gui_t, request_hide) == 24, "host_gui.request_hide");
static_assert(offsetof(clap_host_gui_t, closed) == 32, "host_gui.closed");

static_assert(sizeof(clap_plugin_timer_support_t) == 8, "clap_plugin_timer_support");
static_assert(sizeof(clap_host_timer_support_t) == 16 && offsetof(clap_host_timer_support_t, unregister_timer) == 8,
              "clap_host_timer_support");
static_assert(sizeof(clap_plugin_posix_fd_support_t) == 8, "clap_plugin_posix_fd_support");
static_assert(sizeof(clap_host_posix_fd_support_t) == 24, "clap_host_posix_fd_support");
static_assert(offsetof(clap_host_posix_fd_support_t, modify_fd) == 8, "posix_fd.modify_fd");
static_assert(offsetof(clap_host_posix_fd_support_t, unregister_fd) == 16, "posix_fd.unregister_fd");

static_assert(sizeof(clap_host_log_t) == 8, "clap_host_log");
static_assert(sizeof(clap_host_thread_check_t) == 16 && offsetof(clap_host_thread_check_t, is_audio_thread) == 8,
              "clap_host_thread_check");

#ifdef __cplusplus
}
#endif

#endif
