// Host state through the CLAP state extension, as a host restores a project:
// a refused stream changes nothing, an accepted one saves to bytes that load
// again into the same bytes, and the instance then plays finite sound.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Instance instance(fuzz::host(), false);
    const auto before = instance.save();
    if (!instance.load({data, size})) {
        FUZZ_CHECK(instance.save() == before);
    } else {
        const auto saved = instance.save();
        fuzz::Instance again(fuzz::host(), false);
        FUZZ_CHECK(again.load(saved));
        FUZZ_CHECK(again.save() == saved);
    }
    instance.start();
    instance.playAndCheck(4);
    return 0;
}
