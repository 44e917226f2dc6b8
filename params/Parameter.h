// Parameter: one live parameter of an instance, owned by the ParameterRig for
// the instance's whole life (its address is the host's parameter cookie and
// never changes).
//
// Both threads touch the numeric fields without locks, so each one is an
// atomic read and written as a whole; a reader sees the old or the new value
// of a field, never a mix, and no ordering between fields is promised:
//   value               plain value; written by the editor (setFromUi), the
//                       preset and state readers, and by host automation on
//                       the audio thread. The last write wins.
//   hostModulation      the host's last non-per-note modulation amount, in
//                       the host's value domain (plain for linear and stepped
//                       rows, normalised otherwise).
//   modulationOffset    plain-unit offset the engine bridge writes from the
//                       modulation matrix; counts only when globalTarget.
//   normalizedOverride  0..1 value the gesture loop plays in place of value;
//                       NaN while not in use.
//   changeCount         bumped (wrapping) after every write that views must
//                       notice; readers compare it with their own copy.
#pragma once

#include "params/ParamDesc.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace tarnwick {

class Parameter {
public:
    Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // The value that sounds: value with the host's modulation, the gesture
    // loop's override and (for parameter-level matrix targets) the matrix
    // offset applied, clamped to the range. Lock-free; any thread.
    double modulatedValue() const {
        const double v = value.load(std::memory_order_relaxed);
        // Nothing modulates (the common case, and the audio thread reads every
        // parameter every sub-block): the value plus zero offsets, clamped.
        const float override01 = normalizedOverride.load(std::memory_order_relaxed);
        if (hostModulation.load(std::memory_order_relaxed) == 0.0 && std::isnan(override01) &&
            (!globalTarget || modulationOffset.load(std::memory_order_relaxed) == 0.0))
            return descriptor->clamp(v + 0.0);
        return modulatedValueOf(v);
    }
    // What modulatedValue adds to the value, before the clamp (0 when nothing modulates).
    double modulationAmount() const;

    // Relaxed shorthands for the two fields read most.
    double plain() const { return value.load(std::memory_order_relaxed); }
    void bumpChangeCount() { changeCount.fetch_add(1, std::memory_order_relaxed); }

    const ParamDesc* descriptor = nullptr;  // never null once the rig built it
    std::atomic<double> value{0.0};
    std::atomic<double> hostModulation{0.0};
    std::atomic<double> modulationOffset{0.0};
    std::atomic<float> normalizedOverride{std::numeric_limits<float>::quiet_NaN()};
    // 1 when the matrix modulates this parameter at parameter level (it is
    // modulatable but no per-voice destination); fixed at construction.
    std::uint8_t globalTarget = 0;
    std::atomic<std::int32_t> changeCount{0};

    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free);

private:
    // modulatedValue of value v with every offset applied.
    double modulatedValueOf(double v) const;
};

}  // namespace tarnwick
