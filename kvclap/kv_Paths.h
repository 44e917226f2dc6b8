#pragma once
// Where a product keeps its files on this machine. Shared by the plug-in
// (settings file, preset tree, preset-discovery locations) and the installer
// (placing the presets), so both always agree. Main thread only.

#include <filesystem>
#include <string>

namespace kvclap {

// The product folder: the override when one is set, else
// $HOME/Music/Korvane/<product>; empty when HOME is unset or empty.
std::filesystem::path productRoot(const std::string& product);

// productRoot(product)/Presets; empty when the product folder is empty.
std::filesystem::path presetRoot(const std::string& product);

// Replaces the process-wide product folder override (for every product);
// an empty path switches it off.
void setProductRootOverride(std::filesystem::path path);

}  // namespace kvclap
