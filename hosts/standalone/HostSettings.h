#pragma once
// The stand-alone program's own settings file: the chosen audio driver,
// output device, rate, buffer size, first output channel and MIDI input.
// One "key=value" line each; unknown keys are skipped, so older and newer
// programs read each other's files.

#include <cstdint>
#include <filesystem>
#include <string>

namespace standalone {

struct DeviceChoice {
    std::string driver;       // audio API name; empty = the first that works
    std::string output;       // output device name; empty = the API's default
    uint32_t sampleRate = 0;  // 0 = the device's preferred rate
    uint32_t bufferSize = 256;
    uint32_t firstOutputChannel = 0;
    std::string midiInput;  // empty = every input

    bool operator==(const DeviceChoice&) const = default;
};

// The rates the program offers a device at: the standard ones from 8,000 to
// 768,000 Hz. A settings file's rate outside them reads as the fallback.
bool isStandardRate(uint32_t rate);
constexpr uint32_t kFallbackRate = 48000;

constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
constexpr std::size_t kMaxStateBytes = 64 * 1024 * 1024;

// The folder the program keeps its files in: the product's own folder.
std::filesystem::path productFolder();
std::filesystem::path settingsPath();
std::filesystem::path statePath();

std::string formatDeviceChoice(const DeviceChoice& choice);
// Parses into `out` only when the whole text is well formed. A rate that is
// neither 0 (the device's own) nor a standard one becomes kFallbackRate.
bool parseDeviceChoice(const std::string& text, DeviceChoice& out, std::string* error = nullptr);

bool loadDeviceChoice(DeviceChoice& out, std::string* error = nullptr);
bool saveDeviceChoice(const DeviceChoice& choice, std::string* error = nullptr);

}  // namespace standalone
