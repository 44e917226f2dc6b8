// PresetSession: the instance's record of the current preset, which the
// editor shows and compares against. The instance owns it; the editor reads
// and writes name, path and patch, and polls changes. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarnwick {

struct PresetSession {
    std::string name = "Init";   // "Init", "Default" or a loaded preset's name
    std::filesystem::path path;  // the preset's file; empty when none
    std::string patch;           // presetPatchXml right after it was loaded or saved
    std::int32_t changes = 0;    // bumped by each host preset load; the editor refreshes when it moves
};

}  // namespace tarnwick
