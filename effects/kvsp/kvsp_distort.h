#pragma once

#include "dsp/kvsp_block.h"

// Memoryless distortion curves with a pre-gain applied before the curve.
class kvsp_distort : public kvsp_block {
public:
    virtual void setPreGain(float g) { preGain = g; }
    virtual void setDistortionAmount(float) {}

protected:
    float preGain = 1.f;
};

// Parabolic saturation of v = x * pre-gain: linear (2 v) below 1/3, a
// parabola up to 2/3, then flat at +-1.
class kvsp_distort_parabolic : public kvsp_distort {
public:
    float process(float x) override {
        const float v = x * preGain;
        const float a = v < 0.f ? -v : v;
        if (a < 0.333333f) return 2.f * v;
        if (a > 0.666666f) return v > 0.f ? 1.f : -1.f;
        if (v > 0.f) {
            const float d = 2.f - 3.f * v;
            return (3.f - d * d) / 3.f;
        }
        const float d = 2.f - 3.f * a;
        return (3.f - d * d) / -3.f;
    }
};

// Piecewise cubic sigmoid of v = x * pre-gain, blended with the dry x by the
// amount. The two cubic pieces do not meet: the curve drops from 0.5625 to
// 0.4375 at 0.39685 and steps up to 1 at 0.7631, which is part of its sound.
class kvsp_distort_cubic_sigmoid : public kvsp_distort {
public:
    void setDistortionAmount(float a) override { amount = a; }

    float process(float x) override {
        const float v = x * preGain;
        if (v == 0.f) return 0.f;
        const float a = v < 0.f ? -v : v;
        float s;
        if (a < 0.39685f)
            s = 9.f * (a * a * a);
        else if (a > 0.7631f)
            s = 1.f;
        else {
            const float d = a - 0.7937f;
            s = 9.f * (d * d * d) + 1.f;
        }
        if (v < 0.f) s = -s;
        return x * (1.f - amount) + s * amount;
    }

private:
    float amount = 0.f;
};
