#include "params/PresetText.h"

#include "kvclap/XmlTags.h"
#include "kvclap/XmlText.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"

#include <optional>

namespace tarnwick {

namespace {

constexpr std::string_view kRootName = "UnitSettings";
constexpr auto npos = std::string::npos;
using kvclap::XmlTag;

// The tags block without its leading indent and final line feed.
std::string tagsBlock(const std::vector<std::string>& tags) {
    if (tags.empty()) return "<Tags/>";
    std::string block = "<Tags>\n";
    for (const auto& tag : tags) block += "    <Tag name=\"" + kvclap::escapeXml(tag) + "\"/>\n";
    block += "  </Tags>";
    return block;
}

// Where the metadata stands in a preset text, found tag by tag: an
// attribute only in its element's own attribute list, an element only where
// a tag starts (never inside a value), so a name such as `Guest Author=`
// cannot pass for the author.
struct Header {
    std::optional<XmlTag> root;                           // the first UnitSettings start (or empty) tag
    std::optional<XmlTag> notes;                          // the first Notes start or empty tag
    std::size_t notesClose = npos, notesCloseEnd = npos;  // its </Notes> when that is the next tag
    std::optional<XmlTag> tags;                           // the first Tags start or empty tag
    std::size_t tagsCloseEnd = npos;                      // just after the first </Tags> after it
    // Raw name of every Tag element inside the Tags element (after its start
    // tag when it has no end tag), in order: the rewriter replaces that
    // element, so a Tag elsewhere would be read again after every edit.
    std::vector<std::string_view> tagNames;
};

std::string_view valueOf(std::string_view text, const XmlTag& tag, std::string_view name) {
    const auto* a = tag.attribute(name);
    return a ? text.substr(a->valueBegin, a->valueEnd - a->valueBegin) : std::string_view();
}

Header scanHeader(std::string_view text) {
    Header h;
    XmlTag tag;
    // First the Tags element and its end, since a rewrite replaces all of
    // it: the root and the notes count only outside it, so that what is read
    // stays after every rewrite.
    for (kvclap::XmlTagReader reader(text); reader.next(tag);) {
        if (!h.tags && tag.kind != XmlTag::Kind::End && tag.name == "Tags") {
            h.tags = tag;
            if (tag.kind == XmlTag::Kind::Empty) break;
        } else if (h.tags && tag.kind == XmlTag::Kind::End && tag.name == "Tags") {
            h.tagsCloseEnd = tag.end;
            break;
        }
    }
    const std::size_t spanBegin = h.tags ? h.tags->begin : npos;
    const std::size_t spanEnd = !h.tags ? npos : h.tagsCloseEnd != npos ? h.tagsCloseEnd : h.tags->end;
    const bool tagsStart = h.tags && h.tags->kind == XmlTag::Kind::Start;

    bool notesOpen = false;  // the tag after <Notes> decides whether it is closed
    for (kvclap::XmlTagReader reader(text); reader.next(tag);) {
        const bool opens = tag.kind != XmlTag::Kind::End;
        const bool inSpan = h.tags && tag.begin >= spanBegin && tag.begin < spanEnd;
        if (notesOpen) {
            notesOpen = false;
            if (!opens && tag.name == "Notes") {
                h.notesClose = tag.begin;
                h.notesCloseEnd = tag.end;
                continue;
            }
        }
        if (opens && tag.name == "Tag" && tagsStart && tag.begin > spanBegin &&
            (h.tagsCloseEnd == npos || tag.begin < h.tagsCloseEnd)) {
            if (tag.attribute("name")) h.tagNames.push_back(valueOf(text, tag, "name"));
        } else if (inSpan) {
            continue;
        } else if (opens && tag.name == kRootName && !h.root) {
            h.root = tag;
        } else if (opens && tag.name == "Notes" && !h.notes) {
            h.notes = tag;
            notesOpen = tag.kind == XmlTag::Kind::Start;
        }
    }
    return h;
}

std::string rootAttribute(std::string_view text, const Header& h, std::string_view name) {
    return h.root ? kvclap::unescapeXml(valueOf(text, *h.root, name)) : std::string();
}

// Replaces the value of attribute `name` of the root when it has one; true
// when it did.
bool replaceRootAttribute(std::string& text, std::string_view name, const std::string& value) {
    const Header h = scanHeader(text);
    if (!h.root) return false;
    const auto* a = h.root->attribute(name);
    if (!a) return false;
    std::string escaped = kvclap::escapeXml(value);
    // A value between apostrophes must not hold a bare one.
    if (text[a->valueBegin - 1] == '\'') {
        std::string apostrophes;
        for (const char c : escaped) apostrophes += c == '\'' ? std::string("&apos;") : std::string(1, c);
        escaped.swap(apostrophes);
    }
    text.replace(a->valueBegin, a->valueEnd - a->valueBegin, escaped);
    return true;
}

}  // namespace

std::string readPresetText(const std::filesystem::path& path) {
    std::string text;
    if (!platform::readRegularFile(path, kMaxPresetBytes, text)) return {};
    return text;
}

std::string_view between(std::string_view text, std::string_view open, std::string_view close) {
    const auto start = text.find(open);
    if (start == npos) return {};
    const auto from = start + open.size();
    const auto end = text.find(close, from);
    if (end == npos) return {};
    return text.substr(from, end - from);
}

bool probePresetText(const std::string& text, std::string* name) {
    if (text.size() <= 12 || text.find("<UnitSettings") == npos || text.find("<Parameters") == npos) return false;
    if (name) *name = rootAttribute(text, scanHeader(text), "PresetName");
    return true;
}

kvclap::PresetMeta presetMetaFromText(std::string_view text) {
    kvclap::PresetMeta meta;
    if (text.empty()) return meta;
    const Header h = scanHeader(text);
    meta.name = rootAttribute(text, h, "PresetName");
    meta.author = rootAttribute(text, h, "Author");
    if (h.notesClose != npos) meta.notes = kvclap::unescapeXml(text.substr(h.notes->end, h.notesClose - h.notes->end));
    for (const auto name : h.tagNames) meta.tags.push_back(kvclap::unescapeXml(name));
    return meta;
}

kvclap::PresetMeta readPresetMeta(const std::filesystem::path& path) {
    return presetMetaFromText(readPresetText(path));
}

std::string withPresetMeta(std::string text, const kvclap::PresetMeta& meta) {
    // Each step finds its place in the text as the step before left it.
    // Name: only a non-empty new name replaces the stored one.
    if (!meta.name.empty()) replaceRootAttribute(text, "PresetName", meta.name);

    // Author: replaced when present (also by an empty one), else added at
    // the end of the root's start tag.
    if (!replaceRootAttribute(text, "Author", meta.author)) {
        const Header h = scanHeader(text);
        if (h.root) {
            const auto at = h.root->end - (h.root->kind == XmlTag::Kind::Empty ? 2 : 1);
            text.insert(at, " Author=\"" + kvclap::escapeXml(meta.author) + "\"");
        }
    }

    // Notes: replaced when the element is closed (an unclosed one is left
    // alone), else added after the root's start tag.
    if (const Header h = scanHeader(text); h.notes) {
        const std::string notes = kvclap::escapeXml(meta.notes);
        if (h.notesClose != npos)
            text.replace(h.notes->end, h.notesClose - h.notes->end, notes);
        else if (h.notes->kind == XmlTag::Kind::Empty)
            text.replace(h.notes->begin, h.notes->end - h.notes->begin, "<Notes>" + notes + "</Notes>");
    } else if (h.root && h.root->kind == XmlTag::Kind::Start) {
        text.insert(h.root->end, "\n  <Notes>" + kvclap::escapeXml(meta.notes) + "</Notes>");
    }

    // Tags: the whole element is replaced (only its start tag when it has no
    // end tag); without one, the block goes after the notes.
    const std::string block = tagsBlock(meta.tags);
    if (const Header h = scanHeader(text); h.tags) {
        const auto end = h.tagsCloseEnd != npos ? h.tagsCloseEnd : h.tags->end;
        text.replace(h.tags->begin, end - h.tags->begin, block);
    } else if (h.notesCloseEnd != npos) {
        text.insert(h.notesCloseEnd, "\n  " + block);
    }
    return text;
}

bool writePresetMeta(const std::filesystem::path& path, const kvclap::PresetMeta& meta) {
    std::string text = readPresetText(path);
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
    const auto root = kvclap::presetRoot("Tarnwick");
    if (root.empty()) return {};
    return root / "User" / "Default.kvpreset";
}

std::string presetDisplayName(const kvclap::PresetMeta& meta, const std::filesystem::path& path) {
    return meta.name.empty() ? path.stem().string() : meta.name;
}

}  // namespace tarnwick
