#pragma once

#include "dsp/kvsp_biquad.h"
#include "dsp/kvsp_filter.h"

// All-pass filters set by a centre frequency and a bandwidth in Hz. The base
// passes its input through.
class kvsp_filter_all_pass : public kvsp_filter {
public:
    kvsp_filter_all_pass(float frequencyHz, float bandwidthHz);

    virtual void setBandwidth(float hz);
    float getBandwidth() const { return bandwidth; }

protected:
    float bandwidth = 0.f;
};

// First order: c = (t - 1) / (t + 1), t = tan(pi f / fs);
//   y = c x + x1 - c y1
class kvsp_filter_all_pass_one_pole : public kvsp_filter_all_pass {
public:
    kvsp_filter_all_pass_one_pole();

    float process(float x) override {
        const float y = c * x + x1 - c * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    void clear() override { x1 = y1 = 0.f; }
    // Takes the new rate and coefficient but keeps the history.
    void setAudioSamplingRate(float rate) override;
    void recalculate() override;
    // Shares the coefficient of another section (several stages, one sweep).
    virtual void copyCoefficients(const kvsp_filter_all_pass_one_pole& other) { c = other.c; }

    float coefficient() const { return c; }

private:
    float piOverRate = 0.f;
    float c = 0.f;
    float x1 = 0.f, y1 = 0.f;
};

// Second order: d = -cos(2 pi f / fs), c from the bandwidth as above;
//   b = (-c, d (1 - c), 1), a = (d (1 - c), -c)
class kvsp_filter_all_pass_two_pole : public kvsp_filter_all_pass {
public:
    kvsp_filter_all_pass_two_pole(float frequencyHz = 1000.f, float bandwidthHz = 100.f);

    float process(float x) override { return section.process<kvsp_denormals::kNone>(x); }
    void clear() override { section.clear(); }
    void recalculate() override;

private:
    kvsp_biquad<> section;
};
