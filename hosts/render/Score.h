#pragma once
// What the render host plays, as timed host events: the built-in phrase or a
// MIDI file's messages, with the tempo map that the transport follows.
// Notes become CLAP note events; controllers, pitch bend and pressure go to
// the plug-in as MIDI events on note port 0.

#include "hosts/render/MidiFile.h"
#include "hosts/claphost/Events.h"

#include <cstdint>
#include <vector>

namespace render {

struct HostEvent {
    enum class Kind : uint8_t {
        NoteOn,
        NoteOff,
        Midi,
    };
    double seconds;
    Kind kind;
    int16_t channel = 0;
    int16_t key = 0;
    int32_t noteId = -1;
    double velocity = 0.0;
    uint8_t midi[3] = {};
};

struct Score {
    std::vector<HostEvent> events;  // by time
    TempoMap tempo = TempoMap::steady(120.0);
    uint16_t beatsPerBar = 4;
    uint16_t beatUnit = 4;
    double lengthSeconds = 0.0;  // where the music ends, before any release tail
};

Score phraseScore();
Score midiScore(const MidiFile& file);

// The frame an event at `seconds` falls on.
int64_t frameAt(double seconds, double sampleRate);

// Adds the score's events that fall in the frames [first, first + frames),
// starting at `next` and moving it past them. Blocks come in order.
void addBlockEvents(const Score& score, double sampleRate, size_t& next, int64_t first, uint32_t frames,
                    claphost::InputEvents& events);

// A playing transport at `frame`, from the score's tempo map and metre.
clap_event_transport_t transportAt(const Score& score, int64_t frame, double sampleRate);

}  // namespace render
