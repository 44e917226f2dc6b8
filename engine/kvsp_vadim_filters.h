#pragma once
// The voice's multimode filter: eleven zero-delay-feedback topologies with a
// saturator in the loop (state-variable, transistor ladder, diode ladder,
// Sallen-Key, K35). Each voice owns two (left and right) and runs them on the
// audio thread; coefficients change only through the setters, once per sub-block.
//
// Every topology keeps its saturated signal inside |tanh| / gain <= 1 and feeds it
// through one-pole stages that are stable for any cut-off, so the output stays
// bounded for any bounded input, however high the resonance: self-oscillation
// settles into a limit cycle instead of running away.

#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/kvsp_filter.h"
#include "engine/Lanes.h"

class kvsp_vadim_filters : public kvsp_filter {
public:
    enum FilterType : int {
        svfLowPass = 0,
        svfHighPass,
        svfBandPass,
        ladderLowPass,
        ladderBandPass,
        ladderHighPass,
        diodeLowPass,
        sallenKeyLowPass,
        sallenKeyHighPass,
        k35LowPass,
        k35HighPass,
    };
    static constexpr int kTypeCount = 11;
    static constexpr float kMinFrequencyHz = 20.f;
    static constexpr float kMaxFrequencyShare = 0.45f;  // of the sample rate

    kvsp_vadim_filters() : kvsp_filter(1000.f, 0.f) { recalculate(); }

    void clear() override;
    void setAudioSamplingRate(float rate) override;
    float process(float x) override { return processInline(x); }

    // Clamped to 20 Hz .. 0.45 x rate; changes under 1e-12 are ignored.
    void setFrequency(float hz) override;
    // Clamped to 0..1.
    void setResonance(float r) override;
    void recalculate() override;

    // Ignored outside 0..10 or when unchanged; the states stay as they are, so a
    // sounding note carries on through a change of topology.
    void setFilterType(FilterType t);
    // Clamped to 0..1; gain = 1 + 5 x drive.
    void setDrive(float d);

    FilterType getFilterType() const { return type; }
    float getDrive() const { return drive; }

    inline float processInline(float x);

    // n samples in place, as processInline on each in turn.
    void processBlock(float* x, int n);
    // This filter on left and `other` on right, n samples in place, as
    // processInline on each channel; both channels run side by side in vector
    // lanes when the two filters have the same type.
    void processPair(kvsp_vadim_filters& other, float* left, float* right, int n);

    // Several filters, each over its own buffer of n samples in place, as
    // processBlock on each; filters of one type run side by side in vector
    // lanes. Each filter appears once; buffers do not overlap.
    static void processLanes(kvsp_vadim_filters* const* filters, float* const* buffers, int count, int n);

private:
    struct Lanes;
    static void runLanes(FilterType type, Lanes* groups, int count, float* const* buffers, int n);

    // A state whose exponent field is 0 (zero or subnormal) is stored as 0; so is one
    // whose exponent is all ones, which only a non-finite input can produce, so that
    // a single bad sample cannot lock the filter up.
    static float flush(float v) {
        const std::uint32_t e = std::bit_cast<std::uint32_t>(v) & 0x7f800000u;
        return e == 0u || e == 0x7f800000u ? 0.f : v;
    }
    // tanh(u x gain) / gain, the division done as a product with the reciprocal,
    // with the lane tanh so that the block paths give the same results.
    static float sat(float u, float gain, float inverseGain) {
        return tarnwick::dsp::lanes::tanhApprox(tarnwick::dsp::lanes::v4f{} + u * gain)[0] * inverseGain;
    }
    static float tanhOf(float x) { return tarnwick::dsp::lanes::tanhApprox(tarnwick::dsp::lanes::v4f{} + x)[0]; }
    // Trapezoidal one-pole: v = (in - s) G, y = s + v, s <- y + v.
    float onePole(float in, float& s) const {
        const float v = (in - s) * bigG;
        const float y = s + v;
        s = flush(y + v);
        return y;
    }
    // The ladders' coefficients, derived whenever the stored ones change. The
    // four stages solve in closed form: with t the saturator's output before
    // its 1 / gain, stage k gives y_k = c_k + p_k t, where c_k is what the
    // stages give from their states alone (their one-pole steps with no
    // input, so that every pole stays exactly G) and p_k = G^k / gain. A state
    // then steps to 2 y_k - s, formed as (2 c_k - s) + 2 p_k t: the saturator
    // reaches every state through one product and one sum rather than through
    // the four stages in turn, which shortens the loop from one sample to the
    // next by three stages.
    template <class T>
    struct LadderTerms {
        T g1, g2, g3;  // G, G^2, G^3
        T feedback;    // k / (1 + g), k the feedback amount
        T inScale;     // gain / (1 + k G^4), the saturator's gain
        T outScale;    // 1 / gain
        T p[4];        // G, G^2, G^3, G^4 over the gain
        T twiceP[4];   // 2 p
        T outputGain;  // 1, or 1 + resonance / 2 for the diode ladder
    };
    // One sample through a ladder: the same operations in the same order for
    // a single filter (T float) and for lanes of filters (T a vector).
    template <FilterType Type, class T, class Tanh, class Flush>
    static T ladderStep(T x, T& s0, T& s1, T& s2, T& s3, const LadderTerms<T>& c, Tanh tanhOf, Flush flush) {
        // The stages' summed state as seen at the output, times 1 + g, solved
        // with the feedback in the same sample (zero-delay feedback).
        const T open = (c.g3 * s0 + c.g2 * s1) + (c.g1 * s2 + s3);
        const T t = tanhOf((x - c.feedback * open) * c.inScale);
        const T c0 = s0 + (T{} - s0) * c.g1;
        const T c1 = s1 + (c0 - s1) * c.g1;
        const T c2 = s2 + (c1 - s2) * c.g1;
        const T c3 = s3 + (c2 - s3) * c.g1;
        const T y1 = c0 + c.p[0] * t;
        const T y2 = c1 + c.p[1] * t;
        const T y3 = c2 + c.p[2] * t;
        const T y4 = c3 + c.p[3] * t;
        s0 = flush(((c0 + c0) - s0) + c.twiceP[0] * t);
        s1 = flush(((c1 + c1) - s1) + c.twiceP[1] * t);
        s2 = flush(((c2 + c2) - s2) + c.twiceP[2] * t);
        s3 = flush(((c3 + c3) - s3) + c.twiceP[3] * t);
        if constexpr (Type == ladderBandPass)
            return 4.f * y2 - 8.f * y3 + 4.f * y4;
        else if constexpr (Type == ladderHighPass)
            return c.outScale * t - 4.f * y1 + 6.f * y2 - 4.f * y3 + y4;
        else if constexpr (Type == diodeLowPass)
            return y4 * c.outputGain;
        else
            return y4;
    }
    void updateLadderTerms();

    float processSvf(float x);
    float processSallenKey(float x);
    float processK35(float x);

    FilterType type = svfLowPass;
    float drive = 0.f;
    float driveGain = 1.f;
    float inverseDriveGain = 1.f;
    float diodeGain = 1.5f;  // the diode ladder saturates at 1.5 x the drive gain
    float inverseDiodeGain = 1.f / 1.5f;

    float g = 0.f;     // tan(pi f T)
    float bigG = 0.f;  // g / (1 + g), the one-pole gain
    float bigG2 = 0.f, bigG3 = 0.f, bigG4 = 0.f;
    float k = 0.f;                         // damping (state-variable) or feedback amount (the others)
    float inverseOnePlusG = 1.f;           // 1 / (1 + g)
    float inverseLadderDenominator = 1.f;  // 1 / (1 + k G^4)
    float a1 = 0.f, a2 = 0.f, a3 = 0.f;    // state-variable coefficients
    LadderTerms<float> ladder{};

    // States: state-variable ic1, ic2 in s[0], s[1]; ladders s[0..3];
    // Sallen-Key s[0], s[1] and feedback; K35 a, b, c in s[0..2], its feedback
    // high-pass in s[3] and the previous middle output in feedback.
    float s[4] = {0.f, 0.f, 0.f, 0.f};
    float feedback = 0.f;
};

inline float kvsp_vadim_filters::processInline(float x) {
    switch (type) {
    case svfLowPass:
    case svfHighPass:
    case svfBandPass: return processSvf(x);
    case ladderLowPass: return ladderStep<ladderLowPass>(x, s[0], s[1], s[2], s[3], ladder, tanhOf, flush);
    case ladderBandPass: return ladderStep<ladderBandPass>(x, s[0], s[1], s[2], s[3], ladder, tanhOf, flush);
    case ladderHighPass: return ladderStep<ladderHighPass>(x, s[0], s[1], s[2], s[3], ladder, tanhOf, flush);
    case diodeLowPass: return ladderStep<diodeLowPass>(x, s[0], s[1], s[2], s[3], ladder, tanhOf, flush);
    case sallenKeyLowPass:
    case sallenKeyHighPass: return processSallenKey(x);
    case k35LowPass:
    case k35HighPass: return processK35(x);
    }
    return x;
}

inline float kvsp_vadim_filters::processSvf(float x) {
    const float ic1 = s[0], ic2 = s[1];
    const float u = x - ic2;
    const float band = a1 * ic1 + a2 * u;
    const float low = ic2 + a2 * ic1 + a3 * u;
    s[0] = flush(sat(2.f * band - ic1, driveGain, inverseDriveGain));
    s[1] = flush(2.f * low - ic2);
    if (type == svfLowPass) return low;
    if (type == svfBandPass) return band;
    return x - k * band - low;
}

inline float kvsp_vadim_filters::processSallenKey(float x) {
    const float xs = x + sat(k * feedback, driveGain, inverseDriveGain);
    const float y1 = onePole(xs, s[0]);
    const float y2 = onePole(y1, s[1]);
    const float high = xs - 2.f * y1 + y2;
    feedback = flush(high);
    return type == sallenKeyLowPass ? y2 : high;
}

inline float kvsp_vadim_filters::processK35(float x) {
    // High-pass of the previous middle output: v = (p - sh) G, sh <- sh + 2v.
    const float v = (feedback - s[3]) * bigG;
    const float high = feedback - (s[3] + v);
    s[3] = flush(s[3] + 2.f * v);
    const float e = sat(k * high, driveGain, inverseDriveGain);
    const float ya = onePole(x, s[0]);
    const float yb = onePole(ya + e, s[1]);
    feedback = flush(yb);
    const float yc = onePole(yb, s[2]);
    return type == k35LowPass ? yc : x - 2.f * ya + yb;
}
