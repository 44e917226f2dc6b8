// Renders the engine's guard scenarios at every oversampling factor and writes
// what the accuracy guard compares against. Run it only to change the
// reference on purpose (a deliberate change of sound), from a build of the code
// whose output is to become the reference:
//   build/tests/engine/tw_make_engine_reference tests/engine/data/engine-reference.bin

#include <cstdio>

#include "engine/Denormals.h"
#include "tests/engine/GuardScenarios.h"

int main(int argc, char** argv) {
    using namespace tarnwick::dsp;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const ScopedFlushDenormals flush;
    std::vector<tarnwick::accuracy::Reference> references;
    for (const guard::Scenario& s : guard::kScenarios)
        for (const int factor : guard::kFactors) {
            const guard::Played p = guard::play(s, factor);
            references.push_back(tarnwick::accuracy::summarise(guard::entryName(s, factor), s.mode, guard::kRate,
                                                               p.signal, p.noteEnds, guard::limitsFor(s)));
        }
    if (!tarnwick::accuracy::write(argv[1], references)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
