// Moves that change which effect is heard or what kind of effect it is,
// re-seeding the settings that go with the new choice.
#include "genetics/EffectSwitchMoves.h"

#include "genetics/MoveDraws.h"
#include "genetics/RigValues.h"
#include "params/ParamDesc.h"
#include "params/ParamIds.h"

#include <array>
#include <cmath>
#include <vector>

namespace tarnwick::genetics::detail {

namespace {

using namespace param_id;

std::vector<std::uint32_t> idRange(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Distortion algorithms a type move may land on: the gentle ones first,
// then the wilder ones that boldness unlocks. "THRU" never.
constexpr std::array<std::int32_t, 5> kGentleAlgorithms = {1, 2, 3, 12, 11};
constexpr std::array<std::int32_t, 8> kBoldAlgorithms = {5, 7, 8, 6, 10, 4, 9, 13};

// Where a knob of a newly chosen algorithm is drawn, U(lo, hi); a knob the
// algorithm does not read keeps its value. The ranges keep within the
// guard's limits on the knobs (floors for the loud algorithms, caps on the
// degrader's rate and bits), so a fresh choice needs no repair.
struct KnobDraw {
    bool drawn;
    double lo, hi;
};
constexpr KnobDraw kKept{false, 0, 0};
constexpr std::array<std::array<KnobDraw, 3>, 14> kKnobDraws{{
    {{kKept, kKept, kKept}},                              // 0 THRU
    {{{true, 10, 30}, kKept, kKept}},                     // 1 FUZZ
    {{{true, 15, 45}, kKept, kKept}},                     // 2 SATURATE
    {{{true, 25, 50}, {true, 0, 25}, kKept}},             // 3 DISTORT
    {{{true, 0, 30}, {true, 50, 100}, {true, 50, 100}}},  // 4 CLIP
    {{{true, 0, 15}, kKept, kKept}},                      // 5 WARP
    {{{true, 10, 60}, {true, 10, 60}, {true, 0, 10}}},    // 6 DEGRADE
    {{{true, 20, 50}, {true, 5, 40}, {true, 0, 30}}},     // 7 RINGMOD
    {{{true, 20, 50}, {true, 10, 50}, {true, 20, 60}}},   // 8 X NOISE
    {{{true, 50, 100}, {true, 20, 60}, {true, 0, 40}}},   // 9 OCTAVER
    {{{true, 20, 50}, {true, 5, 30}, kKept}},             // 10 WAVY
    {{{true, 15, 40}, {true, 0, 50}, kKept}},             // 11 RECTIFY
    {{{true, 20, 50}, {true, 20, 60}, {true, 40, 80}}},   // 12 TUBE CLIP
    {{{true, 10, 40}, {true, 30, 90}, {true, 50, 100}}},  // 13 NERD RAGE
}};
static_assert(kKnobDraws.size() == 14);

// A modulation-effect mode's main settings: three it is judged untouched
// by, and the values seeded into an untouched mode, in write order.
struct Seed {
    std::uint32_t id;
    double lo, hi;
    bool signedDraw;  // sign drawn first, then the magnitude
};
struct ModeSeeds {
    std::array<std::uint32_t, 3> watched;
    std::array<Seed, 4> seeds;
    std::size_t count;
};
constexpr std::array<ModeSeeds, 4> kModeSeeds{{
    {{kLunFlangeDepth, kLunFlangeRate, kLunFlangeManual},  // 0 Flanger
     {{{kLunFlangeDepth, 30, 60, false}, {kLunFlangeRate, 0.05, 0.3, false}, {kLunFlangeFeedback, -30, -15, false}}},
     3},
    {{kLunChorusDepth, kLunChorusRate, kLunChorusTime},  // 1 Chorus
     {{{kLunChorusDepth, 25, 55, false}, {kLunChorusRate, 0.15, 0.35, false}, {kLunChorusTime, 18, 28, false}}},
     3},
    {{kLunVaporDepth, kLunVaporRate, kLunVaporTime},  // 2 Diffusor
     {{{kLunVaporDepth, 20, 60, false},
       {kLunVaporRate, 0.05, 0.3, false},
       {kLunVaporTime, 30, 70, false},
       {kLunVaporDiffusion, 40, 70, false}}},
     4},
    {{kLunShiftDepth, kLunShiftRate, kLunShiftAmount},  // 3 Freq Shift
     {{{kLunShiftDepth, 5, 20, false}, {kLunShiftRate, 0.05, 0.3, false}, {kLunShiftAmount, 5, 30, true}}},
     3},
}};

// How likely each bypassed effect is to be switched in, by effect id.
constexpr std::array<double, 6> kEffectInWeights = {
    1.0,  // 0 multiband compressor
    2.0,  // 1 delay
    3.0,  // 2 reverb
    3.0,  // 3 modulation effect
    2.0,  // 4 distortion
    1.5,  // 5 phaser
};

// Whether any watched setting has left its default; one the rig does not
// know counts as at its default.
bool touchedSinceDefault(const Genome& g, const ParameterRig& rig, const std::array<std::uint32_t, 3>& ids) {
    for (const std::uint32_t id : ids) {
        const ParamDesc* d = descOf(rig, id);
        if (d != nullptr && std::abs(g.value(id, 0.0) - d->defaultValue) > 0.000000001) return true;
    }
    return false;
}

// Switches effect e in with a fresh, moderate setting; the draws follow
// the order of the writes.
void switchIn(Genome& g, const ParameterRig& rig, Rng& rng, int e) {
    const auto w = [&](std::uint32_t id, double v) { put(g, rig, id, v); };
    w(param_id::fxBypass(e), 0.0);
    switch (e) {
    case 0:
        w(param_id::fxMix(0), 100.0);
        w(kBrannockDepth, 60.0);
        w(kBrannockTime, 50.0);
        w(kBrannockDown, 80.0);
        w(kBrannockUp, 30.0);
        break;
    case 1:
        w(param_id::fxMix(1), rng.uniform(25.0, 40.0));
        w(kEchDivL, 8.0);
        w(kEchDivR, 6.0);
        w(kEchTimeL, 500.0);
        w(kEchTimeR, 375.0);
        w(kEchRegen, rng.uniform(-18.0, -10.0));
        w(kEchLoCut, 150.0);
        w(kEchHiCut, 5000.0);
        w(kEchSaturation, 0.0);
        w(kEchDepth, rng.uniform(0.0, 5.0));
        w(kEchWidth, 100.0);
        break;
    case 2:
        w(param_id::fxMix(2), rng.uniform(15.0, 35.0));
        w(kHalAlgorithm, rng.pick(0, 2));
        w(kHalTime, rng.uniform(1.5, 4.0));
        w(kHalSize, rng.uniform(35.0, 60.0));
        w(kHalPreDelay, rng.uniform(0.0, 20.0));
        w(kHalDiffusion, 2.0);
        w(kHalRolloff, 1.0);
        break;
    case 3:
        w(param_id::fxMix(3), rng.uniform(30.0, 60.0));
        w(kLunMode, 1.0);  // chorus
        w(kLunChorusDepth, rng.uniform(25.0, 55.0));
        w(kLunChorusRate, rng.uniform(0.15, 0.35));
        w(kLunChorusTime, rng.uniform(18.0, 28.0));
        w(kLunChorusFeedback, -60.0);
        w(kLunChorusMode, rng.pick(0, 1));
        break;
    case 4: {
        w(param_id::fxMix(4), rng.uniform(40.0, 80.0));
        switch (rng.pick(0, 2)) {
        case 0:
            w(kKesAlgorithm, 1.0);  // FUZZ
            w(kKesKnob1, rng.uniform(10.0, 25.0));
            break;
        case 1:
            w(kKesAlgorithm, 2.0);  // SATURATE
            w(kKesKnob1, rng.uniform(15.0, 35.0));
            break;
        default:
            w(kKesAlgorithm, 3.0);  // DISTORT
            w(kKesKnob1, rng.uniform(25.0, 45.0));
            w(kKesKnob2, rng.uniform(0.0, 20.0));
            break;
        }
        break;
    }
    case 5:
        w(param_id::fxMix(5), rng.uniform(40.0, 70.0));
        w(kCvBInput, 2.0);
        break;
    default: break;
    }
}

}  // namespace

void kessanTypeMove(const CatalogueState& s, Builder& builder) {
    const std::int32_t current = roundedInt(s.genome.value(kKesAlgorithm, 0.0), 0);
    std::vector<std::int32_t> candidates;
    for (const std::int32_t a : kGentleAlgorithms)
        if (a != current) candidates.push_back(a);
    if (s.boldness > 0.0)
        for (const std::int32_t a : kBoldAlgorithms)
            if (a != current) candidates.push_back(a);

    Move move;
    move.category = Category::Effects;
    move.weight = 0.8 * s.boldness + 0.7;
    move.flag = true;
    move.family = family::kEffectType;
    // Knobs 2 and 3 are rewritten as well, but only these two count as
    // touched when later moves are weighted.
    move.ids = {kKesAlgorithm, kKesKnob1};
    move.label = "Kessan type";
    move.apply = [candidates, rig = &s.rig](Genome& g, Rng& rng) {
        const std::int32_t algorithm =
            candidates[static_cast<std::size_t>(rng.pick(0, static_cast<std::int32_t>(candidates.size()) - 1))];
        put(g, *rig, kKesAlgorithm, algorithm);
        constexpr std::array<std::uint32_t, 3> kKnobs = {kKesKnob1, kKesKnob2, kKesKnob3};
        std::array<double, 3> knob{};
        for (std::size_t i = 0; i < 3; ++i) knob[i] = g.value(kKnobs[i], 0.0);
        if (algorithm >= 0 && algorithm < static_cast<std::int32_t>(kKnobDraws.size()))
            for (std::size_t i = 0; i < 3; ++i) {
                const KnobDraw& d = kKnobDraws[static_cast<std::size_t>(algorithm)][i];
                if (d.drawn) knob[i] = rng.uniform(d.lo, d.hi);
            }
        for (std::size_t i = 0; i < 3; ++i) put(g, *rig, kKnobs[i], knob[i]);
    };
    builder.add(std::move(move));
}

void reverbTypeMove(const CatalogueState&, Builder& builder) {
    // One of the two other algorithms, with equal chance.
    builder.param(
        Category::Effects, 0.5, kHalAlgorithm, "Reverb type",
        [](const Genome&, Rng& rng, double current) {
            const std::int32_t c = roundedInt(current, 0);
            const std::int32_t k = rng.pick(0, 1);
            return static_cast<double>(k < c ? k : k + 1);
        },
        true, family::kEffectType);
}

void lunesseModeMove(const CatalogueState& s, Builder& builder) {
    const std::int32_t current = roundedInt(s.genome.value(kLunMode, 0.0), -1);
    std::vector<std::int32_t> candidates;
    for (std::int32_t m = 0; m < 4; ++m)
        if (m != current && (m < 3 || s.boldness > 0.0)) candidates.push_back(m);

    Move move;
    move.category = Category::Effects;
    move.weight = 0.8 * s.boldness + 0.7;
    move.flag = true;
    move.family = family::kEffectType;
    move.ids = idRange(kLunMode, kLunShiftStereo);
    move.label = "Lunesse mode";
    move.apply = [candidates, rig = &s.rig](Genome& g, Rng& rng) {
        const std::int32_t mode =
            candidates[static_cast<std::size_t>(rng.pick(0, static_cast<std::int32_t>(candidates.size()) - 1))];
        put(g, *rig, kLunMode, mode);
        if (mode < 0 || mode > 3) return;
        // A mode the patch has already shaped keeps its settings; an
        // untouched one starts from a musical setting instead of the
        // defaults, which are mostly inaudible.
        const ModeSeeds& m = kModeSeeds[static_cast<std::size_t>(mode)];
        if (touchedSinceDefault(g, *rig, m.watched)) return;
        for (std::size_t i = 0; i < m.count; ++i) {
            const Seed& seed = m.seeds[i];
            put(g, *rig, seed.id, seed.signedDraw ? signedStep(rng, seed.lo, seed.hi) : rng.uniform(seed.lo, seed.hi));
        }
    };
    builder.add(std::move(move));
}

void effectSwitchMoves(const CatalogueState& s, Builder& builder) {
    if (!s.structural) return;
    int active = 0;
    std::vector<int> candidates;
    std::vector<double> weights;
    std::vector<std::uint32_t> ids;
    for (int e = 0; e < 6; ++e) {
        const double bypass = s.genome.value(param_id::fxBypass(e), 0.0);
        if (bypass < 0.5) ++active;
        if (!(bypass >= 0.5)) continue;
        candidates.push_back(e);
        weights.push_back(kEffectInWeights[static_cast<std::size_t>(e)]);
        for (std::uint32_t k = 0; k < param_id::kFxStride; ++k) ids.push_back(param_id::fxParam(e, k));
    }
    // Breeding switches effects in only while fewer than three are heard.
    if (active >= 3) return;

    Move move;
    move.category = Category::Effects;
    move.weight = 1.5 * s.boldness + 1.0;
    move.flag = true;
    move.family = family::kEffectSwitch;
    move.ids = std::move(ids);
    move.label = "Effect in";
    move.apply = [candidates, weights, rig = &s.rig](Genome& g, Rng& rng) {
        const int i = weightedPick(rng, weights);
        switchIn(g, *rig, rng, candidates[static_cast<std::size_t>(i < 0 ? 0 : i)]);
    };
    builder.add(std::move(move));
}

}  // namespace tarnwick::genetics::detail
