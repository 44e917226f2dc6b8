// Preset files as text: reading a whole file safely, recognising preset
// text, and reading or rewriting a preset's metadata (name, author, notes,
// tags) without touching its patch.
//
// A preset is a UTF-8 XML text file read by searching for fixed strings, not
// by an XML parser; the writers escape every double quote and "<" inside a
// value, so the first occurrence of a markup string is always the markup.
// Layout of the file:
//   <?xml version="1.0" encoding="UTF-8"?>
//   (empty line)
//   <UnitSettings PresetName="..." Version="65536" Author="...">
//     <Notes>...</Notes>
//     <Tags/>   or   <Tags>, one <Tag name="..."/> per tag, </Tags>
//     ...the patch body (PresetFile.h)...
//   </UnitSettings>
//
// These functions touch only their arguments and the file, so they serve the
// editor and the preset browser on the main thread and a host's preset
// indexer on its own thread alike. Never on the audio thread.
#pragma once

#include "kvclap/PresetMeta.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr const char kPresetExtension[] = ".kvpreset";
// Largest preset file read. A real one is a few tens of kilobytes; anything
// far bigger is refused before it is read.
inline constexpr std::size_t kMaxPresetBytes = std::size_t{4} << 20;
// Why a change that would take a preset past kMaxPresetBytes is refused.
inline constexpr const char kPresetTooBigReason[] = "it would grow past the 4 MiB a preset file may hold";

// The whole file, or "" when it is missing, not a regular file (FIFO,
// folder, device: refused without blocking), over kMaxPresetBytes or
// unreadable.
std::string readPresetText(const std::filesystem::path& path);

// The text after the first `open` and before the first `close` that starts
// at or after the end of `open`; empty when either is missing.
std::string_view between(std::string_view text, std::string_view open, std::string_view close);

// True when the text looks like a preset: longer than 12 bytes, holding
// "<UnitSettings" and "<Parameters" (anywhere). Then `name` (when not null)
// receives the unescaped PresetName value, empty when there is none; on
// false it is left alone.
bool probePresetText(const std::string& text, std::string* name);

// Metadata of preset text or a preset file; empty fields for whatever is
// missing, all empty for an unreadable file.
kvclap::PresetMeta presetMetaFromText(std::string_view text);
kvclap::PresetMeta readPresetMeta(const std::filesystem::path& path);
// What readPresetMeta gives, reading the file only as far as the metadata
// goes: from its start to the end of its tags, once the root and the notes
// are known (a file laid out otherwise is read whole). Reads no more than
// `budget` bytes and takes the bytes it read from it; nothing when it ran
// out first.
std::optional<kvclap::PresetMeta> readPresetMetaWithin(const std::filesystem::path& path, std::size_t& budget);

// The text with its name (only when meta.name is not empty), author, notes
// and tag rows replaced or inserted, every other byte kept (whatever else
// the Tags element holds included, byte for byte).
std::string withPresetMeta(std::string text, const kvclap::PresetMeta& meta);
// Why `rewritten` (withPresetMeta(text, meta)) must not replace `text`, or
// empty when it may: it would pass kMaxPresetBytes, `text` is no preset or
// the rewrite does not read back with the same patch, or a detail of `meta`
// (the name only when not empty) does not read back as given.
std::string presetRewriteRefusal(const std::string& text, const std::string& rewritten, const kvclap::PresetMeta& meta);
// Rewrites a preset file's metadata in place, through an atomic replace of
// the file. False, with the file untouched and the reason in `why`, when it
// cannot be read, is empty, the rewrite is refused (presetRewriteRefusal),
// or it cannot be written.
bool writePresetMeta(const std::filesystem::path& path, const kvclap::PresetMeta& meta, std::string* why = nullptr);

// The first lines of a preset file, up to and including its tags block:
// the declaration, the root's start tag with the given name and the kept
// author, the notes and the tags.
std::string presetHeaderXml(const std::string& name, const kvclap::PresetMeta& kept);
inline constexpr const char kPresetFooterXml[] = "</UnitSettings>\n";

// <preset root of "Tarnwick">/User/Default.kvpreset; empty without a
// preset root (no home folder).
std::filesystem::path defaultPresetPath();

// What a preset is called in lists: its stored name, else the file name
// without folder and extension.
std::string presetDisplayName(const kvclap::PresetMeta& meta, const std::filesystem::path& path);

}  // namespace tarnwick
