// What the synthesis page draws itself, behind its knobs and selectors.
#include <algorithm>
#include <cmath>

#include "editor/pages/synthesis/SynthPanelParts.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Icons.h"
#include "editor/widgets/Knob.h"

namespace tarnwick {

namespace {

// Shared colours and design-unit sizes for this file's drawers; the icon sizes and the mode-legend
// dot gaps are on the same design grid that is scaled by `s`.
constexpr std::uint32_t kRule = 0xFF2A2A2A;
constexpr std::uint32_t kEngaged = 0xFFDCDCDC;
constexpr std::uint32_t kIdle = 0xFF8C8C8C;
constexpr std::uint32_t kLegend = 0x99FFFFFF;
constexpr std::uint32_t kGuide = 0x33FFFFFF;
constexpr std::uint32_t kArrow = 0xFF404040;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kOrange = 0xFFFF8A2A;
constexpr std::uint32_t kCyan = 0xFF00D9D9;
constexpr float kIconBox = 24.f;
constexpr float kIconX = 24.f;
constexpr float kBusRadius = 6.f;
constexpr float kBusSpacing = 4.5f;
constexpr float kBusDot = 1.4f;
constexpr float kModeDot = 4.2f;
constexpr float kModeGap = 5.f;

}  // namespace

namespace synth_parts {

namespace {
// A selector's option name in the regular font at 10, in a box `width` wide from x.
void drawName(ui::Canvas& canvas, const char* name, int justification, float x, ui::Bounds box, float width, float s,
              float dpi) {
    canvas.text(name, fonts::get(fonts::Weight::Regular, 10.f * s, dpi), justification, x, box.y, width * s,
                box.height);
}
}  // namespace

// Writes the octave label in a 14-wide box at the box's left, then draws a 13-wide, 7-high pulse
// 17 units to the right, centred vertically. Options 0 and 1 fall at half width and rise again at
// the right edge; option 2 falls at 0.3 of the width and stays low. Any other option draws
// nothing.
void drawSubTypeGlyph(ui::Canvas& canvas, int option, ui::Bounds box, float s, float dpi) {
    static const char* const kOctaves[] = {"-1", "-2", "-2"};
    if (option < 0 || option > 2) return;
    drawName(canvas, kOctaves[option], ui::Font::kLeft, box.x, box, 14.f, s, dpi);
    const float x0 = box.x + 17.f * s;
    const float w = 13.f * s;
    const float top = box.y + (box.height - 7.f * s) / 2.f;
    const float bottom = top + 7.f * s;
    // With s = 1 the width is 13, so options 0 and 1 fall at x0 + 6.5, and option 2 falls at x0 +
    // 3.9.
    const float high = (option == 2 ? 0.3f : 0.5f) * w;
    std::vector<ui::Point> wave{{x0, bottom}, {x0, top}, {x0 + high, top}, {x0 + high, bottom}, {x0 + w, bottom}};
    if (option != 2) wave.push_back({x0 + w, top});
    canvas.polyline(wave, 1.2f * s, false);
}

void drawNoiseGlyph(ui::Canvas& canvas, int type, ui::Bounds box, bool leftAligned, float s, float dpi) {
    static const char* const kNames[] = {"White", "Pink", "Velvet", "Digital", "Crackle", "Metal"};
    if (type < 0 || type > 5) return;
    // For right alignment the 40-wide text box starts 40 units before the box's right edge, so the
    // name ends at that edge.
    const float x = leftAligned ? box.x : box.x + box.width - 40.f * s;
    drawName(canvas, kNames[type], leftAligned ? ui::Font::kLeft : ui::Font::kRight, x, box, 40.f, s, dpi);
}

void drawOutputStageGlyph(ui::Canvas& canvas, int option, ui::Bounds box, float s, float dpi) {
    static const char* const kNames[] = {"VCA", "LPG Gate", "LPG Both"};
    if (option >= 0 && option <= 2) drawName(canvas, kNames[option], ui::Font::kLeft, box.x, box, 42.f, s, dpi);
}

// Draws a fold curve from quadratic arcs given as fractions of the box, where y 0 is the top.
// Option 0 has three arcs and options 1 and 2 have two. Each arc ends where the next one starts.
// Any other option draws nothing.
void drawFoldGlyph(ui::Canvas& canvas, int option, ui::Bounds box, float s) {
    // Each arc: start, control, end as fractions of the box.
    struct Arc {
        float x0, y0, cx, cy, x1, y1;
    };
    static const std::vector<Arc> kCurves[3] = {
        {{0.f, 0.6f, 0.125f, 0.8f, 0.25f, 1.f},
         {0.25f, 1.f, 0.5f, 0.5f, 0.75f, 0.f},
         {0.75f, 0.f, 0.875f, 0.2f, 1.f, 0.4f}},
        {{0.f, 1.f, 0.3f, 0.5f, 0.6f, 0.f}, {0.6f, 0.f, 0.8f, 0.2f, 1.f, 0.4f}},
        {{0.f, 0.9f, 0.32f, 0.82f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.68f, 0.18f, 1.f, 0.1f}},
    };
    if (option < 0 || option > 2) return;
    ui::Path path;
    // Only the first arc moves the pen; each later arc continues from the previous end point, so
    // the path stays one unbroken stroke.
    bool first = true;
    for (const Arc& a : kCurves[option]) {
        if (first) path.moveTo(box.x + a.x0 * box.width, box.y + a.y0 * box.height);
        first = false;
        path.quadraticTo(box.x + a.cx * box.width, box.y + a.cy * box.height, box.x + a.x1 * box.width,
                         box.y + a.y1 * box.height);
    }
    canvas.stroke(path, 1.2f * s);
}

// `k` maps the 24-unit grid onto `size`. For example, size 48 gives k = 2, which puts the corners
// at (7, 38), (41, 38) and (41, 11) from (x, y): a ramp rising to the right, with its corners
// rounded by 1.6 grid units.
void drawRampIcon(ui::Canvas& canvas, float x, float y, float size) {
    const float k = size / kIconBox;
    synth_display::fillRoundedTriangle(canvas, {x + 3.5f * k, y + 19.f * k}, {x + 20.5f * k, y + 19.f * k},
                                       {x + 20.5f * k, y + 5.5f * k}, 1.6f * k);
}

void drawWarpIcon(ui::Canvas& canvas, float x, float y, float size, float stroke, bool mirrored) {
    const float k = size / kIconBox;
    // Mirroring flips the icon across the 24-unit grid, so u = 3 lands at 21 and the step shape
    // faces the other way.
    auto px = [&](float u) { return x + (mirrored ? kIconBox - u : u) * k; };
    auto py = [&](float v) { return y + v * k; };
    ui::Path path;
    path.moveTo(px(3.f), py(12.f));
    path.quadraticTo(px(6.f), py(4.f), px(9.f), py(12.f));
    path.lineTo(px(9.f), py(16.f));
    path.lineTo(px(15.f), py(16.f));
    path.lineTo(px(15.f), py(8.f));
    path.lineTo(px(21.f), py(8.f));
    canvas.stroke(path, stroke * k);
}

}  // namespace synth_parts

// ---- the dot-matrix displays ----

SynthPanel::DotMatrix::DotMatrix(const synth_display::PhosphorGrid& g, int count, std::uint32_t colour,
                                 bool snapToPixels)
    : ScaledFrame("dot_matrix"), grid(g), columns(count), full(colour), snap(snapToPixels) {
    // The display only shows dots; it takes no pointer events itself, so they fall through to
    // whatever lies beneath it.
    setIgnoresMouseEvents(true, false);
}

void SynthPanel::DotMatrix::draw(ui::Canvas& canvas) {
    using namespace synth_display;
    const float s = pixelScale();
    // Dot positions are worked out in design units from the frame's size divided by the scale,
    // then multiplied back by `s` for each dot.
    const ui::Point first = firstDotCentre({0.f, 0.f, width() / s, height() / s}, columns);
    const float d = kDotDiameter * s;
    // The scale is floored at 1, so snapping never divides by zero and never rounds to a step
    // coarser than one logical pixel.
    const float dpi = std::max(dpiScale(), 1.f);
    // The dots lie well apart, so each colour's dots are filled at once.
    std::vector<std::pair<std::uint32_t, std::vector<ui::Point>>> byColour;
    for (int c = 0; c < columns; ++c) {
        // This is the left edge of column c: the first centre plus c pitches, scaled, minus the
        // dot radius. When snapping at dpi 2, a left edge of 10.3 becomes round(20.6) / 2 = 10.5.
        float left = (first.x + kDotPitch * static_cast<float>(c)) * s - d / 2.f;
        if (snap) left = std::round(left * dpi) / dpi;
        for (int r = 0; r < kRows; ++r) {
            const std::uint32_t colour =
                grid.empty() || grid.columns != columns ? kDarkDot : dotColor(grid.at(c, r), full);
            // Colour groups keep the order in which their colours were first seen. Each dot looks
            // up its group linearly, so the cost grows with the number of distinct colours.
            auto group =
                std::find_if(byColour.begin(), byColour.end(), [colour](const auto& g) { return g.first == colour; });
            if (group == byColour.end()) group = byColour.insert(byColour.end(), {colour, {}});
            // The stored point is the dot's top-left corner (the centre less half the diameter),
            // which is what `circles` receives along with the diameter `d`.
            group->second.push_back({left, (first.y + kDotPitch * static_cast<float>(r)) * s - d / 2.f});
        }
    }
    for (const auto& [colour, corners] : byColour) {
        canvas.setColor(colour);
        canvas.circles(corners, d);
    }
}

// ---- the page ----

std::uint32_t SynthPanel::routingColor(std::uint32_t argb, std::uint32_t operatorBits) const {
    // `operatorBits` is a bitmask of operators, matched against the engaged frequency-knob bits.
    // With no match, the alpha is halved and rounded: 0xFF gives lround(127.5) = 128 (0x80), and
    // the RGB bits are kept.
    if ((static_cast<std::uint32_t>(engaged.frequency) & operatorBits) != 0) return argb;
    return (argb & 0x00FFFFFFu) | (static_cast<std::uint32_t>(std::lround(((argb >> 24) & 0xFF) * 0.5)) << 24);
}

void SynthPanel::drawBus(ui::Canvas& canvas, const synth_display::Bus& bus, std::uint32_t argb) const {
    const float s = pixelScale();
    canvas.setColor(routingColor(argb, bus.operators));
    // Each path of the bus becomes dots `kBusSpacing` apart. Every dot is a circle `kBusDot` wide
    // centred on its point, in design units scaled by `s`.
    for (const auto& path : synth_display::busPaths(bus, kBusSpacing))
        for (const ui::Point& p : synth_display::dottedPath(path, kBusRadius, kBusSpacing))
            canvas.circle((p.x - kBusDot / 2.f) * s, (p.y - kBusDot / 2.f) * s, kBusDot * s);
}

void SynthPanel::drawRouting(ui::Canvas& canvas) const {
    const float s = pixelScale();
    // The output bus is drawn first, then the carrier markers at y 98.2 in each carrier's operator
    // column, then the modulation buses. Modulation dots therefore paint over anything they
    // overlap.
    const synth_display::Bus out = synth_display::outputBus(shownGraph);
    drawBus(canvas, out, kAmber);
    canvas.setColor(kCyan);
    const float d = synth_display::kDotDiameter;
    for (int k = 0; k < 4; ++k)
        if (shownGraph.isCarrier(k))
            canvas.circle((synth_display::operatorColumnX(k) - d / 2.f) * s, (98.2f - d / 2.f) * s, d * s);
    for (const synth_display::Bus& bus : synth_display::modulationBuses(shownGraph)) drawBus(canvas, bus, kOrange);
}

void SynthPanel::drawModeLegend(ui::Canvas& canvas) const {
    static const char* const kModes[] = {"RATIO", "FREE", "FIXED"};
    const float s = pixelScale();
    const ui::Font font = fonts::get(fonts::Weight::Regular, 8.f * s, dpiScale());
    for (int i = 0; i < 3; ++i) {
        // The legend rows are 16 units tall from y 225, which puts their centres at 233, 249 and
        // 265.
        const float centre = 225.f + 16.f * (static_cast<float>(i) + 0.5f);
        canvas.setColor(kLegend);
        canvas.text(kModes[i], font, ui::Font::kLeft, kIconX * s, (centre - 8.f) * s, kIconBox * s, 16.f * s);
        // Guide pieces run between the dot columns, leaving room around every dot.
        float from = kIconX + font.stringWidth(kModes[i]) / s;
        canvas.setColor(kGuide);
        for (int k = 0; k < 4; ++k) {
            const float dot = synth_display::operatorColumnX(k);
            const float to = dot - kModeDot / 2.f - kModeGap;
            if (to > from) canvas.fill(from * s, (centre - 0.5f) * s, (to - from) * s, 1.f * s);
            from = dot + kModeDot / 2.f + kModeGap;
        }
    }
}

// Draws three row icons: the level ramp at y 61, two stacked waves at y 143 and the warp icon at y
// 299. Each one is lit while its row has an engaged knob.
void SynthPanel::drawRowIcons(ui::Canvas& canvas) const {
    const float s = pixelScale();
    const float box = kIconBox * s;
    canvas.setColor(engaged.level ? kEngaged : kIdle);
    synth_parts::drawRampIcon(canvas, kIconX * s, 61.f * s, box);

    canvas.setColor(engaged.frequency != 0 ? kEngaged : kIdle);
    const float x0 = kIconX, y0 = 143.f;
    // Draws `arcs` quadratic arcs across 18 units from x 3, with the controls alternating between
    // `low` and `high`. With 4 arcs the step is 4.5, so the arcs start at 3, 7.5, 12 and 16.5 and
    // end at 21; the lower wave packs 8 arcs into the same span.
    auto wave = [&](float y, float low, float high, int arcs) {
        ui::Path path;
        const float step = 18.f / static_cast<float>(arcs);
        path.moveTo((x0 + 3.f) * s, (y0 + y) * s);
        for (int a = 0; a < arcs; ++a) {
            const float xa = 3.f + step * static_cast<float>(a);
            path.quadraticTo((x0 + xa + step / 2.f) * s, (y0 + (a % 2 == 0 ? low : high)) * s, (x0 + xa + step) * s,
                             (y0 + y) * s);
        }
        canvas.stroke(path, 1.7f * s);
    };
    wave(7.f, 1.f, 13.f, 4);
    wave(16.5f, 10.5f, 22.5f, 8);

    canvas.setColor(engaged.warp ? kEngaged : kIdle);
    synth_parts::drawWarpIcon(canvas, kIconX * s, 299.f * s, box, 1.7f * s, false);
}

const Knob* SynthPanel::mixerKnob(int which) const {
    const Knob* const knobs[] = {subLevel, noiseLevel, preFxLevel, subWarp};
    // An index outside 0 to 3 yields null, and `drawChannelLevelIcon` then draws nothing.
    return which >= 0 && which < 4 ? knobs[which] : nullptr;
}

void SynthPanel::drawChannelLevelIcon(ui::Canvas& canvas, int which) const {
    const Knob* k = mixerKnob(which);
    if (!k) return;
    const float s = pixelScale();
    const float box = kIconBox * s;
    // The icon is centred horizontally on the knob in page pixels. Its top lies 8 units (warp) or
    // 9.5 units (ramp) above the knob's bottom edge.
    const float x = k->x() + (k->width() - box) / 2.f;
    // Bit `which` of `engaged.mixer` lights the icon: bit 0 is sub level and bit 3 is sub warp.
    canvas.setColor((engaged.mixer & (1 << which)) != 0 ? kEngaged : kIdle);
    if (which == 3)
        synth_parts::drawWarpIcon(canvas, x, k->y() + k->height() - 8.f * s, box, 1.7f * s, true);
    else
        synth_parts::drawRampIcon(canvas, x, k->y() + k->height() - 9.5f * s, box);
}

SynthPanel::Overlay::Overlay(std::function<void(ui::Canvas&)> d) : ScaledFrame("synth_overlay"), drawer(std::move(d)) {
    setIgnoresMouseEvents(true, false);
}

// Shifting by minus the frame's position lets the drawer paint in page coordinates; only what
// falls inside this frame appears. Save and restore keep the shift from leaking into later
// drawing.
void SynthPanel::Overlay::draw(ui::Canvas& canvas) {
    canvas.save();
    canvas.translate(-x(), -y());
    drawer(canvas);
    canvas.restore();
}

void SynthPanel::drawSectionWords(ui::Canvas& canvas) const {
    const float s = pixelScale();
    canvas.setColor(kEngaged);
    const struct {
        const char* word;
        float x;
    } words[] = {{"operators", 281.25f}, {"noise", 587.25f}, {"sub", 714.65f}, {"filter", 922.175f}};
    for (const auto& w : words) logotype::drawWord(canvas, w.word, w.x * s, 17.f * s, 7.f / 13.f * s);
}

void SynthPanel::drawSectionRule(ui::Canvas& canvas, int which) const {
    const float s = pixelScale();
    canvas.setColor(kRule);
    // Each rule is 1 unit wide, centred on its `kRuleX`, and runs 374 units down from y 10.
    canvas.fill((synth_parts::kRuleX[which] - 0.5f) * s, 10.f * s, 1.f * s, 374.f * s);
}

void SynthPanel::drawRowArrows(ui::Canvas& canvas) const {
    const float s = pixelScale();
    canvas.setColor(kArrow);
    const float h = 7.5f / 2.f;
    // The arrow's tip points left at `tip`, and its base lies 7.5 units to the right and is 7.5
    // units tall. The warp row at y 311 gets a second arrow at x 438.325.
    auto arrow = [&](float tip, float y) {
        synth_display::fillRoundedTriangle(canvas, {tip * s, y * s}, {(tip + 7.5f) * s, (y - h) * s},
                                           {(tip + 7.5f) * s, (y + h) * s}, 1.f * s);
    };
    for (float y : {73.f, 155.f, 311.f}) arrow(354.f, y);
    arrow(438.325f, 311.f);
}

// The page paints only the drop highlights itself: everything else lies in small frames
// of its own (see the constructor), so that the page keeps no pixels of its full size.
void SynthPanel::draw(ui::Canvas& canvas) {
    // Each visible knob flagged `dropHighlight` gets an amber rounded border 5 units outside its
    // bounds.
    const float s = pixelScale();
    canvas.setColor(kAmber);
    const float grow = 5.f * s;
    for (const KnobSlot& k : knobList)
        if (k.knob->dropHighlight && k.knob->isVisible())
            canvas.roundedRectangleBorder(k.knob->x() - grow, k.knob->y() - grow, k.knob->width() + 2.f * grow,
                                          k.knob->height() + 2.f * grow, 10.f * s, 1.f * s);
}

}  // namespace tarnwick
