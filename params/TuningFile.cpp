/*
 * Turns a tuning file's bytes into a TuningFileResult. loadTuningFile checks the size and reads
 * the file, then parseTuningText hands the text to the scale reader, maps each of the 128 MIDI
 * keys through it to an offset from 440 Hz, and cleans the display name. Every failure returns a
 * result with ok false and a message for the user. A single key mapped to a note outside the scale
 * fails the whole file.
 */
#include "params/TuningFile.h"

#include "platform/FileIO.h"
#include "platform/TunScale.h"
#include "params/Utf8.h"

#include <charconv>
#include <cmath>

namespace tarnwick {
namespace {

// Offsets are clamped to ±128 semitones, the range the result promises.
constexpr double kMaxSemitones = 128.0;

TuningFileResult failure(std::string message) {
    TuningFileResult r;
    r.error = std::move(message);
    return r;
}

// A display name: valid UTF-8 (Latin-1 is converted), no control bytes, at
// most 256 bytes, no spaces at either end.
std::string cleanName(std::string_view text) {
    std::string utf8;
    if (isWellFormedUtf8(text)) {
        utf8.assign(text);
    } else {
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x80) {
                utf8 += ch;
            } else {
                // A Latin-1 byte c of 0x80 or more becomes two bytes: a lead of 0xC2 or 0xC3 from
                // its top two bits, then c with bit 6 cleared. For example, 0xE9 gives 0xC3 0xA9.
                utf8 += static_cast<char>(0xC0 + (c >> 6));
                utf8 += static_cast<char>(c & 0xBF);
            }
        }
    }
    std::string clean;
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) clean += ch;
    }
    std::string_view cut = clipUtf8(clean, 256);
    while (!cut.empty() && cut.front() == ' ') cut.remove_prefix(1);
    while (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);
    return std::string(cut);
}

// The scale reader counts lines from 0; people count from 1.
std::string humanLineNumbers(const std::string& error) {
    constexpr std::string_view kLine = "Line ";
    if (error.rfind(kLine, 0) != 0) return error;
    const std::size_t colon = error.find(':', kLine.size());
    if (colon == std::string::npos) return error;
    const std::size_t digits = colon - kLine.size();
    if (digits < 1 || digits > 9) return error;
    long line = 0;
    const char* first = error.data() + kLine.size();
    auto [end, ec] = std::from_chars(first, error.data() + colon, line);
    if (ec != std::errc() || end != error.data() + colon) return error;
    return std::string(kLine) + std::to_string(line + 1) + error.substr(colon);
}

}  // namespace

TuningFileResult::TuningFileResult() {
    for (int k = 0; k < 128; ++k) {
        semitones[static_cast<std::size_t>(k)] = k - 69;
        plays[static_cast<std::size_t>(k)] = 1;
    }
}

TuningFileResult loadTuningFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return failure("The file could not be opened.");
    if (size > kMaxTuningFileBytes) return failure("Too large to be a tuning file.");
    // The reader refuses anything but a regular file without blocking, and
    // re-checks the size, so a file that grew meanwhile is still refused.
    std::string bytes;
    if (!platform::readRegularFile(path, kMaxTuningFileBytes, bytes)) return failure("The file could not be read.");
    return parseTuningText(bytes, pathToUtf8(path.stem()));
}

TuningFileResult parseTuningText(std::string_view text, std::string_view fallbackName) {
    if (text.size() > kMaxTuningFileBytes) return failure("Too large to be a tuning file.");

    // The reader parses numbers without regard to the locale, so unlike a
    // parser built on the C library, no locale switch is needed here.
    std::string copy(text);
    // A text that does not end in a line break gets one: the first break character it already
    // uses, or '\n' when it has none. For example, "a\r\nb" gains '\r'.
    if (!copy.empty() && copy.back() != '\n' && copy.back() != '\r') {
        const std::size_t brk = copy.find_first_of("\r\n");
        copy += brk == std::string::npos ? '\n' : copy[brk];
    }

    platform::TunScale scale;
    if (!scale.read(copy)) {
        const std::string& error = scale.errorText();
        return failure(error.empty() ? "Not a tuning file." : humanLineNumbers(error));
    }

    TuningFileResult r;
    for (int k = 0; k < 128; ++k) {
        const auto key = static_cast<std::size_t>(k);
        const int note = scale.mapMidiToScale(k);
        if (note < 0 || note >= scale.noteCount()) return failure("The tuning refers to a note that does not exist.");
        const double hz = scale.noteFrequencyHz(note);
        double offset = k - 69;
        bool plays = false;
        // A frequency that is zero, negative or not finite leaves the key at its equal-tempered
        // offset k - 69 and silent. For example, 880 Hz gives 12 semitones.
        if (std::isfinite(hz) && hz > 0.0) {
            offset = 12.0 * std::log2(hz / 440.0);
            plays = true;
        }
        if (!std::isfinite(offset)) {
            offset = k - 69;
            plays = false;
        }
        r.semitones[key] = std::fmin(std::fmax(offset, -kMaxSemitones), kMaxSemitones);
        r.plays[key] = plays ? 1 : 0;
    }
    r.name = cleanName(scale.name());
    // A scale whose own name is empty after cleaning takes the cleaned fallback name, the file
    // stem when loaded from disk.
    if (r.name.empty()) r.name = cleanName(fallbackName);
    r.ok = true;
    return r;
}

std::string pathToUtf8(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path pathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

}  // namespace tarnwick
