#include "kvclap/PresetTree.h"

#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace kvclap {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxNumberedName = 999;
constexpr int kSuggestTries = 8;

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

fs::path failPath(std::string* error, std::string text) {
    fail(error, std::move(text));
    return {};
}

std::string quoted(const fs::path& p) { return "\"" + p.filename().string() + "\""; }

// Only A to Z change: names sort the same whatever locale the host has set,
// and the bytes of multi-byte UTF-8 characters stay as they are.
std::string foldCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// std::string compares its bytes as unsigned char.
bool nameLess(const std::string& a, const std::string& b) { return foldCase(a) < foldCase(b); }

template <typename T>
void sortByName(std::vector<T>& items) {
    std::sort(items.begin(), items.end(), [](const T& a, const T& b) { return nameLess(a.name, b.name); });
}

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 1000003ull ^
                                               static_cast<unsigned long long>(id.device));
    }
};

// One scan of the preset folder. Links among the folders may lead back to
// an ancestor, or reach one folder along many paths (two links to one
// folder that holds two links to the next, and so on, give 2^n paths), so
// every real folder (device and inode) is read at most once: first the
// folders reached without links, in name order, then the folders that
// links lead to, in the order the links were met. A folder is listed where
// it was read; a link to a folder read before is left out. The entries one
// scan reads are capped, so whatever the folder holds, a scan costs time
// and memory in proportion to the folders and files listed.
class FolderScan {
public:
    FolderScan(std::string foldedExtension, FileId root, std::size_t cap)
        : foldedExtension(std::move(foldedExtension)), cap(cap) {
        seen.insert(root);
    }

    void run(FolderNode& root) {
        read(root, 0);
        // Links first met nearer the root come first; reading a folder
        // appends the links it holds.
        for (std::size_t i = 0; i < linked.size() && !capped; ++i) {
            if (!seen.insert(linked[i].id).second) continue;
            linked[i].read = true;
            FolderNode& node = *linked[i].node;  // reading may grow `linked`
            read(node, linked[i].depth);
        }
        prune(root);
    }

    bool capped = false;

private:
    struct Linked {
        FolderNode* node;  // its place among its parent's children, filled when read
        FileId id;
        int depth;
        bool read = false;
    };

    // Lists the folder's entries, then reads its subfolders. A node's
    // children are complete before any of them is read, so the nodes the
    // links point at stay where they are until the scan ends.
    void read(FolderNode& node, int depth) {
        std::error_code ec;
        fs::directory_iterator it(node.path, fs::directory_options::skip_permission_denied, ec);
        if (ec) return;
        std::vector<std::pair<std::size_t, Linked>> links;  // child index, link
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (++entries > cap) {
                capped = true;
                break;
            }
            const auto& entryPath = it->path();
            const auto name = entryPath.filename().string();
            if (name.empty() || name[0] == '.') continue;
            std::error_code typeError;
            if (it->is_directory(typeError)) {
                if (name == "__MACOSX" || depth >= kMaxScanDepth) continue;
                struct stat st {};
                if (::stat(entryPath.c_str(), &st) != 0) continue;
                const FileId id{st.st_dev, st.st_ino};
                FolderNode child;
                child.name = name;
                child.path = entryPath;
                if (it->is_symlink(typeError)) {
                    links.push_back({node.children.size(), Linked{nullptr, id, depth + 1}});
                } else if (!seen.insert(id).second) {
                    continue;  // the same folder mounted twice
                }
                node.children.push_back(std::move(child));
                continue;
            }
            if (foldCase(name) == "banner.png")
                node.banner = entryPath;
            else if (foldCase(entryPath.extension().string()) == foldedExtension)
                node.presets.push_back({entryPath.stem().string(), entryPath});
        }
        // Sorted before anything below is read, so that which of two ways to
        // a folder lists it does not depend on the order of the directory
        // (names equal but for case go by their bytes).
        std::vector<std::size_t> order(node.children.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto& x = node.children[a].name;
            const auto& y = node.children[b].name;
            return nameLess(x, y) || (!nameLess(y, x) && x < y);
        });
        std::vector<FolderNode> sorted;
        sorted.reserve(order.size());
        std::vector<std::size_t> placeOf(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            placeOf[order[i]] = i;
            sorted.push_back(std::move(node.children[order[i]]));
        }
        node.children = std::move(sorted);
        sortByName(node.presets);

        std::sort(links.begin(), links.end(),
                  [&](const auto& a, const auto& b) { return placeOf[a.first] < placeOf[b.first]; });
        std::vector<bool> isLink(node.children.size(), false);
        for (auto& [index, link] : links) {
            isLink[placeOf[index]] = true;
            link.node = &node.children[placeOf[index]];
            linked.push_back(link);
        }
        for (std::size_t i = 0; i < node.children.size() && !capped; ++i)
            if (!isLink[i]) read(node.children[i], depth + 1);
    }

    // Takes out the links that were not read: their folder is listed
    // elsewhere, or the cap came first.
    void prune(FolderNode& root) {
        std::unordered_set<const FolderNode*> unread;
        for (const auto& link : linked)
            if (!link.read) unread.insert(link.node);
        if (!unread.empty()) pruneBelow(root, unread);
    }
    static void pruneBelow(FolderNode& node, const std::unordered_set<const FolderNode*>& unread) {
        // Below a node that goes nothing needs to be looked at: an unread
        // link has no children.
        for (auto& child : node.children)
            if (!unread.count(&child)) pruneBelow(child, unread);
        std::erase_if(node.children, [&](const FolderNode& child) { return unread.count(&child) != 0; });
    }

    std::string foldedExtension;
    std::unordered_set<FileId, FileIdHash> seen;
    std::vector<Linked> linked;
    std::size_t cap;
    std::size_t entries = 0;
};

void forEachPreset(const FolderNode& node, const std::function<void(const PresetEntry&)>& visit) {
    for (const auto& preset : node.presets) visit(preset);
    for (const auto& child : node.children)
        if (!child.isVirtual) forEachPreset(child, visit);
}

// The favourites file holds one entry per line: an entry with a line feed
// or a carriage return in it would be read back as other entries.
bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A root-relative entry in its normal form: "/"-separated, no "." or empty
// components, ".." applied. Empty when the text is absolute, names the root
// itself or leaves it, or (when `extension` is given) does not end in it.
// One pass over the text, so hostile favourites files cost linear time.
std::string normalEntry(std::string_view text, std::string_view extension) {
    if (text.empty() || text.front() == '/' || hasLineBreak(text) || text.find('\0') != std::string_view::npos)
        return {};
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('/', start), text.size());
        const auto part = text.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return {};
    if (!extension.empty()) {
        // As fs::path::extension: from the last dot, unless the name starts there.
        const auto leaf = parts.back();
        const auto dot = leaf.rfind('.');
        if (dot == std::string_view::npos || dot == 0 ||
            foldCase(std::string(leaf.substr(dot))) != foldCase(std::string(extension)))
            return {};
    }
    std::string out;
    out.reserve(text.size());
    for (const auto part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

// Lexically normal, without a trailing separator.
fs::path normalPath(const fs::path& p) {
    auto n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

// `folder` / `leaf`, refused unless the result is a direct child of the folder.
fs::path childPath(const fs::path& folder, const std::string& leaf, std::string* error) {
    auto p = folder / leaf;
    if (leaf.empty() || p.parent_path() != folder || p.filename() != leaf)
        return failPath(error, "This name is not allowed");
    return p;
}

bool isTaken(const fs::path& p) {
    std::error_code ec;
    // A dangling link still takes its name; an entry that cannot be looked
    // at counts as taken too.
    const auto st = fs::symlink_status(p, ec);
    return st.type() != fs::file_type::not_found;
}

// Strictly below `base`, both taken as they are spelled.
bool below(const fs::path& p, const fs::path& base) {
    const auto rel = p.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

// Whether a folder link on the way from `base` to the entry leads nowhere
// now: the entry may well come back with the drive or the share behind it.
bool behindMissingLink(const fs::path& base, std::string_view entry) {
    auto p = base.string();
    std::size_t start = 0;
    for (auto slash = entry.find('/'); slash != std::string_view::npos; slash = entry.find('/', start)) {
        p += '/';
        p += entry.substr(start, slash - start);
        start = slash + 1;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0) return true;
    }
    return false;
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace

std::vector<std::string> parseFavorites(std::string_view text, std::string_view extension) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto entry = normalEntry(line, extension);
        if (!entry.empty() && seen.insert(entry).second) out.push_back(std::move(entry));
    }
    return out;
}

std::string cleanEntryName(std::string_view typed, std::string_view suffix, std::string* error) {
    std::string name(typed);
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    const auto first = std::find_if_not(name.begin(), name.end(), isBlank);
    const auto last = std::find_if_not(name.rbegin(), name.rend(), isBlank).base();
    name = first < last ? std::string(first, last) : std::string();

    std::string refused;
    if (name.empty())
        refused = "Enter a name";
    else if (name == "." || name == ".." || name == "__MACOSX")
        refused = "This name is not allowed";
    else if (name.front() == '.')
        refused = "A name cannot start with a dot";
    else if (std::any_of(name.begin(), name.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        refused = "A name cannot hold control characters";
    else if (name.size() + suffix.size() > kMaxNameBytes)
        refused = "This name is too long";
    if (refused.empty()) return name;
    fail(error, std::move(refused));
    return {};
}

std::string pastedPresetName(std::string_view stored, std::string_view extension) {
    auto name = cleanEntryName(stored, extension);
    return name.empty() ? std::string("Pasted Preset") : name;
}

// ---------------------------------------------------------------------------
// Scan and favourites

void PresetTree::scan(const std::string& productName, const std::string& presetExtension) {
    product = productName;
    extension = presetExtension;
    rescan();
}

void PresetTree::rescan() {
    root = FolderNode{};
    scanCapped = false;
    favorites.clear();
    tags.clear();
    tagPresets.clear();
    tagsCapped = false;
    root.path = presetRoot(product);
    root.name = product;
    if (root.path.empty()) return;
    std::error_code ec;
    fs::create_directories(root.path, ec);
    struct stat st {};
    if (::stat(root.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    FolderScan folderScan(foldCase(extension), {st.st_dev, st.st_ino}, scanEntryCap);
    folderScan.run(root);
    scanCapped = folderScan.capped;
    loadFavorites();
    buildFavorites();
}

void PresetTree::loadFavorites() {
    favorites.clear();
    if (root.path.empty()) return;
    std::string text;
    if (platform::readRegularFile(favoritesFile(), kMaxFavoritesBytes, text))
        favorites = parseFavorites(text, extension);
}

void PresetTree::buildFavorites() {
    FolderNode node;
    node.name = "Favorites";
    node.path = root.path / ".favorites";
    node.isVirtual = true;

    std::vector<std::string> kept;
    for (auto& entry : favorites) {
        const auto full = root.path / entry;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) {
            // Only a file that is plainly gone (or whose name no file can
            // have) loses its place: a permission error may pass, and so may
            // a drive reached through a link while it is not mounted.
            const int err = errno;
            const bool gone = err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG;
            if (!gone || (err != ENAMETOOLONG && behindMissingLink(root.path, entry))) kept.push_back(std::move(entry));
            continue;
        }
        if (S_ISREG(st.st_mode)) node.presets.push_back({full.stem().string(), full});
        kept.push_back(std::move(entry));
    }
    const bool dropped = kept.size() != favorites.size();
    favorites = std::move(kept);
    if (dropped) saveFavorites();

    if (!node.presets.empty()) {
        sortByName(node.presets);
        root.children.insert(root.children.begin(), std::move(node));
    }
}

fs::path PresetTree::favoritesFile() const { return root.path / "favorites.txt"; }

bool PresetTree::saveFavorites(std::string* error) const {
    if (root.path.empty()) return fail(error, "No preset folder");
    std::string text;
    for (const auto& entry : favorites)
        if (!hasLineBreak(entry)) text += entry + '\n';
    std::string osError;
    if (!platform::writeFileAtomic(favoritesFile(), text, &osError))
        return fail(error, "Cannot save the favourites: " + osError);
    return true;
}

std::string PresetTree::relativeEntry(const fs::path& path) const {
    if (path.empty() || root.path.empty()) return {};
    return normalEntry(path.lexically_relative(root.path).generic_string(), extension);
}

bool PresetTree::isFavorite(const fs::path& path) const {
    const auto rel = relativeEntry(path);
    return !rel.empty() && std::find(favorites.begin(), favorites.end(), rel) != favorites.end();
}

bool PresetTree::toggleFavorite(const fs::path& path, std::string* error) {
    if (hasLineBreak(path.lexically_relative(root.path).string()))
        return fail(error, "A preset whose name or folder holds a line break cannot be a favourite");
    const auto rel = relativeEntry(path);
    if (rel.empty()) return fail(error, "Not a preset in the preset folder");
    auto toggled = favorites;
    const auto it = std::find(toggled.begin(), toggled.end(), rel);
    if (it != toggled.end())
        toggled.erase(it);
    else
        toggled.push_back(rel);
    // The list in memory changes only with the file, so that the next
    // rescan shows what the star showed.
    std::swap(favorites, toggled);
    if (saveFavorites(error)) return true;
    std::swap(favorites, toggled);
    return false;
}

bool PresetTree::followMove(const fs::path& from, const fs::path& to, std::string* error) {
    if (from.empty() || to.empty() || root.path.empty()) return true;
    const auto relFrom = normalEntry(from.lexically_relative(root.path).generic_string(), {});
    const auto relTo = normalEntry(to.lexically_relative(root.path).generic_string(), {});
    if (relFrom.empty() || relTo.empty()) return true;
    bool changed = false;
    for (auto& entry : favorites) {
        if (entry == relFrom) {
            entry = relTo;
            changed = true;
        } else if (entry.size() > relFrom.size() && entry.compare(0, relFrom.size(), relFrom) == 0 &&
                   entry[relFrom.size()] == '/') {
            entry = relTo + entry.substr(relFrom.size());
            changed = true;
        }
    }
    return !changed || saveFavorites(error);
}

// ---------------------------------------------------------------------------
// Tags and authors

void PresetTree::collectTags(const TagReader& reader) {
    tags.clear();
    tagPresets.clear();
    authors.clear();
    authorPresets.clear();
    tagsCapped = false;
    if (!reader) return;

    using Index = std::map<std::string, TaggedPresets>;
    Index tagIndex;
    Index authorIndex;
    const auto add = [](Index& index, const std::string& text, const PresetEntry& preset) {
        auto& slot = index[foldCase(text)];
        if (slot.first.empty()) slot.first = text;
        slot.second.push_back(preset);
    };
    // Links (symbolic or hard) may lead many entries to one file: it is read
    // once, and its tags and author serve every entry that leads to it.
    struct Read {
        std::vector<std::string> tags;
        std::string author;
    };
    std::unordered_map<FileId, Read, FileIdHash> read;
    std::size_t budget = tagReadCap;
    forEachPreset(root, [&](const PresetEntry& preset) {
        // An entry that cannot be looked at (a dangling link) has nothing
        // to read.
        struct stat st {};
        if (::stat(preset.path.c_str(), &st) != 0) return;
        const FileId id{st.st_dev, st.st_ino};
        auto it = read.find(id);
        if (it == read.end()) {
            if (tagsCapped) return;
            auto meta = reader(preset.path, budget);
            if (!meta) {
                tagsCapped = true;
                return;
            }
            it = read.emplace(id, Read{std::move(meta->tags), std::move(meta->author)}).first;
        }
        const Read& meta = it->second;
        for (const auto& tag : meta.tags)
            if (!tag.empty()) add(tagIndex, tag, preset);
        if (!meta.author.empty()) add(authorIndex, meta.author, preset);
    });

    const auto publish = [](Index& index, std::vector<TagCount>& counts, std::vector<TaggedPresets>& lists) {
        for (auto& [key, slot] : index) {
            counts.push_back({slot.first, static_cast<int32_t>(slot.second.size())});
            lists.push_back(std::move(slot));
        }
        std::sort(counts.begin(), counts.end(), [](const TagCount& a, const TagCount& b) {
            return a.count != b.count ? a.count > b.count : nameLess(a.name, b.name);
        });
    };
    publish(tagIndex, tags, tagPresets);
    publish(authorIndex, authors, authorPresets);
}

namespace {

std::vector<PresetEntry> presetsUnder(const std::vector<PresetTree::TaggedPresets>& lists, const std::string& text) {
    const auto key = foldCase(text);
    for (const auto& [display, presets] : lists)
        if (foldCase(display) == key) return presets;
    return {};
}

}  // namespace

std::vector<PresetEntry> PresetTree::presetsWithTag(const std::string& tag) const {
    return presetsUnder(tagPresets, tag);
}

std::vector<PresetEntry> PresetTree::presetsByAuthor(const std::string& author) const {
    return presetsUnder(authorPresets, author);
}

// ---------------------------------------------------------------------------
// File operations

bool PresetTree::isPresetName(const fs::path& fileName) const {
    const auto name = fileName.string();
    return !name.empty() && name[0] != '.' && foldCase(fileName.extension().string()) == foldCase(extension);
}

bool PresetTree::insideRoot(const fs::path& path, Reach reach, std::string* error) const {
    constexpr const char* kOutside = "Not inside the preset folder";
    if (root.path.empty() || path.empty()) return fail(error, kOutside);
    const auto base = normalPath(root.path);
    const bool isRoot = path == base;
    if (isRoot && reach != Reach::into) return fail(error, "Not possible on the preset folder itself");
    if (!isRoot && !below(path, base)) return fail(error, kOutside);

    // Links among the folders may lead anywhere: resolve them and look
    // again. For an entry the last component stays as it is, so that a link
    // itself can be renamed or deleted without touching what it leads to.
    std::error_code ec;
    const auto real =
        reach == Reach::entry ? fs::canonical(path.parent_path(), ec) / path.filename() : fs::canonical(path, ec);
    if (ec) return fail(error, "Not found: " + quoted(path));
    const auto realBase = realRoot();
    if (!(below(real, realBase) || (reach == Reach::into && !realBase.empty() && real == realBase)))
        return fail(error, kOutside);
    return true;
}

fs::path PresetTree::realRoot() const {
    std::error_code ec;
    auto real = fs::canonical(root.path, ec);
    return ec ? fs::path() : real;
}

fs::path PresetTree::moveEntry(const fs::path& from, const fs::path& toFolder, std::string* error) const {
    if (from.empty() || toFolder.empty()) return failPath(error, "Nothing to move");
    const auto src = normalPath(from);
    const auto dst = normalPath(toFolder);
    if (!insideRoot(src, Reach::entry, error) || !insideRoot(dst, Reach::into, error)) return {};
    if (!isTaken(src)) return failPath(error, "Not found: " + quoted(src));
    if (!isFolder(dst)) return failPath(error, "Not a folder: " + quoted(dst));
    const auto target = dst / src.filename();
    if (target == src) return failPath(error, "Already in that folder");
    if (isFolder(src)) {
        for (auto p = dst; !p.empty(); p = p.parent_path()) {
            if (p == src) return failPath(error, "A folder cannot go into itself");
            if (p.parent_path() == p) break;
        }
    }
    // The destination may be spelled through links, even through one that
    // lies inside the moved folder and leads nowhere once it has moved: the
    // entry is reported where it really lands, which is also where the next
    // scan lists it.
    std::error_code ec;
    const auto realDst = fs::canonical(dst, ec);
    const auto realBase = realRoot();
    if (ec || realBase.empty()) return failPath(error, "Not found: " + quoted(dst));
    if (fs::symlink_status(src, ec).type() == fs::file_type::directory) {
        const auto realSrc = fs::canonical(src, ec);
        if (!ec && (realDst == realSrc || below(realDst, realSrc)))
            return failPath(error, "A folder cannot go into itself");
    }
    const auto landed = normalPath(root.path / realDst.lexically_relative(realBase) / src.filename());
    std::string osError;
    if (!platform::renameNoReplace(src, target, &osError))
        return failPath(error, isTaken(target) ? quoted(target) + " is already there"
                                               : "Cannot move " + quoted(src) + ": " + osError);
    if (isTaken(landed)) return landed;
    if (isTaken(target)) return target;
    return failPath(error, "Moved, but " + quoted(target) + " cannot be found");
}

fs::path PresetTree::renameEntry(const fs::path& path, const std::string& newName, std::string* error) const {
    if (path.empty()) return failPath(error, "Nothing to rename");
    const auto src = normalPath(path);
    if (!insideRoot(src, Reach::entry, error)) return {};
    if (!isTaken(src)) return failPath(error, "Not found: " + quoted(src));
    // A preset keeps its extension as spelled on disk.
    const auto suffix = isFolder(src) ? std::string() : src.extension().string();
    const auto name = cleanEntryName(newName, suffix, error);
    if (name.empty()) return {};
    const auto target = childPath(src.parent_path(), name + suffix, error);
    if (target.empty()) return {};
    if (target == src) return failPath(error, "The name is unchanged");
    std::string osError;
    if (!platform::renameNoReplace(src, target, &osError))
        return failPath(error, isTaken(target) ? quoted(target) + " is already there"
                                               : "Cannot rename " + quoted(src) + ": " + osError);
    return target;
}

bool PresetTree::deleteEntry(const fs::path& path, std::string* error) const {
    if (path.empty()) return fail(error, "Nothing to delete");
    const auto p = normalPath(path);
    if (!insideRoot(p, Reach::entry, error)) return false;
    if (!isTaken(p)) return fail(error, "Not found: " + quoted(p));
    // remove_all takes a link away without following it.
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec) return fail(error, "Cannot delete " + quoted(p) + ": " + platform::osReason(ec.value()));
    return true;
}

fs::path PresetTree::createFolder(const fs::path& parent, const std::string& name, std::string* error) const {
    if (parent.empty()) return failPath(error, "No folder chosen");
    const auto folder = normalPath(parent);
    if (!insideRoot(folder, Reach::into, error)) return {};
    if (!isFolder(folder)) return failPath(error, "Not a folder: " + quoted(folder));
    const auto leaf = cleanEntryName(name, {}, error);
    if (leaf.empty()) return {};
    const auto target = childPath(folder, leaf, error);
    if (target.empty()) return {};
    if (::mkdir(target.c_str(), 0777) != 0) {
        if (errno == EEXIST) return failPath(error, quoted(target) + " is already there");
        return failPath(error, "Cannot create " + quoted(target) + ": " + platform::osReason(errno));
    }
    return target;
}

// The file name of the i-th choice for a cleaned name: the name itself, then
// the name with " 2" up to " 999". A name too long to take its number is
// cut first, on a whole UTF-8 character and without blanks before the
// number, so that every number fits. A character is at most four bytes:
// bytes that are no UTF-8 are cut where they are, so something of the name
// always stays.
static std::string numberedLeaf(std::string base, int i, const std::string& extension) {
    if (i == 1) return base + extension;
    const std::string number = " " + std::to_string(i);
    if (base.size() + number.size() + extension.size() > kMaxNameBytes) {
        const std::size_t end = kMaxNameBytes - std::min(kMaxNameBytes, number.size() + extension.size());
        std::size_t cut = end;
        while (cut > 0 && end - cut < 3 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        if ((static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) cut = end;
        while (cut > 0 && (base[cut - 1] == ' ' || base[cut - 1] == '\t')) --cut;
        base.resize(cut);
    }
    return base + number + extension;
}

fs::path PresetTree::freePresetPath(const fs::path& folder, const std::string& name) const {
    const auto base = cleanEntryName(name, extension);
    if (base.empty()) return {};
    const auto dir = normalPath(folder);
    for (int i = 1; i <= kMaxNumberedName; ++i) {
        const auto leaf = numberedLeaf(base, i, extension);
        if (leaf.size() > kMaxNameBytes) break;
        const auto candidate = childPath(dir, leaf, nullptr);
        if (candidate.empty()) break;
        if (!isTaken(candidate)) return candidate;
    }
    return {};
}

std::string PresetTree::suggestName(const fs::path& folder, const std::function<std::string()>& generate) const {
    if (!generate) return {};
    const auto dir = normalPath(folder);
    std::string name;
    for (int i = 0; i < kSuggestTries; ++i) {
        name = generate();
        const auto clean = cleanEntryName(name, extension);
        if (!clean.empty() && !isTaken(childPath(dir, clean + extension, nullptr))) return clean;
    }
    const auto free = freePresetPath(dir, name);
    return free.empty() ? name : free.stem().string();
}

bool PresetTree::copyPreset(const fs::path& path, std::string& text, std::string* error) const {
    const auto p = normalPath(path);
    if (!insideRoot(p, Reach::through, error)) return false;
    if (!isPresetName(p.filename())) return fail(error, "Not a preset: " + quoted(p));
    std::string read;
    std::string osError;
    if (!platform::readRegularFile(p, kMaxPresetTextBytes, read, &osError))
        return fail(error, "Cannot read " + quoted(p) + ": " + osError);
    if (read.empty()) return fail(error, "The preset file is empty");
    text = std::move(read);
    return true;
}

fs::path PresetTree::pastePreset(const fs::path& folder, const std::string& text, const PresetCheck& check,
                                 const MetaReader& reader, const MetaWriter& writer, std::string* error) const {
    const auto dir = normalPath(folder);
    if (!insideRoot(dir, Reach::into, error)) return {};
    if (!isFolder(dir)) return failPath(error, "Not a folder: " + quoted(dir));
    if (text.empty()) return failPath(error, "The clipboard is empty");
    if (text.size() > kMaxPresetTextBytes) return failPath(error, "The clipboard text is too large for a preset");
    std::string stored;
    std::string why;
    if (check && !check(text, &stored, &why))
        return failPath(error, why.empty() ? "The clipboard holds no preset" : why);
    // The stored name is outside data like any typed name.
    const auto name = pastedPresetName(stored, extension);

    // The file is created only where nothing is, so a name taken between the
    // look and the write is skipped, never replaced.
    fs::path file;
    for (int i = 1; i <= kMaxNumberedName && file.empty(); ++i) {
        const auto leaf = numberedLeaf(name, i, extension);
        if (leaf.size() > kMaxNameBytes) break;
        const auto candidate = childPath(dir, leaf, error);
        if (candidate.empty()) return {};
        if (isTaken(candidate)) continue;
        std::string osError;
        if (platform::writeFileAtomic(candidate, text, &osError, platform::Existing::keep))
            file = candidate;
        else if (!isTaken(candidate))
            return failPath(error, "Cannot write " + quoted(candidate) + ": " + osError);
    }
    if (file.empty()) return failPath(error, "No free name left for \"" + name + "\"");

    // The file as it will stay is the one with its name stored inside: when
    // that store is refused (a file grown past what a read takes, a name
    // with no place to go), the paste is refused and leaves nothing behind.
    if (reader && writer) {
        auto meta = reader(file);
        meta.name = file.stem().string();
        if (!writer(file, meta, &why)) {
            std::error_code ignored;
            fs::remove(file, ignored);
            return failPath(error, "The clipboard's preset cannot be stored as " + quoted(file) +
                                       (why.empty() ? std::string() : ": " + why));
        }
    }
    return file;
}

fs::path PresetTree::saveFolder(const fs::path& folder) const {
    const auto dir = normalPath(folder);
    if (root.path.empty()) return dir;
    const auto base = normalPath(root.path);
    const auto factory = base / kFactoryFolderName;
    // By its spelling or, through links, by where it really is.
    fs::path inside;
    if (dir == factory || below(dir, factory)) {
        inside = dir.lexically_relative(factory);
    } else {
        std::error_code ec;
        const auto realFactory = fs::canonical(factory, ec);
        const auto real = ec ? fs::path() : fs::weakly_canonical(dir, ec);
        if (ec || real.empty() || (real != realFactory && !below(real, realFactory))) return dir;
        inside = real.lexically_relative(realFactory);
    }
    return normalPath(base / kUserFolderName / inside);
}

namespace {

using platform::UniqueFd;

std::optional<FileId> fileIdOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return FileId{st.st_dev, st.st_ino};
}

enum class Place { inside, factory, outside };

// Where an open folder really lies, found by walking up through ".." from
// the folder itself: what its path spells by now does not matter.
Place placeOf(int folder, const FileId& root, const std::optional<FileId>& factory) {
    UniqueFd at(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    bool inFactory = false;
    while (at) {
        const auto id = fileIdOf(at.get());
        if (!id) break;
        if (factory && *id == *factory) inFactory = true;
        if (*id == root) return inFactory ? Place::factory : Place::inside;
        UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up || fileIdOf(up.get()) == id) break;  // the top of the file system
        at = std::move(up);
    }
    return Place::outside;
}

// The folders on the way from the root to a save's folder, opened one after
// the other, each judged by where it really lies as it is opened. Folders the
// save needs are made inside the folder opened before them and opened
// without following links, so that a link swapped in meanwhile is never
// followed; links that were there before are followed and judged like any
// folder. Unless kept, the folders made go again, last first.
class SaveWay {
public:
    ~SaveWay() {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::unlinkat(folders[*it - 1].get(), names[*it - 1].c_str(), AT_REMOVEDIR);
    }
    void keep() { made.clear(); }
    int folder() const { return folders.back().get(); }

    // `dir` is the root or lexically below it; only with `mayMake` are
    // missing folders made.
    bool open(const fs::path& base, const fs::path& dir, bool mayMake, std::string* error) {
        UniqueFd rootFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto rootId = rootFd ? fileIdOf(rootFd.get()) : std::nullopt;
        if (!rootId) return fail(error, "Cannot open the preset folder: " + platform::osReason(errno));
        std::optional<FileId> factoryId;
        struct stat st {};
        if (::fstatat(rootFd.get(), kFactoryFolderName, &st, 0) == 0 && S_ISDIR(st.st_mode))
            factoryId = FileId{st.st_dev, st.st_ino};
        folders.push_back(std::move(rootFd));

        constexpr int kNoLinks = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        std::string spelled;  // below the root, for the messages
        for (const auto& part : dir.lexically_relative(base)) {
            if (part == ".") continue;
            const auto name = part.string();
            spelled += (spelled.empty() ? "" : "/") + name;
            // The reason first, the folder last: the status line may cut a deep one short.
            const auto refuse = [&](const std::string& reason, const char* doing = nullptr) {
                return fail(error, "Cannot save: " + reason + " (" + (doing ? std::string(doing) + " " : "") + "\"" +
                                       spelled + "\")");
            };
            const int parent = folders.back().get();
            UniqueFd next(::openat(parent, name.c_str(), kNoLinks));
            int err = next ? 0 : errno;
            bool madeHere = false;
            if (err == ENOENT && mayMake) {
                if (::mkdirat(parent, name.c_str(), 0777) == 0) {
                    madeHere = true;
                    made.push_back(folders.size());
                } else if (errno != EEXIST) {
                    return refuse(platform::osReason(errno), "creating");
                }
                next = UniqueFd(::openat(parent, name.c_str(), kNoLinks));
                err = next ? 0 : errno;
            }
            // A link refuses to open without being followed (ELOOP, or ENOTDIR
            // where the folder check comes first).
            struct stat entry {};
            if ((err == ELOOP || err == ENOTDIR) && !madeHere &&
                ::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
                next = UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                err = next ? 0 : errno;
            }
            names.push_back(name);
            if (!next) {
                if (madeHere) return refuse("the folder changed while saving");
                if (err == ENOENT) return refuse("the folder is not there");
                if (err == ENOTDIR) return refuse("not a folder");
                if (err == ELOOP) return refuse("the folder leads round in a loop of links");
                return refuse(platform::osReason(err), "opening");
            }
            const Place place = placeOf(next.get(), *rootId, factoryId);
            if (place == Place::factory) return refuse("the folder leads into the factory library");
            if (place == Place::outside) return refuse("the folder leads out of the preset folder");
            folders.push_back(std::move(next));
        }
        return true;
    }

private:
    std::vector<UniqueFd> folders;   // the root, then each folder on the way
    std::vector<std::string> names;  // names[i] is folders[i + 1] inside folders[i]
    std::vector<std::size_t> made;   // indices into folders
};

}  // namespace

PresetTree::SaveResult PresetTree::savePreset(const SaveRequest& request, const PresetSaver& saver) const {
    SaveResult result;
    if (!saver) {
        result.error = "Saving is not available";
        return result;
    }
    const auto aimed = normalPath(request.folder);
    const auto dir = saveFolder(aimed);
    const auto name = cleanEntryName(request.name, extension, &result.error);
    if (name.empty()) return result;
    const auto base = normalPath(root.path);
    if (root.path.empty() || (dir != base && !below(dir, base))) {
        result.error = "Not inside the preset folder";
        return result;
    }
    const auto leaf = name + extension;
    result.file = childPath(dir, leaf, &result.error);
    if (result.file.empty()) return result;
    // The saver reaches the file by its path, which the system must take.
    if (result.file.native().size() >= PATH_MAX) {
        result.error = "Cannot save " + quoted(result.file) + ": its path is too long";
        return result;
    }

    // A save out of the factory library makes its User folders; no other save makes one.
    const bool redirected = dir != aimed;
    SaveWay way;
    if (!way.open(base, dir, redirected, &result.error)) return result;
    struct stat st {};
    const bool exists = ::fstatat(way.folder(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        result.error = "Cannot save " + quoted(result.file) + ": " + platform::osReason(errno);
        return result;
    }
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            result.error = quoted(result.file) + " is not a preset file";
            return result;
        }
        if (!request.overwriteAgreed &&
            (request.highlighted.empty() || normalPath(request.highlighted) != result.file)) {
            result.step = SaveStep::askOverwrite;
            return result;
        }
    }
    // A new file in place of a factory preset carries that preset's details,
    // as a save over the factory file did.
    const auto detailsFrom = redirected && !exists ? aimed / leaf : result.file;
    std::string why;
    if (!saver(result.file, name, detailsFrom, &why)) {
        result.error = "Cannot save " + quoted(result.file) + (why.empty() ? std::string() : ": " + why);
        return result;
    }
    way.keep();
    result.step = SaveStep::saved;
    return result;
}

bool PresetTree::writeMeta(const fs::path& path, const PresetMeta& meta, const MetaWriter& writer,
                           const PresetCheck& check, std::string* error) const {
    if (!writer || !check) return fail(error, "Editing is not available");
    const auto p = normalPath(path);
    if (!insideRoot(p, Reach::through, error)) return false;
    if (!isPresetName(p.filename())) return fail(error, "Not a preset: " + quoted(p));
    std::string text;
    if (!platform::readRegularFile(p, kMaxPresetTextBytes, text) || !check(text, nullptr, nullptr))
        return fail(error, "Not a preset: " + quoted(p));
    std::string why;
    if (!writer(p, meta, &why))
        return fail(error, "Cannot store the details of " + quoted(p) + (why.empty() ? "" : ": " + why));
    return true;
}

}  // namespace kvclap
