/*
 * Setters skip near-equal values, otherwise store and recompute; a rate change also clears the
 * history first.
 */
#include "dsp/kvsp_filter.h"

#include <cmath>

// A NaN on either side counts as a change.
bool kvsp_filter::differs(float stored, float wanted) { return !(std::fabs(wanted - stored) < 1e-12f); }

void kvsp_filter::setAudioSamplingRate(float rate) {
    kvsp_block::setAudioSamplingRate(rate);
    clear();
    recalculate();
}

void kvsp_filter::setFrequency(float f) {
    if (!differs(frequency, f)) return;
    frequency = f;
    recalculate();
}

void kvsp_filter::setResonance(float r) {
    if (!differs(resonance, r)) return;
    resonance = r;
    recalculate();
}
