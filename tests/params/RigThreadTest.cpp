// The rig's lock-free hand-overs with a real second thread: the published
// modulation, the published tuning and the editor-to-host ring. Each reader
// checks that what it sees is one whole publication, never a mixture or a
// slot half rebuilt. Run these under ThreadSanitizer as well (see the
// folder's README).
#include "params/ModDestLookup.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarnwick {
namespace {

constexpr std::uint32_t kRounds = 20000;

// The depth the writer gives a row in the publication of this generation.
double depthOf(std::uint32_t generation) { return static_cast<double>(generation % 97) / 97.0; }

TEST(RigThreads, ModulationPublicationsArriveWhole) {
    ParameterRig rig;
    const std::uint32_t level = param_id::oscLevel(0);
    const dsp::ModDest dest = destinationForParam(level);
    ASSERT_TRUE(rig.addModAssignment(dsp::source::kVelocity, level));
    const std::uint32_t first = rig.latestModulation().matrix.generation;

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        std::uint32_t last = 0;
        while (!done.load(std::memory_order_acquire)) {
            const dsp::ModMatrix& m = rig.latestModulation().matrix;
            const bool whole =
                m.count == 1 && m.generation >= last &&
                (m.generation == first || m.routes[0].depth == depthToEngineUnits(dest, depthOf(m.generation)));
            if (!whole) failures.fetch_add(1, std::memory_order_relaxed);
            last = m.generation;
        }
    });
    // Every call publishes at once, so generation first + i carries round i.
    for (std::uint32_t i = 1; i <= kRounds; ++i) rig.setModDepth(dsp::source::kVelocity, level, depthOf(first + i));
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rig.latestModulation().matrix.generation, first + kRounds);  // the last one is taken
}

TEST(RigThreads, TuningPublicationsArriveWhole) {
    ParameterRig rig;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> taken{0};
    std::thread reader([&] {
        dsp::TableTuning table;
        bool active = false;
        double last = -1.0;
        // One more round after the writer is done, so the last publication
        // is taken even when the writer finished before this thread started.
        for (bool finished = false; !finished;) {
            finished = done.load(std::memory_order_acquire);
            if (!rig.takeTuning(table, active)) continue;
            taken.fetch_add(1, std::memory_order_relaxed);
            // Every key of one publication carries the same offset, and
            // publications only grow.
            const double v = table.keySemitones[0];
            bool whole = active && v >= last;
            for (int k = 0; k < dsp::kNumTuningKeys; ++k)
                whole = whole && table.keySemitones[static_cast<std::size_t>(k)] == v &&
                        table.keyPlays[static_cast<std::size_t>(k)] == 1;
            if (!whole) failures.fetch_add(1, std::memory_order_relaxed);
            last = v;
        }
    });
    ParameterRig::TunTuning t;
    t.plays.fill(1);
    for (std::uint32_t i = 0; i < kRounds / 4; ++i) {
        t.semitones.fill(static_cast<double>(i) / kRounds);
        rig.setTunTuning(t);
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(taken.load(), 0);
}

TEST(RigThreads, RingKeepsOrderAcrossThreads) {
    ParameterRig rig;
    struct OrderSink final : ParameterRig::UiEventSink {
        double last = -1.0;
        int failures = 0;
        int received = 0;
        bool tryPush(const ParameterRig::UiEvent& e) override {
            if (!(e.value > last)) ++failures;
            last = e.value;
            ++received;
            return true;
        }
    } sink;
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        while (!done.load(std::memory_order_acquire)) rig.flushToHost(&sink);
        rig.flushToHost(&sink);
    });
    // Master level is linear, so the host value is the plain value.
    for (std::uint32_t i = 0; i < kRounds; ++i) rig.setFromUi(param_id::kMasterLevel, 100.0 * i / kRounds);
    done.store(true, std::memory_order_release);
    consumer.join();
    // Drained, the ring takes the next edit; drops are allowed while it is
    // full, reordering never.
    rig.setFromUi(param_id::kMasterLevel, 100.0);
    rig.flushToHost(&sink);
    EXPECT_EQ(sink.failures, 0);
    EXPECT_GT(sink.received, 1);
    EXPECT_EQ(sink.last, 100.0);
}

}  // namespace
}  // namespace tarnwick
