// The rig's file tuning and its hand-over to the audio thread.
#include "params/ParameterRig.h"

#include "params/Utf8.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

constexpr std::size_t kMaxTuningNameBytes = 256;
constexpr std::size_t kMaxTuningPathBytes = 4096;

}  // namespace

// Each key is repaired before it is stored. A non-finite offset falls back to equal temperament (k
// - 69, so key 69 sits at 0) and the key is silenced. Every offset is then clamped to
// ±kMaxTuningSemitones, and plays becomes exactly 0 or 1.
void ParameterRig::setTunTuning(TunTuning t) {
    for (int k = 0; k < dsp::kNumTuningKeys; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!std::isfinite(t.semitones[i])) {
            t.semitones[i] = k - 69.0;
            t.plays[i] = 0;
        }
        t.semitones[i] = std::clamp(t.semitones[i], -dsp::kMaxTuningSemitones, dsp::kMaxTuningSemitones);
        t.plays[i] = t.plays[i] != 0 ? 1 : 0;
    }
    // The name is cut to 256 bytes at a UTF-8 boundary, while an over-long path is dropped whole
    // rather than cut.
    t.name = std::string(clipUtf8(t.name, kMaxTuningNameBytes));
    if (t.path.size() > kMaxTuningPathBytes) t.path.clear();
    fileTuning = std::move(t);
    publishTuning();
}

void ParameterRig::clearTunTuning() {
    fileTuning.reset();
    publishTuning();
}

// Without a file tuning the slot still gets a full table, equal temperament with every key
// playing, so no offsets from an earlier file stay in it.
void ParameterRig::publishTuning() {
    TuningSlot& slot = tuning.writeSlot();
    if (fileTuning) {
        slot.active = 1;
        slot.semitones = fileTuning->semitones;
        slot.plays = fileTuning->plays;
    } else {
        slot.active = 0;
        for (int k = 0; k < dsp::kNumTuningKeys; ++k) {
            slot.semitones[static_cast<std::size_t>(k)] = k - 69.0;
            slot.plays[static_cast<std::size_t>(k)] = 1;
        }
    }
    tuning.publish();
    ++tuningPublications;
}

// Audio side: when nothing new was published since the last take, it returns false and leaves
// table and fileTuningActive untouched.
bool ParameterRig::takeTuning(dsp::TableTuning& table, bool& fileTuningActive) {
    if (!tuning.take()) return false;
    const TuningSlot& slot = tuning.readSlot();
    table.keySemitones = slot.semitones;
    table.keyPlays = slot.plays;
    fileTuningActive = slot.active != 0;
    return true;
}

}  // namespace tarnwick
