/*
 * Answers the preset browser's path questions by comparing paths lexically and walking its
 * FolderNode tree, without touching disk. isWithin climbs parent_path until it meets base or runs
 * out of parents, and followMove and folderChain both build on it. findPreset searches a folder's
 * own presets before descending into its non-virtual children. withPathsBelow rewrites quoted
 * absolute paths in a message so they read relative to a root.
 */
#include "editor/browser/PresetBrowserPaths.h"

namespace kvclap::browser_paths {

namespace fs = std::filesystem;

bool isWithin(const fs::path& p, const fs::path& base) {
    if (p.empty()) return false;
    fs::path q = p;
    while (true) {
        if (q == base) return true;
        fs::path parent = q.parent_path();
        // The climb ends when parent_path gives an empty path (a relative single name) or the same
        // path again (a root such as "/"), so the loop always terminates.
        if (parent.empty() || parent == q) return false;
        q = std::move(parent);
    }
}

fs::path followMove(const fs::path& p, const fs::path& from, const fs::path& to) {
    if (from.empty() && to.empty()) return p;
    if (p == from) return to;
    // Example: p "/P/User/x.kvpreset", from "/P/User", to "/P/Mine" gives "/P/Mine/x.kvpreset".
    if (isWithin(p, from)) return to / p.lexically_relative(from);
    return p;
}

namespace {

// The first match wins, so of two entries with the same path, the one in the shallower or earlier
// folder is returned.
bool search(const FolderNode& folder, const fs::path& path, Found& found) {
    for (std::size_t i = 0; i < folder.presets.size(); ++i) {
        if (folder.presets[i].path == path) {
            found = {&folder, &folder.presets[i], static_cast<int>(i)};
            return true;
        }
    }
    for (const FolderNode& child : folder.children)
        if (!child.isVirtual && search(child, path, found)) return true;
    return false;
}

}  // namespace

Found findPreset(const FolderNode& root, const fs::path& path) {
    Found found;
    search(root, path, found);
    return found;
}

std::vector<const FolderNode*> folderChain(const FolderNode& root, const fs::path& path) {
    // Each step descends to the first child containing path. If no child does, or path lies
    // outside root, the result is empty.
    if (!isWithin(path, root.path)) return {};
    std::vector<const FolderNode*> chain{&root};
    while (chain.back()->path != path) {
        const FolderNode* next = nullptr;
        for (const FolderNode& child : chain.back()->children) {
            if (isWithin(path, child.path)) {
                next = &child;
                break;
            }
        }
        if (!next) return {};
        chain.push_back(next);
    }
    return chain;
}

std::string withPathsBelow(const fs::path& root, std::string message) {
    std::string base = root.lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base == "/") return message;
    // Trailing slashes were stripped above so that the pattern ends in exactly one slash. Example:
    // base "/P" and the message text "/P/User/a" in quotes become "User/a" in quotes.
    const std::string quotedBase = "\"" + base + "/";
    for (std::size_t at = message.find(quotedBase); at != std::string::npos; at = message.find(quotedBase, at + 1))
        message.erase(at + 1, quotedBase.size() - 1);
    return message;
}

}  // namespace kvclap::browser_paths
