#pragma once
// The morphing LFO waveform: double sine -> sine -> skewed triangle -> pulse,
// with a phase warp (skew) and an output warp. getOutputForPhase is pure, so
// the per-voice LFOs, the engine bridge's shared LFOs and the editor's shape
// drawing all evaluate the same function on objects of their own.

namespace kv {

class FlexibleLfo {
public:
    // shape 0..1: 0 double sine, 0.25 sine, 0.75 triangle, 1 pulse.
    void setShape(float shape);
    // skew 0.001..0.999: the triangle's peak and the pulse's duty; its bipolar
    // form 2 x skew - 1 bends the phase of the sine shapes.
    void setSkew(float skew);
    // warp 0..1, 0.5 none: bends the output toward 0 (below) or 1 (above).
    // Negative values read as -1 in bipolar form.
    void setWarp(float warp);
    // Phase offset in cycles, at most 1.
    void setPhaseOffset(float offset);

    // The waveform at phase 0..1 (clamped); result 0..1.
    float getOutputForPhase(float phase) const;

    float shape() const { return currentShape; }
    float skew() const { return currentSkew; }
    float bipolarSkew() const { return currentBipolarSkew; }
    float bipolarWarp() const { return currentBipolarWarp; }
    float phaseOffset() const { return currentPhaseOffset; }

private:
    float currentShape = 0.25f;
    float currentSkew = 0.5f;
    float currentBipolarSkew = 0.f;
    float currentBipolarWarp = 0.f;
    float currentPhaseOffset = 0.f;
};

}  // namespace kv
