// LFO moves: what each LFO offers, the rate windows, the waveform limits,
// division steps, phase wrap, delay, and the retrigger and sync toggles.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <cmath>
#include <map>

namespace tarnwick::genetics::detail::testing {
namespace {

class LfoMoves : public SectionTest {
protected:
    // A Genome whose LFO n feeds the given destinations.
    static Genome feeding(int n, std::initializer_list<std::uint32_t> destinations) {
        Genome g;
        // Each row takes modulation source 3 + n, so LFO 0 and LFO 1 get distinct sources, at a
        // depth of 0.5.
        for (const std::uint32_t d : destinations) g.rows.push_back({static_cast<dsp::ModSource>(3 + n), d, 0.5});
        return g;
    }
    // The value of the move's parameter after applying it from `old`.
    double after(const Genome& base, const std::string& label, double old, std::initializer_list<std::uint64_t> draws) {
        // Returns -1 when no move has that label, after recording the failure.
        const std::vector<Move> moves = collect(lfoMoves, base);
        const Move* m = named(moves, label);
        EXPECT_NE(m, nullptr) << label;
        if (m == nullptr) return -1.0;
        Genome g = base;
        // Only the move's first id is seeded with `old`, so multi-id moves are read back through
        // that id alone.
        g.values[m->ids[0]] = old;
        return applied(*m, g, draws).value(m->ids[0], -1.0);
    }
};

TEST_F(LfoMoves, OfferedByModeAndUse) {
    Scales plain = scalesFor(1);
    plain.structural = false;
    struct Case {
        const char* label;
        Genome genome;
        bool structural;
        std::vector<std::string> want;
    };
    Genome free1 = feeding(0, {param_id::kFilterFreq});
    Genome synced2 = feeding(1, {param_id::kBrannockDepth});
    synced2.values = {{param_id::lfoSync(1), 1.0}, {param_id::lfoRetrigger(1), 0.5}};
    Genome synced1 = feeding(0, {param_id::kFilterFreq});
    synced1.values = {{param_id::lfoSync(0), 0.5}, {param_id::lfoRetrigger(0), 1.0}};
    const Case kCases[] = {
        {"no rows", {}, true, {}},
        {"free, not retriggered",
         free1,
         true,
         {"LFO 1 rate", "LFO 1 shape", "LFO 1 skew", "LFO 1 warp", "LFO 1 retrigger", "LFO 1 sync"}},
        {"synced and retriggered",
         synced2,
         true,
         {"LFO 2 division", "LFO 2 shape", "LFO 2 skew", "LFO 2 warp", "LFO 2 phase", "LFO 2 delay", "LFO 2 retrigger",
          "LFO 2 sync"}},
        {"synced without the structural switch",
         synced1,
         false,
         {"LFO 1 shape", "LFO 1 skew", "LFO 1 warp", "LFO 1 phase", "LFO 1 delay"}},
    };
    // Turning the structural switch off drops the retrigger and sync toggles. Retrigger values of
    // 0.5 and 1.0 both bring in the phase and delay moves.
    for (const auto& c : kCases)
        EXPECT_EQ(labelsOf(collect({lfoMoves}, c.genome, c.genome, c.structural ? scalesFor(1) : plain)), c.want)
            << c.label;

    struct Record {
        double weight;
        bool flag;
        std::int32_t family;
        std::vector<std::uint32_t> ids;
    };
    // The expected records follow the order in which moves are collected. The two toggles share
    // family 8 and list every id they may write: retrigger also lists phase, while sync also lists
    // division and rate.
    const Record kRecords[] = {
        {2, true, 0, {param_id::lfoDivision(1)}},
        {2, true, 0, {param_id::lfoShape(1)}},
        {1, true, 0, {param_id::lfoSkew(1)}},
        {0.7, true, 0, {param_id::lfoWarp(1)}},
        {1, false, 0, {param_id::lfoPhase(1)}},
        {1.5, false, 0, {param_id::lfoDelay(1)}},
        {0.5, false, 8, {param_id::lfoRetrigger(1), param_id::lfoPhase(1)}},
        {0.3, true, 8, {param_id::lfoSync(1), param_id::lfoDivision(1), param_id::lfoRate(1)}},
    };
    const std::vector<Move> moves = collect(lfoMoves, synced2);
    ASSERT_EQ(moves.size(), std::size(kRecords));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].category, Category::Modulation) << moves[i].label;
        EXPECT_EQ(moves[i].weight, kRecords[i].weight) << moves[i].label;
        EXPECT_EQ(moves[i].flag, kRecords[i].flag) << moves[i].label;
        EXPECT_EQ(moves[i].family, kRecords[i].family) << moves[i].label;
        EXPECT_EQ(moves[i].ids, kRecords[i].ids) << moves[i].label;
    }
}

TEST_F(LfoMoves, RateStaysInTheWindowOfWhatItModulates) {
    struct Case {
        const char* label;
        std::initializer_list<std::uint32_t> destinations;
        double old;
        std::uint64_t direction;
        double want;
    };
    // The windows, read from the cases, are pitch 3.5 to 7.5, effect 0.05 to 4.0, and anything
    // else 0.1 to 8.0. Pitch wins when an LFO feeds both pitch and an effect. For example, 20 ×
    // 2.1^1.5 ≈ 60.9 is capped at 7.5.
    const Case kCases[] = {
        {"pitch wins over effect, top", {param_id::kBrannockDepth, param_id::oscPitch(0)}, 20.0, kUp, 7.5},
        {"pitch, bottom", {param_id::oscPitch(1)}, 3.6, kDown, 3.5},
        {"effect, top", {param_id::kBrannockDepth}, 3.0, kUp, 4.0},
        {"effect, bottom", {param_id::kBrannockDepth}, 0.06, kDown, 0.05},
        {"operator level counts as other, top", {param_id::oscLevel(0)}, 20.0, kUp, 8.0},
        {"other, bottom", {param_id::kFilterFreq}, 0.12, kDown, 0.1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(after(feeding(0, c.destinations), "LFO 1 rate", c.old, {at(0.5), c.direction}), c.want) << c.label;
    // Inside the window the rate moves by f^E, f = U(1.4, 2.8), up or down.
    const double f = 1.4 + 0.5 * (2.8 - 1.4);
    EXPECT_DOUBLE_EQ(after(feeding(0, {param_id::kFilterFreq}), "LFO 1 rate", 1.0, {at(0.5), kUp}), std::pow(f, 1.5));
    EXPECT_DOUBLE_EQ(after(feeding(0, {param_id::kFilterFreq}), "LFO 1 rate", 4.0, {at(0.5), kDown}),
                     4.0 * std::pow(1.0 / f, 1.5));
}

TEST_F(LfoMoves, WaveformLimits) {
    // Magnitude draws of 0 give 15 * E = 22.5 at the first generation.
    struct Case {
        const char* label;
        std::initializer_list<std::uint32_t> destinations;
        const char* move;
        double old;
        std::uint64_t sign;
        double want;
    };
    // With a step of 22.5, shape 70 + 22.5 = 92.5 is capped at 80 only when the LFO feeds an
    // operator level or pitch. Going down from 90 gives 67.5, which the cap leaves alone. Skew and
    // warp are clamped to the range 10 to 90.
    const Case kCases[] = {
        {"shape capped for an operator level", {param_id::oscLevel(0)}, "LFO 1 shape", 70, kUp, 80},
        {"shape capped for an operator pitch", {param_id::oscPitch(1)}, "LFO 1 shape", 70, kUp, 80},
        {"shape capped only from above", {param_id::oscLevel(0)}, "LFO 1 shape", 90, kDown, 67.5},
        {"shape free elsewhere", {param_id::kFilterFreq, param_id::kBrannockDepth}, "LFO 1 shape", 70, kUp, 92.5},
        {"skew top", {param_id::kFilterFreq}, "LFO 1 skew", 85, kUp, 90},
        {"skew bottom", {param_id::kFilterFreq}, "LFO 1 skew", 20, kDown, 10},
        {"warp inside", {param_id::kFilterFreq}, "LFO 1 warp", 50, kDown, 27.5},
        {"warp top", {param_id::kFilterFreq}, "LFO 1 warp", 80, kUp, 90},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(after(feeding(0, c.destinations), c.move, c.old, {c.sign, at(0)}), c.want) << c.label;
}

TEST_F(LfoMoves, DivisionStepsStayBetweenOneBarAndAThirtySecond) {
    Genome g = feeding(1, {param_id::kFilterFreq});
    g.values[param_id::lfoSync(1)] = 1.0;
    struct Case {
        double old;
        std::uint64_t direction;
        std::uint64_t distance;  // raw pick: 0 one place, 1 two places
        double want;
    };
    // Divisions stay within 3 to 17 and clamp at both ends: 4 moved down two places gives 3, not
    // 2. A value of 8.5 is first rounded to 9, then moved one place to 10.
    const Case kCases[] = {
        {3, kDown, 0, 3},  {4, kDown, 1, 3},  {17, kUp, 0, 17},
        {16, kUp, 1, 17},  {8.5, kUp, 0, 10},  // rounds half away from zero
        {10, kDown, 1, 8},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(after(g, "LFO 2 division", c.old, {c.direction, c.distance}), c.want) << c.old;
}

TEST_F(LfoMoves, PhaseWrapsAndDelayJumpsOrStretches) {
    Genome g = feeding(0, {param_id::kFilterFreq});
    // Retrigger on is needed for the phase and delay moves to be offered.
    g.values[param_id::lfoRetrigger(0)] = 1.0;
    struct Case {
        const char* move;
        double old;
        std::initializer_list<std::uint64_t> draws;
        double want;
    };
    // The phase step is 15 at draw 0 and 32.5 at draw 0.5, and it wraps past 100: 90 + 15 = 105
    // becomes 5. A delay below 50 jumps to U(200, 1500). A larger delay is scaled by U(1.5, 2.0),
    // up or down, with no exponent: 100 × 1.75 = 175 at draw 0.5.
    const Case kCases[] = {
        {"LFO 1 phase", 90, {at(0)}, 5},       // 90 + 15 wraps
        {"LFO 1 phase", 10, {at(0.5)}, 42.5},  // + 32.5
        {"LFO 1 delay", 0, {at(0.5)}, 850},    // U(200, 1500)
        {"LFO 1 delay", 49.9, {at(0)}, 200},
        {"LFO 1 delay", 100, {at(0), kUp}, 150},
        {"LFO 1 delay", 100, {at(0), kDown}, 100 / 1.5},
        {"LFO 1 delay", 100, {at(0.5), kUp}, 175},  // no exponent
    };
    for (const auto& c : kCases) EXPECT_DOUBLE_EQ(after(g, c.move, c.old, c.draws), c.want) << c.move << " " << c.old;
}

TEST_F(LfoMoves, RetriggerAndSyncToggles) {
    struct Write {
        std::uint32_t id;
        double value;
    };
    struct Case {
        const char* label;
        int lfo;
        const char* move;
        std::map<std::uint32_t, double> values;
        std::vector<Write> want;
    };
    // Turning retrigger on also resets the phase to 0, while turning it off writes only the
    // toggle. Syncing maps a rate to a division: 2 Hz goes to 8, 1 Hz to 5, and out-of-range rates
    // go to 17 or 3. A zero rate keeps the default of 8. Freeing maps back the other way: division
    // 3 gives 0.5 Hz, and 8.4 rounds to 8, which gives 2 Hz.
    const Case kCases[] = {
        {"retrigger on restarts the phase",
         0,
         "LFO 1 retrigger",
         {{param_id::lfoRetrigger(0), 0}, {param_id::lfoPhase(0), 40}},
         {{param_id::lfoRetrigger(0), 1}, {param_id::lfoPhase(0), 0}}},
        {"retrigger off keeps the phase",
         1,
         "LFO 2 retrigger",
         {{param_id::lfoRetrigger(1), 1}, {param_id::lfoPhase(1), 40}},
         {{param_id::lfoRetrigger(1), 0}}},
        {"2 Hz syncs to 1/4",
         0,
         "LFO 1 sync",
         {{param_id::lfoRate(0), 2}},
         {{param_id::lfoSync(0), 1}, {param_id::lfoDivision(0), 8}}},
        {"1 Hz syncs to 1/2",
         1,
         "LFO 2 sync",
         {{param_id::lfoRate(1), 1}},
         {{param_id::lfoSync(1), 1}, {param_id::lfoDivision(1), 5}}},
        {"50 Hz syncs to the fastest allowed",
         0,
         "LFO 1 sync",
         {{param_id::lfoRate(0), 50}},
         {{param_id::lfoSync(0), 1}, {param_id::lfoDivision(0), 17}}},
        {"0.1 Hz syncs to the slowest allowed",
         0,
         "LFO 1 sync",
         {{param_id::lfoRate(0), 0.1}},
         {{param_id::lfoSync(0), 1}, {param_id::lfoDivision(0), 3}}},
        {"no rate keeps the default",
         0,
         "LFO 1 sync",
         {{param_id::lfoRate(0), 0}},
         {{param_id::lfoSync(0), 1}, {param_id::lfoDivision(0), 8}}},
        {"1 bar frees at 0.5 Hz",
         0,
         "LFO 1 sync",
         {{param_id::lfoSync(0), 1}, {param_id::lfoDivision(0), 3}},
         {{param_id::lfoSync(0), 0}, {param_id::lfoRate(0), 0.5}}},
        {"1/32T frees at 24 Hz",
         1,
         "LFO 2 sync",
         {{param_id::lfoSync(1), 0.5}, {param_id::lfoDivision(1), 18}},
         {{param_id::lfoSync(1), 0}, {param_id::lfoRate(1), 24}}},
        {"a fractional division rounds",
         0,
         "LFO 1 sync",
         {{param_id::lfoSync(0), 1}, {param_id::lfoDivision(0), 8.4}},
         {{param_id::lfoSync(0), 0}, {param_id::lfoRate(0), 2}}},
    };
    for (const auto& c : kCases) {
        Genome g = feeding(c.lfo, {param_id::kFilterFreq});
        g.values = c.values;
        const std::vector<Move> moves = collect(lfoMoves, g);
        const Move* m = named(moves, c.move);
        ASSERT_NE(m, nullptr) << c.label;
        std::uint64_t draws = 0;
        // The empty draw list and the draw counter together prove that toggles take no random
        // draws.
        const Genome out = applied(*m, g, {}, &draws);
        EXPECT_EQ(draws, 0u) << c.label;
        // The change log lists writes in the order the toggle makes them, with the toggle itself
        // first.
        ASSERT_EQ(out.changes.size(), c.want.size()) << c.label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(out.changes[i].id, c.want[i].id) << c.label;
            EXPECT_DOUBLE_EQ(out.changes[i].after, c.want[i].value) << c.label;
        }
    }
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
