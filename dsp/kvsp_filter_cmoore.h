#pragma once

#include "dsp/kvsp_filter.h"

// First-order sections: y = b0 x + b1 x1 + a1 y1 (the feedback term is added,
// so a1 is the pole itself). The base only holds the section; each subclass
// places pole and zero.
class kvsp_filter_cmoore : public kvsp_filter {
public:
    kvsp_filter_cmoore() : kvsp_filter(1000.f, 0.f) {}

    float process(float x) override {
        const float y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    void clear() override { x1 = y1 = 0.f; }
    void recalculate() override = 0;

protected:
    // e^(-pi f T): the pole (or zero) of a first-order section at f Hz.
    float poleAt(float hz) const;

    float a1 = 1.f, b0 = 1.f, b1 = 1.f;
    float x1 = 0.f, y1 = 0.f;
};

// One-pole low-pass with a small zero term; gain 1 at 0 Hz.
class kvsp_filter_cmoore_low_pass : public kvsp_filter_cmoore {
public:
    kvsp_filter_cmoore_low_pass();
    void recalculate() override;
};

// Shelf with a corner frequency and a gain in dB; the pole and zero frequency
// move apart by the linear gain A = 10^(gain / 20).
class kvsp_filter_cmoore_shelf : public kvsp_filter_cmoore {
public:
    kvsp_filter_cmoore_shelf();
    // Stores the gain and recomputes, without a change test.
    virtual void setGain(float gainDb);
    void recalculate() override;
    float getGain() const { return gain; }

protected:
    void computeCorners();

    float gain = 0.f;
    float zeroHz = 1000.f;
    float poleHz = 1000.f;
};

// Keeps b0 = -1, so its output is inverted: magnitude about A at low
// frequencies and 1 at high ones.
class kvsp_filter_cmoore_low_shelf : public kvsp_filter_cmoore_shelf {
public:
    kvsp_filter_cmoore_low_shelf();
    void recalculate() override;
};

// Flat at 0 dB; above 0 dB the pole moves up, below it the zero moves down.
class kvsp_filter_cmoore_high_shelf : public kvsp_filter_cmoore_shelf {
public:
    kvsp_filter_cmoore_high_shelf();
    void recalculate() override;
};
