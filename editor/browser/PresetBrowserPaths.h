#pragma once
// Path questions the preset browser asks of its tree: containment, following a move,
// finding a preset or a folder's chain of ancestors, and paths in messages. Lexical only;
// nothing touches disk.
#include <filesystem>
#include <string>
#include <vector>

#include "kvclap/PresetTree.h"

namespace kvclap::browser_paths {

// Whether p is base or lies below it (lexically). An empty p is within nothing.
bool isWithin(const std::filesystem::path& p, const std::filesystem::path& base);

// Where p is after the entry at `from` moved to `to`: `to` itself, a path below `to` for a
// path below `from`, else p unchanged. Two empty paths change nothing.
std::filesystem::path followMove(const std::filesystem::path& p, const std::filesystem::path& from,
                                 const std::filesystem::path& to);

struct Found {
    const FolderNode* folder = nullptr;
    const PresetEntry* entry = nullptr;
    int index = -1;  // among folder->presets
};

// The first preset at `path`: the root's own presets, then each real child folder depth
// first. The virtual Favorites folder is skipped.
Found findPreset(const FolderNode& root, const std::filesystem::path& path);

// root, then each folder down to the one at `path` (virtual ones included); empty when
// the path is not reachable.
std::vector<const FolderNode*> folderChain(const FolderNode& root, const std::filesystem::path& path);

// A message with every quoted path below `root` ("<root>/User/a.kvpreset") quoted from
// below the root ("User/a.kvpreset"): the writers below the browser name whole paths,
// which would fill its status line before the part that tells the user anything.
std::string withPathsBelow(const std::filesystem::path& root, std::string message);

}  // namespace kvclap::browser_paths
