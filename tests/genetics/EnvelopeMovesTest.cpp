// Envelope moves: the sustain and attack thresholds, envelope 2's moves, and
// what each move writes for given raw draws.
#include "SectionFixture.h"
#include "params/ParamIds.h"

#include <cmath>
#include <set>

namespace tarnwick::genetics::detail {
namespace {

using namespace testing;

// No state of its own; everything comes from the section helpers.
class EnvelopeMoves : public SectionTest {};

// Envelope 1 with this sustain and attack; a row from envelope 2 when asked.
Genome envelope(double sustain, double attack, bool env2Row = false) {
    // Decay and release stay at 200, so only sustain and attack vary between the threshold cases.
    Genome g = patch(0x0800, {{param_id::envAttack(0), attack},
                              {param_id::envDecay(0), 200},
                              {param_id::envSustain(0), sustain},
                              {param_id::envRelease(0), 200}});
    // A modulation row from envelope 2 into the filter cutoff is what brings the envelope 2 moves
    // into the offer.
    if (env2Row) g.rows.push_back({dsp::source::kEnv2, param_id::kFilterFreq, 0.5});
    return g;
}

TEST_F(EnvelopeMoves, FullOffer) {
    const std::vector<Offer> want = {
        {"Attack", 2, false, 0, {param_id::envAttack(0)}},
        {"Decay", 3, false, 0, {param_id::envDecay(0)}},
        {"Sustain", 3, true, 0, {param_id::envSustain(0)}},
        {"Release", 2, false, 0, {param_id::envRelease(0)}},
        {"Pluckier", 2, true, 0, {param_id::envSustain(0), param_id::envDecay(0)}},
        {"Fall curve", 0.5, false, 0, {param_id::envFallCurve(0)}},
        {"Attack curve", 0.5, false, 0, {param_id::envAttackCurve(0)}},
        {"Pad", 2, false, 0, {param_id::envAttack(0), param_id::envRelease(0)}},
        {"Env 2 attack", 1.5, true, 0, {param_id::envAttack(1)}},
        {"Env 2 decay", 1.5, true, 0, {param_id::envDecay(1)}},
        {"Env 2 sustain", 1.5, true, 0, {param_id::envSustain(1)}},
        {"Env 2 release", 1, false, 0, {param_id::envRelease(1)}},
        {"Env 2 curve", 0.5, true, 0, {param_id::envFallCurve(1)}},
    };
    // Offers compare as label, weight, a flag, family and ids, in the order the moves are
    // produced.
    EXPECT_EQ(offersOf(envelopeMoves, envelope(50, 10, true), 3), want) << "generation 3: Pad weighs B = 2";
    for (const Move& m : collect(envelopeMoves, envelope(50, 10, true))) EXPECT_EQ(m.category, Category::Envelopes);
}

// From these cases: Pluckier needs sustain above 40 and attack at most 60; More sustain needs
// sustain below 40; Pad is offered up to attack 300, and Keys above that (300.5 and 1000).
TEST_F(EnvelopeMoves, Thresholds) {
    struct Case {
        const char* what;
        Genome genome;
        std::vector<std::string> reshaping;  // labels besides the seven stage and curve moves
    };
    const Case kCases[] = {
        {"sustain 50, attack 60", envelope(50, 60), {"Pluckier", "Pad"}},
        {"attack 60.1", envelope(50, 60.1), {"Pad"}},
        {"sustain 39.9", envelope(39.9, 1000), {"More sustain", "Keys"}},
        {"sustain exactly 40", envelope(40, 10), {"Pad"}},
        {"attack 300", envelope(40, 300), {"Pad"}},
        {"attack 300.5", envelope(40, 300.5), {"Keys"}},
        {"a row from envelope 2",
         envelope(40, 10, true),
         {"Pad", "Env 2 attack", "Env 2 decay", "Env 2 sustain", "Env 2 release", "Env 2 curve"}},
    };
    const std::set<std::string> always = {"Attack", "Decay", "Sustain", "Release", "Fall curve", "Attack curve"};
    for (const auto& c : kCases) {
        std::vector<std::string> rest;
        for (const auto& label : labelsOf(collect(envelopeMoves, c.genome)))
            if (!always.contains(label)) rest.push_back(label);
        EXPECT_EQ(rest, c.reshaping) << c.what;
    }
}

TEST_F(EnvelopeMoves, ScriptedDraws) {
    // Expected values are written in terms of e, for example 50 + 15 * e = 72.5.
    const double e = 1.5;
    Genome vca = patch(0x0800, {{param_id::envAttack(0), 100},
                                {param_id::envDecay(0), 400},
                                {param_id::envSustain(0), 50},
                                {param_id::envRelease(0), 1},
                                {param_id::envFallCurve(0), 90},
                                {param_id::envAttackCurve(0), -100}});
    // Each variant differs from vca only in the values set after its copy; the case labels name
    // what each one provokes.
    Genome gate = vca;
    gate.values[3000] = 1;
    gate.values[param_id::envSustain(0)] = 20;
    Genome longAttack = vca;
    longAttack.values[4000] = 10000;
    Genome pluck = vca;
    pluck.values[4000] = 50;
    Genome pluckShort = pluck;
    pluckShort.values[param_id::envDecay(0)] = 100;
    Genome slow = vca;
    slow.values[4000] = 4000;
    slow.values[param_id::envSustain(0)] = 20;
    Genome env2 = vca;
    env2.values[param_id::envSustain(1)] = 50;
    env2.rows.push_back({dsp::source::kEnv2, param_id::kFilterFreq, 0.5});
    // Each case gives a description, the patch, the move label, the raw outputs in draw order and
    // the expected writes.
    const DrawCase kCases[] = {
        {"attack: factor, then longer",
         &vca,
         "Attack",
         {at(0), at(0.25)},
         {{param_id::envAttack(0), 100 * std::pow(1.5, e)}}},
        {"attack stops at its range", &longAttack, "Attack", {at(0.5), at(0.25)}, {{param_id::envAttack(0), 10000}}},
        {"release stops at 1", &vca, "Release", {at(0.5), at(0.75)}, {{param_id::envRelease(0), 1}}},
        {"decay shorter", &vca, "Decay", {at(0.5), at(0.75)}, {{param_id::envDecay(0), 400 / std::pow(2.25, e)}}},
        {"sustain with the amplifier", &vca, "Sustain", {at(0.25), at(0)}, {{param_id::envSustain(0), 50 + 15 * e}}},
        {"sustain in a gate mode moves less",
         &gate,
         "Sustain",
         {at(0.25), at(0)},
         {{param_id::envSustain(0), 20 + 6 * e}}},
        {"pluckier keeps a decay in 150..700", &pluck, "Pluckier", {at(0.5)}, {{param_id::envSustain(0), 10}}},
        {"pluckier moves a short decay",
         &pluckShort,
         "Pluckier",
         {at(0.5), at(0.5)},
         {{param_id::envSustain(0), 10}, {param_id::envDecay(0), 425}}},
        {"more sustain", &slow, "More sustain", {at(0.5)}, {{param_id::envSustain(0), 75}}},
        {"more sustain in a gate mode: at most 25 more",
         &gate,
         "More sustain",
         {at(0.5)},
         {{param_id::envSustain(0), 45}}},
        {"fall curve up stops at 70", &vca, "Fall curve", {at(0.25), at(0)}, {{param_id::envFallCurve(0), 70}}},
        {"fall curve down", &vca, "Fall curve", {at(0.75), at(0)}, {{param_id::envFallCurve(0), 60}}},
        {"attack curve from -100 up", &vca, "Attack curve", {at(0.25), at(0)}, {{param_id::envAttackCurve(0), -70}}},
        {"pad", &vca, "Pad", {at(0), at(0.5)}, {{param_id::envAttack(0), 300}, {param_id::envRelease(0), 3250}}},
        {"keys", &slow, "Keys", {at(0.5), at(0)}, {{param_id::envAttack(0), 15.5}, {param_id::envRelease(0), 150}}},
        {"env 2 sustain has no 70 limit",
         &env2,
         "Env 2 sustain",
         {at(0.25), at(0.5)},
         {{param_id::envSustain(1), 50 + 30 * e}}},
        {"env 2 curve", &env2, "Env 2 curve", {at(0.75), at(0.5)}, {{param_id::envFallCurve(1), -45}}},
    };
    // Every case is run against the envelope moves and its writes are compared.
    expectDraws(envelopeMoves, kCases);
}

}  // namespace
}  // namespace tarnwick::genetics::detail
