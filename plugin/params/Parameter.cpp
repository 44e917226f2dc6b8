#include "plugin/params/Parameter.h"

#include <cmath>

namespace tarnwick {

double Parameter::modulatedValue() const {
    const ParamDesc& d = *descriptor;
    const double v = value.load(std::memory_order_relaxed);

    // Host modulation arrives in the host's domain: normalised for curved
    // rows, so turn it into a plain offset around the current value there.
    double h = hostModulation.load(std::memory_order_relaxed);
    if (h != 0.0 && d.curve != Curve::Linear && !d.stepped) h = d.hostToPlain(d.plainToHost(v) + h) - v;

    double o = 0.0;
    const float override01 = normalizedOverride.load(std::memory_order_relaxed);
    if (!std::isnan(override01)) o = d.normalizedToPlain(override01) - v;

    const double m = globalTarget ? modulationOffset.load(std::memory_order_relaxed) : 0.0;
    return d.clamp(v + (h + o) + m);
}

}  // namespace tarnwick
