/*
 * Parses a .tun text line by line into per-note cents, a base frequency, a key map and a name,
 * then turns the cents into frequencies. read resets the defaults, walks the lines while tracking
 * the current section, and hands each key to that section's handler. The first bad line ends the
 * read through fail, which records a line-numbered message. The frequency table is written only
 * when the whole text has been read and a tuning section was seen.
 */
#include "platform/TunScale.h"

#include <charconv>
#include <cmath>

namespace platform {
namespace {

enum class Section { None, Tuning, ExactTuning, Mapping, Info, Other };

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "note 12" -> 12 when the key is the given word followed by a number.
bool indexedKey(std::string_view key, std::string_view word, long& index) {
    // Blanks between word and number are optional, so "note12" and "NOTE 12" both give 12, while
    // "notes 1" fails; from_chars takes a leading minus, so "note -1" parses and is refused later
    // as out of range.
    if (key.size() <= word.size() || !equalsNoCase(key.substr(0, word.size()), word)) return false;
    std::string_view digits = trim(key.substr(word.size()));
    if (digits.empty()) return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return ec == std::errc() && end == digits.data() + digits.size();
}

// A whole number after optional blanks and a plus sign; what from_chars
// reads for T, and nothing after it.
template <typename T>
bool parseWhole(std::string_view text, T& value) {
    text = trim(text);
    // from_chars takes no plus sign, so one is skipped here; trailing text such as "12c" makes the
    // parse fail.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// For a double, from_chars also reads inf and nan; isfinite turns those away.
bool parseNumber(std::string_view text, double& value) { return parseWhole(text, value) && std::isfinite(value); }

bool parseInteger(std::string_view text, long& value) { return parseWhole(text, value); }

// Cuts a ';' comment, ignoring semicolons inside double quotes.
std::string_view stripComment(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Each double quote flips the quoted state, so in Name = "a;b" ; x the first semicolon
        // stays and the second starts the comment.
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

Section sectionNamed(std::string_view name) {
    if (equalsNoCase(name, "Tuning")) return Section::Tuning;
    if (equalsNoCase(name, "Exact Tuning")) return Section::ExactTuning;
    if (equalsNoCase(name, "Mapping")) return Section::Mapping;
    if (equalsNoCase(name, "Info")) return Section::Info;
    return Section::Other;
}

}  // namespace

bool TunScale::fail(int line, std::string_view message) {
    errorMessage = "Line " + std::to_string(line) + ": " + std::string(message);
    return false;
}

bool TunScale::read(std::string_view text) {
    errorMessage.clear();
    scaleName.clear();
    std::array<double, kNoteCount> cents{};
    for (int n = 0; n < kNoteCount; ++n) {
        // Note n starts at 100 * n cents and key n at note n; a file overrides only the entries it
        // names.
        cents[static_cast<std::size_t>(n)] = 100.0 * n;
        keyMap[static_cast<std::size_t>(n)] = n;
    }
    double baseHz = kDefaultBaseFrequencyHz;
    bool sawTuning = false;
    Section section = Section::None;

    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(stripComment(text.substr(pos, end - pos)));
        // A CR LF pair ends one line.
        pos = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);

        // Every line is counted from 0, blank and comment-only ones included.
        const int thisLine = lineNumber++;
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail(thisLine, "Unterminated section name.");
            section = sectionNamed(trim(line.substr(1, line.size() - 2)));
            // A tuning section counts as seen even when it holds no lines.
            if (section == Section::Tuning || section == Section::ExactTuning) sawTuning = true;
            continue;
        }
        // Lines before the first section or inside unknown sections are skipped without needing
        // '='.
        if (section == Section::None || section == Section::Other) continue;

        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail(thisLine, "Expected a key, '=' and a value.");
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));

        long index = 0;
        switch (section) {
        case Section::Tuning:
        case Section::ExactTuning:
            if (indexedKey(key, "note", index)) {
                if (index < 0 || index >= kNoteCount) return fail(thisLine, "Note index out of range.");
                double c = 0;
                if (section == Section::Tuning) {
                    long whole = 0;
                    // Compared on both sides: std::abs of the most negative long is undefined.
                    if (!parseInteger(value, whole) || whole < -10'000'000 || whole > 10'000'000)
                        return fail(thisLine, "Invalid value.");
                    c = static_cast<double>(whole);
                } else if (!parseNumber(value, c) || std::abs(c) > 10'000'000.0) {
                    return fail(thisLine, "Invalid value.");
                }
                // A later note line replaces an earlier one for the same note, whichever tuning
                // section it stands in.
                cents[static_cast<std::size_t>(index)] = c;
            } else if (section == Section::ExactTuning && equalsNoCase(key, "BaseFreq")) {
                // Only under Exact Tuning; a BaseFreq line in [Tuning] is skipped like any other
                // unknown key.
                if (!parseNumber(value, baseHz) || baseHz <= 0.0) return fail(thisLine, "Invalid base frequency.");
            }
            break;
        case Section::Mapping:
            if (indexedKey(key, "keyboard", index)) {
                long note = 0;
                if (index < 0 || index >= kNoteCount) return fail(thisLine, "Key index out of range.");
                if (!parseInteger(value, note) || note < -1'000'000 || note > 1'000'000)
                    return fail(thisLine, "Invalid value.");
                // The note is not checked against kNoteCount, so a key may map past the scale; the
                // ±1,000,000 bound keeps the cast to int in range.
                keyMap[static_cast<std::size_t>(index)] = static_cast<int>(note);
            }
            break;
        case Section::Info:
            if (equalsNoCase(key, "Name")) {
                std::string_view v = value;
                // Only one pair of surrounding double quotes is removed; the rest is kept
                // verbatim.
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
                scaleName.assign(v);
            }
            break;
        case Section::None:
        case Section::Other: break;
        }
    }

    if (!sawTuning) {
        errorMessage.clear();
        // An empty error with false tells the caller that the text is no tuning file rather than a
        // broken one; frequencyHz keeps its earlier values.
        return false;
    }
    // With the defaults, note 69 at 6900 cents gives 8.1758 * 2^5.75 ≈ 440 Hz.
    for (std::size_t n = 0; n < cents.size(); ++n) frequencyHz[n] = baseHz * std::exp2(cents[n] / 1200.0);
    return true;
}

}  // namespace platform
