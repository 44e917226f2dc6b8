#pragma once
// One noise source of six kinds: WHITE and PINK (both through a colour
// filter), VELVET (sparse random impulses), DIGITAL (a clocked shift
// register), CRACKLE (random decaying clicks) and METAL (six detuned
// squares). Each voice has two, for the stereo width control. Per oversampled
// sample; seeded explicitly, so the same seed gives the same noise.

#include <array>
#include <cstdint>

namespace kv {

class NoiseGen {
public:
    enum Type : std::int32_t { kWhite = 0, kPink, kVelvet, kDigital, kCrackle, kMetal };

    // Oversampled rate (1 when not positive); derived values become stale.
    void prepare(double sampleRate);
    // Type clamped to 0..5 and colour 0..1; derived values are recomputed at
    // the next process when the type changes or the colour moves by 1e-4.
    void setType(std::int32_t choice);
    void setColour(float wanted);
    // Seeds the random state, the shift register and the metal phases.
    void seed(std::uint32_t seed);

    void refreshDerived();
    float process();
    // n samples, as n calls of process.
    void render(float* out, int n);
    // render on this generator into out and on other into otherOut. Two white
    // or pink generators of the same colour run in one loop, so that their
    // filter chains overlap in time; the samples are the same either way.
    void renderPair(NoiseGen& other, float* out, float* otherOut, int n);
    // render on each of count generators (at most kManyMax) into its own
    // output, n samples each (at most kManyFrames). White and pink ones of the
    // same colour filter run side by side in vector lanes; the samples are the
    // same as render gives.
    static constexpr int kManyMax = 16;
    static constexpr int kManyFrames = 128;
    static void renderMany(NoiseGen* const* gens, float* const* outs, int count, int n);

private:
    std::uint32_t nextState() {
        std::uint32_t s = randomState;
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        randomState = s;
        return s;
    }
    float uniform() { return static_cast<float>(nextState() >> 8) * (1.f / 16777216.f); }
    float bipolar() { return 2.f * uniform() - 1.f; }
    // The colour filter of WHITE and PINK: 0 none (colour 0.5), 1 low-pass, 2 high-pass.
    int colourMode() const { return colour < 0.5f ? 1 : colour > 0.5f ? 2 : 0; }
    // WHITE or PINK through the colour filter for count (at most Lanes)
    // generators side by side in lanes, samples stored lane by lane and copied
    // out per generator; at most kManyFrames samples.
    template <bool IsPink, int Mode, int Lanes>
    static void renderColouredLanes(NoiseGen* const* gens, float* const* outs, int count, int n);
    // renderColouredLanes for Count generators of one type and colour filter.
    template <int Count>
    static void renderColouredAny(NoiseGen* const* gens, float* const* outs, int n);

    double rate = 48000.0;
    double period = 1.0 / 48000.0;
    Type type = kWhite;
    float colour = 0.5f;
    bool isStale = true;
    std::uint32_t randomState = 0x9E3779B9u;
    float filterCoef = 1.f;
    float lowState = 0.f;
    float highState = 0.f;
    float pink[3] = {};
    int velvetPeriod = 1;
    int velvetCountdown = 0;
    int velvetImpulse = 0;
    float velvetSign = 1.f;
    float velvetAmplitude = 1.f;
    double digitalPhase = 0.0;
    double digitalStep = 1.0;
    std::uint32_t digitalRegister = 1;
    float digitalValue = -0.577f;
    float crackleProbability = 0.f;
    float crackleDecay = 0.f;  // exp(-22527.408 / rate)
    float crackleValue = 0.f;
    std::array<float, 6> metalPhase{};
    std::array<float, 6> metalStep{};
};

}  // namespace kv
