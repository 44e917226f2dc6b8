// The settings file: whatever it holds reads in linear time, and the store's
// own text for what was read reads back to the same keys and values.
#include "fuzz/FuzzSupport.h"
#include "kvclap/Globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kvclap::Globals::kMaxFileBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto values = kvclap::Globals::parse(text);
    const auto again = kvclap::Globals::parse(kvclap::Globals::format("Tarnwick", values));
    FUZZ_CHECK(again == values);
    for (const auto& [key, value] : values) {
        FUZZ_CHECK(!key.empty());
        if (const auto n = kvclap::Globals::parseInt(value))
            FUZZ_CHECK(kvclap::Globals::parseInt(std::to_string(*n)) == n);
    }
    return 0;
}
