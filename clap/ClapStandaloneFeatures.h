/* The stand-alone host's device extension: through it a plug-in lists and
 * chooses the audio driver, the output device and its channels, the sample
 * rate, the buffer size and the MIDI inputs of the program that hosts it.
 *
 * One declaration for both sides: the plug-in reads the table, our own
 * stand-alone host (hosts/standalone) offers it. Every record and every
 * function's position is pinned below; a host fills the reserved slots with
 * functions that answer false or 0, never with null. Texts are fixed-size
 * fields that a writer need not terminate: readers bound them by the field. */
#ifndef TARNWICK_CLAP_CLAPSTANDALONEFEATURES_H
#define TARNWICK_CLAP_CLAPSTANDALONEFEATURES_H

#include "clap/ClapCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The id a plug-in passes to the host's get_extension to obtain a
   clap_wrapper_standalone_features_t; the trailing draft number is part of the id text. */
static const char CLAP_EXT_STANDALONE_FEATURES[] = "clap-wrapper.standalone-features.draft/6";

/* Endpoint kinds, endpoint flag bits and configuration states share this one enum. MIDI_INPUT and
   IN_USE both equal 2, so a value is told apart only by the argument or field it is used in, not
   by its number. */
enum {
    CLAP_STANDALONE_ENDPOINT_AUDIO_OUTPUT = 1,
    CLAP_STANDALONE_ENDPOINT_MIDI_INPUT = 2,
    /* endpoint flags: the endpoint is in use now */
    CLAP_STANDALONE_ENDPOINT_IN_USE = 2,
    /* configuration state: a device is being opened */
    CLAP_STANDALONE_STATE_OPENING = 1,
};

/* Driver record of 516 bytes: two 256-byte texts and a 4-byte reserved word. A reader should stop
   at the field's end, e.g. with strnlen(id, sizeof id), and a copy that adds a terminator needs
   257 bytes. */
typedef struct clap_wrapper_standalone_driver {
    char id[256];
    char name[256];
    uint32_t reserved;
} clap_wrapper_standalone_driver_t;

/* The id field (1024 bytes) is four times the name field. Both sizes are multiples of 4, so
   channel_count and flags follow at 1280 and 1284 with no padding. */
typedef struct clap_wrapper_standalone_endpoint {
    char id[1024];
    char name[256];
    uint32_t channel_count;
    uint32_t flags;
} clap_wrapper_standalone_endpoint_t;

/* Three single-byte fields and a 256-byte text end at byte 259, so sample_rate is aligned up to
   260. The 4-byte fields then run to 292, where the 1024-byte error text starts, giving 1316
   bytes, a multiple of 4. */
typedef struct clap_wrapper_standalone_configuration {
    uint8_t state;
    uint8_t running;
    uint8_t reserved0;
    char driver_id[256];
    /* one byte of padding */
    uint32_t sample_rate;
    uint32_t buffer_size;
    uint32_t input_channel_count;
    uint32_t output_channel_count;
    uint32_t first_input_channel;
    uint32_t first_output_channel;
    uint32_t reserved1[2];
    char error[1024];
} clap_wrapper_standalone_configuration_t;

/* Unlike the other records, this one carries pointers to texts rather than inline fields. With
   8-byte pointers, the three ids fill bytes 0 to 24 and the four 32-bit numbers fill 24 to 40.
   That is the layout the assertions below fix. */
typedef struct clap_wrapper_standalone_request {
    const char* driver_id;
    const char* input_id;
    const char* output_id;
    uint32_t sample_rate;
    uint32_t buffer_size;
    uint32_t first_input_channel;
    uint32_t first_output_channel;
} clap_wrapper_standalone_request_t;

/* Every table function takes the host record first, like the other CLAP host extensions. */
typedef const clap_host_t* clap_sf_host;

/* Twenty 8-byte function slots make the asserted 160 bytes. Two reserved slots come first, so
   driver_count sits at 16. reserved2/3 and reserved4/5 keep endpoint_kind_available at 112 and
   output_channels_selectable at 152. */
typedef struct clap_wrapper_standalone_features {
    uint32_t (*reserved0)(clap_sf_host host);
    uint32_t (*reserved1)(clap_sf_host host);
    uint32_t (*driver_count)(clap_sf_host host);
    bool (*driver_description)(clap_sf_host host, uint32_t index, clap_wrapper_standalone_driver_t* out);
    bool (*endpoint_list_ready)(clap_sf_host host, uint32_t kind);
    uint32_t (*endpoint_count)(clap_sf_host host, uint32_t kind);
    bool (*endpoint_description)(clap_sf_host host, uint32_t kind, uint32_t index,
                                 clap_wrapper_standalone_endpoint_t* out);
    /* The device pair is passed only to the two count functions; sample_rate and buffer_size take
       no ids, only an index. */
    uint32_t (*sample_rate_count)(clap_sf_host host, const char* output_id, const char* input_id);
    uint32_t (*sample_rate)(clap_sf_host host, uint32_t index);
    uint32_t (*buffer_size_count)(clap_sf_host host, const char* output_id, const char* input_id);
    uint32_t (*buffer_size)(clap_sf_host host, uint32_t index);
    bool (*current_configuration)(clap_sf_host host, clap_wrapper_standalone_configuration_t* out);
    uint32_t (*reserved2)(clap_sf_host host);
    uint32_t (*reserved3)(clap_sf_host host);
    bool (*endpoint_kind_available)(clap_sf_host host, uint32_t kind);
    bool (*request_configuration)(clap_sf_host host, const clap_wrapper_standalone_request_t* request);
    void (*choose_midi_inputs)(clap_sf_host host, uint32_t kind, const char* const* ids, uint32_t count,
                               bool all_inputs);
    uint32_t (*reserved4)(clap_sf_host host);
    uint32_t (*reserved5)(clap_sf_host host);
    bool (*output_channels_selectable)(clap_sf_host host);
} clap_wrapper_standalone_features_t;

#ifdef __cplusplus
/* static_assert is the C++ keyword and _Static_assert the C11 one, so one macro lets the same
   checks compile in both languages. The macro is undefined after the checks so the name does not
   leak into files that include this header. */
#define TW_SF_ASSERT static_assert
#else
#define TW_SF_ASSERT _Static_assert
#endif

/* A mismatch fails the build, so no plug-in or host built from this header can disagree about
   where a field lies. */
TW_SF_ASSERT(sizeof(clap_wrapper_standalone_driver_t) == 516, "driver record");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_driver_t, id) == 0, "driver id");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_driver_t, name) == 256, "driver name");

/* 1024 + 256 + 4 + 4 = 1288 bytes. */
TW_SF_ASSERT(sizeof(clap_wrapper_standalone_endpoint_t) == 1288, "endpoint record");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_endpoint_t, id) == 0, "endpoint id");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_endpoint_t, name) == 1024, "endpoint name");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_endpoint_t, channel_count) == 1280, "endpoint channels");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_endpoint_t, flags) == 1284, "endpoint flags");

/* Not every field is asserted; the offsets of the unasserted 4-byte fields between 264 and 280
   follow from their declaration order. */
TW_SF_ASSERT(sizeof(clap_wrapper_standalone_configuration_t) == 1316, "configuration record");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, state) == 0, "state");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, running) == 1, "running");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, driver_id) == 3, "configuration driver");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, sample_rate) == 260, "sample rate");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, buffer_size) == 264, "buffer size");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, first_output_channel) == 280, "first output");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_configuration_t, error) == 292, "error text");

TW_SF_ASSERT(sizeof(clap_wrapper_standalone_request_t) == 40, "request record");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, driver_id) == 0, "request driver");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, input_id) == 8, "request input");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, output_id) == 16, "request output");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, sample_rate) == 24, "request rate");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, buffer_size) == 28, "request buffer");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, first_input_channel) == 32, "request input channel");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_request_t, first_output_channel) == 36, "request output channel");

/* The reserved slots are not asserted by name; their places follow from the offsets of their
   neighbours. */
TW_SF_ASSERT(sizeof(clap_wrapper_standalone_features_t) == 160, "features table");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, driver_count) == 16, "driver count");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, driver_description) == 24, "driver description");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, endpoint_list_ready) == 32, "endpoint list ready");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, endpoint_count) == 40, "endpoint count");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, endpoint_description) == 48, "endpoint description");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, sample_rate_count) == 56, "sample rate count");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, sample_rate) == 64, "sample rate");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, buffer_size_count) == 72, "buffer size count");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, buffer_size) == 80, "buffer size");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, current_configuration) == 88, "current configuration");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, endpoint_kind_available) == 112, "kind available");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, request_configuration) == 120, "request");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, choose_midi_inputs) == 128, "choose MIDI inputs");
TW_SF_ASSERT(offsetof(clap_wrapper_standalone_features_t, output_channels_selectable) == 152, "channels selectable");

#undef TW_SF_ASSERT

#ifdef __cplusplus
}
#endif

#endif
