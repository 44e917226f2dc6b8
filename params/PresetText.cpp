#include "params/PresetText.h"

#include "params/PresetFile.h"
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
    std::size_t tagsClose = npos, tagsCloseEnd = npos;    // the first </Tags> after it
    // Every Tag element with a name inside the Tags element (after its start
    // tag when it has no end tag), in order: the tag rows, which a rewrite
    // replaces and nothing else. A Tag elsewhere is no row, nor one that
    // breaks off a tag that is not well formed or follows an open <Notes>.
    struct Row {
        std::size_t begin, end;
        std::string_view name;
    };
    std::vector<Row> rows;
};
std::string_view valueOf(std::string_view text, const XmlTag& tag, std::string_view name) {
    const auto* a = tag.attribute(name);
    return a ? text.substr(a->valueBegin, a->valueEnd - a->valueBegin) : std::string_view();
}

Header scanHeader(std::string_view text) {
    Header h;
    XmlTag tag;
    // First the Tags element and its end, which bound the tag rows.
    for (kvclap::XmlTagReader reader(text); reader.next(tag);) {
        if (!h.tags && tag.kind != XmlTag::Kind::End && tag.name == "Tags") {
            h.tags = tag;
            if (tag.kind == XmlTag::Kind::Empty) break;
        } else if (h.tags && tag.kind == XmlTag::Kind::End && tag.name == "Tags") {
            h.tagsClose = tag.begin;
            h.tagsCloseEnd = tag.end;
            break;
        }
    }
    const bool tagsStart = h.tags && h.tags->kind == XmlTag::Kind::Start;

    bool notesOpen = false;  // the tag after <Notes> decides whether it is closed
    for (kvclap::XmlTagReader reader(text); reader.next(tag);) {
        const bool opens = tag.kind != XmlTag::Kind::End;
        bool followsOpenNotes = false;  // the tag right after <Notes>, not </Notes>
        if (notesOpen) {
            notesOpen = false;
            if (!opens && tag.name == "Notes") {
                h.notesClose = tag.begin;
                h.notesCloseEnd = tag.end;
                continue;
            }
            followsOpenNotes = true;
        }
        if (opens && tag.name == "Tag" && tagsStart && tag.begin > h.tags->begin &&
            (h.tagsClose == npos || tag.begin < h.tagsClose)) {
            // A row is what a rewrite can take out without changing how the
            // rest reads. So a Tag that broke off a tag that is not well
            // formed is no row (taken out, the broken tag would run on into
            // what follows and might read as a row), nor the tag after the
            // notes' start tag (taken out, a </Notes> might come next and
            // close notes that did not read as closed).
            if (tag.attribute("name") && !reader.cutShort() && !followsOpenNotes)
                h.rows.push_back({tag.begin, tag.end, valueOf(text, tag, "name")});
        } else if (opens && tag.name == kRootName && !h.root) {
            h.root = tag;
        } else if (opens && tag.name == "Notes" && !h.notes) {
            h.notes = tag;
            notesOpen = tag.kind == XmlTag::Kind::Start;
        }
    }
    return h;
}

// Whether the metadata of a text that goes on after `text` is already
// known from `text` alone: the tag reader meets the same tags in a start of
// a text as in the whole, so once the root, the notes with the tag after
// them and the end of the tags have been met, what follows changes nothing.
bool metaSettled(std::string_view text) {
    const Header h = scanHeader(text);
    if (!h.root || !h.notes || !h.tags) return false;
    if (h.tags->kind == XmlTag::Kind::Start && h.tagsClose == npos) return false;
    XmlTag next;
    return h.notes->kind == XmlTag::Kind::Empty || h.notesClose != npos ||
           kvclap::XmlTagReader(text.substr(h.notes->end)).next(next);
}

bool isBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The tag rows between `from` and `to` taken out, each with the line break
// and indent that lead up to it (as the rows a rewrite puts in have them);
// every other byte stays. `firstRow` receives where the first row stood in
// the result, or npos when there was none.
std::string withoutRows(std::string_view text, std::size_t from, std::size_t to, const std::vector<Header::Row>& rows,
                        std::size_t& firstRow) {
    std::string out;
    firstRow = npos;
    std::size_t at = from;
    for (const auto& row : rows) {
        if (row.begin < at || row.end > to) continue;
        std::size_t begin = row.begin;
        while (begin > at && (text[begin - 1] == ' ' || text[begin - 1] == '\t')) --begin;
        if (begin > at && text[begin - 1] == '\n')
            --begin;
        else
            begin = row.begin;
        out.append(text.substr(at, begin - at));
        if (firstRow == npos) firstRow = out.size();
        at = row.end;
    }
    out.append(text.substr(at, to - at));
    return out;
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
    for (const auto& row : h.rows) meta.tags.push_back(kvclap::unescapeXml(row.name));
    return meta;
}

kvclap::PresetMeta readPresetMeta(const std::filesystem::path& path) {
    std::size_t budget = kMaxPresetBytes;
    return readPresetMetaWithin(path, budget).value_or(kvclap::PresetMeta{});
}

std::optional<kvclap::PresetMeta> readPresetMetaWithin(const std::filesystem::path& path, std::size_t& budget) {
    std::string text;
    switch (platform::readRegularFileHead(path, kMaxPresetBytes, budget, metaSettled, text)) {
    case platform::HeadRead::done: return presetMetaFromText(text);
    case platform::HeadRead::limited: return std::nullopt;
    case platform::HeadRead::refused: break;
    }
    return kvclap::PresetMeta{};
}

std::string withPresetMeta(std::string text, const kvclap::PresetMeta& meta) {
    // Each step finds its place in the text as the step before left it.
    // Name: only a non-empty new name replaces the stored one, or goes first
    // in the root's start tag when there is none.
    if (!meta.name.empty() && !replaceRootAttribute(text, "PresetName", meta.name)) {
        if (const Header h = scanHeader(text); h.root)
            text.insert(h.root->begin + 1 + kRootName.size(), " PresetName=\"" + kvclap::escapeXml(meta.name) + "\"");
    }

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

    // Tags: only the tag rows are replaced, and whatever else the element
    // holds stays byte for byte, the new rows standing where the first old
    // one stood, or with none after what the element holds (so that a tag
    // clicked off and on again comes back where it was after that content;
    // first where rows would not read after it).
    // An element that holds nothing else (or has no end tag) becomes the
    // block a fresh file has; without one, the block goes after the notes.
    const std::string block = tagsBlock(meta.tags);
    std::size_t firstRow = npos;
    if (const Header h = scanHeader(text); h.tags && h.tags->kind == XmlTag::Kind::Empty) {
        text.replace(h.tags->begin, h.tags->end - h.tags->begin, block);
    } else if (h.tags && h.tagsClose == npos) {
        text = text.substr(0, h.tags->begin) + block + withoutRows(text, h.tags->end, text.size(), h.rows, firstRow);
    } else if (h.tags) {
        std::string inside = withoutRows(text, h.tags->end, h.tagsClose, h.rows, firstRow);
        if (isBlankText(inside)) {
            text = text.substr(0, h.tags->begin) + block + text.substr(h.tagsCloseEnd);
        } else {
            std::string rows;
            for (const auto& tag : meta.tags) rows += "\n    <Tag name=\"" + kvclap::escapeXml(tag) + "\"/>";
            const auto placed = [&](std::size_t at) {
                return text.substr(0, h.tags->end) + inside.substr(0, at) + rows + inside.substr(at) +
                       text.substr(h.tagsClose);
            };
            if (firstRow != npos) {
                text = placed(firstRow);
            } else {
                // After a broken tag or an open first Notes, rows would not
                // read as rows: there they go first, right after the start tag.
                std::string last = placed(inside.find_last_not_of(" \t\r\n") + 1);
                text = scanHeader(last).rows.size() == meta.tags.size() ? std::move(last) : placed(0);
            }
        }
    } else if (h.notesCloseEnd != npos) {
        text.insert(h.notesCloseEnd, "\n  " + block);
    }
    return text;
}

std::string presetRewriteRefusal(const std::string& text, const std::string& rewritten,
                                 const kvclap::PresetMeta& meta) {
    if (rewritten.size() > kMaxPresetBytes) return kPresetTooBigReason;
    // A text laid out unlike ours (its patch inside the metadata's elements
    // or values) could lose its patch to the rewrite: it stays as it is.
    if (!probePresetText(text, nullptr)) return "it is not a preset";
    if (!samePresetPatch(text, rewritten)) return "its sound would not survive the change";
    // Details the text has no readable place for (notes holding markup or
    // never closed, a root the reader does not see) would be dropped.
    const kvclap::PresetMeta before = presetMetaFromText(text);
    const kvclap::PresetMeta after = presetMetaFromText(rewritten);
    const char* lost = after.name != (meta.name.empty() ? before.name : meta.name) ? "name"
                       : after.author != meta.author                               ? "author"
                       : after.notes != meta.notes                                 ? "notes"
                       : after.tags != meta.tags                                   ? "tags"
                                                                                   : nullptr;
    return lost ? std::string("its ") + lost + " would not read back as given" : std::string();
}

bool writePresetMeta(const std::filesystem::path& path, const kvclap::PresetMeta& meta, std::string* why) {
    std::string text;
    std::string readError;
    if (!platform::readRegularFile(path, kMaxPresetBytes, text, &readError) || text.empty()) {
        // The system's reason says whether the file went away, became a folder or was refused.
        if (why) *why = readError.empty() ? "it is empty" : readError;
        return false;
    }
    const std::string rewritten = withPresetMeta(text, meta);
    if (std::string refusal = presetRewriteRefusal(text, rewritten, meta); !refusal.empty()) {
        if (why) *why = std::move(refusal);
        return false;
    }
    std::string osError;
    if (platform::writeFileAtomic(path, rewritten, &osError)) return true;
    if (why) *why = osError;
    return false;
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
