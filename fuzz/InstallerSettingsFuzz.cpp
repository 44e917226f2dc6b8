// The installer's destinations file: whatever it holds reads in linear time,
// and what the writer makes of it reads back to the same root and entries.
#include "fuzz/FuzzSupport.h"
#include "installer/SetupwrightSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kvinstaller::SetupwrightSettings::kMaxFileBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kvinstaller::SetupwrightSettings first;
    const auto before = first.entries;
    if (!first.parse(text)) {
        FUZZ_CHECK(first.entries == before && first.rootName == "Setupwright_Settings");
        return 0;
    }
    for (const auto& [key, value] : first.entries) FUZZ_CHECK(!key.empty());
    const std::string written = first.text();
    kvinstaller::SetupwrightSettings second;
    FUZZ_CHECK(second.parse(written));
    FUZZ_CHECK(second.rootName == first.rootName);
    FUZZ_CHECK(second.entries == first.entries);
    FUZZ_CHECK(second.text() == written);
    return 0;
}
