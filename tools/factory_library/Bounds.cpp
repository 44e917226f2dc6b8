/*
 * Tests each figure against its bound in the order Bounds.h gives and collects the names of the
 * broken ones; an empty list means the preset passes.
 */
#include "tools/factory_library/Bounds.h"

#include <algorithm>
#include <cmath>

namespace factory {

std::vector<std::string> brokenBounds(const Figures& f, double libraryLoudness) {
    std::vector<std::string> broken;
    if (f.rmsDb < kAudibleDb) broken.emplace_back("silent");
    if (std::fabs(f.loudness - libraryLoudness) > kLoudnessWindowDb) broken.emplace_back("loudness");
    // The largest of the four peaks decides: peaks of -3, -0.5, -2 and -4 give -0.5, which is
    // above -1, so "clips" is added.
    if (*std::max_element(f.peakDb.begin(), f.peakDb.end()) > kPeakLimitDb) broken.emplace_back("clips");
    if (f.dcDb > kDcLimitDb) broken.emplace_back("DC");
    if (f.subnormal > 0) broken.emplace_back("subnormal samples");
    if (f.nonFinite > 0) broken.emplace_back("non-finite samples");
    if (!f.releaseEnds) broken.emplace_back("release does not end");
    if (f.onset > kOnsetLimit) broken.emplace_back("steps at a note-on");
    return broken;
}

}  // namespace factory
