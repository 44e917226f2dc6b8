#pragma once
// A preset's metadata as the preset file holds it: what the preset browser
// shows, edits and searches, and what a host's preset index lists. A plain
// value; the preset file code fills and stores it.

#include <string>
#include <vector>

namespace kvclap {

struct PresetMeta {
    std::string name;
    std::string author;
    std::string notes;              // may hold line feeds
    std::vector<std::string> tags;  // file order, duplicates kept

    bool operator==(const PresetMeta&) const = default;
};

}  // namespace kvclap
