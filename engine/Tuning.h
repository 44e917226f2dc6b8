#pragma once
// The engine's tuning query: does a key play, and at what pitch. Pitches are
// semitones relative to A4 = 440 Hz, so 12-tone equal temperament answers
// key - 69. Called on the audio thread; implementations must not block.

#include <array>
#include <cstdint>

namespace tarnwick::dsp {

inline constexpr double kMaxTuningSemitones = 128.0;
inline constexpr int kNumTuningKeys = 128;

class Tuning {
public:
    virtual ~Tuning() = default;
    // key 0..127; channel 0..15, or -1 when no channel applies.
    virtual double semitones(int key, int channel) const = 0;
    virtual bool plays(int key, int channel) const = 0;
};

// A table of 128 keys, equal temperament with every key playing until filled.
// Keys outside 0..127 answer equal temperament and play.
class TableTuning final : public Tuning {
public:
    TableTuning() { setEqualTemperament(); }

    void setEqualTemperament() {
        for (int k = 0; k < kNumTuningKeys; ++k) {
            keySemitones[static_cast<unsigned>(k)] = k - 69.0;
            keyPlays[static_cast<unsigned>(k)] = 1;
        }
    }

    double semitones(int key, int /*channel*/) const override {
        return inRange(key) ? keySemitones[static_cast<unsigned>(key)] : key - 69.0;
    }
    bool plays(int key, int /*channel*/) const override {
        return !inRange(key) || keyPlays[static_cast<unsigned>(key)] != 0;
    }

    std::array<double, kNumTuningKeys> keySemitones{};    // within +-kMaxTuningSemitones
    std::array<std::uint8_t, kNumTuningKeys> keyPlays{};  // non-zero: the key plays

private:
    static bool inRange(int key) { return key >= 0 && key < kNumTuningKeys; }
};

}  // namespace tarnwick::dsp
