#pragma once

#include "dsp/kvsp_filter.h"

// One-pole DC blocker: y = x - x1 + 0.995 y1. Frequency and resonance are
// ignored; a fresh object is the way to clear it (its clear keeps the state).
class kvsp_filter_dc_blocker : public kvsp_filter {
public:
    float process(float x) override {
        const float y = x - previousInput + 0.995f * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }
    void clear() override {}
    void recalculate() override {}

private:
    float previousInput = 0.f;
    float previousOutput = 0.f;
};
