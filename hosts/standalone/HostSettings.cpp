/*
 * Reads and writes the stand-alone program's settings file, and names the paths it uses under the
 * user's home folder. formatDeviceChoice writes one key=value line per field, and
 * parseDeviceChoice reads that same form back. Parsing fills a staged copy, so a bad file leaves
 * the caller's DeviceChoice as it was. loadDeviceChoice and saveDeviceChoice wrap the two around
 * the platform file helpers.
 */
#include "hosts/standalone/HostSettings.h"

#include "platform/FileIO.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace standalone {
namespace {
// Accepts plain decimal digits only, with no sign or spaces. At most 9 digits keeps the value
// below 10^9, which fits 32 bits. "0" parses; "" and "-1" fail.
bool readNumber(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<uint32_t>(ch - '0');
    }
    out = v;
    return true;
}
}  // namespace

// A linear search of the fixed list: 44100 is standard, 45000 is not.
bool isStandardRate(uint32_t rate) {
    static constexpr uint32_t kStandard[] = {8000,  11025,  16000,  22050,  32000,  44100,  48000, 88200,
                                             96000, 176400, 192000, 352800, 384000, 705600, 768000};
    return std::find(std::begin(kStandard), std::end(kStandard), rate) != std::end(kStandard);
}

// Uses the current folder when HOME is unset or empty.
std::filesystem::path productFolder() {
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / "Music" / "Korvane" / "Tarnwick";
}

std::filesystem::path settingsPath() { return productFolder() / "Tarnwick-standalone.txt"; }

std::filesystem::path statePath() { return productFolder() / "Tarnwick-standalone.state"; }

std::string formatDeviceChoice(const DeviceChoice& c) {
    std::ostringstream out;
    out << "driver=" << c.driver << "\noutput=" << c.output << "\nrate=" << c.sampleRate << "\nbuffer=" << c.bufferSize
        << "\nchannel=" << c.firstOutputChannel << "\nmidi=" << c.midiInput << "\n";
    return out.str();
}

// Reads line by line, including a last line without a newline; blank lines are skipped and a line
// without '=' fails. The key ends at the first '=', so a value may contain '='. A repeated key
// keeps its last value, and unknown keys set nothing.
bool parseDeviceChoice(const std::string& text, DeviceChoice& out, std::string* error) {
    DeviceChoice staged;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            if (error) *error = "line without '=': " + line.substr(0, 40);
            return false;
        }
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // A value longer than 1024 bytes, or one holding a NUL byte, fails the whole parse.
        if (value.find('\0') != std::string::npos || value.size() > 1024) {
            if (error) *error = "bad value for " + key;
            return false;
        }
        bool ok = true;
        if (key == "driver")
            staged.driver = value;
        else if (key == "output")
            staged.output = value;
        else if (key == "midi")
            staged.midiInput = value;
        else if (key == "rate") {
            ok = readNumber(value, staged.sampleRate);
            // A rate of 0 stays 0. A well-formed but non-standard rate such as 45000 becomes 48000
            // rather than failing.
            if (ok && staged.sampleRate != 0 && !isStandardRate(staged.sampleRate)) staged.sampleRate = kFallbackRate;
        } else if (key == "buffer")
            ok = readNumber(value, staged.bufferSize) && staged.bufferSize > 0 && staged.bufferSize <= 8192;
        else if (key == "channel")
            ok = readNumber(value, staged.firstOutputChannel) && staged.firstOutputChannel < 1024;
        // A buffer size must be 1..8192 and a channel below 1024. A value out of range, or one
        // that is not a number, rejects the whole file.
        if (!ok) {
            if (error) *error = "bad number for " + key;
            return false;
        }
    }
    out = staged;
    return true;
}

// A missing or unreadable file, or a failed parse, returns false and leaves `out` untouched.
bool loadDeviceChoice(DeviceChoice& out, std::string* error) {
    std::string text;
    if (!platform::readRegularFile(settingsPath(), kMaxSettingsBytes, text, error)) return false;
    return parseDeviceChoice(text, out, error);
}

bool saveDeviceChoice(const DeviceChoice& choice, std::string* error) {
    std::error_code ec;
    // Errors from creating the folder are ignored here; the write that follows reports any
    // failure.
    std::filesystem::create_directories(productFolder(), ec);
    return platform::writeFileAtomic(settingsPath(), formatDeviceChoice(choice), error);
}

}  // namespace standalone
