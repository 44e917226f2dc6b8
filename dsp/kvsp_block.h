#pragma once

// The base of every signal-processing block: a mono, per-sample processor that
// knows its sample rate. Blocks are plain members of their owner (an effect or
// a voice) and run on the owner's thread; they own no memory and never allocate
// after construction.
class kvsp_block {
public:
    kvsp_block() = default;
    kvsp_block(const kvsp_block&) = default;
    kvsp_block& operator=(const kvsp_block&) = default;
    virtual ~kvsp_block() = default;

    // Clears the processing state; settings and coefficients stay.
    virtual void clear() {}
    // Stores the rate and the values derived from it.
    virtual void setAudioSamplingRate(float rate);
    // Small integer indices of the block's own; unknown indices are ignored.
    virtual void setParameter(int /*index*/, float /*value*/) {}
    virtual float process(float x) { return x; }
    // One call of process per sample; in and out may be the same buffer.
    virtual void processVector(const float* in, float* out, long count);
    virtual void bypass(bool /*on*/) {}

    float getSampleRate() const { return sampleRate; }

protected:
    float sampleRate = 44100.f;
    float samplePeriod = 1.f / 44100.f;
    float samplesPerMs = 44.1f;
};
