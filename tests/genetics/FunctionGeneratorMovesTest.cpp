// Function generator moves: which generators take part, the one mode
// switch each offers, and the limits of the time and response moves.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <map>

namespace tarnwick::genetics::detail::testing {
namespace {

// Fixture for these tests. Each genome is built with fromSource, so a generator takes part only
// through the row it feeds.
class FunctionGeneratorMoves : public SectionTest {
protected:
    // Builds a genome whose only row runs from the given source into the filter cutoff at depth
    // 0.5. It holds no values, so every generator parameter falls back to its default until a case
    // fills g.values.
    static Genome fromSource(int source) {
        Genome g;
        g.rows.push_back({static_cast<dsp::ModSource>(source), param_id::kFilterFreq, 0.5});
        return g;
    }
};

// Each case gives a source and generator values and expects the exact labels in order. Sources 23
// and 25 give Func 1 moves, 24 and 26 give Func 2 moves, and 27 gives none. Rise, fall and
// response always come first. The fourth move, a mode switch, depends on the values: mode 0 with
// cycle 0 offers "cycles", mode 0 with cycle 1 offers "one-shot", mode 1 offers "on note", and
// mode 2 offers no switch.
TEST_F(FunctionGeneratorMoves, OfferedByUseAndMode) {
    struct Case {
        const char* label;
        int source;
        std::map<std::uint32_t, double> values;
        std::vector<std::string> want;
    };
    const Case kCases[] = {
        {"no rows from a generator", 27, {}, {}},
        {"triggered, one-shot: offers cycling",
         23,
         {},
         {"Func 1 rise", "Func 1 fall", "Func 1 response", "Func 1 cycles"}},
        {"end-of-rise gate alone counts",
         26,
         {{param_id::funcCycle(1), 1}},
         {"Func 2 rise", "Func 2 fall", "Func 2 response", "Func 2 one-shot"}},
        {"free-running: offers note starts",
         25,
         {{param_id::funcCycle(0), 1}, {param_id::funcMode(0), 1}},
         {"Func 1 rise", "Func 1 fall", "Func 1 response", "Func 1 on note"}},
        {"a mode of neither kind: no switch",
         24,
         {{param_id::funcMode(1), 2}},
         {"Func 2 rise", "Func 2 fall", "Func 2 response"}},
    };
    for (const auto& c : kCases) {
        Genome g = fromSource(c.source);
        // The values map is replaced whole, so an empty map tests the defaults.
        g.values = c.values;
        EXPECT_EQ(labelsOf(collect(functionGeneratorMoves, g)), c.want) << c.label;
    }
    // With structural moves turned off, the same source-23 genome is expected to give three moves,
    // one fewer than the four listed for it above.
    Scales plain = scalesFor(1);
    plain.structural = false;
    EXPECT_EQ(collect({functionGeneratorMoves}, fromSource(23), fromSource(23), plain).size(), 3u);
}

// Checks each move's fields and the value it writes. Rise and fall take the at(0) draw before the
// direction, response takes the direction first, and switches take no draws. With a step of 30,
// response 10 down lands on -20, 60 up is held at 70 and -50 down at -70. Rise 1 down is held at 2
// and fall 20000 up at 10000. Weights are 2 for times, 1 for response and cycles, and 0.5 for the
// other switches. Family is 0 for continuous moves and 8 for switches.
TEST_F(FunctionGeneratorMoves, MoveValues) {
    struct Case {
        const char* label;
        int source;
        std::map<std::uint32_t, double> values;
        const char* move;
        std::initializer_list<std::uint64_t> draws;
        std::uint32_t id;
        double want;
        double weight;
        bool flag;
        std::int32_t family;
    };
    // At the first generation E = 1.5; magnitude draws of 0 give 20 * E = 30.
    const Case kCases[] = {
        {"rise of 1 lands on 2", 23, {{param_id::funcRise(0), 1}}, "Func 1 rise", {at(0), kDown}, 9000, 2, 2, true, 0},
        {"fall of 20000 lands on 10000",
         23,
         {{param_id::funcFall(0), 20000}},
         "Func 1 fall",
         {at(0), kUp},
         param_id::funcFall(0),
         10000,
         2,
         true,
         0},
        {"response 60 upwards lands on 70",
         24,
         {{param_id::funcResponse(1), 60}},
         "Func 2 response",
         {kUp, at(0)},
         param_id::funcResponse(1),
         70,
         1,
         true,
         0},
        {"response -50 downwards lands on -70",
         24,
         {{param_id::funcResponse(1), -50}},
         "Func 2 response",
         {kDown, at(0)},
         param_id::funcResponse(1),
         -70,
         1,
         true,
         0},
        {"response inside",
         24,
         {{param_id::funcResponse(1), 10}},
         "Func 2 response",
         {kDown, at(0)},
         param_id::funcResponse(1),
         -20,
         1,
         true,
         0},
        {"cycles", 23, {}, "Func 1 cycles", {}, param_id::funcCycle(0), 1, 1, true, 8},
        {"one-shot", 23, {{param_id::funcCycle(0), 0.5}}, "Func 1 one-shot", {}, param_id::funcCycle(0), 0, 0.5, true, 8},
        {"on note", 24, {{param_id::funcMode(1), 1}}, "Func 2 on note", {}, param_id::funcMode(1), 0, 0.5, false, 8},
    };
    for (const auto& c : kCases) {
        Genome g = fromSource(c.source);
        g.values = c.values;
        const std::vector<Move> moves = collect(functionGeneratorMoves, g);
        // ASSERT_NE leaves the whole test before a null m can be dereferenced.
        const Move* m = named(moves, c.move);
        ASSERT_NE(m, nullptr) << c.label;
        // Each move edits exactly one parameter id.
        EXPECT_EQ(m->ids, std::vector<std::uint32_t>{c.id}) << c.label;
        EXPECT_EQ(m->category, Category::Modulation) << c.label;
        EXPECT_EQ(m->weight, c.weight) << c.label;
        EXPECT_EQ(m->flag, c.flag) << c.label;
        EXPECT_EQ(m->family, c.family) << c.label;
        std::uint64_t draws = 0;
        // The draw count written through &draws must equal the list size, so a move that reads
        // more or fewer draws than the case supplies fails.
        const Genome out = applied(*m, g, c.draws, &draws);
        EXPECT_EQ(draws, c.draws.size()) << c.label;
        // The fallback -1 is not among the wanted values, so a move that leaves the id unset fails
        // here.
        EXPECT_EQ(out.value(c.id, -1), c.want) << c.label;
    }
}

}  // namespace
}  // namespace tarnwick::genetics::detail::testing
