// Breeding on the main thread: one child (mutate) at generations 1, 3 and 6
// on a simple and a dense patch, and a whole tree as the genetics page grows
// it (4 children of the root, 2 of each, 8 leaves: 20 children, 13 theme
// queries). Reported per child or per tree, with heap allocations per child.
// A stand-in catalogue of one move per breedable parameter shows what the
// framework costs once the move sections are full.

#include <benchmark/benchmark.h>

#include "genetics/Breeding.h"
#include "genetics/ValueMoves.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> gAllocations{0};
}  // namespace

// Counting allocator for this benchmark program. Weak, so that a program
// that brings its own replacement keeps it.
__attribute__((weak)) void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((weak)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tarnwick;
using namespace tarnwick::genetics;

// A busy patch: a modulating algorithm, filter, sub and noise on, every
// effect in, and a dozen modulation rows.
void makeDense(ParameterRig& rig) {
    rig.setFromUi(param_id::kAlgorithm, 7);
    rig.setFromUi(param_id::kCrossMod, 45);
    rig.setFromUi(param_id::kFilterType, 4);
    rig.setFromUi(param_id::kSubLevel, 30);
    rig.setFromUi(param_id::kNoiseLevel, 15);
    for (std::uint32_t e = 0; e < 6; ++e) rig.setFromUi(5000 + 32 * e, 0);
    const std::pair<dsp::ModSource, std::uint32_t> rows[] = {
        {1, param_id::kFilterFreq},  {2, param_id::oscLevel(0)}, {3, param_id::oscPitch(0)},
        {4, param_id::kFilterQ},     {5, param_id::oscLevel(1)}, {6, param_id::kFilterFreq},
        {7, param_id::kCrossMod},    {8, param_id::kFoldAmount}, {23, param_id::oscLevel(2)},
        {27, param_id::oscLevel(3)}, {3, param_id::lfoRate(1)},  {2, param_id::kFilterDrive},
    };
    for (const auto& [s, id] : rows) {
        rig.addModAssignment(s, id);
        rig.setModDepth(s, id, 0.3);
    }
    rig.flushToHost(nullptr);
}

Genome rootOf(const ParameterRig& rig) {
    Genome g = capture(rig);
    g.seed = 0x5EEDull;
    return g;
}

// One move per breedable parameter: a small multiplicative step, as most
// value moves are.
void standInCatalogue(const Genome& child, const Roles&, const Context& context, const detail::Scales& scales,
                      const Genome&, std::vector<detail::Move>& out) {
    detail::Builder builder(*context.rig, out);
    const double e = scales.stepExponent;
    for (const auto& [id, value] : child.values) {
        const auto category = categoryOf(id) == Category::None ? Category::Operators : categoryOf(id);
        builder.param(
            category, 1.0, id, "Step",
            [e](const Genome&, detail::Rng& rng, double current) {
                const double f = rng.uniform(1.02, 1.1);
                return rng.uniform(0, 1) < 0.5 ? current * std::pow(f, e) : current / std::pow(f, e);
            },
            true);
    }
}

template <class Mutate>
void runChildren(benchmark::State& state, bool dense, Mutate mutateOne) {
    ParameterRig rig;
    if (dense) makeDense(rig);
    Context context;
    context.rig = &rig;
    Genome root = rootOf(rig);
    Genome parent = root;
    parent.generation = static_cast<std::int32_t>(state.range(0)) - 1;
    std::int32_t index = 0;
    const std::uint64_t allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        const std::int32_t childIndex = index++ & 7;
        Genome child = mutateOne(parent, root, childIndex, static_cast<Category>(childIndex), context);
        benchmark::DoNotOptimize(child);
    }
    state.counters["allocs_per_child"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - allocationsBefore) / static_cast<double>(state.iterations()));
}

void BM_MutateSimple(benchmark::State& s) {
    runChildren(s, false, [](auto&&... a) { return mutate(a...); });
}
void BM_MutateDense(benchmark::State& s) {
    runChildren(s, true, [](auto&&... a) { return mutate(a...); });
}
void BM_MutateDenseStandInCatalogue(benchmark::State& s) {
    runChildren(s, true, [](auto&&... a) { return detail::mutate(standInCatalogue, a...); });
}

// The genetics page's tree: 4 children of the root, 2 of each of them, then
// 8 extra leaves bred from the grandchildren.
template <class Themes, class Mutate>
void growTree(benchmark::State& state, Themes themesOf, Mutate mutateOne) {
    ParameterRig rig;
    makeDense(rig);
    Context context;
    context.rig = &rig;
    const Genome root = rootOf(rig);
    for (auto _ : state) {
        std::vector<Genome> nodes{root};
        const auto spawn = [&](std::size_t parentIndex, int count) {
            const Genome parent = nodes[parentIndex];
            auto themes = themesOf(parent, context);
            for (int i = 0; i < count; ++i) {
                Category c = Category::Operators;
                if (!themes.empty()) {
                    c = themes.back().first;
                    themes.pop_back();
                }
                nodes.push_back(mutateOne(parent, root, i, c, context));
            }
        };
        spawn(0, 4);
        for (std::size_t i = 1; i <= 4; ++i) spawn(i, 2);
        for (std::size_t i = 0; i < 8; ++i) spawn(5 + i, 1);
        benchmark::DoNotOptimize(nodes);
    }
}

void BM_GrowTreeDense(benchmark::State& s) {
    growTree(
        s, [](auto&&... a) { return eligibleThemes(a...); }, [](auto&&... a) { return mutate(a...); });
}
void BM_GrowTreeDenseStandInCatalogue(benchmark::State& s) {
    growTree(
        s, [](auto&&... a) { return detail::eligibleThemes(standInCatalogue, a...); },
        [](auto&&... a) { return detail::mutate(standInCatalogue, a...); });
}

}  // namespace

BENCHMARK(BM_MutateSimple)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MutateDense)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MutateDenseStandInCatalogue)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrowTreeDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowTreeDenseStandInCatalogue)->Unit(benchmark::kMillisecond);
