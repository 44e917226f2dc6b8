/*
 * Sets the chain's timing for an oversampling factor, resets its stage histories and alignment
 * queue, and compiles the stereo chain.
 */
#include "engine/Decimator.h"

#include <cassert>

namespace tarnwick::dsp {

template <class Sample>
void DecimatorChain<Sample>::setFactor(int factor) {
    assert(isOversamplingFactor(factor));
    // When asserts are off, an invalid factor falls back to 1, a plain pass-through.
    timing = decimatorTiming(isOversamplingFactor(factor) ? factor : 1);
    clear();
}

template <class Sample>
void DecimatorChain<Sample>::clear() {
    fifo.fill(Sample{});
    fifoIndex = 0;
    eightToFour.clear();
    fourToTwo.clear();
    twoToOne.clear();
}

template class DecimatorChain<detail::StereoSample>;

}  // namespace tarnwick::dsp
