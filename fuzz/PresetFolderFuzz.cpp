// The preset tree's file operations on a hostile preset folder. The input
// first builds the folder (folders and presets with hostile names, links to
// folders inside and outside the root that form loops and diamonds,
// dangling links, FIFOs, a favourites file), then runs operations on entries
// of the scanned tree or on paths spelled through its links: move, rename,
// delete, new folder, paste, save, store details, star. After every scan
// and every operation:
// - each real folder is listed once, and every listed path exists;
// - nothing outside the root changes;
// - nothing is overwritten: every file's content is still somewhere, except
//   what a delete took away below the deleted entry and the stored details
//   of one preset, whose patch stays;
// - every returned path exists, inside the root;
// - the favourites file holds no carriage return and no empty line;
// - the tag lists hold what reading every listed preset on its own gives
//   (links, symbolic or hard, lead many entries to one file, which the
//   collection reads once), or a part of it when the budget ran out.
#include "fuzz/FuzzSupport.h"
#include "kvclap/PresetTree.h"
#include "kvclap/kv_Paths.h"
#include "platform/FileIO.h"
#include "params/PresetFile.h"
#include "params/PresetText.h"

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[byte() % items.size()];
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

const std::vector<std::string>& names() {
    static const std::vector<std::string> list{"a",
                                               "B",
                                               "Bass",
                                               "line\nfeed",
                                               "carriage\rreturn",
                                               std::string(255, 'f'),
                                               std::string(240, 'g'),
                                               "..",
                                               ".hidden",
                                               "__MACOSX",
                                               "sp ace",
                                               "\xc3\xbc",
                                               "-",
                                               "a.kvpreset",
                                               std::string(246, 'p')};
    return list;
}

// What one entry is, without following links.
struct Entry {
    char type;            // f file, d folder, l link, p FIFO, o other
    std::string content;  // a file's bytes or a link's target

    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

void snapshot(const fs::path& folder, const std::string& prefix, Snapshot& out) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto rel = prefix + it->path().filename().string();
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        Entry e{'o', {}};
        if (S_ISREG(st.st_mode)) {
            e.type = 'f';
            platform::readRegularFile(it->path(), std::size_t{1} << 20, e.content);
        } else if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.content = fs::read_symlink(it->path(), ec).string();
        } else if (S_ISFIFO(st.st_mode)) {
            e.type = 'p';
        }
        out[rel] = e;
        if (e.type == 'd') snapshot(it->path(), rel + "/", out);
    }
}

std::multiset<std::string> contents(const Snapshot& s, const std::string& except = {}) {
    std::multiset<std::string> out;
    for (const auto& [rel, e] : s)
        if (e.type == 'f' && rel != "favorites.txt" && rel != except) out.insert(e.content);
    return out;
}

bool includes(const std::multiset<std::string>& big, const std::multiset<std::string>& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

std::string presetText(const std::string& name, int serial) {
    return tarnwick::presetHeaderXml(name, {"", "", "", {"T", serial % 2 ? "odd" : name}}) +
           "  <Parameters>\n    <PARAM id=\"2128\" name=\"Algorithm\" value=\"" + std::to_string(serial % 8) +
           "\"/>\n  </Parameters>\n" + tarnwick::kPresetFooterXml + "<!-- " + std::to_string(serial) + " -->\n";
}

// Writes a file only where nothing is: the folder may hold a FIFO of that
// name, which an ordinary open would wait on.
void create(const fs::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::abort();
    ::close(fd);
}

struct World {
    fs::path base, root, outside;
    std::vector<fs::path> folders;  // made by the builder, the root and the outside folder among them
    std::vector<fs::path> spelled;  // paths to try that the scan may not list
    int serial = 0;
    std::string favorites;  // as the builder wrote the file

    void build(Input& in, int steps) {
        folders = {root, outside, outside / "deep"};
        fs::create_directories(outside / "deep");
        create(outside / "deep/keep.kvpreset", presetText("Keep", serial++));
        for (int i = 0; i < steps && !in.empty(); ++i) {
            const uint8_t op = in.byte();
            const fs::path parent = in.pick(folders);
            const std::string& name = in.pick(names());
            std::error_code ec;
            switch (op % 8) {
            case 0:
                if (fs::create_directory(parent / name, ec)) folders.push_back(parent / name);
                break;
            case 1:
            case 2: {
                const auto leaf = name.size() + 9 <= 255 ? name + ".kvpreset" : name;
                create(parent / leaf, presetText(name, serial++));
                break;
            }
            case 3:  // a link to a folder: back up, across, down, outside
            case 4: {
                const fs::path target = in.pick(folders);
                const fs::path spelling = op & 8 ? target : target.lexically_relative(parent);
                fs::create_directory_symlink(spelling.empty() ? fs::path(".") : spelling, parent / name, ec);
                if (!ec) spelled.push_back(parent / name);
                break;
            }
            case 5: {
                const fs::path link = parent / (name.size() + 9 <= 255 ? name + ".kvpreset" : name);
                if (op & 16)
                    fs::create_hard_link(in.pick(folders) / (name + ".kvpreset"), link, ec);
                else
                    fs::create_symlink(op & 8 ? "nowhere.kvpreset" : "../" + name + ".kvpreset", link, ec);
                break;
            }
            case 6: ::mkfifo((parent / (name.size() + 9 <= 255 ? name + ".kvpreset" : name)).c_str(), 0644); break;
            default: {
                std::string lines;
                for (int n = in.byte() % 4; n > 0; --n) lines += in.pick(names()) + ".kvpreset\n";
                std::error_code ignored;
                fs::remove(root / "favorites.txt", ignored);
                create(root / "favorites.txt", lines);
                favorites = lines;
                break;
            }
            }
        }
    }
};

bool within(const fs::path& p, const fs::path& folder) {
    std::error_code ec;
    const auto rel = fs::canonical(p, ec).lexically_relative(folder);
    return !ec && !rel.empty() && *rel.begin() != "..";
}

// This process's own folder, in which the world lies nested deeper than any
// link can climb (see `worldBase`).
const fs::path& home() {
    static const fs::path folder = [] {
        fuzz::useTemporaryHome();
        return fs::canonical(std::getenv("HOME"));
    }();
    return folder;
}

// A link keeps its target text when it moves, so a relative one made deep
// in the tree and moved up leads higher than it did. The builder makes at
// most 32 folders, below the root (two levels into the world) or outside
// it, so a link it makes climbs at most 34 levels, and it can only move to
// the root or below: it leads at most 32 levels above the world. The world
// lies deeper than that inside this process's own folder, so whatever the
// scan reaches lies there too, where nothing else writes (the fuzz targets
// run side by side, changing files in their own folders in /tmp).
const fs::path& worldBase() {
    static const fs::path base = [] {
        fs::path p = home();
        for (int i = 0; i < 40; ++i) p /= "n";
        return p / "world";
    }();
    return base;
}

void checkScan(const kvclap::PresetTree& tree) {
    std::set<std::pair<dev_t, ino_t>> seen;
    const std::function<void(const kvclap::FolderNode&)> visit = [&](const kvclap::FolderNode& node) {
        if (node.isVirtual) return;
        FUZZ_CHECK(within(node.path, home()));
        struct stat st {};
        FUZZ_CHECK(::stat(node.path.c_str(), &st) == 0);
        FUZZ_CHECK(seen.insert({st.st_dev, st.st_ino}).second);
        for (const auto& p : node.presets) {
            struct stat ps {};
            FUZZ_CHECK(::lstat(p.path.c_str(), &ps) == 0);
        }
        for (const auto& c : node.children) visit(c);
    };
    visit(tree.root);
}

// A returned path: it exists, and it lies inside the root as spelled and
// with links resolved.
void checkReturned(const World& w, const fs::path& p) {
    if (p.empty()) return;
    struct stat st {};
    FUZZ_CHECK(::lstat(p.c_str(), &st) == 0);
    const auto rel = p.lexically_normal().lexically_relative(w.root);
    FUZZ_CHECK(!rel.empty() && *rel.begin() != "..");
    std::error_code ec;
    const auto realParent = fs::canonical(p.parent_path(), ec);
    FUZZ_CHECK(!ec);
    const auto realRel = realParent.lexically_relative(fs::canonical(w.root));
    FUZZ_CHECK(!realRel.empty() && *realRel.begin() != "..");
}

std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void collect(const kvclap::FolderNode& node, std::vector<fs::path>& folders, std::vector<fs::path>& presets);

// The tags as reading each listed preset on its own gives them, against
// the tree's collection; a collection cut short holds part of each list.
void checkTags(kvclap::PresetTree& tree, std::size_t cap) {
    using Lists = std::map<std::string, std::vector<fs::path>>;
    std::vector<fs::path> folders, presets;
    collect(tree.root, folders, presets);
    Lists want;
    for (const auto& p : presets)
        for (const auto& tag : tarnwick::readPresetMeta(p).tags)
            if (!tag.empty()) want[folded(tag)].push_back(p);
    tree.tagReadCap = cap;
    tree.collectTags(tarnwick::readPresetMetaWithin);
    Lists got;
    for (const auto& [display, listed] : tree.tagPresets)
        for (const auto& entry : listed) got[folded(display)].push_back(entry.path);
    if (!tree.tagsCapped) {
        FUZZ_CHECK(got == want);
        return;
    }
    // In walk order, with gaps where the budget left presets unread.
    for (const auto& [tag, paths] : got) {
        const auto it = want.find(tag);
        FUZZ_CHECK(it != want.end());
        auto at = it->second.begin();
        for (const auto& p : paths) {
            at = std::find(at, it->second.end(), p);
            FUZZ_CHECK(at != it->second.end());
            ++at;
        }
    }
}

void collect(const kvclap::FolderNode& node, std::vector<fs::path>& folders, std::vector<fs::path>& presets) {
    if (node.isVirtual) return;
    folders.push_back(node.path);
    for (const auto& p : node.presets) presets.push_back(p.path);
    for (const auto& c : node.children) collect(c, folders, presets);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& base = worldBase();
    std::error_code ec;
    fs::remove_all(base, ec);
    kvclap::setProductRootOverride(base / "Product");

    World w;
    w.base = base;
    w.root = kvclap::presetRoot("Tarnwick");
    w.outside = base / "outside";
    fs::create_directories(w.root);
    Input in(data, size);
    w.build(in, 1 + in.byte() % 32);

    kvclap::PresetTree tree;
    tree.scan("Tarnwick", ".kvpreset");
    checkScan(tree);
    checkTags(tree, kvclap::kMaxTagReadBytes);

    const auto reader = [](const fs::path& p) { return tarnwick::readPresetMeta(p); };
    const auto writer = [](const fs::path& p, const kvclap::PresetMeta& m, std::string* why) {
        return tarnwick::writePresetMeta(p, m, why);
    };
    const auto saver = [&w](const fs::path& file, const std::string& name, const fs::path&, std::string*) {
        return platform::writeFileAtomic(file, presetText(name, w.serial++));
    };

    for (int step = 0; step < 12 && !in.empty(); ++step) {
        std::vector<fs::path> folders, presets;
        collect(tree.root, folders, presets);
        std::vector<fs::path> any = folders;
        any.insert(any.end(), presets.begin(), presets.end());
        any.insert(any.end(), w.spelled.begin(), w.spelled.end());
        any.push_back(w.outside / "deep");
        const fs::path& a = in.pick(any);
        const fs::path& b = in.pick(folders.size() > 1 && (in.byte() & 1) ? folders : any);
        const std::string& name = in.pick(names());

        Snapshot inside, outside;
        snapshot(w.root, "", inside);
        snapshot(w.outside, "", outside);
        std::multiset<std::string> mustStay = contents(inside);

        fs::path returned;
        std::string before;
        switch (in.byte() % 8) {
        case 0: returned = tree.moveEntry(a, b); break;
        case 1: returned = tree.renameEntry(a, name); break;
        case 2: {
            Snapshot gone;
            struct stat st {};
            if (::lstat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) snapshot(a, "", gone);
            if (::lstat(a.c_str(), &st) == 0 && S_ISREG(st.st_mode)) platform::readRegularFile(a, 1 << 20, before);
            if (tree.deleteEntry(a)) {
                // What was below the deleted entry may go, nothing else.
                for (const auto& c : contents(gone))
                    if (auto it = mustStay.find(c); it != mustStay.end()) mustStay.erase(it);
                if (auto it = mustStay.find(before); !before.empty() && it != mustStay.end()) mustStay.erase(it);
                FUZZ_CHECK(::lstat(a.c_str(), &st) != 0);
            }
            break;
        }
        case 3: returned = tree.createFolder(b, name); break;
        case 4: {
            const std::string text = in.byte() & 1
                                         ? presetText(name, w.serial++)
                                         : "<UnitSettings PresetName=\"" + name +
                                               "\"><Notes><Parameters</Notes><PARAM id=\"2128\" value=\"3\"/>";
            returned = tree.pastePreset(b, text, tarnwick::checkPastedPreset, reader, writer);
            if (!returned.empty()) {
                std::string written;
                FUZZ_CHECK(platform::readRegularFile(returned, 1 << 20, written));
                FUZZ_CHECK(tarnwick::samePresetPatch(written, text));
            }
            break;
        }
        case 5: {
            const auto result = tree.savePreset({b, name, {}, false}, saver);
            if (result.step == kvclap::PresetTree::SaveStep::saved) returned = result.file;
            break;
        }
        case 6: {
            if (!platform::readRegularFile(a, 1 << 20, before)) break;
            const kvclap::PresetMeta meta{name, name, name, {name, "t"}};
            if (tree.writeMeta(a, meta, writer, tarnwick::checkPastedPreset)) {
                std::string after;
                FUZZ_CHECK(platform::readRegularFile(a, 1 << 20, after));
                FUZZ_CHECK(tarnwick::samePresetPatch(before, after));
                if (auto it = mustStay.find(before); it != mustStay.end()) mustStay.erase(it);
            }
            break;
        }
        default: tree.toggleFavorite(in.byte() & 1 ? a : w.root / (name + ".kvpreset")); break;
        }
        checkReturned(w, returned);

        Snapshot insideAfter, outsideAfter;
        snapshot(w.root, "", insideAfter);
        snapshot(w.outside, "", outsideAfter);
        FUZZ_CHECK(outsideAfter == outside);
        FUZZ_CHECK(includes(contents(insideAfter), mustStay));
        // Once the tree has written the favourites (here or at a scan).
        if (const auto fav = insideAfter.find("favorites.txt");
            fav != insideAfter.end() && fav->second.content != w.favorites) {
            const std::string& text = fav->second.content;
            FUZZ_CHECK(text.find('\r') == std::string::npos);
            FUZZ_CHECK(text.find("\n\n") == std::string::npos && text.rfind('\n', 0) != 0);
        }

        tree.rescan();
        checkScan(tree);
        checkTags(tree, step % 2 ? kvclap::kMaxTagReadBytes : 300 * static_cast<std::size_t>(step));
    }
    kvclap::setProductRootOverride({});
    return 0;
}
