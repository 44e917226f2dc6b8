// Tuning that follows an outside source. MtsTuning follows an MTS-ESP tuning
// master, or MIDI Tuning Standard system-exclusive messages the host sends,
// through our own client layer (platform/MtsClient.h). It belongs to the
// plug-in instance: the engine asks it on the audio thread (semitones, plays,
// connected, parseSysex), the settings page on the main thread (hasMaster,
// scaleName, receivedSysex). With no client (registration failed) it answers
// equal temperament, every key playing, never connected.
#pragma once

#include "engine/Tuning.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace platform::mts {
class Client;
}

namespace tarnwick {

class ExternalTuning : public dsp::Tuning {
public:
    virtual bool connected() const = 0;
};

class MtsTuning final : public ExternalTuning {
public:
    MtsTuning();  // registers a client
    // For tests: adopts a client (or none); it is deregistered at the end.
    explicit MtsTuning(platform::mts::Client* client);
    ~MtsTuning() override;
    MtsTuning(const MtsTuning&) = delete;
    MtsTuning& operator=(const MtsTuning&) = delete;

    // The client is part of the plug-in.
    static bool available() { return true; }

    // Semitones from A4, limited to +-128.
    double semitones(int key, int channel) const override;
    bool plays(int key, int channel) const override;
    bool connected() const override;
    // One system-exclusive message; null data or a length <= 0 is ignored.
    void parseSysex(const std::uint8_t* data, std::uint32_t length);

    bool hasMaster() const;
    // The master's scale name (at most 256 bytes), empty without a master.
    std::string scaleName() const;

    // Set once a tuning message has been received; the settings page reads it.
    std::atomic<bool> receivedSysex{false};

private:
    platform::mts::Client* handle = nullptr;
};

}  // namespace tarnwick
