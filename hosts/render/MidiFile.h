#pragma once
// A standard MIDI file (format 0 or 1) read into what the render host plays:
// the channel messages of every track merged in time order, and the tempo map
// that turns their ticks into seconds.
//
// The reader trusts nothing in the file: every length is checked against the
// bytes that are really there, variable-length numbers stop at four bytes, a
// data byte needs a status before it, and a file that breaks a rule is refused
// with a message naming the track and the byte offset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

inline constexpr std::size_t kMaxMidiFileBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxMidiMessages = std::size_t{1} << 20;

// One channel message (note on/off, poly pressure, controller, channel
// pressure, pitch bend; program changes are dropped) at its tick.
struct MidiMessage {
    uint64_t tick;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;  // 0 for the one-data-byte channel pressure
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

struct MidiFile {
    uint16_t format = 0;
    uint16_t trackCount = 0;
    // Ticks per quarter note, or 0 when the file counts in SMPTE frames.
    uint16_t ticksPerQuarter = 0;
    // With SMPTE timing: frames per second (29.97 for drop frame) times ticks per frame.
    double ticksPerSecond = 0.0;
    std::vector<MidiMessage> messages;  // by tick; equal ticks in track, then file order
    std::vector<TempoChange> tempos;    // by tick
    uint64_t lengthTicks = 0;           // the latest end of any track
    // The first time signature, when it stands at tick 0.
    uint16_t beatsPerBar = 4;
    uint16_t beatUnit = 4;
};

// Parses a whole file. On failure `out` is untouched and `error` says why.
bool readMidiFile(std::string_view bytes, MidiFile& out, std::string& error);

// Ticks to seconds and seconds to musical position. A file with SMPTE
// timing has no tempo; its position is reckoned at 120 beats per minute.
class TempoMap {
public:
    // A steady tempo (the built-in phrase).
    static TempoMap steady(double beatsPerMinute);
    static TempoMap of(const MidiFile& file);

    double secondsAtTick(uint64_t tick) const;
    double beatsAtSeconds(double seconds) const;
    double tempoAtSeconds(double seconds) const;  // beats per minute

private:
    struct Segment {
        uint64_t tick;
        double seconds;
        double beats;
        double secondsPerTick;
        double beatsPerMinute;
    };
    const Segment& segmentAtSeconds(double seconds) const;
    std::vector<Segment> segments;  // never empty; the first starts at tick 0
};

}  // namespace render
