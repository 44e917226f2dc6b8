#pragma once
// The macro panel's stereo output meter: two columns of 11 round LEDs, 4 dB per LED, lit
// from the instance's output peaks. The owner hands it the meter source once and calls
// refresh() on every editor tick; it redraws only when a lit count changes. The peaks are
// written by the audio thread and read here without locks (a stale value costs one frame).
#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

struct MeterSource;

class LedMeter : public ScaledFrame {
public:
    static constexpr int kLeds = 11;
    static constexpr float kRowPitch = 5.65f;
    static constexpr float kLedDiameter = 2.1f;
    static constexpr float kColumnPitch = 6.f;

    LedMeter();

    static float designWidth() { return 8.1f; }
    static float designHeight() { return 62.15f; }

    // LEDs lit for a linear peak level: one per whole 4 dB step above -44 dBFS.
    int litFor(float level) const;
    void refresh();

    int litLeft() const { return left; }
    int litRight() const { return right; }

    void draw(ui::Canvas& canvas) override;

    const MeterSource* source = nullptr;  // set by the owner

private:
    int left = -1;  // -1 forces the first refresh to redraw
    int right = -1;
};

}  // namespace tarnwick
