/*
 * Keeps the settings as ordered key and value pairs, read from and written to one self-closing XML
 * element. parse() scans the attributes by hand after an optional declaration. text() writes them
 * back in order with escaping, and set() keeps a key where it already stands. loadDestinations()
 * ties this to the format table: it loads the default file, fills in missing folders and saves
 * only when it added something.
 */
#include "installer/SetupwrightSettings.h"

#include "kvclap/XmlText.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"

#include <string_view>
#include <unordered_map>

namespace kvinstaller {

const char kSettingsNote[] =
    "These are the paths that all Korvane installers will use for their respective formats. Edit them to "
    "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own risk; "
    "follow the naming and separator conventions exactly as you see them, or you could end up with unintended "
    "consequences. If you delete this file, the next time you run the Setupwright for any KV product, a new one "
    "with the default locations will be written.";

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::filesystem::path SetupwrightSettings::defaultFile() {
    const auto root = kvclap::productRoot("Setupwright");
    if (root.empty()) return {};
    return root.parent_path() / "SetupwrightSettings.txt";
}

bool SetupwrightSettings::load(const std::filesystem::path& path) {
    file = path;
    entries.clear();
    std::string s;
    if (!::platform::readRegularFile(path, kMaxFileBytes, s)) return false;
    return parse(s);
}

bool SetupwrightSettings::parse(std::string_view s) {
    // Reading starts after the first "?>", or at the start when there is none; text holding only
    // the declaration fails.
    std::size_t start = s.find("?>");
    start = start == std::string_view::npos ? 0 : start + 2;
    if (start >= s.size()) return false;
    const std::size_t open = s.find('<', start);
    if (open == std::string_view::npos) return false;
    std::size_t nameEnd = open + 1;
    while (nameEnd < s.size() && !isSpace(s[nameEnd]) && s[nameEnd] != '/' && s[nameEnd] != '>') ++nameEnd;

    // Parsed into a copy, with an index so that many keys stay linear.
    std::vector<std::pair<std::string, std::string>> parsed;
    std::unordered_map<std::string, std::size_t> index;
    // Each pair is found from the next '=' and the two quotes after it. The key is the run of
    // non-space characters just before '=', with spaces skipped, so ` VST3 = "x"` gives VST3. The
    // closing "/>" has no '=' and ends the loop.
    std::size_t h = nameEnd;
    while (h < s.size()) {
        const std::size_t eq = s.find('=', h);
        if (eq == std::string_view::npos) break;
        const std::size_t q1 = s.find('"', eq + 1);
        if (q1 == std::string_view::npos) break;
        const std::size_t q2 = s.find('"', q1 + 1);
        if (q2 == std::string_view::npos) break;
        std::size_t keyEnd = eq;
        while (keyEnd > h && isSpace(s[keyEnd - 1])) --keyEnd;
        std::size_t keyStart = keyEnd;
        while (keyStart > h && !isSpace(s[keyStart - 1])) --keyStart;
        // A '=' with no word before it, such as one right after a closing quote, adds nothing but
        // still skips its quoted value.
        if (keyStart < keyEnd) {
            std::string key(s.substr(keyStart, keyEnd - keyStart));
            std::string value = kvclap::unescapeXml(s.substr(q1 + 1, q2 - q1 - 1));
            // A repeated key keeps its first position and takes the later value.
            if (auto it = index.find(key); it != index.end())
                parsed[it->second].second = std::move(value);
            else {
                index.emplace(key, parsed.size());
                parsed.emplace_back(std::move(key), std::move(value));
            }
        }
        h = q2 + 1;
    }
    // The root name is taken only when one follows '<'; "< a=..." keeps the previous name.
    if (nameEnd > open + 1) rootName = std::string(s.substr(open + 1, nameEnd - open - 1));
    entries = std::move(parsed);
    return true;
}

void SetupwrightSettings::set(const std::string& key, const std::string& value) {
    for (auto& entry : entries)
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    entries.emplace_back(key, value);
}

bool SetupwrightSettings::has(const std::string& key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return true;
    return false;
}

std::string SetupwrightSettings::get(const std::string& key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return entry.second;
    return {};
}

std::string SetupwrightSettings::text() const {
    std::string out(kDeclaration);
    out += "\n\n<" + rootName;
    // Later attributes start on new lines indented by the root name's length plus two, which lines
    // them up under the first: with the default 20-character name, "<", the name and a space fill
    // 22 columns.
    const std::string indent = "\n" + std::string(rootName.size() + 2, ' ');
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i == 0 ? std::string(" ") : indent) + entries[i].first + "=\"" + kvclap::escapeXml(entries[i].second) +
               "\"";
    out += "/>\n";
    return out;
}

bool SetupwrightSettings::save() const {
    if (file.empty()) return false;
    std::error_code ec;
    // A failure to create the folder is left to the write to report.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return ::platform::writeFileAtomic(file, text());
}

Destinations loadDestinations(SetupwrightSettings& settings, const std::vector<Format>& formats,
                              const std::string& product) {
    const bool ok = settings.load(SetupwrightSettings::defaultFile());
    // A file that cannot be read is rewritten even when every format already has a value, and its
    // note is set first so it heads the new file.
    bool changed = !ok;
    if (!ok) settings.set("Important_Note:", kSettingsNote);
    Destinations d;
    d.folders.resize(formats.size());
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const auto& f = formats[i];
        // A format with no extension is the presets entry: its folder comes from presetRoot(), it
        // gets no settings key, and it stays out of folderFormats.
        if (f.extension.empty()) {
            d.folders[i] = kvclap::presetRoot(product);
            continue;
        }
        // An empty value counts as missing and is reset to the default.
        if (settings.get(f.settingsKey).empty()) {
            settings.set(f.settingsKey, f.defaultFolder);
            changed = true;
        }
        d.folders[i] = settings.get(f.settingsKey);
        d.folderFormats.push_back(static_cast<int>(i));
    }
    if (changed) settings.save();
    return d;
}

}  // namespace kvinstaller
