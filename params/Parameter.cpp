#include "params/Parameter.h"

#include <cmath>

namespace tarnwick {

namespace {

struct Offsets {
    double hostAndOverride;
    double matrix;
};

Offsets offsetsOf(const Parameter& p, double v) {
    const ParamDesc& d = *p.descriptor;
    // Host modulation arrives in the host's domain: normalised for curved
    // rows, so turn it into a plain offset around the current value there.
    double h = p.hostModulation.load(std::memory_order_relaxed);
    if (h != 0.0 && d.curve != Curve::Linear && !d.stepped) h = d.hostToPlain(d.plainToHost(v) + h) - v;

    double o = 0.0;
    const float override01 = p.normalizedOverride.load(std::memory_order_relaxed);
    if (!std::isnan(override01)) o = d.normalizedToPlain(override01) - v;

    const double m = p.globalTarget ? p.modulationOffset.load(std::memory_order_relaxed) : 0.0;
    return {h + o, m};
}

}  // namespace

double Parameter::modulatedValueOf(double v) const {
    const Offsets o = offsetsOf(*this, v);
    return descriptor->clamp(v + o.hostAndOverride + o.matrix);
}

double Parameter::modulationAmount() const {
    const Offsets o = offsetsOf(*this, value.load(std::memory_order_relaxed));
    return o.hostAndOverride + o.matrix;
}

}  // namespace tarnwick
