#pragma once

#include "dsp/kvsp_block.h"
#include "dsp/kvsp_filter_rbj.h"

#include <array>

// Three-band upward and downward compressor for a stereo pair. Two fourth-order
// Linkwitz-Riley crossovers (each two identical Butterworth biquads) split the
// signal; every band is compressed above its threshold and boosted below it,
// with depth-scaled drive and make-up; the bands are summed with their gains
// and soft-clipped below 1.
//
// Four lanes at a time: left and right of two bands. The effect wrapper owns
// it, writes gains and band shape through the setters below between blocks and
// reads the per-lane gain changes as meters. Audio thread only; nothing
// allocates.
class kvsp_multiband_ott_stereo : public kvsp_block {
public:
    // Crossover taps: only their coefficients are used; the compressor runs the
    // biquads itself, four lanes at a time.
    class LpTap : public kvsp_filter_rbj_low_pass {};
    class HpTap : public kvsp_filter_rbj_high_pass {};

    struct Band {
        float sampleRate = 44100.f;
        float samplesPerMs = 44.1f;
        float depth = 1.f;  // 0..1 scales drive, make-up and both ratios
        float down = 1.f;   // 0..1 share of downward compression
        float up = 1.f;     // 0..1 share of upward compression
        float timeScale = 1.f;
        float attackMs = 0.f;
        float releaseMs = 0.f;
        float downRatio = 1.f;
        float upRatio = 1.f;
        float thresholdDb = 0.f;
        float drive = 1.f;   // linear
        float makeup = 1.f;  // linear
        float attackCoef = 0.f;
        float releaseCoef = 0.f;

        // One-pole coefficients for a 10 % to 90 % rise in the given time:
        // 1 - exp(-2.2 / (ms * timeScale * samplesPerMs)).
        void computeCoefficients();
    };

    using Lane4 = std::array<float, 4>;

    struct CompLanes {
        Lane4 inputScale{}, makeup{}, attackCoef{}, releaseCoef{}, thresholdDb{}, downSlope{}, upSlope{};
        std::array<bool, 4> enabled{};
    };

    enum BandIndex : int {
        kLow = 0,
        kMid = 1,
        kHigh = 2,
    };

    static constexpr float kLowSplitHz = 88.3f;
    static constexpr float kHighSplitHz = 2500.f;

    kvsp_multiband_ott_stereo();

    // Zeroes the envelopes; filter states and meters stay.
    void clear() override;
    void setAudioSamplingRate(float rate) override;

    void setDefaultOTTPreset();
    // 0..1 onto a time scale: 0 -> 0.1, 0.5 -> 1, 1 -> 8.
    void setTime(float x);
    static float timeScaleFor(float x);
    void fillLanes(CompLanes& lanes, const std::array<const Band*, 4>& bands, const std::array<bool, 4>& enabled);

    // One frame, or a block in place; both give the same results.
    void processStereo(float& left, float& right);
    void processStereoBlock(float* left, float* right, int frames);

    // Settings the effect wrapper writes between blocks (linear gains).
    void setInputGain(float linear) { inputGain = linear; }
    void setOutputGain(float linear) { outputGain = linear; }
    void setBandGain(BandIndex band, float linear);
    void setDepth(float v);
    void setDown(float v);
    void setUp(float v);

    const Band& band(BandIndex b) const { return bands[b]; }
    // Gain change in dB per lane: upper set (high L, high R, mid L, mid R),
    // low set (unused, unused, low L, low R).
    const Lane4& upperGainMeters() const { return upperMeters; }
    const Lane4& lowGainMeters() const { return lowMeters; }
    void resetUpperGainMeters() { upperMeters = {}; }

    // Output stage: unchanged up to 0.9, then an exponential approach to 1.
    static float softClip(float y);

private:
    struct BiquadState {
        Lane4 x1{}, x2{}, y1{}, y2{};
    };
    struct LaneCoefficients {
        Lane4 b0{}, b1{}, b2{}, a1{}, a2{};
    };

    void packCoefficients();
    void rebuildLanes();
    void rebuildBandGains();
    void computeBandCoefficients();
    // Frames a block is worked through at a time (its passes keep them on the stack).
    static constexpr int kChunk = 32;
    void processChunk(float* left, float* right, int n);

    LpTap lowSplitLp;
    HpTap lowSplitHp;
    LpTap highSplitLp;
    HpTap highSplitHp;
    std::array<Band, 3> bands{};
    float inputGain = 1.f, outputGain = 1.f;
    float lowGain = 1.f, midGain = 1.f, highGain = 1.f;
    LaneCoefficients lowSplit{}, highSplit{};
    std::array<BiquadState, 4> sections{};
    float denormalOffset = 1e-12f;
    CompLanes upperLanes{}, lowLanes{};
    Lane4 upperEnvelope{}, lowEnvelope{};
    Lane4 upperMeters{}, lowMeters{};
    Lane4 upperBandGains{}, lowBandGains{};
};
