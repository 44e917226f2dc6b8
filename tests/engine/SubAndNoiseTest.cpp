/*
 * Tests the sub oscillator, the noise generator and the SubAndNoise mixer that adds both onto a
 * stereo pair. Each object is set up in the same order: prepare with the rate, then seed, then
 * type, level, warp or colour, and only then run, render or addTo. The per-object paths (run,
 * skip, process, render) serve as the reference. The batched paths (runMany, renderMany) and
 * different block or run lengths must give exactly the same samples and phases. Other tests pin
 * frequency division, duty, warp power, stereo width, seeding, bounds and the digital, velvet and
 * metal noise shapes.
 */
#include "engine/SubAndNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/Operators.h"

namespace tarnwick::dsp {
namespace {

// Sample rate for every test here, so a one-second render is 48000 samples long.
constexpr double kRate = 48000.0;

struct Rendered {
    std::vector<float> left, right;
};

// One second of sub and noise behind an operator 1 at `hz`.
Rendered render(std::int32_t subType, float subLevel, float subWarp, std::int32_t noiseType, float noiseLevel,
                float color, float width, double hz = 440.0, std::uint32_t seed = 1) {
    SubAndNoise s;
    s.prepare(kRate);
    s.setNoiseSeed(seed);
    s.configure(subType, subLevel, subWarp, noiseType, noiseLevel, color, width);
    // Per-sample phase step in 32-bit fixed point, where one full wrap of the phase is one
    // operator cycle; 440 Hz at 48 kHz gives about 39.37 million.
    const std::uint32_t inc = wrapIncrement(hz * 4294967296.0 / kRate);
    Rendered r;
    r.left.assign(static_cast<std::size_t>(kRate), 0.f);
    r.right.assign(static_cast<std::size_t>(kRate), 0.f);
    // addTo adds into the buffers rather than overwriting them, so they start zeroed. The phase
    // starts at 0.
    s.addTo(0, inc, r.left.data(), r.right.data(), static_cast<int>(kRate));
    return r;
}

// One rising crossing per cycle of a wave that swings through zero. A sample at exactly zero
// counts as not yet positive.
int risingZeroCrossings(const std::vector<float>& x, int from) {
    int count = 0;
    for (size_t n = static_cast<size_t>(from) + 1; n < x.size(); ++n) count += x[n - 1] <= 0.f && x[n] > 0.f;
    return count;
}

// Sub type 0 halves the 440 Hz operator to 220 Hz, and types 1 and 2 quarter it to 110 Hz; type 2
// is high for a quarter of each cycle.
TEST(SubOsc, FrequenciesAndDuty) {
    struct Case {
        const char* label;
        std::int32_t type;
        int crossingsPerSecond;
        double duty;
    };
    constexpr Case kCases[] = {
        {"one octave down", 0, 220, 0.5},
        {"two octaves down", 1, 110, 0.5},
        {"two octaves down, quarter pulse", 2, 110, 0.25},
    };
    for (const auto& c : kCases) {
        const Rendered r = render(c.type, 1.f, 0.f, 0, 0.f, 0.5f, 0.f);
        // Skip the first 0.1 s (level glide); count over the remaining 0.9 s.
        const int crossings = risingZeroCrossings(r.left, 4800);
        // For example, type 0 expects 220 × 0.9 = 198 crossings over the counted stretch, within
        // one and a half.
        EXPECT_NEAR(crossings, c.crossingsPerSecond * 0.9, 1.5) << c.label;
        int high = 0;
        for (size_t n = 4800; n < r.left.size(); ++n) high += r.left[n] > 0.f;
        // Duty is the share of the 43200 counted samples that are above zero.
        EXPECT_NEAR(high / (kRate * 0.9), c.duty, 0.01) << c.label;
        // With no noise and width 0 the sub is the same on both channels.
        EXPECT_EQ(r.left, r.right) << c.label;
    }
}

// A silent sub skips its samples but keeps its divider in step with operator
// 1: once its level comes back it sounds as one that ran all along.
TEST(SubOsc, SkippingWhileSilentKeepsTheDividerInStep) {
    for (std::int32_t type : {0, 1, 2}) {
        for (const double hz : {97.0, 440.0, 19000.0}) {
            kv::SubOsc ran, skipped;
            for (kv::SubOsc* s : {&ran, &skipped}) {
                s->prepare(kRate);
                s->setType(type);
                s->setLevel(0.f);
            }
            const std::uint32_t inc = wrapIncrement(hz * 4294967296.0 / kRate);
            // Both start from the same phase, so after 4801 samples run and skip must land on the
            // same phase.
            std::uint32_t phaseRan = 12345, phaseSkipped = 12345;
            std::vector<float> out(4801);
            phaseRan = ran.run(phaseRan, inc, out.data(), 4801);
            ASSERT_TRUE(skipped.isSilent());
            phaseSkipped = skipped.skip(phaseSkipped, inc, 4801);
            ASSERT_EQ(phaseRan, phaseSkipped);
            std::vector<float> a(9600), b(9600);
            ran.setLevel(1.f);
            skipped.setLevel(1.f);
            // Both are brought back to full level together. The outputs may differ by less than
            // 1e-3 anywhere in the next 9600 samples.
            ran.run(phaseRan, inc, a.data(), 9600);
            skipped.run(phaseSkipped, inc, b.data(), 9600);
            double worst = 0.0;
            for (std::size_t n = 0; n < a.size(); ++n)
                worst = std::max(worst, static_cast<double>(std::fabs(a[n] - b[n])));
            EXPECT_LT(worst, 1e-3) << type << " at " << hz << " Hz";
        }
    }
}

// Eight subs side by side (the engine's voices) give each one's own samples:
// every type, warps and levels gliding, fast and slow operators, fewer subs
// than lanes, type and warp changes half way. The lanes take shortcuts where
// every sub has one shape or none warps, so the cases cover each of those and
// a change that leaves it (the new type taking effect at a wrap inside a block).
TEST(SubOsc, ManyAtOnceMatchOneAtATime) {
    struct Case {
        const char* name;
        int (*type)(int k, bool later);
        float (*warp)(int k, bool later);
    };
    const Case kCases[] = {
        {"mixed types and warps", [](int k, bool later) { return (k + (later ? 1 : 0)) % 3; },
         [](int k, bool) { return k % 2 ? 0.f : 0.1f * static_cast<float>(k); }},
        {"pulses, then squares", [](int k, bool later) { return later ? k % 2 : 2; },
         [](int k, bool) { return 0.05f + 0.1f * static_cast<float>(k); }},
        {"squares, then pulses", [](int k, bool later) { return later ? 2 : k % 2; },
         [](int k, bool) { return 0.05f + 0.1f * static_cast<float>(k); }},
        {"no warp, then one", [](int k, bool) { return k % 3; },
         [](int k, bool later) { return later && k == 5 ? 0.7f : 0.f; }},
    };
    // One sub per lane the batched path handles at once.
    constexpr int kCount = kv::SubOsc::kManyMax;
    for (const Case& c : kCases) {
        kv::SubOsc together[kCount], alone[kCount];
        std::uint32_t phaseTogether[kCount], phaseAlone[kCount], inc[kCount];
        for (int k = 0; k < kCount; ++k) {
            for (kv::SubOsc* s : {&together[k], &alone[k]}) {
                // Prepared at four times the rate. Each sub gets its own level, from 0.2 upward in
                // steps of 0.1.
                s->prepare(kRate * 4);
                s->setType(c.type(k, false));
                s->reset();
                s->setLevel(0.2f + 0.1f * static_cast<float>(k));
                s->setWarp(c.warp(k, false));
            }
            // Distinct start phases, so no two subs wrap at the same sample.
            phaseTogether[k] = phaseAlone[k] = 0x1234567u * static_cast<std::uint32_t>(k + 1);
            // Operator frequencies from 50 Hz upward in 3000 Hz steps, giving every sub a
            // different wrap rate.
            inc[k] = wrapIncrement((50.0 + 3000.0 * k) * 4294967296.0 / (kRate * 4));
        }
        std::vector<std::vector<float>> got(kCount, std::vector<float>(128)), want = got;
        for (int round = 0; round < 40; ++round) {
            // Every fifth round leaves the last three subs out of the batch; they are run alone
            // below so every sub keeps pace.
            const int count = round % 5 == 4 ? kCount - 3 : kCount;
            // Blocks of 128 every third round and 37 otherwise, so wraps and type changes fall at
            // varied points inside a block.
            const int n = round % 3 == 0 ? 128 : 37;
            // Both sets get the same change at the same round, so the comparison stays valid
            // afterwards.
            if (round == 20)
                for (int k = 0; k < kCount; ++k)
                    for (kv::SubOsc* s : {&together[k], &alone[k]}) {
                        s->setType(c.type(k, true));
                        s->setWarp(c.warp(k, true));
                    }
            kv::SubOsc* subs[kCount];
            float* outs[kCount];
            for (int k = 0; k < count; ++k) {
                subs[k] = &together[k];
                outs[k] = got[static_cast<std::size_t>(k)].data();
                phaseAlone[k] = alone[k].run(phaseAlone[k], inc[k], want[static_cast<std::size_t>(k)].data(), n);
            }
            // runMany leaves phaseTogether unchanged, so the test moves it on by n steps itself
            // and checks it against the phase run returned.
            kv::SubOsc::runMany(subs, phaseTogether, inc, outs, count, n);
            for (int k = 0; k < count; ++k) {
                phaseTogether[k] += static_cast<std::uint32_t>(n) * inc[k];
                ASSERT_EQ(phaseTogether[k], phaseAlone[k]);
                // Exact float equality: the lanes must produce the same bits as the single path,
                // not just close values.
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(got[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)],
                              want[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)])
                        << c.name << ": sub " << k << ", round " << round << ", sample " << j;
            }
            for (int k = count; k < kCount; ++k) {  // the ones left out catch up alone
                phaseTogether[k] =
                    together[k].run(phaseTogether[k], inc[k], got[static_cast<std::size_t>(k)].data(), n);
                phaseAlone[k] = alone[k].run(phaseAlone[k], inc[k], want[static_cast<std::size_t>(k)].data(), n);
            }
        }
    }
}

// A full-level square has RMS about 0.7071. A triangle of the same RMS peaks at √3 times that,
// about 1.2247, while the square's peak stays under 0.8.
TEST(SubOsc, WarpTurnsTheSquareIntoATriangleOfEqualPower) {
    for (std::int32_t type : {0, 1}) {
        const Rendered square = render(type, 1.f, 0.f, 0, 0.f, 0.5f, 0.f);
        const Rendered tri = render(type, 1.f, 1.f, 0, 0.f, 0.5f, 0.f);
        double sq = 0, tr = 0, peakSquare = 0, peakTri = 0;
        // The first 4800 samples are left out, as the level is still gliding there.
        for (size_t n = 4800; n < square.left.size(); ++n) {
            sq += square.left[n] * square.left[n];
            tr += tri.left[n] * tri.left[n];
            peakSquare = std::fmax(peakSquare, std::fabs(square.left[n]));
            peakTri = std::fmax(peakTri, std::fabs(tri.left[n]));
        }
        const double count = static_cast<double>(square.left.size() - 4800);
        EXPECT_NEAR(std::sqrt(sq / count), 0.7071, 0.02) << type;
        EXPECT_NEAR(std::sqrt(tr / count), 0.7071, 0.02) << type;
        EXPECT_NEAR(peakTri, std::sqrt(3.0) * 0.7071, 0.02) << type;
        EXPECT_LT(peakSquare, 0.8) << type;
    }
}

// Noise only, with sub level 0, so the channels differ only through width.
TEST(Noise, WidthZeroIsMonoAndWidthOneIsNot) {
    const Rendered mono = render(0, 0.f, 0.f, 0, 1.f, 0.5f, 0.f);
    EXPECT_EQ(mono.left, mono.right);
    const Rendered wide = render(0, 0.f, 0.f, 0, 1.f, 0.5f, 1.f);
    EXPECT_NE(wide.left, wide.right);
    // Side noise only joins the mid one: the first generator's stream is the
    // same whatever the width.
    const Rendered half = render(0, 0.f, 0.f, 0, 1.f, 0.5f, 0.5f);
    // At width 0.5 the mid (average of left and right) is the width-0 noise scaled by cos(π/8),
    // about 0.9239, to within 1e-6.
    const float c = std::cos(3.14159265f / 8.f);
    for (int n = 0; n < 100; ++n) EXPECT_NEAR((half.left[n] + half.right[n]) * 0.5f, mono.left[n] * c, 1e-6f);
}

// Noise type 1 at full width, rendered with seeds 7, 7, 8 and 0.
TEST(Noise, SameSeedSameNoiseAndSeedsDiffer) {
    const Rendered a = render(0, 0.f, 0.f, 1, 1.f, 0.3f, 1.f, 440.0, 7);
    const Rendered b = render(0, 0.f, 0.f, 1, 1.f, 0.3f, 1.f, 440.0, 7);
    const Rendered c = render(0, 0.f, 0.f, 1, 1.f, 0.3f, 1.f, 440.0, 8);
    const Rendered zero = render(0, 0.f, 0.f, 1, 1.f, 0.3f, 1.f, 440.0, 0);
    EXPECT_EQ(a.left, b.left);
    EXPECT_NE(a.left, c.left);
    EXPECT_NE(zero.left, std::vector<float>(zero.left.size(), 0.f));  // seed 0 still makes noise
}

// Six noise types at four colours. Every sample must be finite and within ±8, and each run must
// have some energy.
TEST(Noise, EveryTypeAndColourIsFiniteAndBounded) {
    for (std::int32_t type = 0; type < 6; ++type)
        for (float color : {0.f, 0.25f, 0.5f, 1.f}) {
            const Rendered r = render(0, 0.f, 0.f, type, 1.f, color, 1.f);
            double energy = 0;
            for (size_t n = 0; n < r.left.size(); ++n) {
                ASSERT_TRUE(std::isfinite(r.left[n]) && std::fabs(r.left[n]) <= 8.f) << type << " " << color;
                energy += r.left[n] * r.left[n];
            }
            EXPECT_GT(energy, 0.0) << type << " " << color;
        }
}

// Digital noise at colour 0 only takes the values ±0.577. It may change only at n = 511, 1023, and
// so on, so each value is held for 512 samples; 64 holds must show at least ten changes.
TEST(Noise, DigitalAtColourZeroHoldsFor512Samples) {
    kv::NoiseGen g;
    g.prepare(kRate);
    g.seed(0x9E3779B9u);
    g.setType(kv::NoiseGen::kDigital);
    g.setColour(0.f);
    std::vector<int> changes;
    float last = g.process();
    for (int n = 1; n < 512 * 64; ++n) {
        const float v = g.process();
        ASSERT_TRUE(v == 0.577f || v == -0.577f);
        if (v != last) changes.push_back(n);
        last = v;
    }
    ASSERT_GE(changes.size(), 10u);
    for (int n : changes) EXPECT_EQ((n + 1) % 512, 0) << n;
}

// Colour 0 gives 200 impulses a second, one per 240 samples. The expected height is 0.577 /
// √(200/48000) ≈ 8.94, capped at 6, so every impulse has magnitude 6.
TEST(Noise, VelvetHasOneImpulsePerPeriod) {
    kv::NoiseGen g;
    g.prepare(kRate);
    g.seed(99);
    g.setType(kv::NoiseGen::kVelvet);
    g.setColour(0.f);  // 200 impulses per second: one per 240 samples
    const float amplitude = std::fmin(6.f, 0.577f / std::sqrt(200.f / 48000.f));
    for (int period = 0; period < 50; ++period) {
        int impulses = 0;
        for (int n = 0; n < 240; ++n) {
            const float v = g.process();
            if (v != 0.f) {
                ++impulses;
                EXPECT_NEAR(std::fabs(v), amplitude, 1e-4f);
            }
        }
        EXPECT_EQ(impulses, 1) << period;
    }
}

// Many generators at once (the engine's voices side by side) give each one's
// own samples: mixed types, colours on both sides of the middle, short and
// full-length runs.
TEST(Noise, ManyAtOnceMatchOneAtATime) {
    // One generator per slot the batched path accepts.
    constexpr int kCount = kv::NoiseGen::kManyMax;
    // Run lengths of one sample, an odd 37, and the largest the batched path takes.
    for (const int n : {1, 37, kv::NoiseGen::kManyFrames}) {
        kv::NoiseGen together[kCount], alone[kCount];
        for (int k = 0; k < kCount; ++k)
            for (kv::NoiseGen* g : {&together[k], &alone[k]}) {
                g->prepare(kRate * 8);
                g->seed(static_cast<std::uint32_t>(100 + k));
                // Every fifth generator is velvet; the rest alternate between types 0 and 1.
                g->setType(k % 5 == 4 ? kv::NoiseGen::kVelvet : k % 2);
                // The first six get colour 0.2, the next six 0.8, and the rest the neutral 0.5.
                g->setColour(k < 6 ? 0.2f : k < 12 ? 0.8f : 0.5f);
            }
        kv::NoiseGen* gens[kCount];
        std::vector<std::vector<float>> got(kCount, std::vector<float>(static_cast<std::size_t>(n)));
        std::vector<std::vector<float>> want = got;
        float* outs[kCount];
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < kCount; ++k) {
                gens[k] = &together[k];
                outs[k] = got[static_cast<std::size_t>(k)].data();
                alone[k].render(want[static_cast<std::size_t>(k)].data(), n);
            }
            // Round r batches all but the last r generators. Those are rendered alone just below
            // so all stay in step for the next round.
            kv::NoiseGen::renderMany(gens, outs, kCount - round, n);  // fewer than all, too
            for (int k = 0; k < kCount - round; ++k)
                ASSERT_EQ(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]) << k << ", " << n;
            for (int k = kCount - round; k < kCount; ++k)
                together[k].render(got[static_cast<std::size_t>(k)].data(), n);
        }
    }
}

// Each output is a whole multiple k of 0.2357, and k has the parity of six. That fits a sum of six
// ±1 squares, which can only take the seven even values from −6 to 6.
TEST(Noise, MetalIsASumOfSixSquares) {
    kv::NoiseGen g;
    g.prepare(kRate);
    g.seed(5);
    g.setType(kv::NoiseGen::kMetal);
    std::set<int> levels;
    for (int n = 0; n < 48000; ++n) {
        const float units = g.process() / 0.2357f;
        const int k = static_cast<int>(std::lround(units));
        ASSERT_NEAR(units, k, 1e-4f);
        ASSERT_EQ((k + 6) % 2, 0);
        levels.insert(k);
    }
    // One second of output must reach at least five of those seven levels.
    EXPECT_GE(levels.size(), 5u);
}

// A block of noise is the same as the same number of single samples, for
// every type on both sides of the neutral colour and at it.
TEST(Noise, BlocksMatchSingleSamples) {
    // Three 1000-sample render calls are compared bit for bit with 3000 process calls.
    for (int type = 0; type < 6; ++type)
        for (float color : {0.2f, 0.5f, 0.9f}) {
            kv::NoiseGen block, single;
            for (kv::NoiseGen* g : {&block, &single}) {
                g->prepare(kRate);
                g->seed(1234);
                g->setType(type);
                g->setColour(color);
            }
            std::vector<float> a(3000);
            for (std::size_t at = 0; at < a.size(); at += 1000) block.render(a.data() + at, 1000);
            for (std::size_t n = 0; n < a.size(); ++n)
                ASSERT_EQ(a[n], single.process()) << type << " colour " << color << " sample " << n;
        }
}

// Rendering sub and noise in runs of any length gives the same samples.
TEST(SubAndNoise, RunLengthDoesNotMatter) {
    // A fast 3000 Hz operator gives many sub wraps inside a 37-sample run.
    const std::uint32_t inc = wrapIncrement(3000.0 * 4294967296.0 / kRate);
    std::vector<float> whole[2], pieces[2];
    for (auto* out : {whole, pieces}) {
        SubAndNoise s;
        s.prepare(kRate);
        s.setNoiseSeed(77);
        // Sub type 2 with warp, noise type 1, and width 0.6 so the two channels differ.
        s.configure(2, 0.8f, 0.4f, 1, 0.5f, 0.3f, 0.6f);
        out[0].assign(4000, 0.f);
        out[1].assign(4000, 0.f);
        // One 4000-sample call against runs of 37; the last run is the 4 left over after 108 full
        // runs.
        const int run = out == whole ? 4000 : 37;
        std::uint32_t phase = 12345;
        for (int at = 0; at < 4000; at += run) {
            const int n = std::min(run, 4000 - at);
            s.addTo(phase, inc, out[0].data() + at, out[1].data() + at, n);
            // addTo takes the phase each run starts from, so the caller moves it on by the samples
            // just rendered.
            phase += static_cast<std::uint32_t>(n) * inc;
        }
    }
    EXPECT_EQ(whole[0], pieces[0]);
    EXPECT_EQ(whole[1], pieces[1]);
    // Non-zero width makes the channels differ, so the left and right checks above test separate
    // data.
    EXPECT_NE(whole[0], whole[1]);
}

}  // namespace
}  // namespace tarnwick::dsp
