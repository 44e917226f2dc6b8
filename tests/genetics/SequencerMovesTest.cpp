// Sequencer moves: what the sequencer offers, step rewrites with and
// without quantisation, clock, length and direction choices that never
// repeat the current value, gate and slew limits.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <map>
#include <set>

namespace tarnwick::genetics::detail::testing {
namespace {

// Fixture for the sequencer section: each test builds a genome with one modulation row and reads
// back what a named "Seq" move writes.
class SequencerMoves : public SectionTest {
protected:
    // Builds a genome whose only row runs `source` into `destination` at amount 0.5, with no graph
    // set and the given values; the tests feed sources 27 and 28 to get moves and 23 to get none.
    static Genome feeding(int source, std::uint32_t destination, std::map<std::uint32_t, double> values = {}) {
        Genome g;
        g.rows.push_back({static_cast<dsp::ModSource>(source), destination, 0.5});
        g.values = std::move(values);
        return g;
    }
    // The value the move leaves in its parameter.
    double after(const Genome& g, const char* label, std::initializer_list<std::uint64_t> draws,
                 std::int32_t generation = 1) {
        // Collects the sequencer moves at this generation and applies the first one labelled
        // `label` to a copy of `g`, replaying `draws` as the raw outputs.
        const std::vector<Move> moves = collect(sequencerMoves, g, generation);
        const Move* m = named(moves, label);
        EXPECT_NE(m, nullptr) << label;
        // Returns -1.0 when the label is missing, after the failure is recorded, and also falls
        // back to -1.0 when the move's first id has no value in the result.
        return m == nullptr ? -1.0 : applied(*m, g, draws).value(m->ids[0], -1.0);
    }
    // Seeded variant for sweeps: the same lookup, but the move draws from an Rng built from `seed`
    // instead of a replayed script, so many seeds can show which values a move can reach.
    double after(const Genome& g, const char* label, std::uint64_t seed, std::int32_t generation) {
        const std::vector<Move> moves = collect(sequencerMoves, g, generation);
        const Move* m = named(moves, label);
        EXPECT_NE(m, nullptr) << label;
        if (m == nullptr) return -1.0;
        Genome out = g;
        Rng rng(seed);
        m->apply(out, rng);
        return out.value(m->ids[0], -1.0);
    }
};

// Checks which sequencer moves are offered for each routing and clock mode, and the attributes
// they share.
TEST_F(SequencerMoves, Offered) {
    Scales plain = scalesFor(1);
    plain.structural = false;
    const Genome free = feeding(28, param_id::oscPitch(0));  // the gate alone still counts
    // A sync value of 0.5 already counts as synced: "Seq division" replaces "Seq rate" in the list
    // below.
    const Genome synced = feeding(27, param_id::kFilterFreq, {{param_id::kSeqSync, 0.5}});
    // Source 23 into a pitch gets no sequencer moves at all.
    EXPECT_EQ(labelsOf(collect(sequencerMoves, feeding(23, param_id::oscPitch(0)))), std::vector<std::string>{});
    EXPECT_EQ(labelsOf(collect(sequencerMoves, free)),
              (std::vector<std::string>{"Seq steps", "Seq rate", "Seq length", "Seq direction", "Seq gate",
                                        "Seq slew"}));
    EXPECT_EQ(labelsOf(collect(sequencerMoves, synced)),
              (std::vector<std::string>{"Seq steps", "Seq division", "Seq length", "Seq direction", "Seq gate",
                                        "Seq slew"}));
    // With structural scales off, rate or division, length and direction drop out, leaving only
    // steps, gate and slew.
    EXPECT_EQ(labelsOf(collect({sequencerMoves}, synced, synced, plain)),
              (std::vector<std::string>{"Seq steps", "Seq gate", "Seq slew"}));

    const std::vector<Move> moves = collect(sequencerMoves, free);
    std::vector<std::uint32_t> steps;
    // The steps move lists all sixteen step ids, 10032 through 10047, here with no length set.
    for (std::uint32_t id = 10032; id <= 10047; ++id) steps.push_back(id);
    EXPECT_EQ(moves[0].ids, steps);
    // The weights follow the order of the free list; every move is also flagged, in family 0 and
    // in the Modulation category.
    const double kWeights[] = {2, 1.5, 1, 0.7, 0.7, 0.5};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].weight, kWeights[i]) << moves[i].label;
        EXPECT_TRUE(moves[i].flag) << moves[i].label;
        EXPECT_EQ(moves[i].family, 0) << moves[i].label;
        EXPECT_EQ(moves[i].category, Category::Modulation) << moves[i].label;
    }
}

// Drives "Seq steps" with scripted draws and compares the change log exactly, so every step
// written, repeats included, must appear in order.
TEST_F(SequencerMoves, StepsMoveOneToThreeStepsAndQuantiseForPitch) {
    // E = 1 makes the step a plain U(20, 40): at(0.25) is 25, at(0) is 20.
    Scales scales = scalesFor(1);
    scales.stepExponent = 1.0;
    // Shadows the fixture's pair-based Write so that cases can name the id and the value.
    struct Write {
        std::uint32_t id;
        double after;
    };
    struct Case {
        const char* label;
        Genome genome;
        std::initializer_list<std::uint64_t> draws;  // count, then per step: which, sign, magnitude
        std::vector<Write> want;
    };
    // Trace of the first case: count 0 gives one step, which 0 picks step 0, kUp goes up and
    // at(0.25) gives 25, so 10 becomes 35, which a pitch target snaps to 33.333333333333336 while
    // gate rows and level targets keep 35. At the edges, 95 + 20 ends at 100 and -90 - 25 at -100.
    // Count 1 gives two steps and count 2 three; an unset step starts from 0, so step 3 goes to
    // 20, then 40. With length 4 a raw pick of 7 lands on step 3, and with no length no pick is
    // drawn and every step hits step 1.
    const Case kCases[] = {
        {"pitch lands on a semitone",
         feeding(27, param_id::oscPitch(0), {{param_id::kSeqLength, 16}, {param_id::seqStepValue(0), 10}}),
         {0, 0, kUp, at(0.25)},
         {{param_id::seqStepValue(0), 33.333333333333336}}},
        {"gate rows are not quantised",
         feeding(28, param_id::oscPitch(0), {{param_id::kSeqLength, 16}, {param_id::seqStepValue(0), 10}}),
         {0, 0, kUp, at(0.25)},
         {{param_id::seqStepValue(0), 35}}},
        {"a level target is not quantised",
         feeding(27, param_id::oscLevel(0), {{param_id::kSeqLength, 16}, {param_id::seqStepValue(0), 10}}),
         {0, 0, kUp, at(0.25)},
         {{param_id::seqStepValue(0), 35}}},
        {"tops out at 100",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqLength, 16}, {param_id::seqStepValue(1), 95}}),
         {0, 1, kUp, at(0)},
         {{param_id::seqStepValue(1), 100}}},
        {"quantised, bottoms out at -100",
         feeding(27, param_id::oscPitch(1), {{param_id::kSeqLength, 16}, {param_id::seqStepValue(0), -90}}),
         {0, 0, kDown, at(0.25)},
         {{param_id::seqStepValue(0), -100}}},
        {"a step hit twice moves on",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqLength, 16}}),
         {1, 3, kUp, at(0), 3, kUp, at(0)},
         {{param_id::seqStepValue(3), 20}, {param_id::seqStepValue(3), 40}}},
        {"the length bounds the steps",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqLength, 4}}),
         {0, 7, kDown, at(0)},
         {{param_id::seqStepValue(3), -20}}},
        {"no length: step 1 three times",
         feeding(27, param_id::kFilterFreq),
         {2, kUp, at(0), kUp, at(0), kUp, at(0)},
         {{param_id::seqStepValue(0), 20}, {param_id::seqStepValue(0), 40}, {param_id::seqStepValue(0), 60}}},
    };
    for (const auto& c : kCases) {
        const std::vector<Move> moves = collect({sequencerMoves}, c.genome, c.genome, scales);
        const Move* m = named(moves, "Seq steps");
        ASSERT_NE(m, nullptr) << c.label;
        std::uint64_t draws = 0;
        const Genome out = applied(*m, c.genome, c.draws, &draws);
        // The move must take exactly the scripted outputs: an extra draw or an unused one fails
        // the case.
        EXPECT_EQ(draws, c.draws.size()) << c.label;
        ASSERT_EQ(out.changes.size(), c.want.size()) << c.label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(out.changes[i].id, c.want[i].id) << c.label;
            // Values are compared exactly here, not with the relative tolerance of expectWrites.
            EXPECT_EQ(out.changes[i].after, c.want[i].after) << c.label;
        }
    }
}

// Applies the rate, division, gate and slew moves at generation 1 and checks the single value each
// one leaves.
TEST_F(SequencerMoves, ClockGateAndSlew) {
    struct Case {
        const char* label;
        Genome genome;
        const char* move;
        std::initializer_list<std::uint64_t> draws;
        double want;
    };
    // At the first generation E = 1.5: a gate step of at(0) is 15.
    const Case kCases[] = {
        {"rate doubles", feeding(27, param_id::kFilterFreq, {{param_id::kSeqRate, 4}}), "Seq rate", {kUp}, 8},
        {"rate halves", feeding(27, param_id::kFilterFreq, {{param_id::kSeqRate, 4}}), "Seq rate", {kDown}, 2},
        {"division 4 down stays",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqSync, 1}, {param_id::kSeqDivision, 4}}),
         "Seq division",
         {kDown, 0},
         4},
        {"division 5 down two lands on 4",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqSync, 1}, {param_id::kSeqDivision, 5}}),
         "Seq division",
         {kDown, 1},
         4},
        {"division 17 up stays",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqSync, 1}, {param_id::kSeqDivision, 17}}),
         "Seq division",
         {kUp, 0},
         17},
        {"division 10 up two",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqSync, 1}, {param_id::kSeqDivision, 10}}),
         "Seq division",
         {kUp, 1},
         12},
        {"gate 99 up ends at 98",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqGateLength, 99}}),
         "Seq gate",
         {kUp, at(0)},
         98},
        {"gate 10 down ends at 2",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqGateLength, 10}}),
         "Seq gate",
         {kDown, at(0)},
         2},
        {"gate inside",
         feeding(27, param_id::kFilterFreq, {{param_id::kSeqGateLength, 50}}),
         "Seq gate",
         {kDown, at(0)},
         35},
        {"slew 0 without a target", feeding(27, param_id::kFilterFreq, {{param_id::kSeqSlew, 0}}), "Seq slew", {kUp}, 0},
        {"slew 0 for gate rows", feeding(28, param_id::oscPitch(0), {{param_id::kSeqSlew, 0}}), "Seq slew", {kUp}, 0},
        {"slew floor for a pitch", feeding(27, param_id::oscPitch(0), {{param_id::kSeqSlew, 0}}), "Seq slew", {kUp}, 2},
        {"slew floor for a level",
         feeding(27, param_id::oscLevel(0), {{param_id::kSeqSlew, 1}}),
         "Seq slew",
         {kDown},
         2},
        {"slew above the floor", feeding(27, param_id::oscLevel(0), {{param_id::kSeqSlew, 10}}), "Seq slew", {kDown}, 5},
    };
    // Rate doubles or halves on the sign alone, so 4 becomes 8 or 2. Division takes a sign and
    // then a count, raw 0 for one step and 1 for two: 4 - 1 and 5 - 2 both end at 4, 17 + 1 stays
    // 17, and 10 + 2 gives 12. Gate moves by 15, so 50 - 15 gives 35, while 99 + 15 ends at 98 and
    // 10 - 15 at 2. Slew stays 0 for a filter target or a gate row, rises to a floor of 2 for
    // pitch or level, and halves above it, so 10 becomes 5.
    for (const auto& c : kCases) EXPECT_EQ(after(c.genome, c.move, c.draws), c.want) << c.label;
}

// Checks that "Seq length" picks a whole bar, 4, 8, 12 or 16, other than the current one.
TEST_F(SequencerMoves, LengthPicksAnotherWholeBar) {
    struct Case {
        double length;
        std::initializer_list<std::uint64_t> draws;  // raw picks
        double want;
    };
    // A first raw pick indexes the bars 4, 8, 12, 16; when it hits the current length, a second
    // pick chooses among the other three in order, so from 8 the picks {1, 2} give 16. The script
    // {1, 3, 0} takes a third draw before landing on 4. A length of 5 is no bar, so any first pick
    // stands, and 16.4 counts as 16.
    const Case kCases[] = {
        {8, {1, 0}, 4}, {8, {1, 1}, 12}, {8, {1, 2}, 16},   {8, {1, 3, 0}, 4},  // a repeat picks among the others
        {4, {0, 0}, 8}, {12, {2, 1}, 8}, {16, {3, 2}, 12},  {8, {0}, 4},
        {5, {0}, 4},    {5, {3}, 16},    {16.4, {3, 0}, 4},  // rounds to 16
    };
    for (const auto& c : kCases)
        EXPECT_EQ(after(feeding(27, param_id::kFilterFreq, {{param_id::kSeqLength, c.length}}), "Seq length", c.draws),
                  c.want)
            << c.length;

    // Across 200 seeds no run repeats the current length; a whole-bar length reaches the three
    // others, while 5 reaches all four bars.
    for (const double length : {4.0, 8.0, 12.0, 16.0, 5.0}) {
        std::set<double> seen;
        for (std::uint64_t seed = 0; seed < 200; ++seed)
            seen.insert(
                after(feeding(27, param_id::kFilterFreq, {{param_id::kSeqLength, length}}), "Seq length", seed, 1));
        EXPECT_EQ(seen.count(length), 0u) << length;
        EXPECT_EQ(seen.size(), length == 5.0 ? 4u : 3u) << length;
    }
}

// Checks that "Seq direction" never returns the current direction, both for cases scripted at
// generations 1 and 3 and for seeded sweeps.
TEST_F(SequencerMoves, DirectionNeverRepeats) {
    // The directions as stored values 0 to 3, in this order.
    enum { kFwd, kRev, kPend, kRand };
    struct Case {
        const char* label;
        double current;
        double length;
        std::int32_t generation;  // 1: B = 1, 3: B = 2
        std::uint64_t draw;
        double want;
    };
    // From forward a zero draw gives reverse, the first value once the current one is skipped; a
    // top draw ends on pendulum, the last weighted choice left. At length 2 pendulum is not
    // offered, so at(0.9) from forward lands on random. A stored 2.4 rounds to pendulum, and 7 is
    // treated as random.
    const Case kCases[] = {
        {"a zero draw skips the current", kFwd, 16, 1, at(0), kRev},
        {"a draw of 1 ends on the last weighted", kRand, 16, 1, kTop, kPend},
        {"two steps cannot swing", kFwd, 2, 1, at(0.9), kRand},
        {"boldness weights random", kRev, 16, 3, at(0.3), kPend},
        {"a fractional direction rounds", 2.4, 16, 1, at(0.49), kRev},
        {"out of range counts as random", 7, 16, 1, kTop, kPend},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(after(feeding(27, param_id::kFilterFreq,
                                {{param_id::kSeqLength, c.length}, {param_id::kSeqDirection, c.current}}),
                        "Seq direction", {c.draw}, c.generation),
                  c.want)
            << c.label;

    // The sweep covers lengths 1 to 3, where fewer choices remain, and 16, at both generations,
    // with 100 seeds for each start.
    for (const std::int32_t generation : {1, 3})
        for (const double length : {1.0, 2.0, 3.0, 16.0})
            for (int current = kFwd; current <= kRand; ++current) {
                std::set<double> seen;
                for (std::uint64_t seed = 0; seed < 100; ++seed)
                    seen.insert(after(feeding(27, param_id::kFilterFreq,
                                              {{param_id::kSeqLength, length}, {param_id::kSeqDirection, current}}),
                                      "Seq direction", seed, generation));
                EXPECT_EQ(seen.count(current), 0u) << current << " length " << length;
                // Below three steps no seed ever yields pendulum.
                if (length < 3) {
                    EXPECT_EQ(seen.count(kPend), 0u) << current << " length " << length;
                }
            }
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
