#pragma once
// The user's preset folder in memory: the folders and preset files under the
// preset root, the favourites (a text file in the root, shown as a virtual
// folder first in the root), and the tags and authors gathered from the
// presets' metadata. It also carries out every file operation of the preset
// browser, each one safe on its own: names are checked by one validator,
// nothing outside the root is touched (after resolving links), renames never
// replace an entry that appeared in the meantime, and every write goes through
// platform::writeFileAtomic. Failures come back as an empty result plus a
// short text for the browser's status line.
//
// The editor owns one tree for the life of its window; everything runs on the
// main thread, synchronously. No operation rescans: after a change the caller
// rescans (nodes and entries handed out earlier are invalid afterwards).

#include "kvclap/PresetMeta.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvclap {

// One preset file: its stem (a.b.kvpreset is called a.b) and its path as the
// scan found it.
struct PresetEntry {
    std::string name;
    std::filesystem::path path;

    bool operator==(const PresetEntry&) const = default;
};

// One folder and everything under it. The root carries the product name; the
// virtual Favorites folder has the path <root>/.favorites, which never exists.
struct FolderNode {
    std::string name;
    std::filesystem::path path;
    std::vector<FolderNode> children;  // by name, case folded; Favorites first in the root
    std::vector<PresetEntry> presets;  // by name, case folded
    std::filesystem::path banner;      // the folder's banner.png (any case), or empty
    bool isVirtual = false;            // walks that visit every preset once skip it
};

// Reads a preset's metadata (the editor installs the preset file reader).
using MetaReader = std::function<PresetMeta(const std::filesystem::path&)>;
// Reads a preset's metadata for the tag collection from no more than
// `budget` bytes of its file, and takes the bytes it read from `budget`;
// nothing when they ran out before the metadata was complete.
using TagReader = std::function<std::optional<PresetMeta>(const std::filesystem::path&, std::size_t& budget)>;
// Stores a preset's metadata into its file; true when written, else false
// with the reason in `why` when there is one.
using MetaWriter = std::function<bool(const std::filesystem::path&, const PresetMeta&, std::string* why)>;
// Whether text is a preset that can be stored; fills the preset's stored
// name when asked, or the reason for a refusal in `why` when there is one.
using PresetCheck = std::function<bool(const std::string& text, std::string* name, std::string* why)>;
// Writes the current sound as a preset file under a name, with the author,
// notes and tags of the preset at `detailsFrom` (none when nothing is
// there); true when written, else false with the reason in `why` when
// there is one.
using PresetSaver = std::function<bool(const std::filesystem::path& file, const std::string& name,
                                       const std::filesystem::path& detailsFrom, std::string* why)>;

// Largest preset text copied, pasted or checked: real presets are a few tens
// of kilobytes.
inline constexpr std::size_t kMaxPresetTextBytes = std::size_t{4} << 20;
// Largest favourites file read: tens of thousands of entries.
inline constexpr std::size_t kMaxFavoritesBytes = std::size_t{1} << 20;
// Folders deeper than this below the root are not scanned.
inline constexpr int kMaxScanDepth = 32;
// Entries (files and folders, listed or not) one scan reads at most.
inline constexpr std::size_t kMaxScanEntries = 100'000;
// Bytes one collection of tags reads at most: the first kilobyte of each of
// sixty thousand presets (far more than a real library holds), while
// presets that must be read whole stop at a fraction of a second.
inline constexpr std::size_t kMaxTagReadBytes = std::size_t{64} << 20;
// Longest file name the file systems take, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;

// Every name typed in a dialog or taken from pasted text passes here before
// it becomes part of a path: "/" and "\" become "-", blanks around it go, and
// an empty result, ".", "..", a leading ".", "__MACOSX", control bytes and a
// name that with `suffix` (the extension it will carry) is longer than
// kMaxNameBytes are refused. Returns the cleaned name, or empty with a short
// reason in `error`.
std::string cleanEntryName(std::string_view typed, std::string_view suffix = {}, std::string* error = nullptr);
// The name a pasted preset carries before any number: its stored name as
// cleanEntryName gives it with `extension`, else "Pasted Preset".
std::string pastedPresetName(std::string_view stored, std::string_view extension);

// The favourites file's lines as entries: a line ends at a line feed, one
// carriage return before it goes, empty and repeated lines are skipped, and
// lines that are absolute, leave the root or lack `extension` are refused.
// Entries come out in their normal form ("a/./b" is "a/b"). Linear time.
std::vector<std::string> parseFavorites(std::string_view text, std::string_view extension);

// The top-level folders of the root that other parts of the system create and name: the
// installer owns the first and replaces it on every install; the second is the user's.
inline constexpr char kFactoryFolderName[] = "Factory";
inline constexpr char kUserFolderName[] = "User";

class PresetTree {
public:
    struct TagCount {
        std::string name;  // the first spelling met
        int32_t count = 0;

        bool operator==(const TagCount&) const = default;
    };
    using TaggedPresets = std::pair<std::string, std::vector<PresetEntry>>;

    // Save requests: the save dialog's answer.
    struct SaveRequest {
        std::filesystem::path folder;       // where to save
        std::string name;                   // as typed
        std::filesystem::path highlighted;  // the preset the browser highlights, or empty
        bool overwriteAgreed = false;       // the user has answered the overwrite question
    };
    enum class SaveStep {
        saved,
        askOverwrite,  // another preset of that name exists: ask, then call again agreed
        failed,
    };
    struct SaveResult {
        SaveStep step = SaveStep::failed;
        std::filesystem::path file;  // the file written (or that would be replaced)
        std::string error;
    };

    FolderNode root;
    std::vector<std::string> favorites;  // root-relative, "/"-separated, unique, file order
    std::vector<TagCount> tags;          // most used first, then by name
    std::vector<TaggedPresets> tagPresets;
    std::vector<TagCount> authors;
    std::vector<TaggedPresets> authorPresets;
    std::string product;
    std::string extension;                       // with its dot
    std::size_t scanEntryCap = kMaxScanEntries;  // tests lower it
    bool scanCapped = false;                     // the last scan stopped at the cap
    std::size_t tagReadCap = kMaxTagReadBytes;   // tests lower it
    bool tagsCapped = false;                     // the last collection stopped at the cap

    // Stores product and extension (".kvpreset"), then rescans.
    void scan(const std::string& productName, const std::string& presetExtension);
    // Rebuilds the folder tree under presetRoot(product), creating the root
    // when missing, then loads the favourites and builds their folder. Each
    // real folder is listed once, where the scan first read it: reached
    // without links if it can be, else through the first link met, nearest
    // the root first and then in name order.
    void rescan();
    // Refills favorites from the file. Lines that are absolute, leave the root
    // or lack the preset extension are refused; the rest are kept normalised.
    void loadFavorites();
    // Builds the Favorites folder from the favourites that are preset files.
    // An entry is dropped (and the file rewritten) only when its file is
    // plainly gone; one that cannot be looked at now (a permission error, a
    // folder link whose drive is away) is kept and not shown.
    void buildFavorites();
    std::filesystem::path favoritesFile() const;
    bool saveFavorites(std::string* error = nullptr) const;
    bool isFavorite(const std::filesystem::path& path) const;
    // Adds or removes a preset inside the root and saves; false, with the
    // list unchanged, for a path outside the root or without the preset
    // extension, and when the file cannot be written.
    bool toggleFavorite(const std::filesystem::path& path, std::string* error = nullptr);
    // Favourites at `from`, or inside the folder `from`, follow it to `to`.
    bool followMove(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);

    // Rebuilds tags, tagPresets, authors and authorPresets through `reader`,
    // which reads each real file (device and inode) once however many
    // entries lead to it, and all of them together no more than tagReadCap
    // bytes: once that is spent, the presets not yet read carry no tags.
    void collectTags(const TagReader& reader);
    std::vector<PresetEntry> presetsWithTag(const std::string& tag) const;
    std::vector<PresetEntry> presetsByAuthor(const std::string& author) const;

    // File operations. Each returns the new path (or true) on success, and an
    // empty path (or false) with a short reason in `error` on failure.
    std::filesystem::path moveEntry(const std::filesystem::path& from, const std::filesystem::path& toFolder,
                                    std::string* error = nullptr) const;
    // A preset keeps its extension as spelled on disk.
    std::filesystem::path renameEntry(const std::filesystem::path& path, const std::string& newName,
                                      std::string* error = nullptr) const;
    // Removes a preset, or a folder with its whole content; a link goes
    // without what it leads to. The root is never deleted.
    bool deleteEntry(const std::filesystem::path& path, std::string* error = nullptr) const;
    std::filesystem::path createFolder(const std::filesystem::path& parent, const std::string& name,
                                       std::string* error = nullptr) const;
    // The name with the extension in the folder, else the name followed by
    // " 2" up to " 999" (a name too long for its number cut on a whole
    // character); empty when every one is taken or the name is refused.
    std::filesystem::path freePresetPath(const std::filesystem::path& folder, const std::string& name) const;
    // A generated name for the save dialog that is free in the folder: up to
    // eight draws, then the last draw with the first free number.
    std::string suggestName(const std::filesystem::path& folder, const std::function<std::string()>& generate) const;
    // The preset file's whole text, for the clipboard.
    bool copyPreset(const std::filesystem::path& path, std::string& text, std::string* error = nullptr) const;
    // Writes clipboard text that `check` accepts as a new preset in the
    // folder, named after the preset (else "Pasted Preset") with the first
    // free number as freePresetPath numbers, created exclusively; then
    // stores that name inside through the metadata hooks when both are set.
    // Returns the new file; should that last step fail, the new file is
    // removed and the paste fails with the writer's reason.
    std::filesystem::path pastePreset(const std::filesystem::path& folder, const std::string& text,
                                      const PresetCheck& check, const MetaReader& reader, const MetaWriter& writer,
                                      std::string* error = nullptr) const;
    // The folder a save into `folder` writes to. Saves never go into the
    // factory library, which the next install replaces: a folder inside the
    // root's Factory folder, as spelled or with links resolved, gives the
    // same folder under User; any other folder is itself.
    std::filesystem::path saveFolder(const std::filesystem::path& folder) const;
    // Saves the current sound through `saver` under the typed name into the
    // folder's `saveFolder`, creating the folders a save out of the factory
    // library needs; a new file there keeps the details of the factory
    // preset of its name. Every folder on the way must really lie inside the
    // root and outside the factory library; a save that fails leaves no
    // folder it made. Replacing a preset other than the highlighted one asks
    // first.
    SaveResult savePreset(const SaveRequest& request, const PresetSaver& saver) const;
    // Writes metadata through `writer`, only into a preset file inside the
    // root whose text `check` accepts as a preset.
    bool writeMeta(const std::filesystem::path& path, const PresetMeta& meta, const MetaWriter& writer,
                   const PresetCheck& check, std::string* error = nullptr) const;

private:
    // A favourites line in the stored form, or empty when it is refused.
    std::string favoriteEntry(std::string_view line) const;
    // The root-relative favourite form of a path, or empty outside the root.
    std::string relativeEntry(const std::filesystem::path& path) const;
    // How an operation reaches a path, which decides what must lie inside
    // the root once links are resolved.
    enum class Reach {
        entry,    // the entry itself is renamed, moved or deleted: its folder
                  // must be inside (a link goes, not what it leads to)
        into,     // something is put into this folder (the root included)
        through,  // the file's content is read or written, wherever it leads
    };
    // Whether `path` (lexically normal) lies inside the root, both as spelled
    // and with links resolved as `reach` says.
    bool insideRoot(const std::filesystem::path& path, Reach reach, std::string* error) const;
    // The root with its links resolved, or empty.
    std::filesystem::path realRoot() const;
    bool isPresetName(const std::filesystem::path& fileName) const;
};

}  // namespace kvclap
