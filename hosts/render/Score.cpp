/*
 * Turns the built-in phrase or a parsed MIDI file into a Score of timed host events, then hands
 * that score to the plug-in block by block. phraseScore and midiScore build the event list and its
 * tempo map once. addBlockEvents then walks the list with one cursor carried across blocks that
 * come in order, and transportAt gives each block its transport. Event times stay in seconds until
 * a block asks for them; frameAt then rounds them to frames at the render's sample rate.
 */
#include "hosts/render/Score.h"

#include "hosts/render/Phrase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {
namespace {

// Stable, so events with equal times keep the order they were added in. For example, an earlier
// phrase note's note-off stays ahead of a later note's note-on at the same instant.
void sortByTime(std::vector<HostEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.seconds < b.seconds; });
}

// Every message keeps its three raw bytes and is Kind::Midi unless its status is note-on or
// note-off. A note-on with velocity 0 counts as a note-off. Velocity scales 0..127 to 0..1, so 64
// gives about 0.504.
HostEvent fromMidi(double seconds, const MidiMessage& m) {
    HostEvent e{seconds, HostEvent::Kind::Midi};
    // The channel is the status byte's low nibble, so 0x93 gives channel 3. For controllers, key
    // holds data1, but the MIDI path of addBlockEvents sends only the raw bytes.
    e.channel = m.status & 0x0F;
    e.key = m.data1;
    e.midi[0] = m.status;
    e.midi[1] = m.data1;
    e.midi[2] = m.data2;
    switch (m.status & 0xF0) {
    case 0x90:
        e.kind = m.data2 > 0 ? HostEvent::Kind::NoteOn : HostEvent::Kind::NoteOff;
        e.velocity = m.data2 / 127.0;
        break;
    case 0x80:
        e.kind = HostEvent::Kind::NoteOff;
        e.velocity = m.data2 / 127.0;
        break;
    default: break;
    }
    return e;
}

}  // namespace

// Each phrase note becomes a note-on and a note-off at its beat times, taken at the steady phrase
// tempo. Its index in the phrase is its note id, so the on and off pair up. At a tempo of 120, a
// note at beat 2 lasting 1 beat runs from 1.0 s to 1.5 s.
Score phraseScore() {
    Score score;
    score.tempo = TempoMap::steady(kPhraseTempo);
    const double secondsPerBeat = 60.0 / kPhraseTempo;
    for (size_t i = 0; i < kPhrase.size(); ++i) {
        const auto& n = kPhrase[i];
        const double on = n.startBeat * secondsPerBeat, off = (n.startBeat + n.lengthBeats) * secondsPerBeat;
        HostEvent e{on, HostEvent::Kind::NoteOn};
        e.key = n.key;
        e.noteId = static_cast<int32_t>(i);
        e.velocity = n.velocity;
        score.events.push_back(e);
        // The same event is reused for the off, so key, note id and channel match the on.
        e.seconds = off;
        e.kind = HostEvent::Kind::NoteOff;
        e.velocity = 0.0;
        score.events.push_back(e);
        score.lengthSeconds = std::max(score.lengthSeconds, off);
    }
    sortByTime(score.events);
    return score;
}

// Ticks map to seconds through the file's tempo map, so tempo changes move every later event.
// Nothing is sorted here: events keep file.messages' order, and addBlockEvents needs that order to
// be by time.
Score midiScore(const MidiFile& file) {
    Score score;
    score.tempo = TempoMap::of(file);
    score.beatsPerBar = file.beatsPerBar;
    score.beatUnit = file.beatUnit;
    score.events.reserve(file.messages.size());
    for (const auto& m : file.messages) score.events.push_back(fromMidi(score.tempo.secondsAtTick(m.tick), m));
    // The music's end comes from the file's length in ticks, not from its last message.
    score.lengthSeconds = score.tempo.secondsAtTick(file.lengthTicks);
    return score;
}

// Rounds to the nearest frame. 0.5 s at 48000 Hz is frame 24000, and half a frame rounds away from
// zero, so 1/96000 s at 48000 Hz is frame 1.
int64_t frameAt(double seconds, double sampleRate) { return static_cast<int64_t>(std::llround(seconds * sampleRate)); }

// Each call consumes events from `next` while they fall before the block's end. With blocks in
// order, every event is added exactly once. An event whose frame is before `first` lands at offset
// 0.
void addBlockEvents(const Score& score, double sampleRate, size_t& next, int64_t first, uint32_t frames,
                    claphost::InputEvents& events) {
    const int64_t end = first + frames;
    // Compared before rounding, so that events far past the render never
    // become frame numbers.
    while (next < score.events.size() && score.events[next].seconds * sampleRate < double(end) - 0.5) {
        const HostEvent& e = score.events[next++];
        // This is the offset within the block, clamped at 0 for a frame that precedes `first`.
        const auto time = static_cast<uint32_t>(std::max<int64_t>(0, frameAt(e.seconds, sampleRate) - first));
        if (e.kind == HostEvent::Kind::Midi) {
            // Raw MIDI goes out on port 0 with its three bytes unchanged.
            clap_event_midi_t m{};
            m.header = {sizeof m, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            m.port_index = 0;
            std::copy(std::begin(e.midi), std::end(e.midi), m.data);
            events.add(m.header);
        } else {
            const auto type = e.kind == HostEvent::Kind::NoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
            auto note = claphost::noteEvent(type, time, e.key, e.velocity, e.noteId, e.channel);
            events.add(note.header);
        }
    }
}

// Every transport claims a tempo, both timelines, a time signature and playing. Positions are
// fixed-point, scaled by CLAP's beat-time and second-time factors.
clap_event_transport_t transportAt(const Score& score, int64_t frame, double sampleRate) {
    clap_event_transport_t t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    const double seconds = double(frame) / sampleRate;
    const double beats = score.tempo.beatsAtSeconds(seconds);
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * double(CLAP_BEATTIME_FACTOR)));
    t.song_pos_seconds = static_cast<clap_sectime>(std::llround(seconds * double(CLAP_SECTIME_FACTOR)));
    t.tempo = score.tempo.tempoAtSeconds(seconds);
    // Bars in quarter-note beats: a 6/8 bar is three of them.
    const double beatsPerBar = score.beatsPerBar * 4.0 / score.beatUnit;
    // The bar is the number of whole bars elapsed. In 4/4 at beat 9.5 it is floor(9.5 / 4) = 2, so
    // bar_start is beat 8.
    const double bar = std::floor(beats / beatsPerBar);
    t.bar_start = static_cast<clap_beattime>(std::llround(bar * beatsPerBar * double(CLAP_BEATTIME_FACTOR)));
    // A long render of a fast tempo in short bars counts past what 32 bits hold.
    t.bar_number = static_cast<int32_t>(std::min(bar, double(std::numeric_limits<int32_t>::max())));
    t.tsig_num = score.beatsPerBar;
    t.tsig_denom = score.beatUnit;
    return t;
}

}  // namespace render
