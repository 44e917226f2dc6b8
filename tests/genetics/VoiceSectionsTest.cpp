// Every move of the voice sections (operators to envelopes, and voice) on the
// default patch and on randomised ones: it writes only parameters the rig
// has, within their ranges, and only the ids it lists as touched (graph
// moves excepted: they also repair levels and the cross-mod depth).
#include "SectionFixture.h"

#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

class VoiceSections : public SectionTest {
protected:
    // The default patch with every breedable value drawn across its range,
    // a random graph and sometimes a row from envelope 2.
    Genome randomPatch(Rng& dice) const {
        Genome g = capture(rig);
        for (auto& [id, value] : g.values)
            if (dice.uniform(0, 1) < 0.7) value = plainOf(rig, id, dice.uniform(0, 1));
        const int algorithm = dice.pick(0, 10);
        if (algorithm < 10) {
            g.graph = dsp::AlgoGraph::fromCode(dsp::factoryGraph(algorithm));
        } else {
            g.graph.edges = static_cast<std::uint8_t>(dice.pick(0, 63));
            g.graph.carriers = static_cast<std::uint8_t>(dice.pick(1, 15));
        }
        g.values[param_id::kAlgorithm] = algorithm;
        if (dice.uniform(0, 1) < 0.5) g.rows.push_back({dsp::source::kEnv2, param_id::kFilterFreq, 0.5});
        return g;
    }

    void checkEveryMove(const Genome& g, Rng& dice) const {
        static constexpr SectionFn kSections[] = {operatorMoves, oscillatorMoves, algorithmMoves, subNoiseMoves,
                                                  filterMoves,   envelopeMoves,   voiceMoves};
        for (const SectionFn section : kSections) {
            for (const Move& move : collect(section, g, dice.pick(1, 4))) {
                Genome child = g;
                move.apply(child, dice);
                ASSERT_FALSE(child.changes.empty()) << move.label;
                for (const Change& c : child.changes) {
                    if (c.kind != change_kind::kValue) continue;
                    const ParamDesc* d = descOf(rig, c.id);
                    ASSERT_NE(d, nullptr) << move.label << " wrote " << c.id;
                    EXPECT_TRUE(c.after >= d->minValue && c.after <= d->maxValue) << move.label << ": " << c.after;
                    const bool listed = std::find(move.ids.begin(), move.ids.end(), c.id) != move.ids.end();
                    EXPECT_TRUE(listed || move.family == family::kAlgorithm) << move.label << " wrote " << c.id;
                }
            }
        }
    }
};

TEST_F(VoiceSections, DefaultPatch) {
    Rng dice(1);
    checkEveryMove(capture(rig), dice);
}

TEST_F(VoiceSections, RandomisedPatches) {
    Rng dice(99);
    for (int trial = 0; trial < 60; ++trial) checkEveryMove(randomPatch(dice), dice);
}

}  // namespace
}  // namespace tarnwick::genetics::detail
