#pragma once

#include "dsp/kvsp_filter.h"

#include <array>

// Models of analogue band-pass and ladder filters.

// The RBJ band-pass with a Q of 50 r + 0.5 (alpha = sin w0 * 0.01 / (r + 0.01)).
// Outputs that reach the older history slot are stored as 0 when subnormal.
class kvsp_filter_moog_bandpass : public kvsp_filter {
public:
    kvsp_filter_moog_bandpass();

    float process(float x) override;
    void clear() override { x1 = x2 = y1 = y2 = 0.f; }
    void setResonance(float r) override;
    void setResonanceNormalized(float n) override { setResonance(0.9f * n * n + 0.05f); }
    void recalculate() override;

    float coefficientB0() const { return b0; }

private:
    void computeCoefficients();

    float w0 = 0.f;
    float b0 = 0.f, b2 = 0.f, a1 = 0.f, a2 = 0.f;
    float x1 = 0.f, x2 = 0.f, y1 = 0.f, y2 = 0.f;
};

// Four clipped one-pole stages with resonance feedback, after Stilson and
// Smith's digital Moog model. The feedback gain is the resonance scaled by a
// tuning-dependent factor read from a table.
class kvsp_filter_stilson_moog : public kvsp_filter {
public:
    enum Mode : int {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2,
    };

    // Gain factors over the tuning p in [-1, 1): entry 99 + 99 p.
    static constexpr int kGainTableSize = 199;

    kvsp_filter_stilson_moog();

    float process(float x) override;
    void clear() override;
    // Both store without a change test and recompute the feedback gain.
    void setFrequency(float f) override;
    void setResonance(float r) override;
    // 0 low-pass, 1 high-pass, 2 band-pass; any other value keeps the choice.
    virtual void setMode(int m);

    static float gainTable(int index);
    float tuning() const { return p; }
    float feedbackGain() const { return Q; }

private:
    void computeFeedbackGain();

    float p = 0.f, Q = 0.f;
    std::array<float, 4> stage{};
    float feedback = 0.f;
    float lowPass = 0.f, highPass = 0.f, bandPass = 0.f;
    int mode = kLowPass;
};

// Four one-pole stages in double precision with feedback from the last and a
// 0.3 feed-forward of each stage's previous input. The stored resonance is
// 0.4 times the value set (0..10 becomes 0..4).
class kvsp_filter_kv_moog : public kvsp_filter {
public:
    kvsp_filter_kv_moog();

    float process(float x) override;
    void clear() override;
    void setResonance(float v) override;
    void setResonanceNormalized(float n) override { setResonance(10.5f * n); }
    void recalculate() override;

private:
    double f = 0.0, oneMinusF = 1.0, f4 = 0.0, fb = 0.0;
    double offset = 1e-5;
    std::array<double, 4> y{};
    std::array<double, 4> prevIn{};
};

// Two bilinear one-pole low-pass sections with a clipped feedback path. The
// feedback amount is set only through the normalised resonance (k = 2.5 n).
class kvsp_filter_ms20_lp : public kvsp_filter {
public:
    kvsp_filter_ms20_lp();

    float process(float x) override;
    void clear() override { uPrev = sPrev = qPrev = y = 0.f; }
    // Stores and recomputes without a change test.
    void setFrequency(float hz) override;
    // Stores the value only; the feedback does not change.
    void setResonance(float r) override { resonance = r; }
    void setResonanceNormalized(float n) override;
    void recalculate() override;

    float feedbackAmount() const { return k; }

private:
    float g = 0.f, c = 0.f, k = 0.f;
    float uPrev = 0.f, sPrev = 0.f, qPrev = 0.f, y = 0.f;
};
