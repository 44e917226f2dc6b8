// Moves on the settings of the active effects: wet mix, taking the effect
// out, and each effect's own sound parameters. Effects are visited by effect
// id, whatever their place in the chain; the moves that change an effect's
// kind are appended at their effect's place (EffectSwitchMoves.h).
#include "genetics/EffectSwitchMoves.h"
#include "genetics/MoveDraws.h"
#include "genetics/ValueMoves.h"

#include "params/ParamIds.h"
#include "params/ParamLookups.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tarnwick::genetics::detail {

namespace {

using namespace param_id;

// One row of an effect's own moves: an additive step U(lo, hi) * E up or
// down, or a multiplicative stretch by U(lo, hi)^E or its inverse, held
// within [floor, ceiling].
enum class Kind { Step, Stretch };
struct Row {
    const char* label;
    double weight;
    std::uint32_t id;
    Kind kind;
    double lo, hi;
    double floor, ceiling;
};

class Section {
public:
    Section(const CatalogueState& s, Builder& b) : s(s), builder(b) {}

    double parent(std::uint32_t id) const { return s.parent.value(id, 0.0); }
    double child(std::uint32_t id) const { return s.genome.value(id, 0.0); }

    // Nothing is built for a parameter the patch cannot hear.
    void own(const Row& r) {
        if (isInert(s.genome, s.roles, r.id)) return;
        const auto value = [r, e = s.stepExponent](const Genome&, Rng& rng, double c) {
            const double v =
                r.kind == Kind::Step ? c + signedStep(rng, r.lo, r.hi) * e : c * stretchFactor(rng, r.lo, r.hi, e);
            return v < r.floor ? r.floor : v > r.ceiling ? r.ceiling : v;
        };
        builder.param(Category::Effects, r.weight, r.id, r.label, value, true);
    }
    template <std::size_t N>
    void own(const std::array<Row, N>& rows) {
        for (const Row& r : rows) own(r);
    }

    void mixAndOut(int e, double ceiling) {
        const std::string name = titleCase(fxName(e));
        // Only a ceiling: the parameter's own range is the floor.
        const auto mix = [exponent = s.stepExponent, ceiling](const Genome&, Rng& rng, double c) {
            return std::min(c + signedStep(rng, 10.0, 20.0) * exponent, ceiling);
        };
        builder.param(Category::Effects, 2.0, param_id::fxMix(e), name + " mix", mix, true);
        builder.param(
            Category::Effects, 0.8, param_id::fxBypass(e), name + " out",
            [](const Genome&, Rng&, double) { return 1.0; }, true, family::kEffectSwitch);
    }

    // A choice moved one place either way; from an end it moves inwards.
    void neighbourChoice(std::uint32_t id, const char* label) {
        builder.param(
            Category::Effects, 0.4, id, label,
            [](const Genome&, Rng& rng, double current) {
                const std::int64_t c = roundedInt(current, 0);  // 64 bits: no overflow at the ends
                const std::int64_t d = rng.uniform(0.0, 1.0) < 0.5 ? 1 : -1;
                const std::int64_t n = c + d;
                return static_cast<double>(n >= 0 && n <= 2 ? n : c - d);
            },
            true);
    }

    void toggle(std::uint32_t id, const char* label) {
        builder.param(
            Category::Effects, 0.4, id, label, [](const Genome&, Rng&, double c) { return c >= 0.5 ? 0.0 : 1.0; },
            true);
    }

    void compressor() {
        mixAndOut(0, 100.0);
        own(std::array<Row, 7>{{
            {"Brannock depth", 1.5, kBrannockDepth, Kind::Step, 5, 12, 0, 100},
            // Held at 15 or above, or at the parent's time when that is lower.
            {"Brannock time", 1, kBrannockTime, Kind::Step, 10, 20, std::min(parent(kBrannockTime), 15.0), 100},
            {"Brannock down", 1, kBrannockDown, Kind::Step, 5, 12, 0, 100},
            {"Brannock up", 1, kBrannockUp, Kind::Step, 5, 12, 0, 100},
            {"Brannock low", 0.7, kBrannockLow, Kind::Step, 2, 4, -12, 12},
            {"Brannock mid", 0.7, kBrannockMid, Kind::Step, 2, 4, -12, 12},
            {"Brannock high", 0.7, kBrannockHigh, Kind::Step, 2, 4, -12, 12},
        }});
    }

    void delay() {
        // Mix, feedback, wow and saturation may grow beyond their usual
        // ceilings only as far as the parent already went.
        mixAndOut(1, std::max(parent(param_id::fxMix(1)), 70.0));
        own(std::array<Row, 6>{{
            {"Ech regen", 1.5, kEchRegen, Kind::Step, 3, 6, -30, std::max(parent(kEchRegen), -3.0)},
            {"Ech wow", 1, kEchDepth, Kind::Step, 2, 6, 0, std::max(parent(kEchDepth), 15.0)},
            {"Ech low cut", 0.8, kEchLoCut, Kind::Stretch, 1.2, 1.4, 100, 1500},
            {"Ech high cut", 0.8, kEchHiCut, Kind::Stretch, 1.2, 1.4, param_id::envAttack(0), param_id::ccNumber(0)},
            {"Ech saturation", 1, kEchSaturation, Kind::Step, 10, 20, 0, std::max(parent(kEchSaturation), 60.0)},
            {"Ech width", 0.7, kEchWidth, Kind::Step, 15, 30, 0, 100},
        }});
        if (child(kEchSync) < 0.5) {
            own(std::array<Row, 2>{{
                {"Ech time L", 0.8, kEchTimeL, Kind::Stretch, 1.33, 2, 40, param_id::kMasterLevel},
                {"Ech time R", 0.8, kEchTimeR, Kind::Stretch, 1.33, 2, 40, param_id::kMasterLevel},
            }});
        } else if (s.structural) {
            for (const std::uint32_t id : {kEchDivL, kEchDivR})
                builder.param(
                    Category::Effects, 0.8, id, "Ech time",
                    [](const Genome&, Rng& rng, double c) { return divisionStep(rng, c, 4, 17); }, true);
        }
    }

    void reverb() {
        mixAndOut(2, std::max(parent(param_id::fxMix(2)), 60.0));
        // The plate may use its whole range; the other algorithms stay
        // short of it unless the parent was already longer.
        const double timeCeiling = roundedInt(child(kHalAlgorithm), -1) == 0 ? 9.9 : std::max(parent(kHalTime), 7.0);
        own(std::array<Row, 3>{{
            {"Reverb time", 1.5, kHalTime, Kind::Step, 1, 2.5, 0.1, timeCeiling},
            {"Reverb size", 1, kHalSize, Kind::Step, 10, 20, 1, 99},
            {"Pre-delay", 0.8, kHalPreDelay, Kind::Step, 10, 30, 0, 200},
        }});
        if (!s.structural) return;
        reverbTypeMove(s, builder);
        neighbourChoice(kHalDiffusion, "Reverb tone");
        neighbourChoice(kHalRolloff, "Reverb tone");
    }

    void modulation() {
        mixAndOut(3, 100.0);
        // The shift may reach as far either way as the parent's did.
        const double shiftCap = std::max(std::abs(parent(kLunShiftAmount)), 30.0);
        struct ModeRow {
            std::int32_t mode;
            Row row;
        };
        const std::array<ModeRow, 17> rows{{
            {0, {"Flange depth", 1.5, kLunFlangeDepth, Kind::Step, 10, 20, 0, 100}},
            {0, {"Flange rate", 1, kLunFlangeRate, Kind::Stretch, 1.5, 2, 0.03, 2}},
            {0, {"Flange manual", 0.8, kLunFlangeManual, Kind::Step, 0.5, 1.5, -5, 5}},
            {0, {"Flange offset", 0.7, kLunFlangeOffset, Kind::Step, 10, 30, 0, 100}},
            {0, {"Flange regen", 1, kLunFlangeFeedback, Kind::Step, 3, 6, -60, -6.1}},
            {1, {"Chorus depth", 1.5, kLunChorusDepth, Kind::Step, 10, 20, 0, 100}},
            {1, {"Chorus rate", 1, kLunChorusRate, Kind::Stretch, 1.3, 1.5, 0.05, 0.5}},
            {1, {"Chorus time", 0.8, kLunChorusTime, Kind::Step, 3, 6, 10, 40}},
            {1, {"Chorus regen", 0.7, kLunChorusFeedback, Kind::Step, 5, 10, -60, -10}},
            {2, {"Diffusor depth", 1.5, kLunVaporDepth, Kind::Step, 10, 20, 0, 100}},
            {2, {"Diffusor rate", 1, kLunVaporRate, Kind::Stretch, 1.5, 2, 0.01, 5}},
            {2, {"Diffusor time", 0.8, kLunVaporTime, Kind::Step, 10, 20, 0, 100}},
            {2, {"Diffusion", 0.8, kLunVaporDiffusion, Kind::Step, 10, 20, 0, 100}},
            {3, {"Shift depth", 1, kLunShiftDepth, Kind::Step, 3, 8, 0, 100}},
            {3, {"Shift rate", 0.8, kLunShiftRate, Kind::Stretch, 1.5, 2, 0.01, 1}},
            {3, {"Shift amount", 1, kLunShiftAmount, Kind::Step, 3, 8, -shiftCap, shiftCap}},
            {3, {"Shift regen", 0.7, kLunShiftFeedback, Kind::Step, 10, 20, 0, 100}},
        }};
        const std::int32_t mode = roundedInt(child(kLunMode), -1);
        for (const ModeRow& r : rows)
            if (r.mode == mode) own(r.row);
        if (s.structural) lunesseModeMove(s, builder);
    }

    void distortion() {
        mixAndOut(4, 100.0);
        own(std::array<Row, 3>{{
            {"Kessan amount", 1.5, kKesKnob1, Kind::Step, 8, 15, 0, 100},
            {"Kessan knob 2", 0.8, kKesKnob2, Kind::Step, 8, 15, 0, 100},
            {"Kessan knob 3", 0.8, kKesKnob3, Kind::Step, 8, 15, 0, 100},
        }});
        if (s.structural) kessanTypeMove(s, builder);
    }

    void phaser() {
        mixAndOut(5, 100.0);
        own(std::array<Row, 6>{{
            {"Phaser rate", 1, kCvGen1Rate, Kind::Step, 1, 2, 1, 8},
            {"Phaser rate 2", 1, kCvGen2Rate, Kind::Step, 1, 2, 1, 8},
            {"Phaser depth", 1, kCvADepth, Kind::Step, 1, 2, 1, 10},
            {"Phaser depth B", 1, kCvBDepth, Kind::Step, 1, 2, 1, 10},
            {"Phaser regen", 0.8, kCvAFeedback, Kind::Step, 1, 2, 0, 9},
            {"Phaser regen B", 0.8, kCvBFeedback, Kind::Step, 1, 2, 0, 9},
        }});
        if (!s.structural) return;
        toggle(kCvAStages, "Phaser switch");
        toggle(kCvBStages, "Phaser switch");
    }

private:
    const CatalogueState& s;
    Builder& builder;
};

}  // namespace

void effectMoves(const CatalogueState& state, Builder& builder) {
    Section section(state, builder);
    using Effect = void (Section::*)();
    constexpr std::array<Effect, 6> kEffects = {
        &Section::compressor,  // 0
        &Section::delay,       // 1
        &Section::reverb,      // 2
        &Section::modulation,  // 3
        &Section::distortion,  // 4
        &Section::phaser,      // 5
    };
    for (int e = 0; e < 6; ++e)
        if (state.genome.value(param_id::fxBypass(e), 0.0) < 0.5) (section.*kEffects[static_cast<std::size_t>(e)])();
}

}  // namespace tarnwick::genetics::detail
