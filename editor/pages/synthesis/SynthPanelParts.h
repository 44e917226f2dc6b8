#pragma once
// Pieces of the synthesis page's drawing shared by its sources: the display areas, the
// dot-matrix display frame, the glyphs beside the dot selectors and the small icons.
// Every drawer paints with the canvas's current colour unless it says otherwise; boxes
// are in the frame's pixels and `s` is the pixel scale.
#include "editor/pages/synthesis/SynthDisplays.h"
#include "editor/pages/synthesis/SynthPanel.h"
#include "ui/Canvas.h"

namespace tarnwick::synth_parts {

inline constexpr ui::Bounds kFilterArea{790.175f, 43.f, 264.f, 60.f};
inline constexpr ui::Bounds kSubArea{673.35f, 43.f, 82.6f, 60.f};
// The operator block's row icons, frequency-mode legend, routing and row arrows.
inline constexpr ui::Bounds kOperatorArtArea{20.f, 55.f, 430.f, 270.f};
// The section words' strip.
inline constexpr ui::Bounds kWordsArea{200.f, 4.f, 790.f, 32.f};
// The section rules between the operator, noise, sub and filter sections: centres.
inline constexpr float kRuleX[3] = {523.55f, 650.95f, 778.35f};

void drawSubTypeGlyph(ui::Canvas& canvas, int option, ui::Bounds box, float s, float dpi);
// A noise type's name: right-aligned at the right end of a 40-wide box, or left-aligned
// at its left end.
void drawNoiseGlyph(ui::Canvas& canvas, int type, ui::Bounds box, bool leftAligned, float s, float dpi);
void drawOutputStageGlyph(ui::Canvas& canvas, int option, ui::Bounds box, float s, float dpi);
void drawFoldGlyph(ui::Canvas& canvas, int option, ui::Bounds box, float s);
// The level ramp and the warp icon in a `size`-wide box drawn on a 24-unit grid.
void drawRampIcon(ui::Canvas& canvas, float x, float y, float size);
void drawWarpIcon(ui::Canvas& canvas, float x, float y, float size, float stroke, bool mirrored);

}  // namespace tarnwick::synth_parts

namespace tarnwick {

// One dot-matrix display over its area of the page: a frame of its own, so that the
// phosphor fade redraws only these dots and not the page behind them.
class SynthPanel::DotMatrix : public ScaledFrame {
public:
    DotMatrix(const synth_display::PhosphorGrid& grid, int columns, std::uint32_t full, bool snapToPixels);
    void draw(ui::Canvas& canvas) override;

private:
    const synth_display::PhosphorGrid& grid;
    int columns;
    std::uint32_t full;
    bool snap;
};

// A part of the page's own drawing in a frame of its own: it draws what the page's
// drawer paints inside its rectangle, in page coordinates.
class SynthPanel::Overlay : public ScaledFrame {
public:
    explicit Overlay(std::function<void(ui::Canvas&)> drawer);
    void draw(ui::Canvas& canvas) override;

private:
    std::function<void(ui::Canvas&)> drawer;
};

}  // namespace tarnwick
