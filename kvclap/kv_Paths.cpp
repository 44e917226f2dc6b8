/*
 * Resolves a product's folder from a process-wide override or else from HOME, plus the preset
 * folder beneath it; an empty path means no folder and passes through.
 */
#include "kvclap/kv_Paths.h"

#include <cstdlib>

namespace kvclap {
namespace {

// A function-local static, built on first call and shared by every product name.
std::filesystem::path& productRootOverride() {
    static std::filesystem::path overridePath;
    return overridePath;
}

}  // namespace

std::filesystem::path productRoot(const std::string& product) {
    if (!productRootOverride().empty()) return productRootOverride();
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::filesystem::path(home) / "Music" / "Korvane" / product;
}

std::filesystem::path presetRoot(const std::string& product) {
    auto root = productRoot(product);
    return root.empty() ? root : root / "Presets";
}

void setProductRootOverride(std::filesystem::path path) { productRootOverride() = std::move(path); }

}  // namespace kvclap
