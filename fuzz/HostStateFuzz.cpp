// Host state through the CLAP state extension, as a host restores a project:
// a refused stream changes nothing, an accepted one saves to bytes that load
// again into the same bytes, and the instance then plays finite sound.
// Making an instance costs far more than loading a state, so two are made
// once and every input starts from the state they had when new.
#include "fuzz/FuzzSupport.h"

namespace {

struct Pair {
    fuzz::Instance instance{fuzz::host()};
    fuzz::Instance again{fuzz::host()};
    const std::vector<uint8_t> fresh = instance.save();

    // Holding the fresh state again (neither is processing between inputs).
    void reset() {
        FUZZ_CHECK(instance.load(fresh));
        FUZZ_CHECK(again.load(fresh));
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Pair pair;
    pair.reset();
    fuzz::Instance& instance = pair.instance;
    if (!instance.load({data, size})) {
        FUZZ_CHECK(instance.save() == pair.fresh);
    } else {
        const auto saved = instance.save();
        FUZZ_CHECK(pair.again.load(saved));
        FUZZ_CHECK(pair.again.save() == saved);
    }
    instance.resetAndPlay(4);
    return 0;
}
