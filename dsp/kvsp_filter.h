#pragma once

#include "dsp/kvsp_block.h"

// The filter base: a block with a frequency in Hz and a resonance whose meaning
// each filter class defines. Setters ignore changes below 1e-12 so that owners
// may call them every block at the cost of one comparison; otherwise they store
// the value and recompute the coefficients at once.
class kvsp_filter : public kvsp_block {
public:
    kvsp_filter() = default;
    kvsp_filter(float frequencyHz, float resonanceValue) : frequency(frequencyHz), resonance(resonanceValue) {}

    void clear() override {}
    // Stores the rate, clears the history and recomputes the coefficients.
    void setAudioSamplingRate(float rate) override;

    virtual void setFrequency(float f);
    virtual void setResonance(float r);
    virtual float getFrequency() const { return frequency; }
    virtual float getResonance() const { return resonance; }
    // Maps a 0..1 control to the class's resonance range; here the identity.
    virtual void setResonanceNormalized(float n) { setResonance(n); }
    virtual void recalculate() {}

protected:
    // True when a setter's new value is far enough from the stored one to matter.
    static bool differs(float stored, float wanted);

    float frequency = 0.f;
    float resonance = 0.f;
};
