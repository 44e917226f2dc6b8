#include "effects/FxChain.h"
#include "params/MeterSource.h"
#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "tests/support/AllocationTrap.h"
#include "tests/kvsp/SignalProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using tarnwick::FxChain;
using tarnwick::MeterSource;
using tarnwick::ParameterRig;
namespace id = tarnwick::param_id;

constexpr double kRate = 48000.0;
constexpr int kBlock = 16;

constexpr std::uint32_t bypassId(int effect) { return static_cast<std::uint32_t>(5000 + 32 * effect); }
constexpr std::uint32_t mixId(int effect) { return static_cast<std::uint32_t>(5001 + 32 * effect); }

struct Stereo {
    std::vector<float> left, right;
};

// Two tones per side, loud enough to drive the compressor and the distortion.
Stereo testSignal(int frames, float level = 0.5f) {
    Stereo s{std::vector<float>(static_cast<std::size_t>(frames)),
             std::vector<float>(static_cast<std::size_t>(frames))};
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kRate);
        s.left[static_cast<std::size_t>(i)] =
            level * (0.7f * std::sin(6.2831853f * 220.f * t) + 0.3f * std::sin(6.2831853f * 3100.f * t));
        s.right[static_cast<std::size_t>(i)] =
            level * (0.7f * std::sin(6.2831853f * 330.f * t) + 0.3f * std::sin(6.2831853f * 4700.f * t));
    }
    return s;
}

// One instance's rack as the processing loop drives it: parameters in the
// rig, prepare and refresh at activation, then refresh and process per
// 16-frame sub-block.
class Rack {
public:
    explicit Rack(double sampleRate = kRate) : rate(sampleRate) { chain.setMeterSource(&meters); }

    void set(std::uint32_t parameterId, double plain) {
        rig.byId(parameterId)->value.store(plain, std::memory_order_relaxed);
    }
    void switchOn(int effect) { set(bypassId(effect), 0.0); }
    void activate() {
        chain.prepare(rate, kBlock);
        chain.refresh();
    }
    // Runs the signal through in place, sub-block by sub-block.
    void run(Stereo& s) {
        for (std::size_t at = 0; at < s.left.size(); at += kBlock) {
            const int n = static_cast<int>(std::min<std::size_t>(kBlock, s.left.size() - at));
            chain.refresh();
            chain.process(&s.left[at], &s.right[at], n);
        }
    }
    Stereo runSignal(int frames, float level = 0.5f) {
        Stereo s = testSignal(frames, level);
        run(s);
        return s;
    }

    double rate;
    ParameterRig rig;
    FxChain chain{rig};
    MeterSource meters;
};

bool sameFrames(const Stereo& a, const Stereo& b, std::size_t from) {
    return std::equal(a.left.begin() + static_cast<long>(from), a.left.end(),
                      b.left.begin() + static_cast<long>(from)) &&
           std::equal(a.right.begin() + static_cast<long>(from), a.right.end(),
                      b.right.begin() + static_cast<long>(from));
}

TEST(FxChain, DefaultPatchBypassesEveryEffectAndPassesTheSignal) {
    probe::FlushToZero ftz;
    Rack rack;
    rack.activate();
    EXPECT_FALSE(rack.chain.anyActive());
    const Stereo out = rack.runSignal(24000);
    for (int e = 0; e < 6; ++e) EXPECT_TRUE(rack.chain.effect(e).isAsleep()) << e;
    // Once every effect sleeps the chain returns its input bit for bit.
    EXPECT_TRUE(sameFrames(out, testSignal(24000), 12000));
}

TEST(FxChain, MixZeroIsExactlyTheDrySignalForEveryEffect) {
    probe::FlushToZero ftz;
    for (int e = 0; e < 6; ++e) {
        Rack rack;
        rack.switchOn(e);
        rack.set(id::kKesAlgorithm, 1);  // fuzz: the distortion's default passes the signal through
        rack.set(id::kKesKnob1, 100);
        rack.activate();
        ASSERT_TRUE(rack.chain.anyActive());
        const Stereo wet = rack.runSignal(4800);
        EXPECT_FALSE(sameFrames(wet, testSignal(4800), 2400)) << "effect " << e << " changes the signal at full mix";

        rack.set(mixId(e), 0);
        const Stereo out = rack.runSignal(2 * 48000);
        EXPECT_TRUE(sameFrames(out, testSignal(2 * 48000), 48000 + 24000)) << "effect " << e;
        EXPECT_EQ(rack.chain.effect(e).currentMix(), 0.f) << e;
    }
}

TEST(FxChain, BypassSwitchFadesOutSleepsAndWakesWithoutTheOldTail) {
    probe::FlushToZero ftz;
    Rack rack;
    rack.switchOn(1);
    rack.set(id::kEchTimeL, 300);
    rack.set(id::kEchTimeR, 300);
    rack.activate();
    rack.runSignal(9600);

    rack.set(bypassId(1), 1);
    const tarnwick::dsp::Effect& delay = rack.chain.effect(1);
    Stereo silence{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    int frames = 0;
    while (!delay.isAsleep() && frames < 48000) {
        rack.run(silence);
        frames += kBlock;
    }
    // -80 dB of a 20 ms one pole: ln(1e-4) * 960 = 8842 frames, to the block.
    EXPECT_EQ(frames, (8842 / kBlock + 1) * kBlock);
    EXPECT_FALSE(rack.chain.anyActive());

    rack.set(bypassId(1), 0);
    Stereo after{std::vector<float>(48000), std::vector<float>(48000)};
    rack.run(after);
    EXPECT_TRUE(rack.chain.anyActive());
    float peak = 0.f;
    for (std::size_t i = 0; i < after.left.size(); ++i)
        peak = std::max({peak, std::fabs(after.left[i]), std::fabs(after.right[i])});
    EXPECT_LT(peak, 1e-6f) << "the echoes of the earlier signal were cleared";
}

TEST(FxChain, EffectsRunInTheStoredOrderAndAnInvalidOrderRunsTheDefault) {
    probe::FlushToZero ftz;
    auto render = [](const tarnwick::FxOrder& order) {
        Rack rack;
        rack.switchOn(1);
        rack.switchOn(4);
        rack.set(id::kEchTimeL, 20);
        rack.set(id::kEchTimeR, 20);
        rack.set(id::kKesAlgorithm, 4);  // clip
        rack.set(id::kKesKnob1, 100);
        rack.set(id::kKesIn, 12);
        rack.rig.setFxOrder(order);
        rack.activate();
        return rack.runSignal(9600);
    };
    const Stereo byDefault = render({0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(sameFrames(render({0, 4, 2, 3, 1, 5}), byDefault, 0)) << "distortion before delay sounds different";
    EXPECT_TRUE(sameFrames(render({0, 1, 2, 3, 4, 4}), byDefault, 0));
    EXPECT_TRUE(sameFrames(render({0, 1, 2, 3, 4, 6}), byDefault, 0));
}

TEST(FxChain, ANewDistortionAlgorithmReceivesTheKnobsAgain) {
    Rack rack;
    rack.switchOn(4);
    rack.set(id::kKesAlgorithm, 1);  // fuzz
    rack.set(id::kKesKnob1, 70);
    rack.set(id::kKesKnob2, 30);
    rack.set(id::kKesKnob3, 60);
    rack.activate();
    rack.runSignal(160);

    rack.set(id::kKesAlgorithm, 4);  // clip; the knobs stay where they are
    rack.chain.refresh();

    kvsp_Kessan reference;
    reference.setAudioSamplingRate(static_cast<float>(kRate));
    reference.setParameter(kvsp_Kessan::kMix, 1.f);
    reference.setParameter(kvsp_Kessan::kAlgorithm, 4.f);
    reference.setParameter(kvsp_Kessan::kKnob1, 0.7f);
    reference.setParameter(kvsp_Kessan::kKnob2, 0.3f);
    reference.setParameter(kvsp_Kessan::kKnob3, 0.6f);
    for (int channel = 0; channel < 2; ++channel) {
        kvsp_Kessan& inChain = rack.chain.kessan().processor(channel);
        for (float x : {-1.5f, -0.6f, -0.2f, 0.1f, 0.45f, 0.9f, 2.f})
            EXPECT_EQ(inChain.process(x), reference.process(x)) << "channel " << channel << " at " << x;
    }
}

TEST(FxChain, OnlyChangedValuesAreSentUntilInvalidated) {
    Rack rack;
    rack.switchOn(5);
    rack.set(id::kCvADepth, 4.5);
    rack.activate();
    kvsp_Corviel& phaser = rack.chain.corviel().processor();
    ASSERT_EQ(phaser.getParameter(7), 4.5f);

    // A value written behind the chain's back stays until the parameter moves.
    phaser.setParameter(7, 9.f);
    phaser.setParameter(8, 9.f);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), 9.f);
    rack.set(id::kCvADepth, 5.5);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), 5.5f);
    EXPECT_EQ(phaser.getParameter(8), 9.f);

    rack.chain.invalidate();
    rack.chain.refresh();
    EXPECT_FLOAT_EQ(phaser.getParameter(8), 7.08f);

    // Host modulation moves the value that sounds, and so is sent; so is the
    // stored value again once the modulation ends, and an override while it
    // holds. The stored value does not move through any of it.
    tarnwick::Parameter& depth = *rack.rig.byId(id::kCvADepth);
    depth.hostModulation.store(1.0, std::memory_order_relaxed);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), 6.5f);
    depth.hostModulation.store(2.0, std::memory_order_relaxed);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), 7.5f);
    depth.hostModulation.store(0.0, std::memory_order_relaxed);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), 5.5f);
    depth.normalizedOverride.store(0.f, std::memory_order_relaxed);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), static_cast<float>(depth.descriptor->minValue));
    depth.normalizedOverride.store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    rack.chain.refresh();
    EXPECT_EQ(phaser.getParameter(7), 5.5f);
}

// A sleeping effect is skipped, settings included: what changed while it slept
// reaches its processor in the pass that wakes it, before it runs again.
TEST(FxChain, SettingsChangedWhileAsleepArriveWhenTheSwitchWakesTheEffect) {
    probe::FlushToZero ftz;
    Rack rack;
    rack.set(id::kCvADepth, 4.5);
    rack.activate();
    rack.runSignal(12000);  // the switched-off phaser fades out and falls asleep
    ASSERT_TRUE(rack.chain.effect(5).isAsleep());
    rack.set(id::kCvADepth, 6.5);
    rack.runSignal(160);
    rack.switchOn(5);
    rack.chain.refresh();
    EXPECT_FALSE(rack.chain.effect(5).isAsleep());
    EXPECT_EQ(rack.chain.corviel().processor().getParameter(7), 6.5f);
}

TEST(FxChain, DelayTimesFollowTheSyncSwitchAndTheHostTempo) {
    probe::FlushToZero ftz;
    Rack rack;
    rack.switchOn(1);
    rack.set(id::kEchTimeL, 100);
    rack.set(id::kEchTimeR, 40);
    rack.set(id::kEchDivL, 11);  // 1/8
    rack.set(id::kEchDivR, 3);   // 1 bar
    rack.activate();
    const kvsp_Echomire& delay = rack.chain.echomire().processor();

    struct Step {
        const char* label;
        double sync;
        bool hasTempo;
        double bpm;
        float wantLeft, wantRight;  // samples at 48 kHz
    };
    const Step steps[] = {
        {"free", 0, true, 120, 4800.f, 1920.f},
        {"synced at 120", 1, true, 120, 12000.f, 96000.f},
        {"no tempo keeps 120", 1, false, 60, 12000.f, 96000.f},
        {"tempo 0 ignored", 1, true, 0, 12000.f, 96000.f},
        {"synced at 150", 1, true, 150, 9600.f, 76800.f},
        {"free again", 0, true, 150, 4800.f, 1920.f},
    };
    for (const Step& s : steps) {
        rack.set(id::kEchSync, s.sync);
        rack.chain.setTransport(s.hasTempo, s.bpm);
        rack.runSignal(kBlock);
        // The right time is limited to the delay's 2 s.
        EXPECT_NEAR(delay.delayLine(false).delaySamples(), s.wantLeft, 0.5f) << s.label;
        EXPECT_NEAR(delay.delayLine(true).delaySamples(), std::min(s.wantRight, 96000.f), 0.5f) << s.label;
    }
}

TEST(FxChain, MetersFollowTheCompressorAndPhaserAndReadZeroWhenBypassed) {
    probe::FlushToZero ftz;
    Rack rack;
    rack.switchOn(0);
    rack.switchOn(5);
    rack.activate();
    rack.runSignal(9600, 0.9f);

    const auto& upper = rack.chain.brannock().processor().upperGainMeters();
    const auto& lower = rack.chain.brannock().processor().lowGainMeters();
    struct Band {
        const char* label;
        const std::atomic<float>& meter;
        float left, right;
    };
    const Band bands[] = {
        {"low", rack.meters.bandLow, lower[2], lower[3]},
        {"mid", rack.meters.bandMid, upper[2], upper[3]},
        {"high", rack.meters.bandHigh, upper[0], upper[1]},
    };
    for (const Band& b : bands) {
        const float m = b.meter.load();
        EXPECT_NE(m, 0.f) << b.label;
        EXPECT_TRUE(m == b.left || m == b.right) << b.label;
        EXPECT_EQ(std::fabs(m), std::max(std::fabs(b.left), std::fabs(b.right))) << b.label;
    }
    const kvsp_Corviel& phaser = rack.chain.corviel().processor();
    EXPECT_FLOAT_EQ(rack.meters.sweepA.load(), (phaser.getSweep(0) + 1.f) / 2.f);
    EXPECT_FLOAT_EQ(rack.meters.sweepB.load(), (phaser.getSweep(1) + 1.f) / 2.f);
    EXPECT_GT(rack.meters.sweepA.load(), 0.f);

    // Bypassed: 0 from the next block on, while the fade still runs.
    rack.set(bypassId(0), 1);
    rack.runSignal(kBlock, 0.9f);
    EXPECT_EQ(rack.meters.bandLow.load(), 0.f);
    EXPECT_EQ(rack.meters.bandMid.load(), 0.f);
    EXPECT_EQ(rack.meters.bandHigh.load(), 0.f);
    EXPECT_GT(rack.meters.sweepA.load(), 0.f);
    rack.set(bypassId(5), 1);
    rack.runSignal(kBlock, 0.9f);
    EXPECT_EQ(rack.meters.sweepA.load(), 0.f);
    EXPECT_EQ(rack.meters.sweepB.load(), 0.f);
}

// Every effect in each of its modes stays bounded at the odd and low rates
// an instance accepts, at its defaults and with the corners the user sets at
// their ends: a corner above the Nyquist frequency (the reverb's 12 kHz input
// low-pass at 22,050 Hz, the chorus's at 16,000 Hz, the compressor's 2.5 kHz
// split at 2,748 Hz, the delay's Lo Cut at 1,500 Hz at 2,748 Hz) would turn
// its filter unstable and the output would run away to infinity.
TEST(FxChain, EveryEffectStaysBoundedAtLowAndOddRates) {
    probe::FlushToZero ftz;
    struct Modes {
        int effect;
        std::uint32_t choice;  // the mode parameter, 0 for none
        int count;
    };
    const Modes effects[] = {
        {0, 0, 1}, {1, 0, 1}, {2, id::kHalAlgorithm, 3}, {3, id::kLunMode, 4}, {4, id::kKesAlgorithm, 14}, {5, 0, 1}};
    struct Setting {
        std::uint32_t parameterId;
        double value;
    };
    // The corners each effect lets the user set, all at one end at a time (the
    // compressor has none of its own; its splits are fixed).
    struct Corners {
        int effect;  // -1: every effect
        const char* label;
        std::vector<Setting> settings;
    };
    const Corners corners[] = {
        {-1, "defaults", {}},
        {1, "Lo Cut and Hi Cut at their lowest", {{id::kEchLoCut, 100}, {id::kEchHiCut, 4000}}},
        {1, "Lo Cut and Hi Cut at their highest", {{id::kEchLoCut, 1500}, {id::kEchHiCut, 8000}}},
        {2, "rolloff and contours lowest", {{id::kHalRolloff, 0}, {id::kHalContourLow, 0}, {id::kHalContourHigh, 0}}},
        {2, "rolloff and contours highest", {{id::kHalRolloff, 2}, {id::kHalContourLow, 2}, {id::kHalContourHigh, 2}}},
        {3, "Vapor Lo Cut on", {{id::kLunVaporLoCut, 1}}},
        {4,
         "knobs at 100 (the noise band at its top)",
         {{id::kKesKnob1, 100}, {id::kKesKnob2, 100}, {id::kKesKnob3, 100}}},
        {5, "sweep depths lowest", {{id::kCvADepth, 1}, {id::kCvBDepth, 1}}},
        {5, "sweep depths highest", {{id::kCvADepth, 10}, {id::kCvBDepth, 10}}},
    };
    for (const double rate : {1000.0, 1234.5678, 2748.0, 7806.0, 12345.678, 16000.0, 22050.0, 45678.901})
        for (const Modes& m : effects)
            for (const Corners& c : corners) {
                if (c.effect != -1 && c.effect != m.effect) continue;
                for (int mode = 0; mode < m.count; ++mode) {
                    Rack rack(rate);
                    rack.switchOn(m.effect);
                    if (m.choice != 0) rack.set(m.choice, mode);
                    for (const Setting& setting : c.settings) rack.set(setting.parameterId, setting.value);
                    rack.activate();
                    rack.chain.reset();  // the other effects asleep at once, as after a patch swap
                    // A second of noise, then a second of its tail.
                    const auto frames = static_cast<std::size_t>(2.0 * rate);
                    Stereo s{std::vector<float>(frames, 0.f), std::vector<float>(frames, 0.f)};
                    std::uint32_t seed = 1;
                    for (std::size_t i = 0; i < frames / 2; ++i) {
                        seed = seed * 1664525u + 1013904223u;
                        s.left[i] = 0.5f * (static_cast<float>(seed >> 8) * 0x1p-23f - 1.f);
                        s.right[i] = -s.left[i];
                    }
                    rack.run(s);
                    float worst = 0.f;  // infinite once a sample is not finite
                    for (const float x : s.left) worst = std::isfinite(x) ? std::max(worst, std::fabs(x)) : INFINITY;
                    for (const float x : s.right) worst = std::isfinite(x) ? std::max(worst, std::fabs(x)) : INFINITY;
                    EXPECT_LT(worst, 4.f)
                        << "effect " << m.effect << ", mode " << mode << ", " << c.label << ", " << rate << " Hz";
                }
            }
}

TEST(FxChain, RefreshAndProcessNeverAllocate) {
    probe::FlushToZero ftz;
    Rack rack;
    for (int e = 0; e < 6; ++e) rack.switchOn(e);
    rack.activate();
    Stereo s = testSignal(4800);

    // Every path the audio thread can take: all effects running, every
    // parameter moving (algorithms, modes, sync, order), effects falling
    // asleep and waking, a patch-swap reset.
    struct Change {
        std::uint32_t parameterId;
        double value;
    };
    const Change changes[] = {
        {id::kKesAlgorithm, 13}, {id::kKesKnob2, 80},     {id::kHalAlgorithm, 2}, {id::kHalSize, 99},
        {id::kLunMode, 1},       {id::kLunChorusMode, 1}, {id::kLunMode, 2},      {id::kLunMode, 3},
        {id::kEchSync, 1},       {id::kEchDivL, 0},       {id::kEchLoop, 1},      {id::kBrannockDepth, 100},
        {id::kBrannockLow, 12},  {id::kCvBInput, 1},      {id::kCvAStages, 0},    {bypassId(2), 1},
        {mixId(3), 40},          {id::kEchTimeL, 4},      {bypassId(2), 0},       {id::kKesAlgorithm, 6},
    };
    std::vector<Stereo> blocks(std::size(changes), s);
    const testhost::TrapCounts before = testhost::AllocationTrap::counts();
    {
        const testhost::AllocationTrap::Scope trap;
        for (std::size_t k = 0; k < std::size(changes); ++k) {
            rack.rig.byId(changes[k].parameterId)->value.store(changes[k].value, std::memory_order_relaxed);
            rack.run(blocks[k]);
        }
        rack.chain.setTransport(true, 97.0);
        rack.chain.reset();
        rack.chain.invalidate();
        rack.run(blocks[0]);
    }
    const testhost::TrapCounts after = testhost::AllocationTrap::counts();
    const auto allocations = after.allocations - before.allocations;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(after.locks - before.locks, 0u);
    EXPECT_EQ(after.waits - before.waits, 0u);
}

}  // namespace
