// Filter moves: the filter off and on, the flavor candidates of every type,
// and what each move writes for given raw draws.
#include "SectionFixture.h"

#include "genetics/RigValues.h"
#include "params/ParamIds.h"

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// The helper takes the cutoff as a normalized position and converts it to the rig's plain value,
// so thresholds can be stated on the 0 to 1 scale.
class FilterMoves : public SectionTest {
protected:
    Genome filter(double type, double norm, double q = 0, double drive = 0) const {
        return patch(0x0800, {{param_id::kFilterType, type},
                              {param_id::kFilterFreq, plainOf(rig, param_id::kFilterFreq, norm)},
                              {param_id::kFilterQ, q},
                              {param_id::kFilterDrive, drive}});
    }
};

TEST_F(FilterMoves, OffAndOn) {
    // With the filter off, the one offer is "Filter on", which shares its family with "Filter off"
    // and touches type, cutoff, resonance and drive.
    const std::vector<Offer> off = {
        {"Filter on",
         3,
         true,
         family::kFilterSwitch,
         {param_id::kFilterType, param_id::kFilterFreq, param_id::kFilterQ, param_id::kFilterDrive}}};
    EXPECT_EQ(offersOf(filterMoves, filter(0, 1)), off);
    // Types are read to the nearest whole number: 0.4 counts as off and 0.5 as type 1.
    EXPECT_EQ(offersOf(filterMoves, filter(0.4, 1)), off) << "0.4 reads as off";
    const std::vector<Offer> on = {
        {"Filter darker", 2.5, true, 0, {param_id::kFilterFreq}},
        {"Filter brighter", 2.5, true, 0, {param_id::kFilterFreq}},
        {"Resonance", 2, true, 0, {param_id::kFilterQ}},
        {"Filter drive", 2, true, 0, {param_id::kFilterDrive}},
        {"Filter flavor", 2, true, 0, {param_id::kFilterType}},
        {"Filter off", 1, true, family::kFilterSwitch, {param_id::kFilterType}},
    };
    EXPECT_EQ(offersOf(filterMoves, filter(1, 1)), on);
    EXPECT_EQ(offersOf(filterMoves, filter(0.5, 1)), on) << "0.5 reads as SVF LP";
    for (const Move& m : collect(filterMoves, filter(1, 1))) EXPECT_EQ(m.category, Category::Filter);
}

// Flavor needs resonance below 80 and is never offered for types 3, 5 or 6; "Filter off" needs a
// normalized cutoff above 0.6.
TEST_F(FilterMoves, FlavorAndOffThresholds) {
    const std::vector<std::string> steps = {"Filter darker", "Filter brighter", "Resonance", "Filter drive"};
    const auto with = [&](std::initializer_list<const char*> more) {
        std::vector<std::string> out = steps;
        out.insert(out.end(), more.begin(), more.end());
        return out;
    };
    const LabelCase kCases[] = {
        {"resonance 79.9", filter(1, 0.5, 79.9), with({"Filter flavor"})},
        {"resonance 80", filter(1, 0.5, 80), with({})},
        {"SVF BP has no flavor", filter(3, 0.5), with({})},
        {"Ladder BP has no flavor", filter(5, 0.5), with({})},
        {"Ladder HP has no flavor", filter(6, 0.5), with({})},
        {"cutoff 0.6: off offered", filter(1, 0.6 + 1e-12), with({"Filter flavor", "Filter off"})},
        {"cutoff 0.59: not", filter(1, 0.59), with({"Filter flavor"})},
    };
    expectLabels(filterMoves, kCases);
}

TEST_F(FilterMoves, FlavorCandidates) {
    // The row index is the type; type 1, for example, can become 8 or 10.
    const std::vector<std::vector<double>> kWant = {
        {},  // 0 is off: no flavor move
        {8, 10}, {9, 11}, {}, {7}, {}, {}, {4}, {1, 10}, {2, 11}, {1, 8}, {2, 9},
    };
    for (int t = 1; t <= 11; ++t) {
        const Genome g = filter(t, 0.5);
        std::vector<double> got;
        for (const Move& m : collect(filterMoves, g)) {
            if (m.label != "Filter flavor") continue;
            // One raw output per candidate index: the pick takes the lowest bit.
            for (std::uint64_t i = 0; i < kWant[static_cast<std::size_t>(t)].size(); ++i) {
                // A single-candidate type gets no draws; otherwise draw i selects candidate i.
                const auto writes =
                    applyScripted(m, g,
                                  kWant[static_cast<std::size_t>(t)].size() > 1 ? std::vector<std::uint64_t>{i}
                                                                                : std::vector<std::uint64_t>{});
                // The first write is the new type.
                got.push_back(writes.at(0).second);
            }
        }
        EXPECT_EQ(got, kWant[static_cast<std::size_t>(t)]) << "type " << t;
    }
}

TEST_F(FilterMoves, ScriptedDraws) {
    const double e = 1.5;
    const Genome low = filter(1, 0.05, 95, 5);
    const Genome open = filter(1, 1);
    const Genome off = filter(0, 1);
    // Darker from 0.05 by 0.06 would reach -0.01 and reflects to 0.01; brighter from 1 by 0.04 * e
    // = 0.06 reflects from 1.06 to 0.94.
    const DrawCase kCases[] = {
        {"darker reflects at 0",
         &low,
         "Filter darker",
         {at(0)},
         {{param_id::kFilterFreq, plainOf(rig, param_id::kFilterFreq, 0.06 - 0.05)}}},
        {"brighter from fully open lowers the cutoff",
         &open,
         "Filter brighter",
         {at(0)},
         {{param_id::kFilterFreq, plainOf(rig, param_id::kFilterFreq, 2 - (1 + 0.04 * e))}}},
        {"resonance clamps at 100", &low, "Resonance", {at(0.25), at(0)}, {{param_id::kFilterQ, 100}}},
        {"drive clamps at 0", &low, "Filter drive", {at(0.75), at(0)}, {{param_id::kFilterDrive, 0}}},
        {"drive up", &open, "Filter drive", {at(0.25), at(0.5)}, {{param_id::kFilterDrive, 17.5 * e}}},
        {"filter off", &open, "Filter off", {}, {{param_id::kFilterType, 0}}},
        {"filter on: a low-pass type, cutoff, resonance, drive",
         &off,
         "Filter on",
         {3, at(0.5), at(0), at(0.5)},
         {{param_id::kFilterType, 8},
          {param_id::kFilterFreq, plainOf(rig, param_id::kFilterFreq, 0.725)},
          {param_id::kFilterQ, 5},
          {param_id::kFilterDrive, 10}}},
        {"filter on redraws a pick past 4",
         &off,
         "Filter on",
         {6, 0, at(0), at(0), at(0)},
         {{param_id::kFilterType, 1},
          {param_id::kFilterFreq, plainOf(rig, param_id::kFilterFreq, 0.6)},
          {param_id::kFilterQ, 5},
          {param_id::kFilterDrive, 0}}},
    };
    // Each case's scripted writes are compared with the expected ids and values.
    for (const auto& c : kCases)
        expectWrites(applyScripted(moveOf(filterMoves, *c.genome, c.label), *c.genome, c.outputs), c.writes, c.what);
}

}  // namespace
}  // namespace tarnwick::genetics::detail
