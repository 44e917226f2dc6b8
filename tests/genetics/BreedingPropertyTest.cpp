// Breeding with the standard catalogue over many seeds and three patches
// (simple, dense, every effect in): what the guard promises of every child,
// and a golden file of a few children, so that any change in the order of
// the random draws shows.
//
// Run the program with TARNWICK_UPDATE_GOLDEN=1 to rewrite the golden file
// after an intended change of the catalogue or the guard.
#include "genetics/Breeding.h"
#include "genetics/Guard.h"
#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#ifndef TARNWICK_GENETICS_DATA
#error "TARNWICK_GENETICS_DATA names the folder of the golden file"
#endif

namespace tarnwick::genetics {
namespace {

namespace src = dsp::source;

// Row cap: children of a parent within this many rows must stay within it.
constexpr std::size_t kMaxRows = 40;
// Three patches, 40 seeds and 3 generations give 360 bred children, each checked as bred and again
// after roughening and repair.
constexpr int kSeedsPerPatch = 40;
constexpr int kGenerations = 3;

struct Row {
    dsp::ModSource source;
    std::uint32_t id;
    double depth;
};

// An ASSERT failure in this void helper ends only the helper, skipping the remaining rows; the
// calling test carries on.
void addRows(ParameterRig& rig, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        ASSERT_TRUE(rig.addModAssignment(r.source, r.id)) << int(r.source) << " -> " << r.id;
        rig.setModDepth(r.source, r.id, r.depth);
    }
}

// Two carriers, a modulator pair, a low-pass filter and one envelope row.
void simplePatch(ParameterRig& rig) {
    rig.setFromUi(param_id::kAlgorithm, 5);
    for (auto [id, v] : {std::pair{param_id::oscLevel(0), 70.0},
                         {param_id::oscLevel(1), 60.0},
                         {param_id::oscLevel(2), 50.0},
                         {param_id::oscLevel(3), 90.0},
                         {param_id::kCrossMod, 40.0},
                         {param_id::kFilterType, 1.0},
                         {param_id::kFilterFreq, 3000.0}})
        rig.setFromUi(id, v);
    // The single envelope row is the only row of the simple patch.
    addRows(rig, {{src::kEnv2, param_id::kFilterFreq, 0.4}});
}

// Every kind of source at work and 39 rows, so that a scene can carry a
// child past 40 rows; Op4's level and the cutoff already take as many rows
// as they may, and Env 2 sustains low, so that pitch blips are offered.
void densePatch(ParameterRig& rig) {
    rig.setFromUi(param_id::kAlgorithm, 8);
    for (auto [id, v] : {std::pair{param_id::oscLevel(0), 80.0},
                         {param_id::oscLevel(1), 65.0},
                         {param_id::oscLevel(2), 70.0},
                         {param_id::oscLevel(3), 85.0},
                         {param_id::kCrossMod, 55.0},
                         {param_id::kRegen, 20.0},
                         {param_id::kSubLevel, 30.0},
                         {param_id::kNoiseLevel, 12.0},
                         {param_id::kFilterType, 4.0},
                         {param_id::kFilterFreq, 1500.0},
                         {param_id::kFilterQ, 40.0},
                         {param_id::envSustain(1), 10.0},
                         {param_id::lfoShape(0), 60.0},
                         {param_id::funcCycle(0), 1.0},
                         {param_id::seqStepValue(0), 40.0},
                         {param_id::seqStepValue(2), -30.0},
                         {param_id::kSeqLength, 8.0},
                         {param_id::fxBypass(2), 0.0},
                         {param_id::fxMix(2), 35.0}})
        rig.setFromUi(id, v);
    // These 39 rows leave the dense patch one short of kMaxRows.
    addRows(rig, {
                     {src::kEnv2, param_id::oscLevel(3), 0.2},
                     {src::kVelocity, param_id::oscLevel(3), 0.2},
                     {src::kMacro1, param_id::oscLevel(3), 0.1},
                     {src::kEnv2, param_id::kFilterFreq, 0.5},
                     {src::kLfo2, param_id::kFilterFreq, 0.08},
                     {src::kVelocity, param_id::kFilterFreq, 0.2},
                     {src::kNote, param_id::kFilterFreq, 0.15},
                     {src::kEnv2, param_id::oscLevel(0), 0.3},
                     {src::kFunc1, param_id::oscLevel(0), 0.2},
                     {src::kSeq, param_id::oscLevel(0), 0.1},
                     {src::kVelocity, param_id::oscLevel(1), 0.25},
                     {src::kMacro1 + 1, param_id::oscLevel(1), 0.2},
                     {src::kModWheel, param_id::oscLevel(1), 0.2},
                     {src::kEnv1, param_id::oscLevel(2), 0.2},
                     {src::kLfo1, param_id::oscLevel(2), 0.1},
                     {src::kPressure, param_id::oscLevel(2), 0.2},
                     {src::kEnv1, param_id::kCrossMod, 0.3},
                     {src::kModWheel, param_id::kCrossMod, 0.4},
                     {src::kFunc2, param_id::kCrossMod, 0.2},
                     {src::kEnv2, param_id::kFoldAmount, 0.2},
                     {src::kPressure, param_id::kFoldAmount, 0.3},
                     {src::kMacro1, param_id::kFoldAmount, 0.2},
                     {src::kEnv1, param_id::oscWarp(0), 0.2},
                     {src::kFunc1EndOfRise, param_id::oscWarp(0), 0.1},
                     {src::kSlide, param_id::oscWarp(0), 0.2},
                     {src::kLfo1, param_id::oscWarp(1), 0.1},
                     {src::kSeq, param_id::oscWarp(1), 0.15},
                     {src::kController1, param_id::oscWarp(1), 0.2},
                     {src::kFunc1, param_id::oscWarp(3), 0.2},
                     {src::kSlide, param_id::oscWarp(3), 0.2},
                     {src::kLfo2, param_id::kDetune, 0.03},
                     {src::kNote, param_id::kSubLevel, 0.2},
                     {src::kVelocity, param_id::kNoiseLevel, 0.2},
                     {src::kFunc2, param_id::kNoiseLevel, 0.2},
                     {src::kPitchBend, param_id::kRegen, 0.1},
                     {src::kMacro1 + 1, param_id::kFilterQ, 0.3},
                     {src::kController1, param_id::kFilterDrive, 0.4},
                     {src::kModWheel, param_id::lfoLevel(0), 0.7},
                     {src::kMacro1, param_id::fxMix(2), 0.4},
                 });
}

// The simple patch with every effect switched in and chosen settings.
void effectsPatch(ParameterRig& rig) {
    simplePatch(rig);
    // Un-bypasses all six effects before setting their values.
    for (std::uint32_t e = 0; e < 6; ++e) rig.setFromUi(param_id::fxBypass(e), 0);
    for (auto [id, v] : {std::pair{param_id::kHalAlgorithm, 2.0},
                         {param_id::fxMix(2), 40.0},
                         {param_id::fxMix(1), 30.0},
                         {param_id::kLunMode, 3.0},
                         {param_id::kKesAlgorithm, 6.0},
                         {param_id::kKesKnob1, 50.0},
                         {param_id::kKesKnob2, 40.0}})
        rig.setFromUi(id, v);
    // Adds two rows aimed at effect parameters on top of the simple patch's row.
    addRows(rig, {{src::kMacro1, param_id::kKesKnob1, 0.3}, {src::kLfo2, param_id::kBrannockDepth, 0.1}});
}

struct Patch {
    const char* name;
    void (*make)(ParameterRig&);
};
// The order here fixes each root's seed, because rootOf derives it from a patch's position in this
// array.
constexpr Patch kPatches[] = {{"simple", simplePatch}, {"dense", densePatch}, {"effects", effectsPatch}};

class BreedingProperties : public ::testing::Test {
protected:
    // Builds each patch on a fresh rig of its own and captures it, then adds frozen values and a
    // seed. The breeding rig of the fixture stays untouched.
    Genome rootOf(const Patch& patch) {
        auto rig = std::make_unique<ParameterRig>();
        patch.make(*rig);
        Genome g = capture(*rig);
        // Frozen values a Genome may hold (capture leaves them out).
        g.values[1000] = 80.0;
        g.values[param_id::kTune] = 3.0;
        g.values[param_id::kBrannockIn] = -2.0;
        // The pointer difference is the patch's index in kPatches (0, 1 or 2), so patch must be an
        // element of that array.
        g.seed = 0x5EED0000ull + static_cast<std::uint64_t>(&patch - kPatches);
        return g;
    }
    // Consecutive seeds and generations step through the categories modulo kNumCategories.
    static Category categoryFor(int seed) { return static_cast<Category>(seed % kNumCategories); }

    // Every Context points at this rig, and the descriptors and routing checks in the helpers read
    // from it too.
    ParameterRig rig;  // the breeding rig: descriptors and routing rules only
    // All eight flags on.
    Context context{&rig, {true, true, true, true, true, true, true, true}};
    // Only operators and modulation: scenes and row edits come up far more
    // often, and with them the rules on rows.
    Context routing{&rig, {true, false, false, false, false, true, false, false}};
};

// Rules whose repair always holds once the guard is done.
bool alwaysMended(const std::string& message) {
    static const char* const kTags[] = {"G1 carrier floor: ",     "G4 regen cap: ",        "G5 fold cap: ",
                                        "G8 filter caps: ",       "G9 envelope class: ",   "G11 row depth: ",
                                        "G12 row legality: ",     "G15 effect limits: ",   "G16 smooth lfo: ",
                                        "G17 sequencer limits: ", "G18 function limits: ", "G19 frozen params: ",
                                        "G20 portamento cap: ",   "G21 gate release: "};
    for (const char* tag : kTags)
        if (message.rfind(tag, 0) == 0) return true;
    return message.rfind("G10 pitch anchor: ", 0) == 0 && message.find(" went Fixed") != std::string::npos;
}

void expectPlayable(const ParameterRig& rig, const Genome& child, const Genome& parent, const Genome& root,
                    const Context& context, const std::string& where) {
    for (const auto& [id, v] : child.values) {
        // A non-finite value ends this helper through ASSERT, and the caller then stops on
        // HasFatalFailure.
        ASSERT_TRUE(std::isfinite(v)) << where << " id " << id;
        if (const ParamDesc* d = detail::descOf(rig, id)) {
            // Ids without a descriptor only need to be finite.
            EXPECT_GE(v, d->minValue) << where << " id " << id;
            EXPECT_LE(v, d->maxValue) << where << " id " << id;
        }
    }
    for (const auto& [id, v] : parent.values)
        if (detail::frozen(id)) {
            // The sentinel -12345 makes a frozen value missing from the child fail the comparison.
            EXPECT_EQ(child.value(id, -12345), v) << where << " frozen " << id;
        }
    for (const auto& [id, v] : child.values)
        if (detail::frozen(id)) {
            // The child may not gain a frozen id that the parent lacks.
            EXPECT_TRUE(parent.values.count(id)) << where << " frozen " << id;
        }

    std::set<std::pair<int, std::uint32_t>> pairs;
    for (const ModAssignment& r : child.rows) {
        // insert returns false in second on a duplicate source and target pair.
        EXPECT_TRUE(pairs.insert({r.source, r.target}).second)
            << where << " duplicate " << int(r.source) << " -> " << r.target;
        EXPECT_TRUE(rig.routingAllowed(r.source, r.target))
            << where << " refused " << int(r.source) << " -> " << r.target;
        EXPECT_LE(std::abs(r.depth), 1.0) << where;
        EXPECT_GE(std::abs(r.depth), 1e-9) << where << " near-zero row " << int(r.source) << " -> " << r.target;
    }
    // A parent already over the cap may pass on its excess, so the cap is checked only when the
    // parent was within it.
    if (parent.rows.size() <= kMaxRows) {
        EXPECT_LE(child.rows.size(), kMaxRows) << where;
    }
    // No family count may exceed the child's generation.
    for (const auto& [family, count] : child.familyCounts)
        EXPECT_LE(count, child.generation) << where << " family " << family;

    // Runs the guard's checks again; any remaining message of an always-mended kind fails.
    for (const std::string& m : check(child, parent, root, context))
        EXPECT_FALSE(alwaysMended(m)) << where << ": " << m;
}

// A bred child roughened further, for repair to mend: values thrown
// anywhere in their ranges (frozen ones included), rows from any source to
// any parameter at any depth, and a copy of a row it already has.
Genome wreck(const ParameterRig& rig, Genome g, std::uint64_t seed) {
    // Seeded from the given value, so the same child is always roughened the same way.
    detail::Rng rng(seed);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, v] : g.values) ids.push_back(id);
    // kSeqClock is not among the values, so the value loop skips it and only rows can target it.
    ids.push_back(param_id::kSeqClock);  // a hidden destination, for rows only
    const auto anyId = [&] {
        return ids[static_cast<std::size_t>(rng.pick(0, static_cast<std::int32_t>(ids.size()) - 1))];
    };
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t id = anyId();
        const ParamDesc* d = detail::descOf(rig, id);
        // Only ids that have a descriptor and are present get a new value: a uniform draw in 0..1,
        // mapped through normalizedToPlain into the full range.
        if (d && g.values.count(id)) g.values[id] = d->normalizedToPlain(rng.uniform(0.0, 1.0));
    }
    for (int i = 0; i < 8; ++i)
        g.rows.push_back({static_cast<dsp::ModSource>(rng.pick(1, 29)), anyId(), rng.uniform(-1.0, 1.0)});
    if (!g.rows.empty())
        g.rows.push_back(g.rows[static_cast<std::size_t>(rng.pick(0, static_cast<std::int32_t>(g.rows.size()) - 1))]);
    return g;
}

TEST_F(BreedingProperties, RepairedChildrenArePlayable) {
    for (const Patch& patch : kPatches) {
        const Genome root = rootOf(patch);
        ASSERT_LE(root.rows.size(), kMaxRows);
        for (int seed = 0; seed < kSeedsPerPatch; ++seed) {
            Genome parent = root;
            for (int g = 0; g < kGenerations; ++g) {
                // Even seeds breed under the full context and odd seeds under routing.
                const Context& c = seed % 2 == 0 ? context : routing;
                Genome child = mutate(parent, root, seed, categoryFor(seed + g), c);
                expectPlayable(rig, child, parent, root, c,
                               std::string(patch.name) + " seed " + std::to_string(seed) + " generation " +
                                   std::to_string(g + 1));
                // A fatal failure inside expectPlayable ends the whole test here.
                if (HasFatalFailure()) return;
                // wreck takes the genome by value, so child stays intact to become the next
                // parent.
                Genome wrecked = wreck(rig, child, child.seed);
                // Repair works against the same parent and root the child was bred from, and
                // expectPlayable then holds the repaired genome to the same rules.
                repair(wrecked, parent, root, c);
                expectPlayable(rig, wrecked, parent, root, c,
                               std::string(patch.name) + " seed " + std::to_string(seed) + " generation " +
                                   std::to_string(g + 1) + ", roughened");
                if (HasFatalFailure()) return;
                parent = std::move(child);
            }
        }
    }
}

// Plain text of a child: its label, the values that differ from its
// parent, its rows and its change log. Numbers in shortest round-trip form.
std::string number(double x) {
    // to_chars without a format gives the shortest form that reads back to the same double, and 64
    // bytes is ample for one.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof(text), x);
    return std::string(text, r.ptr);
}

std::string describe(const Genome& child, const Genome& parent) {
    std::ostringstream out;
    out << "label " << child.label << "\n";
    for (const auto& [id, v] : child.values)
        if (parent.value(id, std::nan("")) != v) out << "value " << id << " " << number(v) << "\n";
    for (const ModAssignment& r : child.rows)
        out << "row " << int(r.source) << " " << r.target << " " << number(r.depth) << "\n";
    for (const Change& c : child.changes)
        out << "change " << c.kind << " " << c.id << " " << int(c.source) << " " << number(c.before) << " "
            << number(c.after) << (c.byMove ? " move" : "") << "\n";
    return out.str();
}

TEST_F(BreedingProperties, GoldenChildren) {
    std::ostringstream text;
    for (const Patch& patch : kPatches) {
        const Genome root = rootOf(patch);
        // The index doubles as the seed, and the file holds 3 patches x 2 children x (child +
        // grandchild) = 12 sections.
        for (const int index : {0, 1}) {
            const Category category = index == 0 ? Category::Modulation : Category::Operators;
            const Genome child = mutate(root, root, index, category, context);
            text << "# " << patch.name << " child " << index << "\n" << describe(child, root);
            // Each grandchild is bred from its child with seed 0 in the Effects category and
            // described against that child.
            const Genome grandchild = mutate(child, root, 0, Category::Effects, context);
            text << "# " << patch.name << " child " << index << " grandchild 0\n" << describe(grandchild, child);
        }
    }
    const std::string path = std::string(TARNWICK_GENETICS_DATA) + "/golden-children.txt";
    const char* update = std::getenv("TARNWICK_UPDATE_GOLDEN");
    // In update mode the file is rewritten and the test skipped, so no comparison runs.
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text.str();
        GTEST_SKIP() << "wrote " << path;
    }
    // Both the writing and this reading use binary mode, so line endings are compared byte for
    // byte.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path << " (run with TARNWICK_UPDATE_GOLDEN=1)";
    // Compared line by line, so that a failure names the first child and
    // entry that changed.
    std::istringstream got(text.str());
    std::string wantLine, gotLine;
    // The loop ends when both sides run out together. If one side ends first, the failure shows
    // "(end)" for it.
    for (int line = 1;; ++line) {
        const bool hasWant = static_cast<bool>(std::getline(in, wantLine));
        const bool hasGot = static_cast<bool>(std::getline(got, gotLine));
        if (!hasWant && !hasGot) break;
        ASSERT_TRUE(hasWant && hasGot && wantLine == gotLine)
            << "line " << line << "\n  want: " << (hasWant ? wantLine : "(end)")
            << "\n  got:  " << (hasGot ? gotLine : "(end)");
    }
}

}  // namespace
}  // namespace tarnwick::genetics
