#pragma once
// The sub oscillator: divides operator 1's cycle into a square one or two
// octaves down, or a quarter-duty pulse two octaves down. Steps are band
// limited with a two-sample correction (so the output runs one sample late),
// a warp bends the square toward a triangle of the same duty, and a one-pole
// low-pass at 20 kHz smooths what is left. Per voice, per oversampled sample.

#include <cstdint>

namespace kv {

class SubOsc {
public:
    enum Type : std::int32_t { kOctaveSquare = 0, kTwoOctaveSquare = 1, kTwoOctavePulse = 2 };

    // Oversampled rate (1 when not positive); also resets.
    void prepare(double sampleRate);
    // Divider bits, levels, corrections, phase and filter back to the start.
    void reset();

    // Settings pushed once per sub-block; the type takes effect at the next
    // wrap of operator 1, level and warp glide over 5 ms.
    void setType(std::int32_t choice) {
        pendingType = choice == 1 ? kTwoOctaveSquare : choice == 2 ? kTwoOctavePulse : kOctaveSquare;
    }
    void setLevel(float target) { levelTarget = target; }
    void setWarp(float target) { warpTarget = target; }

    // wrapped: operator 1 completed a cycle since the last sample;
    // wrapFraction: how many samples ago (0..1); operatorPhase: operator 1's
    // phase now, 0..1.
    float tick(bool wrapped, float wrapFraction, float operatorPhase);
    // n samples while operator 1 steps by increment from phase (before the first
    // step): each sample is tick with the wrap, fraction and phase of that step.
    // Returns operator 1's phase after the last step.
    std::uint32_t run(std::uint32_t phase, std::uint32_t increment, float* out, int n);
    // True while the level is exactly 0 and heading nowhere: run would give zeros.
    bool isSilent() const { return levelTarget == 0.f && smoothedLevel == 0.f; }
    // While silent: n steps of operator 1 without computing samples. The divider
    // follows every wrap; the step correction, the warp glide and the low-pass
    // are left settled, which no one hears: the level rises from 0 over 5 ms
    // when it comes back. Returns operator 1's phase after the last step.
    std::uint32_t skip(std::uint32_t phase, std::uint32_t increment, int n);
    // run on each of count subs (at most kManyMax), n samples each, side by side
    // in vector lanes; the same samples as run gives. phases and increments are
    // per sub, as run takes them.
    static constexpr int kManyMax = 8;
    static void runMany(SubOsc* const* subs, const std::uint32_t* phases, const std::uint32_t* increments,
                        float* const* outs, int count, int n);

private:
    float step(bool wrapped, float wrapFraction, float operatorPhase);

    double rate = 48000.0;
    Type pendingType = kOctaveSquare;
    Type type = kOctaveSquare;
    std::uint8_t bit1 = 0;
    std::uint8_t bit2 = 0;
    float naiveLevel = -1.f;  // naive output, +-1
    float correction = 0.f;   // carried into the next sample
    float subPhase = 0.5f;    // position within the sub's own period, 0..1
    float lowPass = 0.f;
    float pole = 0.f;  // exp(-2 pi 20 kHz / rate)
    float warpTarget = 0.f;
    float warp = 0.f;
    float levelTarget = 0.f;
    float smoothedLevel = 0.f;
    float smoothing = 1.f;  // 1 - exp(-1 / (5 ms x rate))
};

}  // namespace kv
