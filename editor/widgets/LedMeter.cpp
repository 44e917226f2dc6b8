/*
 * Turns the two output peaks into lit-LED counts and draws them as two columns of dots. refresh()
 * maps each side through litFor and redraws only when a count changed; draw() paints from the
 * stored counts alone.
 */
#include "editor/widgets/LedMeter.h"

#include <algorithm>
#include <cmath>

#include "params/MeterSource.h"
#include "ui/Canvas.h"

namespace tarnwick {

LedMeter::LedMeter() : ScaledFrame("led_meter") { setIgnoresMouseEvents(true, false); }

int LedMeter::litFor(float level) const {
    // Zero, negative and NaN levels all fail this test and light nothing before log10 sees them.
    if (!(level > 0.f)) return 0;
    // Whole 4 dB steps below full scale, in single precision.
    const float q = std::floor(-20.f * std::log10(level) * 0.25f);
    // A q of 12 or more would give a negative count. Traced: 0.5 (about -6 dB) gives q 1, so 10
    // LEDs; 0.01 (-40 dB) gives q 10, so 1; 2.0 gives q -2, capped at 11.
    if (q >= 12.f) return 0;
    return std::min(kLeds - static_cast<int>(q), kLeds);
}

void LedMeter::refresh() {
    int l = 0, r = 0;
    if (source != nullptr) {
        l = litFor(source->outputLeft.load(std::memory_order_relaxed));
        r = litFor(source->outputRight.load(std::memory_order_relaxed));
    }
    if (l == left && r == right) return;
    left = l;
    right = r;
    redraw();
}

void LedMeter::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float d = kLedDiameter * s;
    for (int column = 0; column < 2; ++column) {
        const int lit = column == 0 ? left : right;
        for (int led = 0; led < kLeds; ++led) {
            std::uint32_t colour = 0xFF2A2A2A;
            // LEDs 0 to 7 take the first colour, 8 and 9 the second, 10 the third; unlit ones keep
            // the dark default.
            if (led < lit) colour = led < 8 ? 0xFF3FADAE : led < 10 ? 0xFFFFC44D : 0xFFC24444;
            canvas.setColor(colour);
            // LED 0 sits in the bottom row, each dot centred in its 5.65-unit row, so 11 rows fill
            // the 62.15-unit design height.
            canvas.circle(static_cast<float>(column) * kColumnPitch * s,
                          static_cast<float>(kLeds - 1 - led) * kRowPitch * s + (kRowPitch - kLedDiameter) * 0.5f * s,
                          d);
        }
    }
}

}  // namespace tarnwick
