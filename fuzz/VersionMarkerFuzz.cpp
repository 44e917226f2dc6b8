// The version probe: a version read from a binary is 1 to 64 allowed
// characters that stand right after the first marker and end at a zero byte.
#include "fuzz/FuzzSupport.h"
#include "installer/InstallerPlatform.h"
#include "kvclap/VersionMarker.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string v = kvinstaller::platform::versionAfterMarker(bytes);
    if (v.empty()) return 0;
    FUZZ_CHECK(v.size() <= 64);
    for (const char c : v) FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '+');
    const std::string marker = kvclap::kVersionMarkerPrefix;
    const std::size_t at = bytes.find(marker);
    FUZZ_CHECK(at != std::string_view::npos);
    FUZZ_CHECK(bytes.substr(at + marker.size(), v.size() + 1) == v + std::string(1, '\0'));
    return 0;
}
