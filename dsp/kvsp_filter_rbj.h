#pragma once

#include "dsp/kvsp_biquad.h"
#include "dsp/kvsp_filter.h"

// Second-order filters after the RBJ audio-EQ cookbook. The resonance acts as
// Q through alpha = sin(w0) * sinh(1 / (2 Q)). Coefficients are stored already
// divided by a0 and are recomputed only when a setting changes.
//
// Each runs one single-precision kvsp_biquad with the alternating denormal
// offset (none in processIgnoreDenormals).
class kvsp_filter_rbj : public kvsp_filter {
public:
    struct Coefficients {
        float a1, a2, b0, b1, b2;
    };

    kvsp_filter_rbj() : kvsp_filter(1000.f, 0.707f) {}

    float process(float x) override { return section.process<kvsp_denormals::kAlternatingOffset>(x); }
    virtual float processIgnoreDenormals(float x) { return section.process<kvsp_denormals::kNone>(x); }

    // Zeroes the history; the denormal offset keeps its value and sign.
    void clear() override { section.clear(); }
    // On: pass the input unchanged (history untouched). Off: clear, recompute.
    void bypass(bool on) override;
    void setResonanceNormalized(float n) override { setResonance(10.f * n + 1.f); }
    // Computes w0, its cosine and sine and alpha; subclasses add coefficients.
    void recalculate() override;

    Coefficients coefficients() const { return {section.a1, section.a2, section.b0, section.b1, section.b2}; }
    float lastOutput() const { return section.y1; }
    float olderOutput() const { return section.y2; }

protected:
    // sinh(1 / (2 * 0.707)): alpha's factor at the start resonance.
    static constexpr float kStartSinhFactor = 0.76766f;

    // w0 and its cosine and sine, then alpha with the given sinh factor.
    void computeAngle();
    void computeAlpha(float sinhFactor) { alpha = sinW0 * sinhFactor; }
    void setCoefficients(float nb0, float nb1, float nb2, float na0, float na1, float na2);

    kvsp_biquad<> section;
    float gain = 0.f;    // shelf gain in dB (shelf classes)
    float slope = 0.5f;  // shelf slope S (shelf classes)
    float A = 1.f;       // 10^(gain / 40) (shelf classes)
    float w0 = 0.f, cosW0 = 0.f, sinW0 = 0.f, alpha = 0.f, beta = 0.f;
};

class kvsp_filter_rbj_low_pass : public kvsp_filter_rbj {
public:
    kvsp_filter_rbj_low_pass();
    void recalculate() override;

private:
    void computeCoefficients();
};

class kvsp_filter_rbj_high_pass : public kvsp_filter_rbj {
public:
    kvsp_filter_rbj_high_pass();
    void recalculate() override;

private:
    void computeCoefficients();
};

// Constant 0 dB peak gain.
class kvsp_filter_rbj_band_pass : public kvsp_filter_rbj {
public:
    kvsp_filter_rbj_band_pass();
    void recalculate() override;
    void setResonanceNormalized(float n) override { setResonance(7.f * n + 1.f); }

private:
    void computeCoefficients();
};

class kvsp_filter_rbj_notch : public kvsp_filter_rbj {
public:
    kvsp_filter_rbj_notch();
    void recalculate() override;
    void setResonanceNormalized(float n) override { setResonance(4.f * n + 0.2f); }

private:
    void computeCoefficients();
};

// Low-pass, high-pass or band-pass chosen at run time. A mode change clears the
// history, since the old history belongs to a different response.
class kvsp_filter_rbj_multimode : public kvsp_filter_rbj {
public:
    enum responseModes : int {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2,
    };

    kvsp_filter_rbj_multimode();
    void recalculate() override;
    void setResponseMode(responseModes newMode);
    responseModes getResponseMode() const { return mode; }

private:
    void computeCoefficients();

    responseModes mode = kLowPass;
};

// Shelving filters in the cookbook's form with beta:
//   A = 10^(gain / 40), beta = sqrt((A^2 + 1) / S - (A - 1)^2)
// The resonance is not used. The base computes A, w0 and beta; each shelf
// turns them into its own coefficients.
class kvsp_filter_rbj_shelf : public kvsp_filter_rbj {
public:
    // Both store the value and recompute, without a change test.
    void setGain(float gainDb);
    void setSlope(float s);
    void recalculate() override;

protected:
    void computeShelfTerms();
    virtual void computeCoefficients() = 0;
};

class kvsp_filter_rbj_low_shelf : public kvsp_filter_rbj_shelf {
public:
    kvsp_filter_rbj_low_shelf() { recalculate(); }

private:
    void computeCoefficients() override;
};

class kvsp_filter_rbj_high_shelf : public kvsp_filter_rbj_shelf {
public:
    kvsp_filter_rbj_high_shelf() { recalculate(); }

private:
    void computeCoefficients() override;
};

// The band-pass with its output scaled up as the resonance rises, so that a
// narrower band keeps about the same loudness: y * (1.2 + 0.2 (Q - 0.8)).
class kvsp_filter_rbj_band_pass_gain_comp : public kvsp_filter_rbj_band_pass {
public:
    float process(float x) override {
        return section.process<kvsp_denormals::kAlternatingOffset>(x) * (1.2f + 0.2f * (resonance - 0.8f));
    }
};
