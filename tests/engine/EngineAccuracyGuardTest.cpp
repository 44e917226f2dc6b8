// Holds the engine's output to a reference rendering within bounds no one can
// hear. Each guard scenario is played at every oversampling factor and compared
// with tests/engine/data/engine-reference.bin (written by
// tw_make_engine_reference from a reference build): the stable scenarios sample
// by sample (within -120 dB of full scale unless the scenario states its
// bound); the scenarios with regeneration or resonant filters sample by sample
// over their first milliseconds, then as a listener hears them: third-octave
// band energies and level averaged over half a second. Note ends keep their
// order and keys and move by at most one sub-block.

#include <gtest/gtest.h>

#include <cmath>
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
            const accuracy::Verdict v = accuracy::compare(*reference, p.signal, p.noteEnds, guard::limitsFor(s));
            EXPECT_TRUE(v.ok) << v.why;
            std::printf("%-26s peak difference %7.1f dB, bands within %.4f dB, levels within %.4f dB\n", name.c_str(),
                        v.peakDb, v.worstBandDb, v.worstLevelDb);
        }
}

// The guard is only worth having if it notices a real fault: a frequency ratio
// off by 0.1 %, one sample of delay more, a note end two sub-blocks late, and
// on the stable path a level 0.1 % off (on a chaotic path 0.01 dB is no
// more than what one ulp of the regeneration amount does).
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

            const accuracy::Limits limits = guard::limitsFor(*s);
            const guard::Played ratio = guard::play(*s, factor, [](EngineConfig& c) { c.opRatio[1] *= 1.001; });
            EXPECT_FALSE(accuracy::compare(*reference, ratio.signal, ratio.noteEnds, limits).ok) << name << ": ratio";
            if (s->mode == accuracy::Mode::kStable) {
                const guard::Played level = guard::play(*s, factor, [](EngineConfig& c) { c.masterLevel *= 1.001f; });
                EXPECT_FALSE(accuracy::compare(*reference, level.signal, level.noteEnds, limits).ok)
                    << name << ": level";
            }

            guard::Played late = guard::play(*s, factor);
            for (std::vector<float>* x : {&late.signal.left, &late.signal.right}) {
                x->insert(x->begin(), 0.f);
                x->pop_back();
            }
            EXPECT_FALSE(accuracy::compare(*reference, late.signal, late.noteEnds, limits).ok) << name << ": delay";

            guard::Played ends = guard::play(*s, factor);
            ASSERT_FALSE(ends.noteEnds.empty()) << name;
            ends.noteEnds.back().time += 2;
            EXPECT_FALSE(accuracy::compare(*reference, ends.signal, ends.noteEnds, limits).ok) << name << ": note end";
        }
}

// Past the prefix only bands and levels are compared: 0.3 dB more there is
// caught by the level, 0.6 dB more by the bands as well.
TEST(EngineAccuracyGuard, BandsAndLevelsCatchWhatThePrefixMisses) {
    const ScopedFlushDenormals flush;
    const std::vector<Reference> references = loadReferences();
    const guard::Scenario& s = kScenarios[2];  // every filter
    const Reference* reference = find(references, guard::entryName(s, 2));
    ASSERT_NE(reference, nullptr);
    const guard::Played played = guard::play(s, 2);
    const accuracy::Limits limits = guard::limitsFor(s);
    ASSERT_TRUE(accuracy::compare(*reference, played.signal, played.noteEnds, limits).ok);
    const std::size_t prefix = reference->exactLeft.size();
    for (const double rise : {0.3, 0.6}) {
        guard::Played p = played;
        const auto gain = static_cast<float>(std::pow(10.0, rise / 20.0));
        for (std::size_t i = prefix; i < p.signal.left.size(); ++i) {
            p.signal.left[i] *= gain;
            p.signal.right[i] *= gain;
        }
        const accuracy::Verdict v = accuracy::compare(*reference, p.signal, p.noteEnds, limits);
        EXPECT_FALSE(v.ok) << rise << " dB";
        EXPECT_GT(v.worstLevelDb, rise - 0.05) << rise << " dB";
        if (rise > limits.bandDb) {
            EXPECT_GT(v.worstBandDb, limits.bandDb) << rise << " dB";
        }
    }
}

// Why chaotic scenarios are compared as a listener hears them: one ulp more of
// one input (the regeneration amount) in the held regeneration chord gives
// another waveform within milliseconds, so the per-block comparison the guard
// used to make (5 ms sample by sample, then levels per 256 frames and bands
// within 0.1 dB) fails the unchanged code; bands and levels over half a second
// stay within their bounds. The same comparison still fails the real faults
// of FailsOnRealFaults.
TEST(EngineAccuracyGuard, OneUlpOfOneInputFailsThePerBlockComparisonOfAChaoticPath) {
    const ScopedFlushDenormals flush;
    const guard::Scenario* held = nullptr;
    for (const guard::Scenario& s : kScenarios)
        if (std::string(s.name) == "regeneration, held") held = &s;
    ASSERT_NE(held, nullptr);
    for (const int factor : {1, 8}) {
        const guard::Played played = guard::play(*held, factor);
        const guard::Played ulp =
            guard::play(*held, factor, [](EngineConfig& c) { c.regen = std::nextafter(c.regen, 1.f); });
        accuracy::Limits perBlock;  // 256-frame levels, 0.1 dB
        perBlock.prefixSeconds = 0.005;
        const Reference strict =
            accuracy::summarise("per block", held->mode, guard::kRate, played.signal, played.noteEnds, perBlock);
        const accuracy::Verdict blocks = accuracy::compare(strict, ulp.signal, ulp.noteEnds, perBlock);
        EXPECT_FALSE(blocks.ok) << factor << "x: levels per block within " << blocks.worstLevelDb << " dB";
        const accuracy::Limits listening = guard::limitsFor(*held);
        const Reference heard =
            accuracy::summarise("heard", held->mode, guard::kRate, played.signal, played.noteEnds, listening);
        const accuracy::Verdict v = accuracy::compare(heard, ulp.signal, ulp.noteEnds, listening);
        EXPECT_TRUE(v.ok) << factor << "x: " << v.why;
        std::printf("one ulp at %dx: per block %.2f dB worst level; heard %.3f dB bands, %.3f dB level\n", factor,
                    blocks.worstLevelDb, v.worstBandDb, v.worstLevelDb);
    }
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
