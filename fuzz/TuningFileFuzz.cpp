// Tuning files: a refused text leaves the result at equal temperament with a
// message; an accepted one gives finite offsets within the limits, play
// flags of 0 or 1 and a clean UTF-8 name.
#include "fuzz/FuzzSupport.h"
#include "params/TuningFile.h"
#include "params/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tarnwick::TuningFileResult r = tarnwick::parseTuningText(text, "fallback");
    FUZZ_CHECK(r.ok == r.error.empty());
    for (int k = 0; k < 128; ++k) {
        const double s = r.semitones[static_cast<std::size_t>(k)];
        const auto plays = r.plays[static_cast<std::size_t>(k)];
        FUZZ_CHECK(std::isfinite(s) && s >= -128.0 && s <= 128.0);
        FUZZ_CHECK(plays == 0 || plays == 1);
        if (!r.ok) FUZZ_CHECK(s == k - 69 && plays == 1);
    }
    FUZZ_CHECK(tarnwick::isWellFormedUtf8(r.name) && r.name.size() <= 256);
    return 0;
}
