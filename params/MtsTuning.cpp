/*
 * Wraps an MTS client handle so the engine gets per-key tuning, falling back to equal temperament
 * when the handle is null or its answer is not finite. The constructors register or adopt the
 * handle, and the destructor deregisters it. Every query checks for null first. parseSysex
 * forwards messages and copies the client's received flag into receivedSysex for the settings
 * page.
 */
#include "params/MtsTuning.h"

#include "platform/MtsClient.h"
#include "params/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnwick {
namespace {

constexpr std::size_t kMaxScaleNameBytes = 256;

// Key and channel travel to the client as signed 8-bit numbers.
int asByte(int v) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(v)); }

}  // namespace

MtsTuning::MtsTuning() : handle(platform::mts::registerClient()) {}

MtsTuning::MtsTuning(platform::mts::Client* client) : handle(client) {}

MtsTuning::~MtsTuning() {
    if (handle != nullptr) platform::mts::deregisterClient(handle);
}

double MtsTuning::semitones(int key, int channel) const {
    // Key 69 (A4) is 0, so key 60 starts at -9 before any retuning.
    const double equal = key - 69.0;
    if (handle == nullptr) return equal;
    const double s = equal + handle->retuningInSemitones(asByte(key), asByte(channel));
    // A NaN or infinite retuning from the client is dropped, leaving equal temperament.
    if (!std::isfinite(s)) return equal;
    return std::clamp(s, -dsp::kMaxTuningSemitones, dsp::kMaxTuningSemitones);
}

bool MtsTuning::plays(int key, int channel) const {
    return handle == nullptr || !handle->shouldFilterNote(asByte(key), asByte(channel));
}

bool MtsTuning::connected() const { return handle != nullptr && (handle->hasMaster() || handle->hasReceivedSysex()); }

void MtsTuning::parseSysex(const std::uint8_t* data, std::uint32_t length) {
    // Lengths of 2^31 and above turn negative here and are ignored below.
    const auto signedLength = static_cast<std::int32_t>(length);
    if (data == nullptr || signedLength <= 0 || handle == nullptr) return;
    handle->parseMidiData(data, signedLength);
    receivedSysex.store(handle->hasReceivedSysex(), std::memory_order_relaxed);
}

bool MtsTuning::hasMaster() const { return handle != nullptr && handle->hasMaster(); }

std::string MtsTuning::scaleName() const {
    if (!hasMaster()) return {};
    const char* name = handle->scaleName();
    if (name == nullptr) return {};
    // Read one byte past the limit so that the cut can see where it lands.
    const std::string_view text(name, strnlen(name, kMaxScaleNameBytes + 1));
    return std::string(clipUtf8(text, kMaxScaleNameBytes));
}

}  // namespace tarnwick
