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
#include "plugin/params/ParamDesc.h"
#include "plugin/params/ParameterRig.h"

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

constexpr std::size_t kMaxRows = 40;
constexpr int kSeedsPerPatch = 40;
constexpr int kGenerations = 3;

struct Row {
    dsp::ModSource source;
    std::uint32_t id;
    double depth;
};

void addRows(ParameterRig& rig, std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
        ASSERT_TRUE(rig.addModAssignment(r.source, r.id)) << int(r.source) << " -> " << r.id;
        rig.setModDepth(r.source, r.id, r.depth);
    }
}

// Two carriers, a modulator pair, a low-pass filter and one envelope row.
void simplePatch(ParameterRig& rig) {
    rig.setFromUi(2128, 5);
    for (auto [id, v] : {std::pair{2001u, 70.0}, {2017u, 60.0}, {2033u, 50.0}, {2049u, 90.0}, {2129u, 40.0},
                         {3001u, 1.0}, {3002u, 3000.0}})
        rig.setFromUi(id, v);
    addRows(rig, {{src::kEnv2, 3002, 0.4}});
}

// Every kind of source at work and 39 rows, so that a scene can carry a
// child past 40 rows; Op4's level and the cutoff already take as many rows
// as they may, and Env 2 sustains low, so that pitch blips are offered.
void densePatch(ParameterRig& rig) {
    rig.setFromUi(2128, 8);
    for (auto [id, v] : {std::pair{2001u, 80.0}, {2017u, 65.0}, {2033u, 70.0}, {2049u, 85.0}, {2129u, 55.0},
                         {2152u, 20.0}, {2145u, 30.0}, {2147u, 12.0}, {3001u, 4.0}, {3002u, 1500.0}, {3003u, 40.0},
                         {4018u, 10.0}, {7003u, 60.0}, {9003u, 1.0}, {10032u, 40.0}, {10034u, -30.0}, {10003u, 8.0},
                         {5064u, 0.0}, {5065u, 35.0}})
        rig.setFromUi(id, v);
    addRows(rig, {
        {src::kEnv2, 2049, 0.2},      {src::kVelocity, 2049, 0.2},    {src::kMacro1, 2049, 0.1},
        {src::kEnv2, 3002, 0.5},      {src::kLfo2, 3002, 0.08},       {src::kVelocity, 3002, 0.2},
        {src::kNote, 3002, 0.15},     {src::kEnv2, 2001, 0.3},        {src::kFunc1, 2001, 0.2},
        {src::kSeq, 2001, 0.1},       {src::kVelocity, 2017, 0.25},   {src::kMacro1 + 1, 2017, 0.2},
        {src::kModWheel, 2017, 0.2},  {src::kEnv1, 2033, 0.2},        {src::kLfo1, 2033, 0.1},
        {src::kPressure, 2033, 0.2},  {src::kEnv1, 2129, 0.3},        {src::kModWheel, 2129, 0.4},
        {src::kFunc2, 2129, 0.2},     {src::kEnv2, 2134, 0.2},        {src::kPressure, 2134, 0.3},
        {src::kMacro1, 2134, 0.2},    {src::kEnv1, 2002, 0.2},        {src::kFunc1EndOfRise, 2002, 0.1},
        {src::kSlide, 2002, 0.2},     {src::kLfo1, 2018, 0.1},        {src::kSeq, 2018, 0.15},
        {src::kController1, 2018, 0.2}, {src::kFunc1, 2050, 0.2},     {src::kSlide, 2050, 0.2},
        {src::kLfo2, 2131, 0.03},     {src::kNote, 2145, 0.2},        {src::kVelocity, 2147, 0.2},
        {src::kFunc2, 2147, 0.2},     {src::kPitchBend, 2152, 0.1},   {src::kMacro1 + 1, 3003, 0.3},
        {src::kController1, 3004, 0.4}, {src::kModWheel, 7008, 0.7},  {src::kMacro1, 5065, 0.4},
    });
}

// The simple patch with every effect switched in and chosen settings.
void effectsPatch(ParameterRig& rig) {
    simplePatch(rig);
    for (std::uint32_t e = 0; e < 6; ++e) rig.setFromUi(5000 + 32 * e, 0);
    for (auto [id, v] : {std::pair{5066u, 2.0}, {5065u, 40.0}, {5033u, 30.0}, {5098u, 3.0}, {5130u, 6.0},
                         {5131u, 50.0}, {5132u, 40.0}})
        rig.setFromUi(id, v);
    addRows(rig, {{src::kMacro1, 5131, 0.3}, {src::kLfo2, 5003, 0.1}});
}

struct Patch {
    const char* name;
    void (*make)(ParameterRig&);
};
constexpr Patch kPatches[] = {{"simple", simplePatch}, {"dense", densePatch}, {"effects", effectsPatch}};

class BreedingProperties : public ::testing::Test {
protected:
    Genome rootOf(const Patch& patch) {
        auto rig = std::make_unique<ParameterRig>();
        patch.make(*rig);
        Genome g = capture(*rig);
        // Frozen values a Genome may hold (capture leaves them out).
        g.values[1000] = 80.0;
        g.values[2130] = 3.0;
        g.values[5002] = -2.0;
        g.seed = 0x5EED0000ull + static_cast<std::uint64_t>(&patch - kPatches);
        return g;
    }
    static Category categoryFor(int seed) { return static_cast<Category>(seed % kNumCategories); }

    ParameterRig rig;  // the breeding rig: descriptors and routing rules only
    Context context{&rig, {true, true, true, true, true, true, true, true}};
    // Only operators and modulation: scenes and row edits come up far more
    // often, and with them the rules on rows.
    Context routing{&rig, {true, false, false, false, false, true, false, false}};
};

// Rules whose repair always holds once the guard is done.
bool alwaysMended(const std::string& message) {
    static const char* const kTags[] = {"G1 ",  "G4 ",  "G5 ",  "G8 ",  "G9 ",  "G11 ", "G12 ", "G15 ",
                                        "G16 ", "G17 ", "G18 ", "G19 ", "G20 ", "G21 "};
    for (const char* tag : kTags)
        if (message.rfind(tag, 0) == 0) return true;
    return message.rfind("G10 ", 0) == 0 && message.find(" went Fixed") != std::string::npos;
}

void expectPlayable(const ParameterRig& rig, const Genome& child, const Genome& parent, const Genome& root,
                    const Context& context, const std::string& where) {
    for (const auto& [id, v] : child.values) {
        ASSERT_TRUE(std::isfinite(v)) << where << " id " << id;
        if (const ParamDesc* d = detail::descOf(rig, id)) {
            EXPECT_GE(v, d->minValue) << where << " id " << id;
            EXPECT_LE(v, d->maxValue) << where << " id " << id;
        }
    }
    for (const auto& [id, v] : parent.values)
        if (detail::frozen(id)) {
            EXPECT_EQ(child.value(id, -12345), v) << where << " frozen " << id;
        }
    for (const auto& [id, v] : child.values)
        if (detail::frozen(id)) {
            EXPECT_TRUE(parent.values.count(id)) << where << " frozen " << id;
        }

    std::set<std::pair<int, std::uint32_t>> pairs;
    for (const ModAssignment& r : child.rows) {
        EXPECT_TRUE(pairs.insert({r.source, r.target}).second) << where << " duplicate " << int(r.source) << " -> " << r.target;
        EXPECT_TRUE(rig.routingAllowed(r.source, r.target)) << where << " refused " << int(r.source) << " -> " << r.target;
        EXPECT_LE(std::abs(r.depth), 1.0) << where;
        EXPECT_GE(std::abs(r.depth), 1e-9) << where << " near-zero row " << int(r.source) << " -> " << r.target;
    }
    if (parent.rows.size() <= kMaxRows) {
        EXPECT_LE(child.rows.size(), kMaxRows) << where;
    }
    for (const auto& [family, count] : child.familyCounts) EXPECT_LE(count, child.generation) << where << " family " << family;

    for (const std::string& m : check(child, parent, root, context)) EXPECT_FALSE(alwaysMended(m)) << where << ": " << m;
}

// A bred child roughened further, for repair to mend: values thrown
// anywhere in their ranges (frozen ones included), rows from any source to
// any parameter at any depth, and a copy of a row it already has.
Genome wreck(const ParameterRig& rig, Genome g, std::uint64_t seed) {
    detail::Rng rng(seed);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, v] : g.values) ids.push_back(id);
    ids.push_back(10014);  // a hidden destination, for rows only
    const auto anyId = [&] { return ids[static_cast<std::size_t>(rng.pick(0, static_cast<std::int32_t>(ids.size()) - 1))]; };
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t id = anyId();
        const ParamDesc* d = detail::descOf(rig, id);
        if (d && g.values.count(id)) g.values[id] = d->normalizedToPlain(rng.uniform(0.0, 1.0));
    }
    for (int i = 0; i < 8; ++i)
        g.rows.push_back({static_cast<dsp::ModSource>(rng.pick(1, 29)), anyId(), rng.uniform(-1.0, 1.0)});
    if (!g.rows.empty()) g.rows.push_back(g.rows[static_cast<std::size_t>(rng.pick(0, static_cast<std::int32_t>(g.rows.size()) - 1))]);
    return g;
}

TEST_F(BreedingProperties, RepairedChildrenArePlayable) {
    for (const Patch& patch : kPatches) {
        const Genome root = rootOf(patch);
        ASSERT_LE(root.rows.size(), kMaxRows);
        for (int seed = 0; seed < kSeedsPerPatch; ++seed) {
            Genome parent = root;
            for (int g = 0; g < kGenerations; ++g) {
                const Context& c = seed % 2 == 0 ? context : routing;
                Genome child = mutate(parent, root, seed, categoryFor(seed + g), c);
                expectPlayable(rig, child, parent, root, c,
                               std::string(patch.name) + " seed " + std::to_string(seed) + " generation " +
                                   std::to_string(g + 1));
                if (HasFatalFailure()) return;
                Genome wrecked = wreck(rig, child, child.seed);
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
    char text[64];
    const auto r = std::to_chars(text, text + sizeof(text), x);
    return std::string(text, r.ptr);
}

std::string describe(const Genome& child, const Genome& parent) {
    std::ostringstream out;
    out << "label " << child.label << "\n";
    for (const auto& [id, v] : child.values)
        if (parent.value(id, std::nan("")) != v) out << "value " << id << " " << number(v) << "\n";
    for (const ModAssignment& r : child.rows) out << "row " << int(r.source) << " " << r.target << " " << number(r.depth) << "\n";
    for (const Change& c : child.changes)
        out << "change " << c.kind << " " << c.id << " " << int(c.source) << " " << number(c.before) << " "
            << number(c.after) << (c.byMove ? " move" : "") << "\n";
    return out.str();
}

TEST_F(BreedingProperties, GoldenChildren) {
    std::ostringstream text;
    for (const Patch& patch : kPatches) {
        const Genome root = rootOf(patch);
        for (const int index : {0, 1}) {
            const Category category = index == 0 ? Category::Modulation : Category::Operators;
            const Genome child = mutate(root, root, index, category, context);
            text << "# " << patch.name << " child " << index << "\n" << describe(child, root);
            const Genome grandchild = mutate(child, root, 0, Category::Effects, context);
            text << "# " << patch.name << " child " << index << " grandchild 0\n" << describe(grandchild, child);
        }
    }
    const std::string path = std::string(TARNWICK_GENETICS_DATA) + "/golden-children.txt";
    const char* update = std::getenv("TARNWICK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text.str();
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path << " (run with TARNWICK_UPDATE_GOLDEN=1)";
    // Compared line by line, so that a failure names the first child and
    // entry that changed.
    std::istringstream got(text.str());
    std::string wantLine, gotLine;
    for (int line = 1;; ++line) {
        const bool hasWant = static_cast<bool>(std::getline(in, wantLine));
        const bool hasGot = static_cast<bool>(std::getline(got, gotLine));
        if (!hasWant && !hasGot) break;
        ASSERT_TRUE(hasWant && hasGot && wantLine == gotLine)
            << "line " << line << "\n  want: " << (hasWant ? wantLine : "(end)") << "\n  got:  " << (hasGot ? gotLine : "(end)");
    }
}

}  // namespace
}  // namespace tarnwick::genetics
