// Holds the engine's output to a reference rendering within bounds no one can
// hear. Each guard scenario is played at every oversampling factor and compared
// with tests/engine/data/engine-reference.bin (written by
// tw_make_engine_reference from a reference build): the stable scenario sample
// by sample within -120 dB of full scale; the scenarios with regeneration or
// resonant filters sample by sample over their first milliseconds, then by
// third-octave band energies and level. Note ends keep their order and keys and
// move by at most one sub-block.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/Denormals.h"
#include "tests/engine/GuardScenarios.h"

namespace tarnwick::dsp {
namespace {

using accuracy::Reference;
using guard::kScenarios;

std::vector<Reference> loadReferences() {
    std::vector<Reference> references;
    std::string error;
    EXPECT_TRUE(accuracy::read(TARNWICK_ENGINE_REFERENCE, references, error)) << error;
    return references;
}

const Reference* find(const std::vector<Reference>& references, const std::string& name) {
    for (const Reference& r : references)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(EngineAccuracyGuard, EveryScenarioAtEveryFactorStaysWithinItsBounds) {
    const ScopedFlushDenormals flush;
    const std::vector<Reference> references = loadReferences();
    for (const guard::Scenario& s : kScenarios)
        for (const int factor : guard::kFactors) {
            const std::string name = guard::entryName(s, factor);
            const Reference* reference = find(references, name);
            ASSERT_NE(reference, nullptr) << name;
            const guard::Played p = guard::play(s, factor);
            const accuracy::Verdict v = accuracy::compare(*reference, p.signal, p.noteEnds);
            EXPECT_TRUE(v.ok) << v.why;
            std::printf("%-26s peak difference %7.1f dB, bands within %.4f dB, levels within %.4f dB\n", name.c_str(),
                        v.peakDb, v.worstBandDb, v.worstLevelDb);
        }
}

// The guard is only worth having if it notices a real fault: a coefficient off
// by 0.1 %, one sample of delay more, a note end two sub-blocks late.
TEST(EngineAccuracyGuard, FailsOnRealFaults) {
    const ScopedFlushDenormals flush;
    const std::vector<Reference> references = loadReferences();
    const guard::Scenario& stable = kScenarios[0];
    const guard::Scenario& feedback = kScenarios[1];
    ASSERT_EQ(stable.mode, accuracy::Mode::kStable);
    ASSERT_EQ(feedback.mode, accuracy::Mode::kFeedback);

    for (const guard::Scenario* s : {&stable, &feedback})
        for (const int factor : {1, 8}) {
            const std::string name = guard::entryName(*s, factor);
            const Reference* reference = find(references, name);
            ASSERT_NE(reference, nullptr) << name;

            const guard::Played ratio = guard::play(*s, factor, [](EngineConfig& c) { c.opRatio[1] *= 1.001; });
            EXPECT_FALSE(accuracy::compare(*reference, ratio.signal, ratio.noteEnds).ok) << name << ": ratio";
            const guard::Played level = guard::play(*s, factor, [](EngineConfig& c) { c.masterLevel *= 1.001f; });
            EXPECT_FALSE(accuracy::compare(*reference, level.signal, level.noteEnds).ok) << name << ": level";

            guard::Played late = guard::play(*s, factor);
            for (std::vector<float>* x : {&late.signal.left, &late.signal.right}) {
                x->insert(x->begin(), 0.f);
                x->pop_back();
            }
            EXPECT_FALSE(accuracy::compare(*reference, late.signal, late.noteEnds).ok) << name << ": delay";

            guard::Played ends = guard::play(*s, factor);
            ASSERT_FALSE(ends.noteEnds.empty()) << name;
            ends.noteEnds.back().time += 2;
            EXPECT_FALSE(accuracy::compare(*reference, ends.signal, ends.noteEnds).ok) << name << ": note end";
        }
}

// Past the prefix only bands and levels are compared: 0.2 dB more there is caught.
TEST(EngineAccuracyGuard, BandsAndLevelsCatchWhatThePrefixMisses) {
    const ScopedFlushDenormals flush;
    const std::vector<Reference> references = loadReferences();
    const guard::Scenario& s = kScenarios[2];  // every filter
    const Reference* reference = find(references, guard::entryName(s, 2));
    ASSERT_NE(reference, nullptr);
    guard::Played p = guard::play(s, 2);
    ASSERT_TRUE(accuracy::compare(*reference, p.signal, p.noteEnds).ok);
    // Louder by 0.2 dB after the prefix only.
    const std::size_t prefix = reference->exactLeft.size();
    for (std::size_t i = prefix; i < p.signal.left.size(); ++i) {
        p.signal.left[i] *= 1.0233f;
        p.signal.right[i] *= 1.0233f;
    }
    const accuracy::Verdict v = accuracy::compare(*reference, p.signal, p.noteEnds);
    EXPECT_FALSE(v.ok);
    EXPECT_GT(v.worstBandDb, 0.15);
    EXPECT_GT(v.worstLevelDb, 0.15);
}

TEST(EngineAccuracyGuard, ReferenceFileReaderRefusesBadFiles) {
    const std::vector<Reference> references = loadReferences();
    ASSERT_FALSE(references.empty());
    std::ifstream in(TARNWICK_ENGINE_REFERENCE, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto path = std::filesystem::temp_directory_path() / "tw-engine-reference-test.bin";
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string wrongVersion = good;
    wrongVersion[8] = 9;
    std::string trailing = good + "x";
    const Case cases[] = {
        {"empty", ""},
        {"wrong magic", "XXXXXXXX" + good.substr(8)},
        {"wrong version", wrongVersion},
        {"truncated", good.substr(0, good.size() / 2)},
        {"trailing bytes", trailing},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<Reference> out;
        std::string error;
        EXPECT_FALSE(accuracy::read(path.string(), out, error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
        EXPECT_TRUE(out.empty()) << c.label;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarnwick::dsp
