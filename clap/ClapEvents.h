/* Events of the CLAP 1.2 ABI: header, notes, expressions, parameters,
 * transport, MIDI, and the input and output event lists. Our own C
 * declarations, pinned to the published layout below. */
#ifndef TARNWICK_CLAP_CLAPEVENTS_H
#define TARNWICK_CLAP_CLAPEVENTS_H

#include "clap/ClapCore.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Space 0 holds the core event types listed below. A type number means something only together
   with its space_id, so a reader checks the space before the type. */
static const uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

/* Every event begins with these 16 bytes. size counts the whole event, so a reader can copy or
   skip an event of a type it does not handle; for a note event it is 40. */
typedef struct clap_event_header {
    uint32_t size; /* of the whole event, header included */
    uint32_t time; /* frame offset within the block */
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

/* Bits for header.flags; both can be set together. */
enum {
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

/* These are the values of header.type within the core space. They are ABI numbers, so they keep
   these exact values and must not be renumbered. */
enum {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

/* Fields of -1 in note_id, port_index, channel or key are wildcards. */
typedef struct clap_event_note {
    /* A note is addressed by note_id or by the port, channel and key fields, any of which may be
       -1. For example, key 60 with channel -1 matches key 60 on every channel. */
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity; /* 0..1 */
} clap_event_note_t;

/* Selects which quantity a note expression event carries; it is stored in expression_id. */
typedef int32_t clap_note_expression;
enum {
    CLAP_NOTE_EXPRESSION_VOLUME = 0,
    CLAP_NOTE_EXPRESSION_PAN = 1,
    CLAP_NOTE_EXPRESSION_TUNING = 2,
    CLAP_NOTE_EXPRESSION_VIBRATO = 3,
    CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
    CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
    CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};

/* These are the same addressing fields as a note event, moved 4 bytes later by expression_id. The
   double value still lands at 32 after 2 bytes of padding. */
typedef struct clap_event_note_expression {
    clap_event_header_t header;
    clap_note_expression expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_note_expression_t;

/* cookie is a pointer, so 4 bytes of padding follow param_id to put it at 24. The addressing
   fields at 32 to 41 are padded again so the value sits at 48. */
typedef struct clap_event_param_value {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

/* Same layout as a parameter value event, with amount in place of value. The two kinds are told
   apart only by header.type. */
typedef struct clap_event_param_mod {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
} clap_event_param_mod_t;

/* Only the header and an id, 20 bytes in all. There is no tail padding because nothing in the
   record needs more than 4-byte alignment. */
typedef struct clap_event_param_gesture {
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

/* Beat and second times are fixed point with 31 fractional bits. */
typedef int64_t clap_beattime;
/* Fixed point with 2^31 as one unit. For example, 2.5 beats is stored as 2.5 × 2147483648 =
   5368709120, and a reader divides by the factor to get a double back. */
typedef int64_t clap_sectime;
static const int64_t CLAP_BEATTIME_FACTOR = INT64_C(1) << 31;
static const int64_t CLAP_SECTIME_FACTOR = INT64_C(1) << 31;

/* Bits for clap_event_transport.flags. The HAS_ bits say which groups of fields carry values; the
   IS_ bits report the transport's state. */
enum {
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

/* flags sits at 16 and is padded to 24 for the first 64-bit time. Nine 8-byte fields then run up
   to 96, and bar_number and the signature's numerator and denominator fill the last 8 bytes; 3/4
   time is stored as 3 and 4. */
typedef struct clap_event_transport {
    clap_event_header_t header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo; /* beats per minute */
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

/* A three-byte MIDI message follows the 16-bit port. The record is padded from 21 to 24 bytes
   because the header sets 4-byte alignment. */
typedef struct clap_event_midi {
    clap_event_header_t header;
    uint16_t port_index;
    uint8_t data[3];
} clap_event_midi_t;

/* The message bytes live outside the event: buffer points to size bytes. Six bytes of padding
   after port_index put that pointer at 24. */
typedef struct clap_event_midi_sysex {
    clap_event_header_t header;
    uint16_t port_index;
    const uint8_t* buffer;
    uint32_t size;
} clap_event_midi_sysex_t;

/* The four 32-bit words start at 20, after 2 bytes of padding, which gives 20 + 16 = 36 bytes. */
typedef struct clap_event_midi2 {
    clap_event_header_t header;
    uint16_t port_index;
    uint32_t data[4];
} clap_event_midi2_t;

/* Events arrive sorted by time; the list is valid for one call only. */
typedef struct clap_input_events {
    /* get takes an index from 0 to size() - 1. Since the events arrive sorted, walking the indexes
       in order yields them in frame order. */
    void* ctx;
    uint32_t (*size)(const struct clap_input_events* list);
    const clap_event_header_t* (*get)(const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

/* try_push copies the event; it answers false when the host cannot take it. */
typedef struct clap_output_events {
    /* Because the list copies the event, the caller's event may be a temporary. A false answer
       means the event was not taken. */
    void* ctx;
    bool (*try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

/* ---- layout pins ---- */
static_assert(sizeof(clap_event_header_t) == 16, "clap_event_header");
/* size is at 0, time at 4, the two 16-bit fields at 8 and 10, and flags at 12. */
static_assert(offsetof(clap_event_header_t, time) == 4, "clap_event_header.time");
static_assert(offsetof(clap_event_header_t, space_id) == 8, "clap_event_header.space_id");
static_assert(offsetof(clap_event_header_t, type) == 10, "clap_event_header.type");
static_assert(offsetof(clap_event_header_t, flags) == 12, "clap_event_header.flags");

static_assert(sizeof(clap_event_note_t) == 40, "clap_event_note");
static_assert(offsetof(clap_event_note_t, note_id) == 16, "clap_event_note.note_id");
static_assert(offsetof(clap_event_note_t, port_index) == 20, "clap_event_note.port_index");
static_assert(offsetof(clap_event_note_t, channel) == 22, "clap_event_note.channel");
static_assert(offsetof(clap_event_note_t, key) == 24, "clap_event_note.key");
static_assert(offsetof(clap_event_note_t, velocity) == 32, "clap_event_note.velocity");

static_assert(sizeof(clap_event_note_expression_t) == 40, "clap_event_note_expression");
static_assert(offsetof(clap_event_note_expression_t, expression_id) == 16, "expression.expression_id");
static_assert(offsetof(clap_event_note_expression_t, note_id) == 20, "expression.note_id");
static_assert(offsetof(clap_event_note_expression_t, port_index) == 24, "expression.port_index");
static_assert(offsetof(clap_event_note_expression_t, channel) == 26, "expression.channel");
static_assert(offsetof(clap_event_note_expression_t, key) == 28, "expression.key");
static_assert(offsetof(clap_event_note_expression_t, value) == 32, "expression.value");

static_assert(sizeof(clap_event_param_value_t) == 56, "clap_event_param_value");
static_assert(offsetof(clap_event_param_value_t, param_id) == 16, "param_value.param_id");
static_assert(offsetof(clap_event_param_value_t, cookie) == 24, "param_value.cookie");
static_assert(offsetof(clap_event_param_value_t, note_id) == 32, "param_value.note_id");
static_assert(offsetof(clap_event_param_value_t, port_index) == 36, "param_value.port_index");
static_assert(offsetof(clap_event_param_value_t, channel) == 38, "param_value.channel");
static_assert(offsetof(clap_event_param_value_t, key) == 40, "param_value.key");
static_assert(offsetof(clap_event_param_value_t, value) == 48, "param_value.value");

static_assert(sizeof(clap_event_param_mod_t) == 56, "clap_event_param_mod");
static_assert(offsetof(clap_event_param_mod_t, param_id) == 16, "param_mod.param_id");
static_assert(offsetof(clap_event_param_mod_t, cookie) == 24, "param_mod.cookie");
static_assert(offsetof(clap_event_param_mod_t, note_id) == 32, "param_mod.note_id");
static_assert(offsetof(clap_event_param_mod_t, port_index) == 36, "param_mod.port_index");
static_assert(offsetof(clap_event_param_mod_t, channel) == 38, "param_mod.channel");
static_assert(offsetof(clap_event_param_mod_t, key) == 40, "param_mod.key");
static_assert(offsetof(clap_event_param_mod_t, amount) == 48, "param_mod.amount");

/* The gesture record's 20 bytes confirm that no padding follows param_id. */
static_assert(sizeof(clap_event_param_gesture_t) == 20, "clap_event_param_gesture");
static_assert(offsetof(clap_event_param_gesture_t, param_id) == 16, "param_gesture.param_id");

/* bar_number (96), tsig_num (100) and tsig_denom (102) fill bytes 96 to 103 exactly, so no tail
   padding follows. */
static_assert(sizeof(clap_event_transport_t) == 104, "clap_event_transport");
static_assert(offsetof(clap_event_transport_t, flags) == 16, "transport.flags");
static_assert(offsetof(clap_event_transport_t, song_pos_beats) == 24, "transport.song_pos_beats");
static_assert(offsetof(clap_event_transport_t, song_pos_seconds) == 32, "transport.song_pos_seconds");
static_assert(offsetof(clap_event_transport_t, tempo) == 40, "transport.tempo");
static_assert(offsetof(clap_event_transport_t, tempo_inc) == 48, "transport.tempo_inc");
static_assert(offsetof(clap_event_transport_t, loop_start_beats) == 56, "transport.loop_start_beats");
static_assert(offsetof(clap_event_transport_t, loop_end_beats) == 64, "transport.loop_end_beats");
static_assert(offsetof(clap_event_transport_t, loop_start_seconds) == 72, "transport.loop_start_seconds");
static_assert(offsetof(clap_event_transport_t, loop_end_seconds) == 80, "transport.loop_end_seconds");
static_assert(offsetof(clap_event_transport_t, bar_start) == 88, "transport.bar_start");
static_assert(offsetof(clap_event_transport_t, bar_number) == 96, "transport.bar_number");
static_assert(offsetof(clap_event_transport_t, tsig_num) == 100, "transport.tsig_num");
static_assert(offsetof(clap_event_transport_t, tsig_denom) == 102, "transport.tsig_denom");

/* data starts right after port_index, at 18, which leaves 3 bytes of tail padding. */
static_assert(sizeof(clap_event_midi_t) == 24, "clap_event_midi");
static_assert(offsetof(clap_event_midi_t, port_index) == 16, "midi.port_index");
static_assert(offsetof(clap_event_midi_t, data) == 18, "midi.data");

static_assert(sizeof(clap_event_midi_sysex_t) == 40, "clap_event_midi_sysex");
static_assert(offsetof(clap_event_midi_sysex_t, port_index) == 16, "sysex.port_index");
static_assert(offsetof(clap_event_midi_sysex_t, buffer) == 24, "sysex.buffer");
static_assert(offsetof(clap_event_midi_sysex_t, size) == 32, "sysex.size");

static_assert(sizeof(clap_event_midi2_t) == 36, "clap_event_midi2");
static_assert(offsetof(clap_event_midi2_t, port_index) == 16, "midi2.port_index");
static_assert(offsetof(clap_event_midi2_t, data) == 20, "midi2.data");

/* Each list is a context pointer followed by its callbacks, 8 bytes apiece. */
static_assert(sizeof(clap_input_events_t) == 24, "clap_input_events");
static_assert(offsetof(clap_input_events_t, size) == 8 && offsetof(clap_input_events_t, get) == 16,
              "clap_input_events");
static_assert(sizeof(clap_output_events_t) == 16 && offsetof(clap_output_events_t, try_push) == 8,
              "clap_output_events");

#ifdef __cplusplus
}
#endif

#endif
