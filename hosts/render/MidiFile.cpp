/*
 * Parses a standard MIDI file into a MidiFile and builds the TempoMap that turns its ticks into
 * seconds and beats. readMidiFile checks the header chunk, then hands each MTrk chunk to a
 * TrackReader. Every reader appends to one staging MidiFile and shares one time-signature flag and
 * one error string. After all tracks are read, messages and tempo changes are sorted by tick, and
 * the staging object is moved into the caller's only on success. TempoMap::of turns the sorted
 * tempo changes into segments with running seconds and beats, and the lookup methods binary-search
 * those segments.
 */
#include "hosts/render/MidiFile.h"

#include <algorithm>
#include <cstdio>

namespace render {
namespace {

// Reads `count` bytes starting at `at` as an unsigned big-endian integer; bytes 00 00 01 E0 give
// 480. Callers check the range first, and a count of at most 4 fits in the result.
uint32_t bigEndian(std::string_view bytes, size_t at, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// Formats a byte for error messages as 0x and two upper-case hex digits, such as 0xF4.
std::string hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Reads the events of one MTrk chunk into the staging file.
class TrackReader {
public:
    // The staging file, the time-signature flag and the error string are held by reference, so
    // every track of one file adds to the same objects. chunkOffset is where the chunk's data
    // starts in the whole file, so reported offsets count file bytes.
    TrackReader(std::string_view chunk, size_t chunkOffset, unsigned track, MidiFile& file, bool& timeSignatureSeen,
                std::string& error)
        : chunk(chunk), chunkOffset(chunkOffset), track(track), file(file), timeSignatureSeen(timeSignatureSeen),
          error(error) {}

    // Accumulates delta times into an absolute 64-bit tick. Returns false with `error` set at the
    // first bad event, or true at an end-of-track event or at the end of the chunk, after raising
    // lengthTicks to this track's last tick.
    bool read() {
        uint64_t tick = 0;
        uint8_t running = 0;  // 0: no running status in force
        while (pos < chunk.size()) {
            // The event's first byte is remembered so that fail() reports where the event began,
            // not where the bad byte sits.
            eventStart = pos;
            uint32_t delta = 0;
            uint8_t first = 0;
            if (!number(delta, "a delta time") || !byte(first, "an event")) return false;
            tick += delta;
            // Below 0xF0 lie channel statuses and, below 0x80, data bytes under running status;
            // channelMessage takes both.
            if (first < 0xF0) {
                if (!channelMessage(tick, first, running)) return false;
                continue;
            }
            // System exclusive and meta events cancel running status.
            running = 0;
            // A system exclusive message is skipped unread; only its length is checked against the
            // chunk.
            if (first == 0xF0 || first == 0xF7) {
                uint32_t length = 0;
                if (!number(length, "a system exclusive length") || !skip(length, "a system exclusive message"))
                    return false;
            } else if (first == 0xFF) {
                bool endOfTrack = false;
                if (!metaEvent(tick, endOfTrack)) return false;
                // Bytes after an end-of-track event are ignored, and the track's length stops at
                // that tick.
                if (endOfTrack) break;
            } else
                return fail("status byte " + hex(first) + " cannot stand in a file");
        }
        // A track without an end-of-track event ends with its chunk.
        file.lengthTicks = std::max(file.lengthTicks, tick);
        return true;
    }

private:
    // In track 2, an event 10 bytes into a chunk whose data starts at file byte 30 is reported as
    // "track 2, byte 40: ...".
    bool fail(const std::string& what) {
        error = "track " + std::to_string(track) + ", byte " + std::to_string(chunkOffset + eventStart) + ": " + what;
        return false;
    }

    // Consumes one byte; at the end of the chunk it fails, naming what was being read.
    bool byte(uint8_t& out, const char* inside) {
        if (pos >= chunk.size()) return fail(std::string("the track ends inside ") + inside);
        out = static_cast<uint8_t>(chunk[pos++]);
        return true;
    }

    // A variable-length number: seven bits a byte, at most four bytes.
    bool number(uint32_t& out, const char* inside) {
        // Each byte shifts its low seven bits in, and its high bit says another byte follows: 81
        // 00 gives 128, 7F alone gives 127. A fourth byte that still has its high bit set is
        // refused, so a value never exceeds 28 bits.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!byte(b, inside)) return false;
            out = (out << 7) | (b & 0x7Fu);
            if (!(b & 0x80)) return true;
        }
        return fail(std::string(inside) + " is longer than four bytes");
    }

    bool skip(uint32_t length, const char* inside) {
        // Comparing with the bytes left instead of pos + length cannot overflow, even for a length
        // near 2^32.
        if (length > chunk.size() - pos)
            return fail(std::string(inside) + " of " + std::to_string(length) +
                        " bytes runs past the end of the track");
        pos += length;
        return true;
    }

    // A byte with its top bit set is a status, not data; the message names both bytes.
    bool dataByte(uint8_t& out, uint8_t status) {
        if (!byte(out, "a channel message")) return false;
        if (out >= 0x80) return fail("byte " + hex(out) + " stands where " + hex(status) + " needs a data byte");
        return true;
    }

    // Under running status the first byte is already data1 and the last status is reused: after 90
    // 3C 64, the bytes 40 00 read as 90 40 00. Cx and Dx messages carry one data byte, so data2
    // stays 0. Program changes are consumed but not stored; every stored message counts against
    // kMaxMidiMessages.
    bool channelMessage(uint64_t tick, uint8_t first, uint8_t& running) {
        uint8_t status = first, data1 = 0, data2 = 0;
        if (first < 0x80) {
            if (running == 0) return fail("data byte " + hex(first) + " without a status byte before it");
            status = running;
            data1 = first;
        } else if (!dataByte(data1, status))
            return false;
        // Running status is set even for a dropped program change, so data bytes that follow it
        // still parse.
        running = status;
        const uint8_t kind = status & 0xF0;
        if (kind != 0xC0 && kind != 0xD0 && !dataByte(data2, status)) return false;
        if (kind == 0xC0) return true;  // program changes: the plug-in has no programs
        if (file.messages.size() >= kMaxMidiMessages)
            return fail("more than " + std::to_string(kMaxMidiMessages) + " messages");
        file.messages.push_back({tick, status, data1, data2});
        return true;
    }

    // The body is skipped, with its bounds checked, before it is read, so the reads at `body`
    // below stay inside the chunk. Unknown types pass untouched.
    bool metaEvent(uint64_t tick, bool& endOfTrack) {
        uint8_t type = 0;
        uint32_t length = 0;
        if (!byte(type, "a meta event") || !number(length, "a meta event length")) return false;
        const size_t body = pos;
        if (!skip(length, "a meta event")) return false;
        switch (type) {
        case 0x2F: endOfTrack = true; break;
        case 0x51: {
            if (length != 3) return fail("a tempo event has 3 bytes, not " + std::to_string(length));
            // Microseconds per quarter note, big-endian: 07 A1 20 is 500000, that is 120 beats per
            // minute.
            const uint32_t micros = bigEndian(chunk, body, 3);
            if (micros == 0) return fail("a tempo of 0 microseconds per quarter note");
            file.tempos.push_back({tick, micros});
            break;
        }
        case 0x58: {
            // Only the signature in force from the start sets the transport's bars.
            const auto numerator = length >= 2 ? static_cast<uint8_t>(chunk[body]) : 0;
            const auto power = length >= 2 ? static_cast<uint8_t>(chunk[body + 1]) : 99;
            if (tick == 0 && !timeSignatureSeen && numerator >= 1 && power <= 6) {
                file.beatsPerBar = numerator;
                file.beatUnit = static_cast<uint16_t>(1u << power);
            }
            // Any time signature at tick 0, usable or not, stops later ones from setting the bars,
            // including those in later tracks.
            timeSignatureSeen = timeSignatureSeen || tick == 0;
            break;
        }
        default: break;  // text, markers, key signatures: nothing to play
        }
        return true;
    }

    std::string_view chunk;
    size_t chunkOffset;
    unsigned track;
    MidiFile& file;
    bool& timeSignatureSeen;  // across the tracks of one file
    std::string& error;
    size_t pos = 0, eventStart = 0;
};

}  // namespace

// The header's six data bytes hold the format, the track count and the division, at offsets 8, 10
// and 12.
bool readMidiFile(std::string_view bytes, MidiFile& out, std::string& error) {
    if (bytes.size() > kMaxMidiFileBytes) {
        error = "the file is larger than " + std::to_string(kMaxMidiFileBytes) + " bytes";
        return false;
    }
    // Fourteen bytes are the 8-byte chunk header plus the 6 data bytes read below.
    if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd") {
        error = "not a standard MIDI file (no MThd header)";
        return false;
    }
    const uint32_t headerLength = bigEndian(bytes, 4, 4);
    // A header longer than 6 bytes is allowed; its extra bytes are skipped when pos is set past
    // it. Subtracting from the size cannot underflow, since the size is at least 14 here.
    if (headerLength < 6 || headerLength > bytes.size() - 8) {
        error = "a header chunk of " + std::to_string(headerLength) + " bytes " +
                (headerLength < 6 ? "is too short" : "runs past the end of the file");
        return false;
    }
    MidiFile staging;
    staging.format = static_cast<uint16_t>(bigEndian(bytes, 8, 2));
    staging.trackCount = static_cast<uint16_t>(bigEndian(bytes, 10, 2));
    const auto division = static_cast<uint16_t>(bigEndian(bytes, 12, 2));
    if (staging.format == 2) {
        error = "format 2 (independent sequences) is not supported";
        return false;
    }
    if (staging.format > 2) {
        error = "unknown format " + std::to_string(staging.format);
        return false;
    }
    if (staging.trackCount == 0 || (staging.format == 0 && staging.trackCount != 1)) {
        error = "a format " + std::to_string(staging.format) + " file cannot have " +
                std::to_string(staging.trackCount) + " tracks";
        return false;
    }
    // With the top bit set, the high byte is minus the frames per second and the low byte is the
    // ticks per frame. For 0xE728, the high byte 0xE7 is -25, so 25 frames of 40 ticks each give
    // 1000 ticks per second.
    if (division & 0x8000) {
        const int framesPerSecond = -static_cast<int8_t>(division >> 8);
        const unsigned ticksPerFrame = division & 0xFF;
        if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) ||
            ticksPerFrame == 0) {
            error = "unknown SMPTE timing " + std::to_string(framesPerSecond) + " frames of " +
                    std::to_string(ticksPerFrame) + " ticks";
            return false;
        }
        // 29 stands for drop frame, counted as 30000/1001, about 29.97 frames per second.
        staging.ticksPerSecond = (framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond) * ticksPerFrame;
    } else if (division == 0) {
        error = "a division of 0 ticks per quarter note";
        return false;
    } else
        staging.ticksPerQuarter = division;

    bool timeSignatureSeen = false;
    size_t pos = 8 + size_t{headerLength};
    // `track` advances only on MTrk chunks, so other chunks are not counted. Bytes after the last
    // announced track are never looked at.
    for (unsigned track = 1; track <= staging.trackCount;) {
        // pos never passes the end, because each step adds a length already checked against the
        // bytes that remain.
        if (bytes.size() - pos < 8) {
            error = "the file ends before track " + std::to_string(track) + " of " + std::to_string(staging.trackCount);
            return false;
        }
        const uint32_t length = bigEndian(bytes, pos + 4, 4);
        const size_t left = bytes.size() - pos - 8;
        if (length > left) {
            error = "track " + std::to_string(track) + " claims " + std::to_string(length) + " bytes but only " +
                    std::to_string(left) + " remain";
            return false;
        }
        const bool isTrack = bytes.substr(pos, 4) == "MTrk";
        if (isTrack) {
            TrackReader reader(bytes.substr(pos + 8, length), pos + 8, track, staging, timeSignatureSeen, error);
            if (!reader.read()) return false;
            ++track;
        }
        // Chunks of other types may stand between tracks; they are skipped.
        pos += 8 + size_t{length};
    }
    // A stable sort keeps events with equal ticks in the order they were read, track by track. A
    // note-off read before a note-on at the same tick stays first, and the later of two tempo
    // changes at one tick stays last for TempoMap::of.
    std::stable_sort(staging.messages.begin(), staging.messages.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.tick < b.tick; });
    std::stable_sort(staging.tempos.begin(), staging.tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // `out` is assigned only here, so every failure above leaves it as it was.
    out = std::move(staging);
    return true;
}

// At 120 beats per minute, each tick lasts 0.5 s.
TempoMap TempoMap::steady(double beatsPerMinute) {
    TempoMap map;
    // One tick is one beat.
    map.segments.push_back({0, 0.0, 0.0, 60.0 / beatsPerMinute, beatsPerMinute});
    return map;
}

// For SMPTE timing, seconds follow ticksPerSecond while beats and tempo assume 120 beats per
// minute. Otherwise each segment starts at the seconds where the one before it ends. At 480 ticks
// per quarter with 1000000 µs at tick 960, the new segment starts at 960 × (0.5/480) = 1.0 s and
// beat 2, runs at 60 beats per minute, and lasts 1/480 s a tick.
TempoMap TempoMap::of(const MidiFile& file) {
    if (file.ticksPerQuarter == 0) {
        auto map = steady(120.0);
        map.segments.front().secondsPerTick = 1.0 / file.ticksPerSecond;
        return map;
    }
    const double ticksPerBeat = file.ticksPerQuarter;
    const auto segmentFor = [&](uint32_t micros) {
        return Segment{0, 0.0, 0.0, micros * 1e-6 / ticksPerBeat, 60e6 / micros};
    };
    TempoMap map;
    map.segments.push_back(segmentFor(500000));  // 120 beats per minute until the file says otherwise
    for (const auto& change : file.tempos) {
        const Segment& last = map.segments.back();
        Segment next = segmentFor(change.microsPerQuarter);
        next.tick = change.tick;
        next.seconds = last.seconds + double(change.tick - last.tick) * last.secondsPerTick;
        // A quarter note is always ticksPerQuarter ticks, so beats follow from the tick whatever
        // the tempo.
        next.beats = double(change.tick) / ticksPerBeat;
        if (change.tick == last.tick)
            map.segments.back() = next;  // the later of two changes at one tick holds
        else
            map.segments.push_back(next);
    }
    return map;
}

// upper_bound finds the first segment that starts after `tick`. The first segment starts at tick
// 0, so the one before it always exists.
double TempoMap::secondsAtTick(uint64_t tick) const {
    const auto after = std::upper_bound(segments.begin(), segments.end(), tick,
                                        [](uint64_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *(after - 1);
    return s.seconds + double(tick - s.tick) * s.secondsPerTick;
}

// Times before 0 s fall back to the first segment and are extrapolated from it.
const TempoMap::Segment& TempoMap::segmentAtSeconds(double seconds) const {
    const auto after = std::upper_bound(segments.begin(), segments.end(), seconds,
                                        [](double t, const Segment& s) { return t < s.seconds; });
    return after == segments.begin() ? segments.front() : *(after - 1);
}

// Within a segment, beats grow linearly: 1.5 s into a 120 beats-per-minute segment that starts at
// 1.0 s and beat 2 gives beat 3.
double TempoMap::beatsAtSeconds(double seconds) const {
    const Segment& s = segmentAtSeconds(seconds);
    return s.beats + (seconds - s.seconds) * s.beatsPerMinute / 60.0;
}

double TempoMap::tempoAtSeconds(double seconds) const { return segmentAtSeconds(seconds).beatsPerMinute; }

}  // namespace render
