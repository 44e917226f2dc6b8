#include "kvclap/Globals.h"

#include "kvclap/XmlText.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kvclap {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

void Globals::open(const std::string& productName) {
    values.clear();
    unsaved.clear();
    file.clear();
    error.clear();
    product = productName;

    const auto root = productRoot(product);
    if (root.empty()) return;
    file = root / (product + "_globals.txt");

    // A missing, unreadable or oversized file leaves the store empty; the
    // first write creates a fresh one.
    std::string text;
    if (platform::readRegularFile(file, kMaxFileBytes, text)) values = parse(text);
}

int Globals::getInt(const std::string& key, int defaultValue) const {
    const auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    return parseInt(it->second).value_or(defaultValue);
}

std::string Globals::getString(const std::string& key, const std::string& defaultValue) const {
    const auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

bool Globals::setString(const std::string& key, const std::string& value) {
    const auto it = values.find(key);
    if (it != values.end() && it->second == value) return true;
    values[key] = value;
    unsaved.insert(key);
    return write();
}

bool Globals::setInt(const std::string& key, int value) { return setString(key, std::to_string(value)); }

bool Globals::setUiSize(int width, int height) {
    if (width <= 0 || height <= 0) return true;
    auto stored = [this](const char* key) {
        const auto it = values.find(key);
        return it == values.end() ? -1 : parseInt(it->second).value_or(-1);
    };
    if (width == stored("uiWidth") && height == stored("uiHeight")) return true;
    values["uiWidth"] = std::to_string(width);
    values["uiHeight"] = std::to_string(height);
    unsaved.insert("uiWidth");
    unsaved.insert("uiHeight");
    return write();
}

bool Globals::write() {
    if (file.empty()) return true;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);

    // Another instance may have written since we read: keep its keys and lay
    // ours over them, so that neither write undoes the other.
    auto merged = values;
    std::string onDisk;
    if (platform::readRegularFile(file, kMaxFileBytes, onDisk)) {
        merged = parse(onDisk);
        for (const auto& key : unsaved) merged[key] = values.at(key);
    }
    if (!platform::writeFileAtomic(file, format(product, merged), &error)) return false;
    unsaved.clear();
    error.clear();
    return true;
}

std::string Globals::format(const std::string& productName, const std::map<std::string, std::string>& values) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + productName + "Globals";
    for (const auto& [key, value] : values) text += " " + key + "=\"" + escapeXml(value) + "\"";
    text += "/>\n";
    return text;
}

std::map<std::string, std::string> Globals::parse(std::string_view text) {
    std::map<std::string, std::string> out;
    const auto declaration = text.find("?>");
    const auto lt = text.find('<', declaration == std::string_view::npos ? 0 : declaration + 2);
    if (lt == std::string_view::npos) return out;

    // Every key="value" after the first "<" counts, whatever element or line
    // it stands in; the later of two equal keys wins.
    for (auto pos = lt;;) {
        const auto eq = text.find('=', pos);
        if (eq == std::string_view::npos) break;
        const auto open = text.find('"', eq);
        if (open == std::string_view::npos) break;
        const auto close = text.find('"', open + 1);
        if (close == std::string_view::npos) break;

        // The key lies between the previous value (or the "<") and the "=":
        // looking back no further keeps the scan linear, whatever the text.
        const auto floor = std::max(lt + 1, pos);
        auto end = eq;
        while (end > floor && isBlank(text[end - 1])) --end;
        auto begin = end;
        while (begin > floor && !isBlank(text[begin - 1]) && text[begin - 1] != '<') --begin;
        if (begin < end)
            out[std::string(text.substr(begin, end - begin))] = unescapeXml(text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return out;
}

std::optional<int> Globals::parseInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // Accumulate in 64 bits and stop as soon as the magnitude leaves int's range.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    const auto firstDigit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) return std::nullopt;
    }
    if (i == firstDigit) return std::nullopt;
    if (!negative && magnitude == kLimit) return std::nullopt;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace kvclap
