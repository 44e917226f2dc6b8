// MIDI Tuning Standard messages, cut from the input at each 0xF7: any run of
// them leaves every key's retuning finite and within the limits.
#include "fuzz/FuzzSupport.h"
#include "params/MtsTuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarnwick::MtsTuning tuning;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == 0xF7) {
            const size_t end = std::min(i + 1, size);
            if (end > start) tuning.parseSysex(data + start, static_cast<uint32_t>(end - start));
            start = end;
        }
    for (int channel = -1; channel < 17; ++channel)
        for (int key = -1; key < 129; ++key) {
            const double s = tuning.semitones(key, channel);
            FUZZ_CHECK(std::isfinite(s) && s >= -128.0 && s <= 128.0);
            (void)tuning.plays(key, channel);
        }
    return 0;
}
