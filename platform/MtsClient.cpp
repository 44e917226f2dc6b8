/*
 * Retunes notes either from a tuning master library or from MIDI tuning messages. registerClient
 * picks the master under a mutex: a test master if one is set, otherwise the system library,
 * loaded at most once per process. Each Client holds that master through a shared pointer. When a
 * master reports itself present, its frequencies are used; otherwise the per-channel, per-key
 * offsets written by parseMidiData are used.
 */
#include "platform/MtsClient.h"

#include <cmath>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>

namespace platform::mts {
namespace {

constexpr std::uint16_t kAllChannels = 0xFFFF;

// A master library found at the system path.
class LibraryMaster final : public Master {
public:
    // The library is loaded only when it is a regular file owned by uid 0 and not writable by
    // group or others. RTLD_NOW resolves its symbols at load time. If any of the four entry points
    // is missing, the object is dropped, and its destructor closes the handle.
    static std::shared_ptr<const Master> load(const char* path) {
        struct stat st {};
        if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)))
            return nullptr;
        void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        auto master = std::make_shared<LibraryMaster>(handle);
        if (!master->hasMasterEntry || !master->filterEntry || !master->frequencyEntry || !master->scaleNameEntry)
            return nullptr;
        return master;
    }

    explicit LibraryMaster(void* handle)
        : library(handle), hasMasterEntry(reinterpret_cast<bool (*)()>(::dlsym(handle, "MTS_HasMaster"))),
          filterEntry(reinterpret_cast<bool (*)(char, char)>(::dlsym(handle, "MTS_ShouldFilterNote"))),
          frequencyEntry(reinterpret_cast<double (*)(char, char)>(::dlsym(handle, "MTS_GetNoteFrequency"))),
          scaleNameEntry(reinterpret_cast<const char* (*)()>(::dlsym(handle, "MTS_GetScaleName"))) {}
    // Clients share ownership, so the library stays loaded while any client still uses it.
    ~LibraryMaster() override { ::dlclose(library); }

    bool hasMaster() const override { return hasMasterEntry(); }
    bool shouldFilterNote(int key, int channel) const override {
        return filterEntry(static_cast<char>(key), static_cast<char>(channel));
    }
    double noteFrequencyHz(int key, int channel) const override {
        return frequencyEntry(static_cast<char>(key), static_cast<char>(channel));
    }
    const char* scaleName() const override { return scaleNameEntry(); }

private:
    void* library;
    bool (*hasMasterEntry)();
    bool (*filterEntry)(char, char);
    double (*frequencyEntry)(char, char);
    const char* (*scaleNameEntry)();
};

std::mutex gMasterMutex;
std::shared_ptr<const Master> gTestMaster;
std::shared_ptr<const Master> gLibraryMaster;
// Set even when loading fails, so a missing library is not searched for again on each
// registration.
bool gLibraryTried = false;

// Frequency data of the tuning standard: a semitone and a 14-bit fraction
// of a semitone; 7F 7F 7F means "no change".
bool frequencyData(const std::uint8_t* p, double& semitone) {
    if (p[0] == 0x7F && p[1] == 0x7F && p[2] == 0x7F) return false;
    // Example: the bytes 45 40 00 give 69 + 8192/16384 = 69.5 semitones.
    semitone = p[0] + ((p[1] << 7) | p[2]) / 16384.0;
    return true;
}

std::uint16_t channelMask(const std::uint8_t* p) {
    // Bit n is channel n. The first byte holds channels 15 and 14; the other two bytes hold 7
    // channels each, so 03 7F 7F gives 0xFFFF.
    return static_cast<std::uint16_t>(((p[0] & 0x03) << 14) | ((p[1] & 0x7F) << 7) | (p[2] & 0x7F));
}

}  // namespace

Client::Client(std::shared_ptr<const Master> master) : master(std::move(master)) {}

bool Client::hasMaster() const { return master && master->hasMaster(); }

const char* Client::scaleName() const { return hasMaster() ? master->scaleName() : nullptr; }

double Client::retuningInSemitones(int key, int channel) const {
    // Masking keeps the table index in 0..127; for example, key 130 becomes 2.
    key &= 127;
    if (hasMaster()) {
        const double hz = master->noteFrequencyHz(key, channel);
        // Converts the frequency to a semitone offset from equal temperament with key 69 at 440
        // Hz. For example, key 69 at 880 Hz gives 12. A frequency that is not finite or not
        // positive gives 0.
        if (std::isfinite(hz) && hz > 0.0) return 12.0 * std::log2(hz / 440.0) - (key - 69);
        return 0.0;
    }
    // A channel outside 0..15 reads channel 0's row.
    const int ch = (channel >= 0 && channel < 16) ? channel : 0;
    return sysexOffset[static_cast<std::size_t>(ch)][static_cast<std::size_t>(key)];
}

bool Client::shouldFilterNote(int key, int channel) const {
    return hasMaster() && master->shouldFilterNote(key & 127, channel);
}

void Client::setOffset(int key, std::uint16_t mask, double semitones) {
    for (int ch = 0; ch < 16; ++ch)
        if (mask & (1u << ch)) sysexOffset[static_cast<std::size_t>(ch)][static_cast<std::size_t>(key)] = semitones;
}

void Client::parseMidiData(const std::uint8_t* data, int length) {
    if (!data || length <= 0) return;
    if (data[0] == 0xF0) {
        ++data;
        --length;
    }
    // Universal exclusive: 7E (non-real-time) or 7F (real-time), device,
    // sub-id 08 (tuning), then the message kind.
    if (length < 4 || (data[0] != 0x7E && data[0] != 0x7F) || data[2] != 0x08) return;
    for (int i = 0; i < length; ++i)
        if (data[i] & 0x80) length = i;  // stop at the closing F7 or any stray status byte
    const std::uint8_t kind = data[3];
    const std::uint8_t* p = data + 4;
    const int rest = length - 4;
    bool applied = false;
    double st = 0;

    switch (kind) {
    // p[0] is the program and p[1..16] the name, so the entries start at p+17. A key-60 entry of
    // 60.25 stores 0.25.
    case 0x01:  // bulk dump: program, 16-byte name, 128 entries
        if (rest < 1 + 16 + 128 * 3) return;
        for (int key = 0; key < 128; ++key)
            if (frequencyData(p + 17 + key * 3, st)) setOffset(key, kAllChannels, st - key);
        applied = true;
        break;
    case 0x02:  // single-note change: program, count, entries
    case 0x07:  // the same with a bank first
    {
        const int head = kind == 0x02 ? 2 : 3;
        if (rest < head) return;
        // The count byte follows the program (and the bank, for 0x07). Each entry is a key byte
        // followed by three frequency bytes.
        const int count = p[head - 1];
        if (rest < head + count * 4) return;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* e = p + head + i * 4;
            if (frequencyData(e + 1, st)) setOffset(e[0], kAllChannels, st - e[0]);
        }
        applied = true;
        break;
    }
    case 0x08:  // scale/octave, one byte per pitch class: cents - 64
    case 0x09:  // two bytes per pitch class: 14 bits over +-100 cents
    {
        const int width = kind == 0x08 ? 1 : 2;
        if (rest < 3 + 12 * width) return;
        const std::uint16_t mask = channelMask(p);
        for (int pc = 0; pc < 12; ++pc) {
            const std::uint8_t* v = p + 3 + pc * width;
            // One byte: 70 gives +6 cents. Two bytes: 40 00 gives 8192, which is 0 cents, and 7F
            // 7F gives about +99.99 cents. Each value is applied to every octave of its pitch
            // class, on the masked channels only.
            const double cents = width == 1 ? v[0] - 64.0 : (((v[0] << 7) | v[1]) - 8192) * (100.0 / 8192.0);
            for (int key = pc; key < 128; key += 12) setOffset(key, mask, cents / 100.0);
        }
        applied = true;
        break;
    }
    default: return;
    }
    // Only a complete, recognised message sets the flag.
    if (applied) receivedSysex.store(true, std::memory_order_relaxed);
}

Client* registerClient() {
    std::shared_ptr<const Master> master;
    {
        std::lock_guard<std::mutex> lock(gMasterMutex);
        // The test master takes precedence, and the library is not loaded while one is set.
        if (gTestMaster) {
            master = gTestMaster;
        } else {
            if (!gLibraryTried) {
                gLibraryTried = true;
                gLibraryMaster = LibraryMaster::load(kMasterLibraryPath);
            }
            master = gLibraryMaster;
        }
    }
    // The client keeps the master it got; a later setMasterForTesting does not change it.
    return new Client(std::move(master));
}

void deregisterClient(Client* client) { delete client; }

void setMasterForTesting(std::shared_ptr<const Master> master) {
    std::lock_guard<std::mutex> lock(gMasterMutex);
    gTestMaster = std::move(master);
}

}  // namespace platform::mts
