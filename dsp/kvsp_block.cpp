/*
 * Derives the period and samples per millisecond from the rate, and runs process once per sample.
 */
#include "dsp/kvsp_block.h"

void kvsp_block::setAudioSamplingRate(float rate) {
    sampleRate = rate;
    samplePeriod = 1.f / rate;
    samplesPerMs = rate * 0.001f;
}

void kvsp_block::processVector(const float* in, float* out, long count) {
    for (long i = 0; i < count; ++i) out[i] = process(in[i]);
}
