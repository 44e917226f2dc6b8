// Holds the effect rack's output to a reference rendering within bounds no one
// can hear. Each scenario of FxChainScenarios.h is rendered and compared with
// tests/effects/data/fxchain-reference.bin (written by tw_make_fxchain_reference
// from a reference build): the audio sample by sample within -120 dB of full
// scale over its first 50 ms, then by third-octave band energies (0.1 dB) and
// level per 256 frames (0.1 dB), since the reverbs and the delay carry a
// difference of one rounding a long way; the band and sweep meters sample by
// sample within -120 dB.

#include "tests/effects/FxChainScenarios.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

namespace accuracy = tarnwick::accuracy;
using fxguard::kScenarios;

std::vector<accuracy::Reference> loadReferences() {
    std::vector<accuracy::Reference> references;
    std::string error;
    EXPECT_TRUE(accuracy::read(TARNWICK_FXCHAIN_REFERENCE, references, error)) << error;
    return references;
}

const accuracy::Reference* find(const std::vector<accuracy::Reference>& references, const std::string& name) {
    for (const accuracy::Reference& r : references)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(FxChainAccuracyGuard, EveryScenarioStaysWithinItsBounds) {
    const std::vector<accuracy::Reference> references = loadReferences();
    for (const fxguard::Scenario& s : kScenarios) {
        const fxguard::Rendered r = fxguard::render(s);
        const accuracy::Reference* audio = find(references, std::string(s.name) + " audio");
        const accuracy::Reference* meters = find(references, std::string(s.name) + " meters");
        ASSERT_NE(audio, nullptr) << s.name;
        ASSERT_NE(meters, nullptr) << s.name;
        const accuracy::Verdict a = accuracy::compare(*audio, r.audio, {});
        const accuracy::Verdict m = accuracy::compare(*meters, r.meters, {});
        EXPECT_TRUE(a.ok) << a.why;
        EXPECT_TRUE(m.ok) << m.why;
        std::printf(
            "%-18s audio peak difference %7.1f dB, bands within %.4f dB, levels within %.4f dB; meters %7.1f dB\n",
            s.name, a.peakDb, a.worstBandDb, a.worstLevelDb, m.peakDb);
    }
}

// The guard notices a real fault: a gain off by 0.1 %, one sample of delay
// more, a delay time 0.1 % long.
TEST(FxChainAccuracyGuard, FailsOnRealFaults) {
    const std::vector<accuracy::Reference> references = loadReferences();
    const fxguard::Scenario& demanding = kScenarios[0];
    const accuracy::Reference* audio = find(references, std::string(demanding.name) + " audio");
    ASSERT_NE(audio, nullptr);

    fxguard::Rendered gain = fxguard::render(demanding);
    for (std::vector<float>* x : {&gain.audio.left, &gain.audio.right})
        for (float& v : *x) v *= 1.001f;
    EXPECT_FALSE(accuracy::compare(*audio, gain.audio, {}).ok) << "gain";

    fxguard::Rendered late = fxguard::render(demanding);
    for (std::vector<float>* x : {&late.audio.left, &late.audio.right}) {
        x->insert(x->begin(), 0.f);
        x->pop_back();
    }
    EXPECT_FALSE(accuracy::compare(*audio, late.audio, {}).ok) << "one sample late";

    fxguard::Scenario longer = demanding;
    for (auto& [parameterId, plain] : longer.settings)
        if (parameterId == fxguard::id::kEchTimeL) plain *= 1.001;
    const fxguard::Rendered echo = fxguard::render(longer);
    EXPECT_FALSE(accuracy::compare(*audio, echo.audio, {}).ok) << "delay time";
}

}  // namespace
