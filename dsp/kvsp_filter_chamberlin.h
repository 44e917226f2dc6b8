#pragma once

#include "dsp/kvsp_filter.h"

// A second-order section driven by five user-set coefficients:
//   w = A5 x + A1 w1 + A2 w2;  y = A3 w + A4 w1 + w2
// Frequency and resonance are not used; a fresh section outputs 0.
class kvsp_filter_chamberlin : public kvsp_filter {
public:
    float process(float x) override;
    void clear() override { w1 = w2 = 0.f; }

    virtual void setCoefficientA1(float v) { a1 = v; }
    virtual void setCoefficientA2(float v) { a2 = v; }
    virtual void setCoefficientA3(float v) { a3 = v; }
    virtual void setCoefficientA4(float v) { a4 = v; }
    virtual void setCoefficientA5(float v) { a5 = v; }

protected:
    float a1 = 0.f, a2 = 0.f, a3 = 0.f, a4 = 0.f, a5 = 0.f;
    float w1 = 0.f, w2 = 0.f;
};

// Second-order all-pass with pole radius e^(-theta / resonance) at angle
// 2 theta, theta = pi f / fs:
//   w = x + A1 w1 - A3 w2;  y = A3 w - A1 w1 + w2
class kvsp_filter_chamberlin_allpass : public kvsp_filter_chamberlin {
public:
    kvsp_filter_chamberlin_allpass(float frequencyHz, float resonanceValue);
    float process(float x) override;
    void recalculate() override;
};
