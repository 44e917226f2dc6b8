// Reader for tuning files of the ".tun" format: a list of scale notes with
// their frequencies and a map from MIDI keys to scale notes.
//
// What is read:
//   [Tuning]        note N = C      integer cents of scale note N (0..127)
//                                   above the base frequency
//   [Exact Tuning]  note N = C      the same in fractional cents; overrides
//                   BaseFreq = F    the base frequency in Hz (> 0)
//   [Mapping]       Keyboard K = N  MIDI key K (0..127) plays scale note N
//   [Info]          Name = "text"   the scale's display name
// Section and key names are case-insensitive; ';' starts a comment; other
// sections and keys are skipped. Without any tuning section the text is not
// a tuning file. Defaults: note N = 100 * N cents, base frequency
// 8.1757989156437 Hz (MIDI key 0 in 440 Hz equal temperament), key K plays
// note K.
//
// Errors name their line counted from 0: "Line 4: ..." for the fifth line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class TunScale {
public:
    static constexpr int kNoteCount = 128;
    static constexpr double kDefaultBaseFrequencyHz = 8.1757989156437073;

    // Parses the whole text. Returns false with errorText() set ("Line N: ..."),
    // or with an empty error text when the input is no tuning file at all.
    bool read(std::string_view text);

    const std::string& errorText() const { return errorMessage; }
    const std::string& name() const { return scaleName; }

    // Frequencies in Hz of the scale notes, valid after a successful read.
    int noteCount() const { return kNoteCount; }
    double noteFrequencyHz(int note) const { return frequencyHz[static_cast<std::size_t>(note)]; }

    // The scale note a MIDI key plays; may lie outside [0, noteCount) when
    // the file maps a key past its notes.
    int mapMidiToScale(int key) const { return keyMap[static_cast<std::size_t>(key & 127)]; }

private:
    bool fail(int line, std::string_view message);

    std::string errorMessage;
    std::string scaleName;
    std::array<double, kNoteCount> frequencyHz{};
    std::array<int, kNoteCount> keyMap{};
};

}  // namespace platform
