// Note, MIDI and MPE input, and the editor's keyboards: everything that
// reaches the voices as notes and controllers. Audio thread only.
//
// Channels are 0-based as in CLAP: channel 0 is the MPE master channel and
// 1-15 are member channels while MPE is on. Values from outside that are not
// finite never reach the engine, and a note-on for a key outside 0..127 is
// answered with a note end at once instead of being played.

#include "plugin/TarnwickPlugin.h"

#include <cmath>

namespace tarnwick {
namespace {

using Expression = dsp::ExpressionKind;

// Controller numbers read in handleMidi: on an MPE member channel, 1 and 74 become the channel's
// per-note wheel and timbre. 120 chokes every voice and 123 releases every voice. Every controller
// also bumps its own activity slot at kController plus its number.
constexpr int kModWheelCc = 1;
constexpr int kTimbreCc = 74;
constexpr int kAllSoundOffCc = 120;
constexpr int kAllNotesOffCc = 123;

// Only keys that pass this test are used as indices into activity.heldKeys, whose slots
// clearHeldKeys walks as 0..127.
bool isMidiKey(int key) { return key >= 0 && key <= 127; }

// The held-key bit of a channel; channels outside 0-15 share bit 0.
uint16_t channelBit(int channel) { return static_cast<uint16_t>(channel >= 0 && channel <= 15 ? 1u << channel : 1u); }

}  // namespace

// Channel 0 is the master channel, so it is never a member. With MPE off, no channel is a member,
// and controllers 1 and 74 go to the bridge as global values.
bool TarnwickPlugin::isMemberChannel(int16_t channel) const { return channel > 0 && bridge.mpeEnabled(); }

// Shared by CLAP note events, which carry a note id, and by raw MIDI and the editor keyboard,
// which pass -1.
void TarnwickPlugin::noteOn(int32_t noteId, int16_t port, int16_t channel, int16_t key, double velocity) {
    engine.noteOn(noteId, port, channel, key, velocity);
    activity.bump(MidiActivity::kNote);
    activity.bump(MidiActivity::kVelocity);
}

// Seeds a new note with the channel's last timbre and wheel values from mpeTimbre and mpeWheel. A
// negative entry means nothing has arrived since construction or the last note-off, so the note
// starts at absolute 0 instead. Example: CC 74 value 64 on channel 3 before the note stores 64/127
// ≈ 0.504, and the note starts with relative timbre 0.504.
void TarnwickPlugin::startMpeNote(int32_t noteId, int16_t port, int16_t channel, int16_t key) {
    // Channels outside 0..15 have no memory slot.
    if (channel < 0 || channel > 15) return;
    const float timbre = mpeTimbre[static_cast<size_t>(channel)];
    const float wheel = mpeWheel[static_cast<size_t>(channel)];
    if (timbre >= 0.f)
        engine.setNoteExpression(noteId, port, channel, key, Expression::kTimbreRelative, timbre);
    else
        engine.setNoteExpression(noteId, port, channel, key, Expression::kTimbre, 0.f);
    if (wheel >= 0.f)
        engine.setNoteExpression(noteId, port, channel, key, Expression::kWheelRelative, wheel);
    else
        engine.setNoteExpression(noteId, port, channel, key, Expression::kWheel, 0.f);
}

// A negative channel clears the key on all channels (mask 0), and a negative key clears all 128
// keys, so channel -1 with key -1 empties every bit. A key above 127 has no slot. Example: channel
// 2, key 60 ANDs heldKeys[60] with ~0x0004, dropping only channel 2's bit.
void TarnwickPlugin::clearHeldKeys(int16_t channel, int16_t key) {
    if (key > 127) return;
    const uint16_t keep = channel < 0 ? 0 : static_cast<uint16_t>(~channelBit(channel));
    const int first = key < 0 ? 0 : key;
    const int last = key < 0 ? 127 : key;
    for (int k = first; k <= last; ++k)
        activity.heldKeys[static_cast<size_t>(k)].fetch_and(keep, std::memory_order_relaxed);
}

// Called on each note-off, so the next note on the channel does not inherit the previous note's
// timbre and wheel.
void TarnwickPlugin::forgetMpeMemory(int channel) {
    if (channel < 0 || channel > 15) return;
    mpeTimbre[static_cast<size_t>(channel)] = -1.f;
    mpeWheel[static_cast<size_t>(channel)] = -1.f;
}

void TarnwickPlugin::handleEvent(const clap_event_header_t* event) {
    // Events outside the core space are ignored.
    if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return;

    switch (event->type) {
    case CLAP_EVENT_NOTE_ON: {
        const auto& note = *reinterpret_cast<const clap_event_note_t*>(event);
        if (!isMidiKey(note.key)) {
            // Nothing can sound for it; the host still hears that it ended.
            engine.recordNoteEnd({note.note_id, note.port_index, note.channel, note.key});
            return;
        }
        // A non-finite velocity plays at 0; finite ones are clamped to 0..1.
        const double velocity = std::isfinite(note.velocity) ? std::clamp(note.velocity, 0.0, 1.0) : 0.0;
        noteOn(note.note_id, note.port_index, note.channel, note.key, velocity);
        // Only member channels take the remembered expression; channel 0 is the master channel.
        if (note.channel >= 1 && bridge.mpeEnabled())
            startMpeNote(note.note_id, note.port_index, note.channel, note.key);
        // Marks the key as held on this channel; a channel outside 0..15 marks bit 0.
        activity.heldKeys[static_cast<size_t>(note.key)].fetch_or(channelBit(note.channel), std::memory_order_relaxed);
        return;
    }
    case CLAP_EVENT_NOTE_OFF: {
        const auto& note = *reinterpret_cast<const clap_event_note_t*>(event);
        // Host note-offs keep no bend offset on release.
        engine.noteOff(note.note_id, note.port_index, note.channel, note.key, 0.0);
        clearHeldKeys(note.channel, note.key);
        // A note-off clears the channel's remembered timbre and wheel; a choke leaves them.
        forgetMpeMemory(note.channel);
        return;
    }
    case CLAP_EVENT_NOTE_CHOKE: {
        const auto& note = *reinterpret_cast<const clap_event_note_t*>(event);
        engine.choke(note.note_id, note.port_index, note.channel, note.key);
        clearHeldKeys(note.channel, note.key);
        return;
    }
    case CLAP_EVENT_NOTE_EXPRESSION: {
        const auto& e = *reinterpret_cast<const clap_event_note_expression_t*>(event);
        // A non-finite expression is dropped whatever its kind.
        if (!std::isfinite(e.value)) return;
        const auto value = static_cast<float>(e.value);
        switch (e.expression_id) {
        case CLAP_NOTE_EXPRESSION_PRESSURE:
            engine.setNoteExpression(e.note_id, e.port_index, e.channel, e.key, Expression::kPressure, value);
            activity.bump(MidiActivity::kPressure);
            break;
        case CLAP_NOTE_EXPRESSION_BRIGHTNESS:
            // With MPE on, brightness goes in as relative timbre, the same kind that CC 74 on a
            // member channel sends; otherwise it is absolute timbre.
            engine.setNoteExpression(e.note_id, e.port_index, e.channel, e.key,
                                     bridge.mpeEnabled() ? Expression::kTimbreRelative : Expression::kTimbre, value);
            activity.bump(MidiActivity::kSlide);
            activity.bump(MidiActivity::kController + kTimbreCc);
            break;
        case CLAP_NOTE_EXPRESSION_TUNING:
            engine.setNoteExpression(e.note_id, e.port_index, e.channel, e.key, Expression::kTuning, value);
            activity.bump(MidiActivity::kPitchBend);
            break;
        default:  // volume, pan, vibrato and expression do not shape this instrument
            break;
        }
        return;
    }
    case CLAP_EVENT_PARAM_VALUE: {
        const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(event);
        rig.applyHostValue(e.cookie, e.param_id, e.value);
        return;
    }
    case CLAP_EVENT_PARAM_MOD: {
        const auto& e = *reinterpret_cast<const clap_event_param_mod_t*>(event);
        // A modulation aimed at one note id or key takes the bridge's per-note path. Only one with
        // both fields negative changes the parameter itself.
        if (e.note_id >= 0 || e.key >= 0)
            bridge.applyPerNoteMod(e);
        else
            rig.applyHostModulation(e.cookie, e.param_id, e.amount);
        return;
    }
    case CLAP_EVENT_TRANSPORT: {
        const auto& t = *reinterpret_cast<const clap_event_transport_t*>(event);
        bridge.setTransport(&t);
        // The effects are told a tempo exists only when the host flags one and it is positive and
        // finite.
        fx.setTransport((t.flags & CLAP_TRANSPORT_HAS_TEMPO) && t.tempo > 0.0 && std::isfinite(t.tempo), t.tempo);
        return;
    }
    case CLAP_EVENT_MIDI: handleMidi(*reinterpret_cast<const clap_event_midi_t*>(event)); return;
    case CLAP_EVENT_MIDI_SYSEX: {
        const auto& e = *reinterpret_cast<const clap_event_midi_sysex_t*>(event);
        mtsTuning.parseSysex(e.buffer, e.size);
        return;
    }
    default:  // note end, gestures, MIDI 2 and anything newer
        return;
    }
}

void TarnwickPlugin::handleMidi(const clap_event_midi_t& event) {
    // Data bytes are masked to 7 bits, so the key index d1 never passes 127.
    const int status = event.data[0];
    const int c = status & 0x0F;
    const int d1 = event.data[1] & 0x7F;
    const int d2 = event.data[2] & 0x7F;
    const bool mpe = bridge.mpeEnabled();

    // The filter holds 0 for all channels or a 1-based channel 1..16, hence the comparison with c
    // + 1. It applies only while MPE is off.
    const int32_t filter = midiFilter.channel.load(std::memory_order_relaxed);
    if (!mpe && filter != 0 && filter != c + 1) return;
    // Running-status data bytes and system messages (0xF0 and above) are skipped.
    if (status < 0x80 || status >= 0xF0) return;

    const auto port = static_cast<int16_t>(event.port_index);
    const auto channel = static_cast<int16_t>(c);
    const auto key = static_cast<int16_t>(d1);
    const bool member = isMemberChannel(channel);

    switch (status & 0xF0) {
    case 0x90:
        // A note-on with velocity 0 falls through to the note-off below.
        if (d2 > 0) {
            noteOn(-1, port, channel, key, d2 / 127.0);
            if (member) startMpeNote(-1, port, channel, key);
            activity.heldKeys[static_cast<size_t>(d1)].fetch_or(channelBit(c), std::memory_order_relaxed);
            return;
        }
        [[fallthrough]];  // a note on with velocity 0 is a note off
    case 0x80:
        engine.noteOff(-1, port, channel, key, 0.0);
        // Only this channel's bit on the key is cleared.
        activity.heldKeys[static_cast<size_t>(d1)].fetch_and(static_cast<uint16_t>(~channelBit(c)),
                                                             std::memory_order_relaxed);
        forgetMpeMemory(c);
        return;
    case 0xA0:
        // Poly aftertouch is per-note pressure with MPE on; otherwise it is a single global
        // pressure.
        if (mpe)
            engine.setNoteExpression(-1, port, channel, key, Expression::kPressure, d2 / 127.f);
        else
            bridge.setPressure(d2 / 127.0);
        activity.bump(MidiActivity::kPressure);
        return;
    case 0xB0: {
        const int n = d1;
        // On a member channel, CC 1 and 74 stay per-note and do not reach the bridge as controller
        // values; every other controller does.
        const bool perNote = member && (n == kModWheelCc || n == kTimbreCc);
        if (!perNote) bridge.setControlChange(n, d2 / 127.0);
        activity.bump(MidiActivity::kController + n);
        if (n == kModWheelCc) {
            if (member) {
                mpeWheel[static_cast<size_t>(c)] = d2 / 127.f;
                engine.setNoteExpression(-1, port, channel, -1, Expression::kWheelRelative, d2 / 127.f);
            } else
                bridge.setModWheel(d2 / 127.0);
            activity.bump(MidiActivity::kModWheel);
        } else if (n == kTimbreCc) {
            if (member) {
                mpeTimbre[static_cast<size_t>(c)] = d2 / 127.f;
                engine.setNoteExpression(-1, port, channel, -1, Expression::kTimbreRelative, d2 / 127.f);
            } else
                bridge.setTimbre(d2 / 127.0);
            activity.bump(MidiActivity::kSlide);
        } else if (n == kAllSoundOffCc) {
            // -1 in every field addresses all voices.
            engine.choke(-1, -1, -1, -1);
            activity.clearHeld();
        } else if (n == kAllNotesOffCc) {
            engine.noteOff(-1, -1, -1, -1, 0.0);
            activity.clearHeld();
        }
        return;
    }
    case 0xC0:  // program changes choose nothing here
        return;
    case 0xD0:
        // Channel pressure on the master channel, or with MPE off, is global. On a member channel
        // it reaches that channel's notes through key -1.
        if (c == 0 || !mpe)
            bridge.setPressure(d1 / 127.0);
        else
            engine.setNoteExpression(-1, port, channel, -1, Expression::kPressure, d1 / 127.f);
        activity.bump(MidiActivity::kPressure);
        return;
    case 0xE0: {
        // 14-bit bend with d1 as the low 7 bits, centred on 8192. Examples: d1=0, d2=64 gives 0.0;
        // d1=0, d2=0 gives -1.0; d1=127, d2=127 gives 8191/8192 ≈ 0.99988.
        const double bend = (d1 + 128 * d2 - 8192) / 8192.0;
        if (c == 0 || !mpe)
            bridge.setPitchBend(bend);
        else
            engine.setNoteExpression(-1, port, channel, -1, Expression::kPitchBend, static_cast<float>(bend));
        activity.bump(MidiActivity::kPitchBend);
        return;
    }
    default: return;
    }
}

// Empties the editor keyboard's queue on the audio thread. Editor notes always use note id -1,
// port 0 and channel 0, and entries with a non-finite value are skipped whatever their kind.
void TarnwickPlugin::drainUiNotes() {
    UiNoteQueue::Entry entry;
    while (uiNotes.pop(entry)) {
        const int key = UiNoteQueue::keyOf(entry.word);
        if (!std::isfinite(entry.value)) continue;
        const auto k = static_cast<int16_t>(key);
        const bool mpe = bridge.mpeEnabled();
        switch (UiNoteQueue::kindOf(entry.word)) {
        case UiNoteQueue::kNoteOn:
            // Keys outside 0..127 are skipped.
            if (!isMidiKey(key)) break;
            noteOn(-1, 0, 0, k, std::clamp(entry.value, 0.f, 1.f));
            // With MPE on, each editor note starts at absolute timbre 0.
            if (mpe) engine.setNoteExpression(-1, 0, 0, k, Expression::kTimbre, 0.f);
            break;
        case UiNoteQueue::kNoteOff: {
            // A release that keeps the bend the keyboard strip left behind.
            const double offset = entry.value != 0.f && !mpe ? 2.0 * bridge.pitchBend() : 0.0;
            // The strip stores half its value as the global bend, so doubling restores it: a strip
            // value of 0.6 becomes a bend of 0.3, and the release offset is 0.6. A zero entry
            // value, or MPE on, keeps no offset.
            engine.noteOff(-1, 0, 0, k, offset);
            break;
        }
        case UiNoteQueue::kTimbre:
            // With MPE on, the 0..1 value maps to -1..1 absolute timbre, so 0.75 gives 0.5.
            // Without MPE it is sent both as controller 74 and as global timbre.
            if (mpe)
                engine.setNoteExpression(-1, 0, 0, k, Expression::kTimbre, entry.value * 2.f - 1.f);
            else {
                bridge.setControlChange(kTimbreCc, entry.value);
                bridge.setTimbre(entry.value);
            }
            activity.bump(MidiActivity::kController + kTimbreCc);
            break;
        case UiNoteQueue::kPitchBend:
            // With MPE on, the value itself is a tuning expression. Otherwise half the value
            // becomes the global bend, which setPitchBend clamps to -1..1.
            if (mpe)
                engine.setNoteExpression(-1, 0, 0, k, Expression::kTuning, entry.value);
            else
                bridge.setPitchBend(entry.value * 0.5);
            activity.bump(MidiActivity::kPitchBend);
            break;
        default: break;
        }
    }
}

}  // namespace tarnwick
