// Renders the effect rack's guard scenarios and writes what the accuracy guard
// compares against. Run it only to change the reference on purpose (a
// deliberate change of sound), from a build of the code whose output is to
// become the reference:
//   build/tests/effects/tw_make_fxchain_reference tests/effects/data/fxchain-reference.bin

#include "tests/effects/FxChainScenarios.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    namespace accuracy = tarnwick::accuracy;
    std::vector<accuracy::Reference> references;
    accuracy::Limits limits;
    limits.prefixSeconds = fxguard::kPrefixSeconds;
    for (const fxguard::Scenario& s : fxguard::kScenarios) {
        const fxguard::Rendered r = fxguard::render(s);
        references.push_back(accuracy::summarise(std::string(s.name) + " audio", accuracy::Mode::kFeedback,
                                                 fxguard::kRate, r.audio, {}, limits));
        references.push_back(accuracy::summarise(std::string(s.name) + " meters", accuracy::Mode::kStable,
                                                 fxguard::kRate / (fxguard::kBlock * fxguard::kMeterEvery), r.meters,
                                                 {}, limits));
    }
    if (!accuracy::write(argv[1], references)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
