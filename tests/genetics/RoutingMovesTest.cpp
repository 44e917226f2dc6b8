// The routing catalogue against a real rig: depth caps, waking sources, the
// pairing table, the limits on rows, the scenes and the row edits.
#include "genetics/RoutingMoves.h"

#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace tarnwick::genetics::detail {
namespace {

namespace src = dsp::source;

constexpr std::uint64_t kLowest = 0;                      // U(a, b) = a
constexpr std::uint64_t kHigh = 0xF000000000000000ull;    // U(0, 1) = 0.9375
constexpr std::uint64_t kMiddle = 0x8000000000000000ull;  // U(0, 1) = 0.5

// Moves are sorted into these kinds by their label text alone.
enum class Kind { Add, Scene, Depth, Removal };

Kind kindOf(const Move& m) {
    const std::string& l = m.label;
    // Removal labels also contain " -> ", so the "no " prefix is tested first. Depth labels
    // contain " -> " too, so the " depth" suffix has to be checked before the Add case.
    if (l.rfind("no ", 0) == 0) return Kind::Removal;
    if (l.size() > 6 && l.compare(l.size() - 6, 6, " depth") == 0) return Kind::Depth;
    if (l.find(" -> ") != std::string::npos) return Kind::Add;
    return Kind::Scene;
}

int countOf(const std::vector<Move>& moves, Kind kind) {
    return static_cast<int>(
        std::count_if(moves.begin(), moves.end(), [kind](const Move& m) { return kindOf(m) == kind; }));
}

// The list keeps collection order, so tests can compare the exact sequence, duplicates included.
std::vector<std::string> sceneLabels(const std::vector<Move>& moves) {
    std::vector<std::string> out;
    for (const Move& m : moves)
        if (kindOf(m) == Kind::Scene) out.push_back(m.label);
    return out;
}

// Returns a pointer into moves, valid only while that vector lives, or nullptr when no label
// matches. Callers check it with ASSERT_NE before use wherever the move might be missing.
const Move* find(const std::vector<Move>& moves, const std::string& label) {
    for (const Move& m : moves)
        if (m.label == label) return &m;
    return nullptr;
}

class RoutingMoves : public ::testing::Test {
protected:
    // base starts from the rig's captured values; only the graph, three operator levels, cross-mod
    // and the filter type are overridden. Generation 1 selects the default Scales.
    RoutingMoves() {
        context.rig = &rig;
        // Op1 modulates Op2 and Op4; Op2 and Op4 are heard.
        base = capture(rig);
        base.graph = dsp::AlgoGraph::fromCode(0x0A05);
        base.values[param_id::oscLevel(0)] = 60.0;
        base.values[param_id::oscLevel(1)] = 60.0;
        base.values[param_id::oscLevel(3)] = 80.0;
        base.values[param_id::kCrossMod] = 30.0;   // cross-mod
        base.values[param_id::kFilterType] = 1.0;  // SVF LP
        base.generation = 1;
    }

    // The Scales come from the child's generation and the roles from the child. The parent is
    // passed separately, because some offers depend on what the parent uses.
    std::vector<Move> collect(const Genome& g, const Genome& parent) const {
        std::vector<Move> out;
        const Scales scales = scalesFor(g.generation);
        collectRoutingMoves(g, rolesOf(g), context, scales, parent, out);
        return out;
    }
    // Passing the genome as its own parent models a child that inherits nothing extra.
    std::vector<Move> collect(const Genome& g) const { return collect(g, g); }

    // Converts between plain and normalized values with the rig's descriptor for the id.
    double norm(std::uint32_t id, double plain) const { return descOf(rig, id)->plainToNormalized(plain); }
    double plain(std::uint32_t id, double n) const { return descOf(rig, id)->normalizedToPlain(n); }
    static const ParamDesc* descOf(const ParameterRig& r, std::uint32_t id) { return r.byId(id)->descriptor; }

    ParameterRig rig;
    Context context;
    Genome base;
};

TEST_F(RoutingMoves, DepthCaps) {
    // Op1 modulates Op2, Op2 modulates Op4: Op1 a pure modulator, Op2 both.
    Genome g = base;
    g.graph = dsp::AlgoGraph::fromCode(0x0A11);
    struct Case {
        const char* label;
        std::int32_t generation;
        dsp::ModSource source;
        std::uint32_t id;
        double want;
    };
    const Case kCases[] = {
        {"LFO onto a pitch, generation 1", 1, src::kLfo1, param_id::oscPitch(0), 0.02},
        {"LFO onto a pitch, generation 3", 3, src::kLfo2, param_id::oscPitch(1), 0.05},
        {"LFO onto a pitch never passes 1", 100, src::kLfo1, param_id::oscPitch(0), 1.0},
        {"envelope onto a carrier that modulates", 1, src::kEnv1, param_id::oscPitch(1), 0.05},
        {"envelope onto a pure modulator", 1, src::kEnv2, param_id::oscPitch(0), 0.1},
        {"note onto a pure modulator", 1, src::kNote, param_id::oscPitch(0), 0.1},
        {"note onto a carrier", 1, src::kNote, param_id::oscPitch(3), 0.0},
        {"velocity onto a pitch", 1, src::kVelocity, param_id::oscPitch(3), 0.0},
        {"macro onto a pitch", 1, src::kMacro1, param_id::oscPitch(0), 0.0},
        {"function onto a pitch", 1, src::kFunc1, param_id::oscPitch(0), 0.0},
        {"sequencer onto a pitch", 1, src::kSeq, param_id::oscPitch(2), 0.25},
        {"gate onto a pitch", 1, src::kSeqGate, param_id::oscPitch(2), 0.0},
        {"Env 2 sustain", 1, src::kVelocity, param_id::envSustain(1), 1.0},
        {"Env 2 level", 1, src::kLfo1, param_id::envLevel(1), 1.0},
        {"Env 2 attack", 1, src::kVelocity, param_id::envAttack(1), 0.1},
        {"Env 1 release", 1, src::kModWheel, param_id::envRelease(0), 0.1},
        {"LFO 2 rate", 1, src::kModWheel, param_id::lfoRate(1), 0.1},
        {"a generator's Both input", 1, src::kModWheel, param_id::funcBoth(1), 0.3},
        {"sequencer rate", 1, src::kModWheel, 10000, 0.25},
        {"an operator level", 1, src::kLfo1, param_id::oscLevel(0), 1.0},
    };
    for (const auto& c : kCases) {
        g.generation = c.generation;
        // The same Genome is reused for every case, so roles are recomputed after each generation
        // change.
        EXPECT_NEAR(depthCap(g, rolesOf(g), c.source, c.id), c.want, 1e-12) << c.label;
    }
}

// wakeSource gets a source ready for use by editing its own parameters. It logs each edit as a
// value change with byMove false, and leaves a source alone when the user touched it or something
// already uses it.
TEST_F(RoutingMoves, WakeSource) {
    // g is taken by value, so every call starts from the same state. When the script runs out, the
    // draws continue from the engine.
    const auto wake = [&](Genome g, dsp::ModSource source, std::vector<std::uint64_t> draws) {
        Rng rng = Rng::replaying(draws);
        g.changes.clear();
        wakeSource(g, context, source, rng, g.changes);
        return g;
    };
    const auto changed = [](const Genome& g) {
        std::vector<std::uint32_t> ids;
        for (const Change& c : g.changes) {
            EXPECT_EQ(c.kind, change_kind::kValue);
            EXPECT_FALSE(c.byMove);
            ids.push_back(c.id);
        }
        return ids;
    };

    // Env 2 at its defaults takes a shape; touched or already used, it does not.
    Genome env = base;
    // Env 2 needs a raised level so that its untouched timing parameters are the only thing left
    // at their defaults.
    env.values[param_id::envLevel(1)] = 100.0;
    EXPECT_EQ(changed(wake(env, src::kEnv2, {})),
              (std::vector<std::uint32_t>{param_id::envAttack(1), param_id::envDecay(1), param_id::envSustain(1),
                                          param_id::envRelease(1)}));
    Genome touched = env;
    touched.values[param_id::envRelease(1)] += 1.0;
    EXPECT_TRUE(changed(wake(touched, src::kEnv2, {})).empty());
    Genome used = env;
    used.rows.push_back({src::kEnv2, param_id::kFilterFreq, 0.3});
    EXPECT_TRUE(changed(wake(used, src::kEnv2, {})).empty());
    const Genome shaped = wake(env, src::kEnv2, {kLowest, kLowest, kLowest});
    // Env 2's release is copied from Env 1's release, not drawn.
    EXPECT_EQ(shaped.value(param_id::envRelease(1), 0), env.value(param_id::envRelease(0), -1))
        << "Env 2's release takes Env 1's";

    // An LFO at level 15 is raised, unless a macro holds its level up.
    Genome lfo = base;
    lfo.values[param_id::lfoLevel(0)] = 15.0;
    const Genome raised = wake(lfo, src::kLfo1, {kLowest});
    // With the lowest draw the level lands on 50, the bottom of the range it is raised into.
    EXPECT_EQ(raised.value(param_id::lfoLevel(0), 0), 50.0);
    // A macro row onto the LFO's level counts as holding it up, so no change is logged.
    lfo.rows.push_back({src::kMacro1, param_id::lfoLevel(0), 1.0});
    EXPECT_TRUE(changed(wake(lfo, src::kLfo1, {})).empty());

    // A sequencer with one active step and length 2 gets 8 new steps.
    Genome seq = base;
    // Only steps with a magnitude above 1 count as notes. The length goes from 2 to 8, and steps 8
    // to 15 keep their values.
    for (std::uint32_t i = 0; i < 16; ++i) seq.values[param_id::seqStepValue(i)] = 0.0;
    seq.values[param_id::seqStepValue(0)] = 50.0;
    seq.values[param_id::seqStepValue(13)] = 0.5;  // not above 1: no note
    seq.values[param_id::kSeqLength] = 2.0;
    const Genome filled = wake(seq, src::kSeq, {});
    EXPECT_EQ(filled.value(param_id::kSeqLength, 0), 8.0);
    for (std::uint32_t i = 8; i < 16; ++i)
        EXPECT_EQ(filled.value(param_id::seqStepValue(i), -1), seq.value(param_id::seqStepValue(i), -2)) << i;
    // Rests drawn for all eight steps still leave two notes.
    const Genome rests = wake(seq, src::kSeq, std::vector<std::uint64_t>(8, kLowest));
    int notes = 0;
    // Even when all eight draws ask for rests, two of the first eight steps still hold notes.
    for (std::uint32_t i = 0; i < 8; ++i) notes += std::abs(rests.value(param_id::seqStepValue(i), 0)) > 1.0 ? 1 : 0;
    EXPECT_EQ(notes, 2);

    // Function generators: Trig mode stays; a free one that nothing feeds
    // fires on notes (u < 0.7) or cycles.
    Genome func = base;
    func.values[param_id::funcLevel(0)] = 80.0;
    func.values[param_id::funcMode(0)] = 0.0;
    EXPECT_TRUE(changed(wake(func, src::kFunc1, {})).empty());
    func.values[param_id::funcMode(0)] = 1.0;
    // A wake through Func 1's end-of-rise gate still edits generator 1. A draw of 0, below 0.7,
    // puts it in mode 0 to fire on notes.
    EXPECT_EQ(wake(func, src::kFunc1EndOfRise, {kLowest}).value(param_id::funcMode(0), -1), 0.0);
    // kHigh gives 0.9375, which is not below 0.7, so the generator stays in mode 1 and cycle is
    // switched on.
    const Genome cycling = wake(func, src::kFunc1, {kHigh});
    EXPECT_EQ(cycling.value(param_id::funcMode(0), -1), 1.0);
    EXPECT_EQ(cycling.value(param_id::funcCycle(0), -1), 1.0);
    // A row feeding the generator's trigger counts as feeding it, so nothing changes.
    func.rows.push_back({src::kModWheel, param_id::funcTrig(0), 1.0});
    EXPECT_TRUE(changed(wake(func, src::kFunc1, {})).empty());
}

// pairing returns a depth range and a sign for a source on a destination, or nullopt where that
// source should not drive it. The answer depends on the destination's current value: cutoff
// brightness, carrier level, mix wetness, LFO rate and sync, and sequencer level.
TEST_F(RoutingMoves, PairingTable) {
    struct Case {
        const char* label;
        dsp::ModSource source;
        std::uint32_t id;
        std::vector<std::pair<std::uint32_t, double>> values;  // set on the Genome first
        std::optional<Pairing> want;
    };
    const Sign kPlus = Sign::Positive, kMinus = Sign::Negative, kEither = Sign::Either;
    // Cutoffs are built from normalized positions, so the cases follow the cutoff's normalized
    // scale, not its plain units.
    const double dark = plain(param_id::kFilterFreq, 0.2);
    const double bright = plain(param_id::kFilterFreq, 0.7);
    const double open = plain(param_id::kFilterFreq, 0.8);
    const std::vector<Case> kCases = {
        {"envelope opens a dark cutoff",
         src::kEnv2,
         param_id::kFilterFreq,
         {{param_id::kFilterFreq, dark}},
         Pairing{0.15, 0.5, kPlus}},
        {"envelope on a bright resonant cutoff",
         src::kEnv2,
         param_id::kFilterFreq,
         {{param_id::kFilterFreq, bright}, {param_id::kFilterQ, 80}},
         Pairing{0.1, 0.15, kEither}},
        {"wheel on an open cutoff",
         src::kModWheel,
         param_id::kFilterFreq,
         {{param_id::kFilterFreq, open}},
         Pairing{0.2, 0.4, kEither}},
        {"note on the cutoff", src::kNote, param_id::kFilterFreq, {}, Pairing{0.1, 0.25, kEither}},
        {"gates drive nothing", src::kFunc1EndOfRise, param_id::kFilterFreq, {}, std::nullopt},
        {"velocity on a quiet carrier",
         src::kVelocity,
         param_id::oscLevel(1),
         {{param_id::oscLevel(1), 60}},
         Pairing{0.15, 0.35, kPlus}},
        {"velocity on a loud carrier",
         src::kVelocity,
         param_id::oscLevel(1),
         {{param_id::oscLevel(1), 75}},
         std::nullopt},
        {"envelope on a modulating operator", src::kEnv2, param_id::oscLevel(0), {}, Pairing{0.15, 0.35, kPlus}},
        {"wheel on a weak modulator", src::kModWheel, param_id::oscLevel(0), {{param_id::kCrossMod, 5}}, std::nullopt},
        {"LFO on a carrier", src::kLfo1, param_id::oscLevel(3), {}, Pairing{0.05, 0.12, kEither}},
        {"envelope on a deep modulator's warp",
         src::kEnv2,
         param_id::oscWarp(0),
         {{param_id::oscLevel(0), 100}, {param_id::kCrossMod, 60}},
         Pairing{0.06, 0.18, kEither}},
        {"bend on cross-mod", src::kPitchBend, param_id::kCrossMod, {}, Pairing{0.3, 0.6, kEither}},
        {"wheel on a high cross-mod", src::kModWheel, param_id::kCrossMod, {{param_id::kCrossMod, 50}}, std::nullopt},
        {"velocity on detune", src::kVelocity, param_id::kDetune, {}, std::nullopt},
        {"velocity on a generator's rise", src::kVelocity, 9000, {}, Pairing{0.05, 0.15, kMinus}},
        {"macro on a dry delay", src::kMacro1, param_id::fxMix(1), {{param_id::fxMix(1), 40}}, Pairing{0.3, 0.6, kPlus}},
        {"macro on a wet delay",
         src::kMacro1,
         param_id::fxMix(1),
         {{param_id::fxMix(1), 60}},
         Pairing{0.3, 0.6, kMinus}},
        {"macro on the first distortion knob", src::kMacro1 + 1, param_id::kKesKnob1, {}, Pairing{0.3, 0.6, kEither}},
        {"macro on a distortion knob that changes meaning", src::kMacro1, param_id::kKesKnob2, {}, std::nullopt},
        {"macro on the reverb size", src::kMacro1, param_id::kHalSize, {}, std::nullopt},
        {"slow free LFO on an effect",
         src::kLfo2,
         param_id::kBrannockDepth,
         {{param_id::lfoSync(1), 0}, {param_id::lfoRate(1), 2}},
         Pairing{0.05, 0.15, kEither}},
        {"fast LFO on an effect",
         src::kLfo2,
         param_id::kBrannockDepth,
         {{param_id::lfoSync(1), 0}, {param_id::lfoRate(1), 2.5}},
         std::nullopt},
        {"synced LFO on an effect",
         src::kLfo1,
         param_id::kBrannockDepth,
         {{param_id::lfoSync(0), 1}, {param_id::lfoRate(0), 1}},
         std::nullopt},
        {"wheel on a quiet sequencer",
         src::kModWheel,
         param_id::kSeqLevel,
         {{param_id::kSeqLevel, 40}},
         Pairing{0.4, 0.7, kPlus}},
        {"wheel on a loud sequencer", src::kModWheel, param_id::kSeqLevel, {{param_id::kSeqLevel, 41}}, std::nullopt},
        {"any other destination", src::kModWheel, param_id::kSpread, {}, std::nullopt},
    };
    for (const auto& c : kCases) {
        // Each case starts from a fresh copy of base, so values set in one case never leak into
        // the next.
        Genome g = base;
        for (const auto& [id, v] : c.values) g.values[id] = v;
        const auto got = pairing(g, rolesOf(g), rig, c.source, c.id);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.label;
        if (!got) continue;
        EXPECT_NEAR(got->lo, c.want->lo, 1e-12) << c.label;
        EXPECT_NEAR(got->hi, c.want->hi, 1e-12) << c.label;
        EXPECT_EQ(got->sign, c.want->sign) << c.label;
    }
}

// Add labels read "source -> destination". Each move carries its category, family, flag, target
// ids and selection weight.
TEST_F(RoutingMoves, RowAddingMove) {
    const auto moves = collect(base);
    const Move* m = find(moves, "Velocity -> Op2 FM");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->category, Category::Modulation);
    EXPECT_EQ(m->family, 0);
    EXPECT_FALSE(m->flag) << "velocity rows are not flagged";
    EXPECT_EQ(m->ids, std::vector<std::uint32_t>{param_id::oscLevel(1)});
    // Source 5 * destination 2 (a carrier) * 0.25 * 1.5 (velocity on a level).
    EXPECT_DOUBLE_EQ(m->weight, 5.0 * 2.0 * 0.25 * 1.5);

    Genome child = base;
    Rng rng = Rng::replaying(std::vector<std::uint64_t>{kLowest});
    // One output is used for the magnitude. kLowest takes the bottom of the range, and the
    // expected depth is 1.5 times that 0.15.
    m->apply(child, rng);
    EXPECT_EQ(rng.drawCount(), 1u) << "velocity wakes nothing; + takes no sign draw";
    ASSERT_NE(child.row(src::kVelocity, param_id::oscLevel(1)), nullptr);
    EXPECT_DOUBLE_EQ(child.row(src::kVelocity, param_id::oscLevel(1))->depth, 1.5 * 0.15);
    // The change log records a new row with old depth 0, the new depth, and byMove true.
    EXPECT_EQ(child.changes.back(),
              (Change{change_kind::kRowAdded, param_id::oscLevel(1), src::kVelocity, 0.0, 1.5 * 0.15, true, {}}));

    // A bipolar source draws its sign after the magnitude.
    const Move* lfo = find(moves, "LFO 1 -> Op4 FM");
    ASSERT_NE(lfo, nullptr);
    Genome other = base;
    other.values[param_id::lfoLevel(0)] = 100.0;
    // The first output picks the magnitude (the bottom, 0.05) and the second picks the sign; kHigh
    // gives negative.
    Rng signs = Rng::replaying(std::vector<std::uint64_t>{kLowest, kHigh});
    lfo->apply(other, signs);
    EXPECT_DOUBLE_EQ(other.row(src::kLfo1, param_id::oscLevel(3))->depth, -1.5 * 0.05);
}

// Moves are offered per source by usage. Among macros the least-used one is offered, with ties
// going to the first. Controllers are offered only when the parent uses one. A source may have at
// most six rows, and a destination three (four for the cutoff).
TEST_F(RoutingMoves, SourcesAndDestinations) {
    const auto sourcesOf = [](const std::vector<Move>& moves) {
        std::set<std::string> out;
        for (const Move& m : moves)
            if (kindOf(m) == Kind::Add) out.insert(m.label.substr(0, m.label.find(" -> ")));
        return out;
    };
    const std::string macro1 = sourceName(rig, src::kMacro1);
    const std::string macro4 = sourceName(rig, src::kMacro1 + 3);

    Genome g = base;
    EXPECT_TRUE(sourcesOf(collect(g)).count(macro1)) << "equal counts pick the first macro";
    for (auto [s, n] : {std::pair{8, 2}, {9, 1}, {10, 1}})
        for (int i = 0; i < n; ++i)
            g.rows.push_back({static_cast<dsp::ModSource>(s), 2002u + 16u * static_cast<std::uint32_t>(i), 0.1});
    auto names = sourcesOf(collect(g));
    EXPECT_TRUE(names.count(macro4));
    EXPECT_FALSE(names.count(macro1));

    const std::string cc1 = sourceName(rig, src::kController1);
    EXPECT_FALSE(sourcesOf(collect(base)).count(cc1));
    Genome player = base;
    player.rows.push_back({static_cast<dsp::ModSource>(src::kController1 + 2), param_id::oscWarp(0), 0.2});
    EXPECT_TRUE(sourcesOf(collect(base, player)).count(cc1)) << "controllers come with the parent";

    // A source with six rows is not offered.
    Genome busy = base;
    for (std::uint32_t id : {param_id::oscWarp(0), param_id::oscWarp(1), param_id::oscWarp(3), param_id::kCrossMod,
                             param_id::kDetune, param_id::kFoldAmount})
        busy.rows.push_back({src::kVelocity, id, 0.2});
    EXPECT_FALSE(sourcesOf(collect(busy)).count("Velocity"));

    // Env 1 only drives timbre.
    for (const Move& m : collect(base)) {
        if (kindOf(m) != Kind::Add || m.label.rfind("Env 1 -> ", 0) != 0) continue;
        const std::uint32_t id = m.ids[0];
        // Env 1's Add moves may name only these timbre ids or an operator's warp.
        const bool timbre = id == 2129 || id == 2134 || id == 3002 || isOpWarp(id) || id == 2001;
        EXPECT_TRUE(timbre) << m.label;
    }

    // A filter that is off offers none of its parameters.
    Genome off = base;
    off.values[param_id::kFilterType] = 0.0;
    // While the filter type is 0, no move may name ids 3002 to 3004.
    for (const Move& m : collect(off)) EXPECT_TRUE(m.ids.empty() || (m.ids[0] < 3002 || m.ids[0] > 3004)) << m.label;

    // A destination with three rows (four for the cutoff) takes no more.
    Genome full = base;
    for (dsp::ModSource s : {src::kEnv1, src::kLfo1, src::kLfo2}) full.rows.push_back({s, param_id::kDetune, 0.02});
    // With three rows already on kDetune, no Add move may name id 2131.
    for (const Move& m : collect(full)) EXPECT_FALSE(kindOf(m) == Kind::Add && m.ids[0] == 2131) << m.label;
}

TEST_F(RoutingMoves, RowAndAddLimits) {
    // Rows are spread over five controllers and consecutive ids from 5003, so no
    // source-destination pair repeats.
    const auto filled = [&](std::size_t rows) {
        Genome g = base;
        for (std::size_t i = 0; i < rows; ++i)
            g.rows.push_back({static_cast<dsp::ModSource>(src::kController1 + i % 5),
                              5003u + static_cast<std::uint32_t>(i / 5), 0.1});
        return g;
    };
    const auto with39 = collect(filled(39));
    EXPECT_GT(countOf(with39, Kind::Add), 0);
    EXPECT_GT(countOf(with39, Kind::Scene), 0);
    const auto with40 = collect(filled(40));
    // At 40 rows the genome takes no new rows, so adds and scenes vanish; depth edits and removals
    // remain.
    EXPECT_EQ(countOf(with40, Kind::Add), 0);
    EXPECT_EQ(countOf(with40, Kind::Scene), 0);
    EXPECT_GT(countOf(with40, Kind::Depth), 0);
    EXPECT_GT(countOf(with40, Kind::Removal), 0);

    // The per-child limits count the child's own log.
    struct Case {
        const char* label;
        std::uint32_t kind;
        int logged;
        std::array<bool, 4> offered;  // add, scene, depth, removal
    };
    const Scales s = scalesFor(1);
    // The per-child limits come from Scales and count entries in the child's own change log. Using
    // up the adds also blocks scenes, while depth changes and removals are limited separately.
    const Case kCases[] = {
        {"one add short of the limit", change_kind::kRowAdded, s.maxRowsAdded - 1, {true, true, true, true}},
        {"adds used up", change_kind::kRowAdded, s.maxRowsAdded, {false, false, true, true}},
        {"depth changes used up", change_kind::kDepthChanged, s.maxDepthChanges, {true, true, false, true}},
        {"removals used up", change_kind::kRowRemoved, s.maxRowsRemoved, {true, true, true, false}},
    };
    for (const auto& c : kCases) {
        Genome g = filled(4);
        for (int i = 0; i < c.logged; ++i)
            g.changes.push_back(Change{c.kind, param_id::kBrannockDepth, src::kController1, 0, 0, true, {}});
        const auto moves = collect(g);
        const Kind kinds[] = {Kind::Add, Kind::Scene, Kind::Depth, Kind::Removal};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(countOf(moves, kinds[k]) > 0, c.offered[k]) << c.label << " kind " << k;
    }

    Context off = context;
    // With the Modulation category disabled, collection adds nothing at all.
    off.enabled[categoryIndex(Category::Modulation)] = false;
    std::vector<Move> none;
    collectRoutingMoves(base, rolesOf(base), off, scalesFor(1), base, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(RoutingMoves, Scenes) {
    // The order and the repeats are part of the result: with no pitch rows, every vibrato, blip
    // and arpeggio scene is offered, and "Wheel vibrato" appears twice.
    EXPECT_EQ(sceneLabels(collect(base)),
              (std::vector<std::string>{"LFO 1 vibrato", "Wheel vibrato", "LFO 2 vibrato", "Wheel vibrato",
                                        "Env 2 pitch blip", "Seq arpeggio", "LFO 1 tremolo", "LFO 2 tremolo"}));
    Genome pitched = base;
    // A single pitch row removes every pitch scene, leaving only tremolo.
    pitched.rows.push_back({src::kNote, param_id::oscPitch(0), 0.05});
    EXPECT_EQ(sceneLabels(collect(pitched)), (std::vector<std::string>{"LFO 1 tremolo", "LFO 2 tremolo"}));

    // A used LFO gets tremolo while slow, never twice on the same carrier.
    Genome used = pitched;
    used.rows.push_back({src::kLfo1, param_id::kFilterFreq, 0.05});
    // Id 7000 is LFO 1's rate. Tremolo is still offered at rate 8 and dropped at 8.5.
    used.values[7000] = 8.0;
    EXPECT_EQ(sceneLabels(collect(used)), (std::vector<std::string>{"LFO 1 tremolo", "LFO 2 tremolo"}));
    used.values[7000] = 8.5;
    EXPECT_EQ(sceneLabels(collect(used)), (std::vector<std::string>{"LFO 2 tremolo"}));
    // LFO 2 already drives Op4's level, so its tremolo is dropped as well.
    used.rows.push_back({src::kLfo2, param_id::oscLevel(3), 0.05});
    EXPECT_TRUE(sceneLabels(collect(used)).empty());

    // Wheel vibrato: pressure when the parent (not the child) plays it.
    const auto performer = [&](const Genome& parent) {
        const auto moves = collect(base, parent);
        Genome child = base;
        Rng rng(7);
        find(moves, "Wheel vibrato")->apply(child, rng);
        return child.rows.back();
    };
    Genome presser = base;
    presser.rows.push_back({src::kPressure, param_id::kFilterFreq, 0.2});
    EXPECT_EQ(performer(base).source, src::kModWheel);
    EXPECT_EQ(performer(presser).source, src::kPressure);
    EXPECT_EQ(performer(presser).target, param_id::lfoLevel(0));
    EXPECT_EQ(performer(presser).depth, 1.0);

    // The third arpeggio: length 8, steps 1 to 8 set, the rest zero, all gates open.
    const auto moves = collect(base);
    const Move* arp = find(moves, "Seq arpeggio");
    ASSERT_NE(arp, nullptr);
    Genome child = base;
    for (std::uint32_t i = 0; i < 16; ++i) {
        child.values[param_id::seqStepValue(i)] = 33.0;
        child.values[param_id::seqStepGate(i)] = 0.0;
    }
    // The first output 2 picks the third pattern; kLowest supplies the next draw.
    Rng rng = Rng::replaying(std::vector<std::uint64_t>{2, kLowest});
    arp->apply(child, rng);
    EXPECT_EQ(child.value(param_id::kSeqLength, 0), 8.0);
    const double kPattern[] = {0, 0, 12, 0, 7, 0, 12, 0};
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Pattern values are semitones scaled so that 12 equals 100. Steps past the length are
        // cleared to 0, and every gate opens.
        EXPECT_NEAR(child.value(param_id::seqStepValue(i), -1), i < 8 ? kPattern[i] * 100.0 / 12.0 : 0.0, 1e-12) << i;
        EXPECT_EQ(child.value(param_id::seqStepGate(i), -1), 1.0) << i;
    }
    // The arpeggio drives the pitch of each non-idle operator at the sequencer's pitch cap of
    // 0.25.
    for (std::uint32_t id : {param_id::oscPitch(0), param_id::oscPitch(1), param_id::oscPitch(3)})
        EXPECT_EQ(child.row(src::kSeq, id)->depth, 0.25) << id;
}

// Only some rows get depth or removal moves, and the expected lists pin which ones and in what
// order. A depth move redraws within the row's cap, removes the row when the result falls below
// 0.02, and logs either a depth change or a removal.
TEST_F(RoutingMoves, RowEdits) {
    Genome g = base;
    g.rows = {{src::kLfo1, param_id::kFilterFreq, -0.025},  {src::kModWheel, param_id::oscLevel(1), 1.0},
              {src::kVelocity, param_id::oscPitch(3), 0.3}, {src::kEnv2, param_id::kFilterFreq, 0.3},
              {src::kModWheel, param_id::kSeqClock, 0.5},   {src::kNote, param_id::oscLevel(0), 0.4}};
    g.values[param_id::kFilterFreq] = plain(param_id::kFilterFreq, 0.3);  // a dark cutoff
    const auto moves = collect(g);
    std::vector<std::string> depths, removals;
    for (const Move& m : moves) {
        if (kindOf(m) == Kind::Depth) depths.push_back(m.label);
        if (kindOf(m) == Kind::Removal) removals.push_back(m.label);
    }
    EXPECT_EQ(depths, (std::vector<std::string>{"LFO 1 -> Freq depth", "Velocity -> Pitch 4 depth",
                                                "Env 2 -> Freq depth", "Note -> Op1 FM depth"}));
    EXPECT_EQ(removals, (std::vector<std::string>{"no LFO 1 -> Freq", "no Wheel -> Op2 FM"}));
    EXPECT_FALSE(find(moves, "no Wheel -> Op2 FM")->flag) << "latent sources are not flagged";

    // Rescaled below 0.02, a row goes, logged as a removal.
    Genome child = g;
    Rng rng = Rng::replaying(std::vector<std::uint64_t>{kLowest});
    // The lowest draw rescales -0.025 to below 0.02, so the row is removed and logged with its old
    // depth and new depth 0.
    find(moves, "LFO 1 -> Freq depth")->apply(child, rng);
    EXPECT_EQ(child.row(src::kLfo1, param_id::kFilterFreq), nullptr);
    EXPECT_EQ(child.changes.back(),
              (Change{change_kind::kRowRemoved, param_id::kFilterFreq, src::kLfo1, -0.025, 0.0, true, {}}));
    // A row whose cap is 0 goes whatever the draw.
    Rng high = Rng::replaying(std::vector<std::uint64_t>{kHigh});
    find(moves, "Velocity -> Pitch 4 depth")->apply(child, high);
    EXPECT_EQ(child.row(src::kVelocity, param_id::oscPitch(3)), nullptr);
    // Otherwise the depth is rescaled within the cap.
    Rng middle = Rng::replaying(std::vector<std::uint64_t>{kMiddle});
    find(moves, "Env 2 -> Freq depth")->apply(child, middle);
    // A middle draw scales the depth by 1.05.
    EXPECT_DOUBLE_EQ(child.row(src::kEnv2, param_id::kFilterFreq)->depth, 0.3 * 1.05);
    EXPECT_EQ(child.changes.back().kind, change_kind::kDepthChanged);
    // Removing a row that is already gone logs depth 0.
    Rng any(1);
    // This row went earlier, so the removal logs an old depth of 0.
    find(moves, "no LFO 1 -> Freq")->apply(child, any);
    EXPECT_EQ(child.changes.back(),
              (Change{change_kind::kRowRemoved, param_id::kFilterFreq, src::kLfo1, 0.0, 0.0, true, {}}));
}

// Collection uses no randomness: equal inputs must give the same moves, with the same labels,
// weights and ids in the same order.
TEST_F(RoutingMoves, SameInputsSameList) {
    Genome g = base;
    g.rows = {{src::kLfo1, param_id::kFilterFreq, 0.2}, {src::kEnv2, param_id::oscLevel(0), 0.3}};
    const auto a = collect(g);
    const auto b = collect(g);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].label, b[i].label);
        EXPECT_EQ(a[i].weight, b[i].weight);
        EXPECT_EQ(a[i].ids, b[i].ids);
    }
}

}  // namespace
}  // namespace tarnwick::genetics::detail
