// Turns descriptions into preset files with the plug-in's own rig and preset
// writer, so that the library always has the format and the parameter set
// of the engine it ships with.
#pragma once

#include "tools/factory_library/Description.h"

#include <filesystem>
#include <string>
#include <vector>

namespace factory {

// Builds the description's patch on a fresh rig (every parameter at its
// default first), checks that all four macros are named and routed, and
// writes the preset and its metadata. False with a reason naming the line.
bool writePreset(const PresetDescription& description, const std::filesystem::path& file, std::string& error);

// Writes every preset under outRoot/<folder>/<name>.kvpreset. The library is
// made in a folder beside outRoot and moved into place whole, so a failed
// run leaves the previous library (or none) and never a mix.
bool writeLibrary(const std::vector<PresetDescription>& presets, const std::filesystem::path& outRoot,
                  std::string& error);

}  // namespace factory
