#include "engine/kvsp_vadim_filters.h"

#include "engine/Denormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using Type = kvsp_vadim_filters::FilterType;

constexpr Type kAllTypes[] = {
    kvsp_vadim_filters::svfLowPass,    kvsp_vadim_filters::svfHighPass,      kvsp_vadim_filters::svfBandPass,
    kvsp_vadim_filters::ladderLowPass, kvsp_vadim_filters::ladderBandPass,   kvsp_vadim_filters::ladderHighPass,
    kvsp_vadim_filters::diodeLowPass,  kvsp_vadim_filters::sallenKeyLowPass, kvsp_vadim_filters::sallenKeyHighPass,
    kvsp_vadim_filters::k35LowPass,    kvsp_vadim_filters::k35HighPass,
};

kvsp_vadim_filters makeFilter(Type type, float rate, float hz, float resonance, float drive) {
    kvsp_vadim_filters f;
    f.setAudioSamplingRate(rate);
    f.setFilterType(type);
    f.setFrequency(hz);
    f.setResonance(resonance);
    f.setDrive(drive);
    return f;
}

struct Noise {
    std::uint32_t s = 0x9E3779B9u;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s >> 8) * 0x1p-23f - 1.f;
    }
};

// Amplitude of the steady-state response to a sine at hz, from its projection on
// sine and cosine over the second half of a two-second run.
float sineGain(kvsp_vadim_filters& f, float rate, float hz, float amplitude) {
    const int n = static_cast<int>(2.f * rate);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * i / rate;
        const float y = f.process(amplitude * static_cast<float>(std::sin(phase)));
        if (i >= n / 2) {
            re += y * std::sin(phase);
            im += y * std::cos(phase);
        }
    }
    return static_cast<float>(2.0 * std::hypot(re, im) / (n - n / 2) / amplitude);
}

// With no resonance and no drive, a small sine at the cut-off meets the analog
// prototype's gain there: each one-pole gives 1/(1 + j), the state-variable
// responses 1 / k with k = 2.
TEST(VoiceFilter, GainAtCutoffMatchesTheTopology) {
    struct Case {
        Type type;
        float want;
    };
    constexpr Case kCases[] = {
        {kvsp_vadim_filters::svfLowPass, 0.5f},        {kvsp_vadim_filters::svfHighPass, 0.5f},
        {kvsp_vadim_filters::svfBandPass, 0.5f},       {kvsp_vadim_filters::ladderLowPass, 0.25f},
        {kvsp_vadim_filters::ladderBandPass, 1.0f},    {kvsp_vadim_filters::ladderHighPass, 0.25f},
        {kvsp_vadim_filters::diodeLowPass, 0.25f},     {kvsp_vadim_filters::sallenKeyLowPass, 0.5f},
        {kvsp_vadim_filters::sallenKeyHighPass, 0.5f}, {kvsp_vadim_filters::k35LowPass, 0.35355339f},
        {kvsp_vadim_filters::k35HighPass, 0.5f},
    };
    for (const auto& c : kCases) {
        auto f = makeFilter(c.type, 48000.f, 1000.f, 0.f, 0.f);
        EXPECT_NEAR(sineGain(f, 48000.f, 1000.f, 1e-3f), c.want, 2e-3f) << "type " << c.type;
    }
}

TEST(VoiceFilter, LadderResonanceLowersTheDcGain) {
    // Feedback k = 4r around a unity-gain ladder: DC gain 1 / (1 + k).
    auto f = makeFilter(kvsp_vadim_filters::ladderLowPass, 48000.f, 1000.f, 0.5f, 0.f);
    float y = 0.f;
    for (int i = 0; i < 48000; ++i) y = f.process(1e-3f);
    EXPECT_NEAR(y / 1e-3f, 1.f / 3.f, 1e-3f);
}

TEST(VoiceFilter, FrequencyIsClampedToTheUsableRange) {
    struct Case {
        const char* label;
        float rate, in, want;
    };
    const Case kCases[] = {
        {"above 0.45 x rate", 192000.f, 100000.f, 86400.f},
        {"below 20 Hz", 48000.f, 5.f, 20.f},
        {"negative", 48000.f, -300.f, 20.f},
        {"NaN", 48000.f, std::nanf(""), 20.f},
        {"in range", 48000.f, 2500.f, 2500.f},
    };
    for (const auto& c : kCases) {
        auto f = makeFilter(kvsp_vadim_filters::svfLowPass, c.rate, 1000.f, 0.f, 0.f);
        f.setFrequency(c.in);
        EXPECT_FLOAT_EQ(f.getFrequency(), c.want) << c.label;
    }
}

TEST(VoiceFilter, ChangingTypeKeepsTheStates) {
    // The ladder low-pass and band-pass share their states and coefficients and
    // differ only in the output tap, so after a switch the two must agree exactly.
    auto a = makeFilter(kvsp_vadim_filters::ladderLowPass, 48000.f, 800.f, 0.7f, 0.3f);
    auto b = makeFilter(kvsp_vadim_filters::ladderBandPass, 48000.f, 800.f, 0.7f, 0.3f);
    Noise noise;
    for (int i = 0; i < 1000; ++i) {
        const float x = noise.next();
        a.process(x);
        b.process(x);
    }
    a.setFilterType(kvsp_vadim_filters::ladderBandPass);
    for (int i = 0; i < 100; ++i) {
        const float x = noise.next();
        ASSERT_EQ(a.process(x), b.process(x)) << i;
    }
}

// Ten seconds of white noise at full resonance through every topology, across the
// cut-off and drive range and with a hot input: every sample finite and the peak
// bounded, so a self-oscillating filter never runs away.
TEST(VoiceFilter, FullResonanceStaysFiniteAndBounded) {
    struct Case {
        const char* label;
        float hz, drive, amplitude;
    };
    constexpr Case kCases[] = {
        {"1 kHz clean", 1000.f, 0.f, 1.f},
        {"top of range driven", 30000.f, 1.f, 1.f},
        {"20 Hz hot", 20.f, 0.5f, 8.f},
    };
    constexpr float kRate = 48000.f;
    constexpr float kBound = 8.f;
    for (const auto& c : kCases) {
        for (const Type type : kAllTypes) {
            auto f = makeFilter(type, kRate, c.hz, 1.f, c.drive);
            Noise noise;
            float peak = 0.f;
            bool finite = true;
            for (int i = 0; i < 10 * static_cast<int>(kRate); ++i) {
                const float y = f.process(c.amplitude * noise.next());
                finite = finite && std::isfinite(y);
                peak = std::max(peak, std::fabs(y));
            }
            EXPECT_TRUE(finite) << c.label << " type " << type;
            EXPECT_LT(peak, kBound * c.amplitude) << c.label << " type " << type;
        }
    }
}

// A non-finite sample that reaches the states is cleared from them, not kept:
// the block path zeroes infinities and NaN as it zeroes subnormals, so the
// block after a bad sample is finite again for every topology. So does a
// sample near the top of float's range, which could overflow a state. With
// flush-to-zero on, the block path leaves out the clearing where the input is
// tame, so both modes are played.
TEST(VoiceFilter, NonFiniteInputDoesNotStickInTheBlockPath) {
    constexpr float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3e38f, -1e35f};
    constexpr int kN = 64;
    for (const bool flushToZero : {false, true}) {
        std::optional<tarnwick::dsp::ScopedFlushDenormals> flush;
        if (flushToZero) flush.emplace();
        for (const float bad : kBad) {
            for (const Type type : kAllTypes) {
                auto f = makeFilter(type, 48000.f, 1000.f, 0.5f, 0.5f);
                Noise noise;
                float block[kN];
                for (float& x : block) x = 0.5f * noise.next();
                block[10] = bad;
                f.processBlock(block, kN);
                for (float& x : block) x = 0.5f * noise.next();
                f.processBlock(block, kN);
                for (int i = 0; i < kN; ++i)
                    ASSERT_TRUE(std::isfinite(block[i]))
                        << bad << " type " << type << " at " << i << (flushToZero ? " flushing to zero" : "");
            }
        }
    }
}

// The state-variable damping k = 2 - 1.98 r sets the resonance: at the cut-off
// every state-variable response has gain 1 / k, so a changed damping constant
// shows here by name rather than only in a pinned output hash.
TEST(VoiceFilter, StateVariableResonancePeakIsOneOverTheDamping) {
    struct Case {
        Type type;
        float resonance;
    };
    constexpr Case kCases[] = {
        {kvsp_vadim_filters::svfLowPass, 0.5f},  {kvsp_vadim_filters::svfLowPass, 0.9f},
        {kvsp_vadim_filters::svfLowPass, 1.f},   {kvsp_vadim_filters::svfBandPass, 0.9f},
        {kvsp_vadim_filters::svfHighPass, 0.9f},
    };
    for (const auto& c : kCases) {
        // A small signal keeps the saturator in its linear range at the peak.
        auto f = makeFilter(c.type, 48000.f, 1000.f, c.resonance, 0.f);
        const float damping = 2.f - 1.98f * c.resonance;
        EXPECT_NEAR(sineGain(f, 48000.f, 1000.f, 1e-5f), 1.f / damping, 0.01f / damping)
            << "state-variable type " << c.type << " at resonance " << c.resonance
            << ": the gain at the cut-off should be 1 / k with damping k = 2 - 1.98 r = " << damping;
    }
}

// The block paths run filters side by side in vector lanes (eight to a group,
// two groups to a pass, spare lanes repeating a filter) and must give what
// each filter gives sample by sample: any count of filters of one type, each
// with its own settings, over a length with a leftover after whole
// eight-sample steps, with flush-to-zero off and on (on, the block path
// leaves out clearing the states where that changes nothing).
TEST(VoiceFilter, LanesGiveWhatEachFilterGivesAlone) {
    constexpr int kN = 61;
    constexpr int kCounts[] = {1, 2, 3, 8, 11, 16, 17};
    for (const bool flushToZero : {false, true}) {
        std::optional<tarnwick::dsp::ScopedFlushDenormals> flush;
        if (flushToZero) flush.emplace();
        for (const Type type : kAllTypes) {
            for (const int count : kCounts) {
                std::vector<kvsp_vadim_filters> lanes, alone;
                std::vector<std::vector<float>> buffers;
                Noise noise;
                for (int i = 0; i < count; ++i) {
                    const float hz = 150.f * static_cast<float>(i + 1);
                    const float resonance = 0.05f * static_cast<float>(i % 20);
                    const float drive = 0.1f * static_cast<float>(i % 10);
                    lanes.push_back(makeFilter(type, 96000.f, hz, resonance, drive));
                    std::vector<float> block(kN);
                    for (float& x : block) x = 0.8f * noise.next();
                    buffers.push_back(block);
                }
                alone = lanes;
                std::vector<kvsp_vadim_filters*> filters;
                std::vector<float*> data;
                for (int i = 0; i < count; ++i) {
                    filters.push_back(&lanes[static_cast<std::size_t>(i)]);
                    data.push_back(buffers[static_cast<std::size_t>(i)].data());
                }
                std::vector<std::vector<float>> inputs = buffers;
                // Twice, so that the second block starts from the states the lanes stored.
                for (int round = 0; round < 2; ++round) {
                    kvsp_vadim_filters::processLanes(filters.data(), data.data(), count, kN);
                    for (int i = 0; i < count; ++i) {
                        const auto u = static_cast<std::size_t>(i);
                        for (int j = 0; j < kN; ++j) {
                            const float want = alone[u].process(inputs[u][static_cast<std::size_t>(j)]);
                            ASSERT_EQ(buffers[u][static_cast<std::size_t>(j)], want)
                                << "type " << type << ", " << count << " filters, filter " << i << ", round " << round
                                << ", sample " << j << (flushToZero ? ", flushing to zero" : "");
                        }
                    }
                    inputs = buffers;
                }
            }
        }
    }
}

// Voices clear their filters at note start: after clear() a resonant filter
// that has been ringing behaves exactly as a new one, on silence and on the
// next note, so no feedback from the last note leaks into the next.
TEST(VoiceFilter, ClearForgetsEveryStateOfTheFeedbackTopologies) {
    constexpr Type kTypes[] = {
        kvsp_vadim_filters::sallenKeyLowPass, kvsp_vadim_filters::sallenKeyHighPass, kvsp_vadim_filters::k35LowPass,
        kvsp_vadim_filters::k35HighPass,      kvsp_vadim_filters::ladderLowPass,     kvsp_vadim_filters::ladderHighPass,
    };
    for (const Type type : kTypes) {
        auto used = makeFilter(type, 48000.f, 700.f, 0.95f, 0.4f);
        auto fresh = makeFilter(type, 48000.f, 700.f, 0.95f, 0.4f);
        Noise noise;
        for (int i = 0; i < 4800; ++i) used.process(noise.next());
        used.clear();
        // Silence, then a burst of a new note.
        for (int i = 0; i < 2000; ++i) {
            const float x = i < 1000 ? 0.f : noise.next();
            ASSERT_EQ(used.process(x), fresh.process(x)) << "type " << type << " at sample " << i;
        }
    }
}

}  // namespace
