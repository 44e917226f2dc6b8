/*
 * Reads and edits a preset's header: the PresetName and Author attributes of the UnitSettings
 * root, the Notes element and the Tags list. Every lookup is a plain substring search that takes
 * the first match in the whole text. presetHeaderXml writes a fresh header for PresetFile,
 * presetMetaFromText reads the metadata back, and withPresetMeta patches an existing text in
 * place. Missing pieces are added after the root's start tag, so metadata changes without touching
 * the patch.
 */
#include "plugin/params/PresetText.h"

#include "kvclap/XmlText.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"

namespace tarnwick {

namespace {

constexpr std::string_view kNameOpen = "PresetName=\"";
constexpr std::string_view kAuthorOpen = "Author=\"";
constexpr std::string_view kTagOpen = "<Tag name=\"";
constexpr std::string_view kRootOpen = "<UnitSettings";
constexpr std::string_view kNotesOpen = "<Notes>";
constexpr std::string_view kNotesClose = "</Notes>";
constexpr std::string_view kTagsOpen = "<Tags";
constexpr std::string_view kTagsClose = "</Tags>";
constexpr auto npos = std::string::npos;

// The tags block without its leading indent and final line feed.
std::string tagsBlock(const std::vector<std::string>& tags) {
    // An empty list is the self-closing "<Tags/>"; otherwise tags sit at four spaces and the close
    // at two, matching the two-space indent callers put before the block.
    if (tags.empty()) return "<Tags/>";
    std::string block = "<Tags>\n";
    for (const auto& tag : tags) block += "    <Tag name=\"" + kvclap::escapeXml(tag) + "\"/>\n";
    block += "  </Tags>";
    return block;
}

// Position just after the root's start tag, or npos.
std::size_t afterRootStartTag(const std::string& text) {
    const auto root = text.find(kRootOpen);
    if (root == npos) return npos;
    // The start tag is taken to end at the first '>' after "<UnitSettings".
    const auto close = text.find('>', root);
    return close == npos ? npos : close + 1;
}

}  // namespace

std::string readPresetText(const std::filesystem::path& path) {
    std::string text;
    // A file that cannot be read as a regular file within kMaxPresetBytes comes back empty, and
    // callers treat empty text as failure.
    if (!platform::readRegularFile(path, kMaxPresetBytes, text)) return {};
    return text;
}

std::string_view between(std::string_view text, std::string_view open, std::string_view close) {
    const auto start = text.find(open);
    // A missing open or close both give empty, the same as an empty value.
    if (start == npos) return {};
    const auto from = start + open.size();
    const auto end = text.find(close, from);
    if (end == npos) return {};
    return text.substr(from, end - from);
}

bool probePresetText(const std::string& text, std::string* name) {
    // Anything of 12 bytes or fewer, or without both "<UnitSettings" and "<Parameters", is no
    // preset; the name is the first PresetName value, empty if absent.
    if (text.size() <= 12 || text.find(kRootOpen) == npos || text.find("<Parameters") == npos) return false;
    if (name) *name = kvclap::unescapeXml(between(text, kNameOpen, "\""));
    return true;
}

kvclap::PresetMeta presetMetaFromText(std::string_view text) {
    kvclap::PresetMeta meta;
    // Empty text gives default metadata, which is what readPresetMeta returns for a missing file.
    if (text.empty()) return meta;
    meta.name = kvclap::unescapeXml(between(text, kNameOpen, "\""));
    meta.author = kvclap::unescapeXml(between(text, kAuthorOpen, "\""));
    meta.notes = kvclap::unescapeXml(between(text, kNotesOpen, kNotesClose));
    // Every Tag element of the whole text, in order, up to the first one
    // whose value is not closed.
    for (auto at = text.find(kTagOpen); at != npos; at = text.find(kTagOpen, at)) {
        const auto from = at + kTagOpen.size();
        const auto close = text.find('"', from);
        if (close == npos) break;
        meta.tags.push_back(kvclap::unescapeXml(text.substr(from, close - from)));
        at = close + 1;
    }
    return meta;
}

kvclap::PresetMeta readPresetMeta(const std::filesystem::path& path) {
    return presetMetaFromText(readPresetText(path));
}

std::string withPresetMeta(std::string text, const kvclap::PresetMeta& meta) {
    // Name: only a non-empty new name replaces the stored one.
    if (!meta.name.empty()) {
        const auto at = text.find(kNameOpen);
        if (at != npos) {
            const auto from = at + kNameOpen.size();
            const auto close = text.find('"', from);
            // An empty new name keeps the stored one.
            if (close != npos) text.replace(from, close - from, kvclap::escapeXml(meta.name));
        }
    }

    // Author: replaced when present (also by an empty one), else added to
    // the root's start tag.
    if (const auto at = text.find(kAuthorOpen); at != npos) {
        const auto from = at + kAuthorOpen.size();
        const auto close = text.find('"', from);
        if (close != npos) text.replace(from, close - from, kvclap::escapeXml(meta.author));
    } else if (const auto end = afterRootStartTag(text); end != npos) {
        // Inserting at end - 1 puts the attribute just before '>', e.g. <UnitSettings
        // PresetName="x"> becomes <UnitSettings PresetName="x" Author="a">.
        text.insert(end - 1, " Author=\"" + kvclap::escapeXml(meta.author) + "\"");
    }

    // Notes: replaced when both tags are there, else added after the root's
    // start tag.
    if (const auto at = text.find(kNotesOpen); at != npos) {
        const auto from = at + kNotesOpen.size();
        const auto close = text.find(kNotesClose, from);
        if (close != npos) text.replace(from, close - from, kvclap::escapeXml(meta.notes));
    } else if (const auto end = afterRootStartTag(text); end != npos) {
        // Inserting at end puts the Notes on a new line right after the start tag.
        text.insert(end, "\n  <Notes>" + kvclap::escapeXml(meta.notes) + "</Notes>");
    }

    // Tags: "<Tags" matches "<Tags>" and "<Tags/>", never "<Tag ".
    const std::string block = tagsBlock(meta.tags);
    if (const auto at = text.find(kTagsOpen); at != npos) {
        if (const auto close = text.find(kTagsClose, at); close != npos) {
            // An existing "<Tags>...</Tags>" block is replaced whole.
            text.replace(at, close + kTagsClose.size() - at, block);
        } else if (const auto gt = text.find('>', at); gt != npos) {
            // With no closing "</Tags>", everything up to the next '>' (a "<Tags/>") is replaced.
            text.replace(at, gt + 1 - at, block);
        } else {
            text.insert(at, block);
        }
    } else if (const auto notes = text.find(kNotesClose); notes != npos) {
        // With no Tags, the block goes after "</Notes>"; since Notes were added above whenever the
        // root exists, tags are left out only when neither the root nor Notes is found.
        text.insert(notes + kNotesClose.size(), "\n  " + block);
    }
    return text;
}

bool writePresetMeta(const std::filesystem::path& path, const kvclap::PresetMeta& meta) {
    std::string text = readPresetText(path);
    // Missing or unreadable files are not created here; nothing is written and false is returned.
    if (text.empty()) return false;
    return platform::writeFileAtomic(path, withPresetMeta(std::move(text), meta));
}

std::string presetHeaderXml(const std::string& name, const kvclap::PresetMeta& kept) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    text += "<UnitSettings PresetName=\"" + kvclap::escapeXml(name) + "\" Version=\"65536\" Author=\"" +
            kvclap::escapeXml(kept.author) + "\">\n";
    text += "  <Notes>" + kvclap::escapeXml(kept.notes) + "</Notes>\n";
    text += "  " + tagsBlock(kept.tags) + "\n";
    return text;
}

std::filesystem::path defaultPresetPath() {
    // An empty preset root gives an empty path, which callers must check before use.
    const auto root = kvclap::presetRoot("Tarnwick");
    if (root.empty()) return {};
    return root / "User" / "Default.kvpreset";
}

std::string presetDisplayName(const kvclap::PresetMeta& meta, const std::filesystem::path& path) {
    // Without a stored name, the file name without its extension is shown.
    return meta.name.empty() ? path.stem().string() : meta.name;
}

}  // namespace tarnwick
