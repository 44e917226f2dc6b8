// A small MTS-ESP client: retuning from a tuning master loaded at run time,
// and from MIDI Tuning Standard system-exclusive messages.
//
// The master is a shared library at a fixed system path that only root can
// change (kMasterLibraryPath). It is loaded only when it is a regular file
// owned by root and writable by nobody else, and must export, with C linkage:
//   bool        MTS_HasMaster(void);
//   bool        MTS_ShouldFilterNote(char key, char channel);
//   double      MTS_GetNoteFrequency(char key, char channel);   // Hz
//   const char* MTS_GetScaleName(void);
// Without it every query answers "no master". Tests install a fake master
// through setMasterForTesting before registering a client.
//
// Threads: parseMidiData, retuningInSemitones, shouldFilterNote and
// hasReceivedSysex run on the audio thread without allocating or locking;
// hasMaster and scaleName may also run on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace platform::mts {

inline constexpr const char* kMasterLibraryPath = "/usr/local/lib/libMTS.so";

// What a tuning master offers.
class Master {
public:
    virtual ~Master() = default;
    virtual bool hasMaster() const = 0;
    virtual bool shouldFilterNote(int key, int channel) const = 0;
    virtual double noteFrequencyHz(int key, int channel) const = 0;
    virtual const char* scaleName() const = 0;
};

class Client {
public:
    explicit Client(std::shared_ptr<const Master> master);

    // Semitones to add to the equal-tempered pitch of the key.
    double retuningInSemitones(int key, int channel) const;
    bool shouldFilterNote(int key, int channel) const;
    bool hasMaster() const;
    bool hasReceivedSysex() const { return receivedSysex.load(std::memory_order_relaxed); }
    // Null when no master is connected or it names no scale.
    const char* scaleName() const;

    // One system-exclusive message, with or without its leading 0xF0.
    // Unknown or malformed messages are ignored.
    void parseMidiData(const std::uint8_t* data, int length);

private:
    void setOffset(int key, std::uint16_t channelMask, double semitones);

    std::shared_ptr<const Master> master;
    // Retuning received by system-exclusive messages, per channel and key.
    std::array<std::array<double, 128>, 16> sysexOffset{};
    std::atomic<bool> receivedSysex{false};
};

// Registers a client with the process's master (loaded once, on first use).
// Never returns null in this implementation; callers still accept null.
Client* registerClient();
void deregisterClient(Client* client);

// Replaces the master that later registrations see; null restores the
// system library. For tests only.
void setMasterForTesting(std::shared_ptr<const Master> master);

}  // namespace platform::mts
