/*
 * Builds a fixed sheet of editor widgets on one root ScaledFrame, placing each one in design units
 * multiplied by the pixel scale `s`, and renders it in an offscreen TestWindow. Parts owns every
 * frame through a vector of unique_ptr, while the root holds raw child pointers. Parts::add sets
 * the scale, then the bounds, then the parent, for each frame. Drawing frames paint the static
 * decoration and captions through lambdas. Knobs read their values from the `patch` rig, so each
 * parameter is set before its knob is made. Meter sources live in WidgetSheet::meters, so the
 * meters' raw pointers stay valid. After the first render the pointer is moved over the short menu
 * and the sheet is rendered again.
 */
#include "WidgetSheet.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "editor/PanelIcon.h"
#include "editor/widgets/ChoiceMenu.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Icons.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/LedMeter.h"
#include "editor/widgets/NamedIcons.h"
#include "editor/widgets/ResizeGrip.h"
#include "editor/widgets/Selectors.h"
#include "editor/widgets/TooltipView.h"
#include "editor/widgets/Tooltips.h"
#include "params/ParamIds.h"
#include "ui/Canvas.h"

namespace tarnwick {

namespace {

// Used only for the sine period in drawWave.
constexpr float kPi = std::numbers::pi_v<float>;
// Packed colour words passed to setColor and ui::Color. kCard and kCardOutline paint the section
// cards, and kIdle is caption's default colour.
constexpr std::uint32_t kBackground = 0xFF0D0D07;
constexpr std::uint32_t kCard = 0xFF121210;
constexpr std::uint32_t kCardOutline = 0xFF24231F;
constexpr std::uint32_t kSecondary = 0xFF8C8C8C;
constexpr std::uint32_t kPrimary = 0xFFDCDCDC;
constexpr std::uint32_t kIdle = 0xFF6E6E6E;
constexpr std::uint32_t kAmber = 0xFFFFC44D;
constexpr std::uint32_t kOrange = 0xFFFF8A2A;

// A frame that paints with a function, in design units through its pixel scale.
class Drawing : public ScaledFrame {
public:
    using Paint = std::function<void(ui::Canvas&, float s, const ScaledFrame&)>;
    Drawing(std::string name, Paint p) : ScaledFrame(std::move(name)), paint(std::move(p)) {
        // Decorations are set to ignore mouse events, so the full-sheet background does not take
        // the pointer moves sent to the menu at the end of the constructor.
        setIgnoresMouseEvents(true, true);
    }
    // Paint functions draw in the frame's own coordinates, which is why note drawings call caption
    // at 0, 0 and multiply every design unit by the given scale.
    void draw(ui::Canvas& canvas) override { paint(canvas, pixelScale(), *this); }

private:
    Paint paint;
};

// Draws one line of 10-unit text in a box 14 units tall, with every position and size multiplied
// by s. For example, at s = 2 the sheet's scale caption at x 900 and width 156 lands at 1800 with
// width 312 pixels.
void caption(ui::Canvas& c, float s, const std::string& text, float x, float y, float w, std::uint32_t colour = kIdle,
             int justification = ui::Font::kCenter) {
    c.setColor(colour);
    c.text(text, fonts::get(fonts::Weight::Regular, 10.f * s, c.dpiScale()), justification, x * s, y * s, w * s,
           14.f * s);
}

// The glyphs of the sheet's dot groups: four waves in a 13-unit box.
void drawWave(ui::Canvas& c, int shape, ui::Bounds b, float s) {
    std::vector<ui::Point> points;
    // Insets the wave 1 unit on each side and uses 36% of the box height as amplitude. In a
    // 13-unit box at s = 1 that is 11 units wide with an amplitude of 4.68.
    const float x0 = b.x + 1.f * s, w = b.width - 2.f * s, mid = b.y + b.height * 0.5f, amp = b.height * 0.36f;
    // Shape 0 is one sine period sampled at 25 points. Shape 1 rises to a peak at a quarter, falls
    // to a trough at three quarters and returns to the middle. Shape 2 is two rising ramps with a
    // vertical drop at the midpoint. Any other index draws a square pulse.
    switch (shape) {
    case 0:
        for (int i = 0; i <= 24; ++i) {
            const float t = static_cast<float>(i) / 24.f;
            points.push_back({x0 + t * w, mid - amp * std::sin(2.f * kPi * t)});
        }
        break;
    case 1: points = {{x0, mid}, {x0 + w * 0.25f, mid - amp}, {x0 + w * 0.75f, mid + amp}, {x0 + w, mid}}; break;
    case 2:
        points = {{x0, mid + amp}, {x0 + w * 0.5f, mid - amp}, {x0 + w * 0.5f, mid + amp}, {x0 + w, mid - amp}};
        break;
    default:
        points = {{x0, mid + amp},     {x0, mid - amp},    {x0 + w * 0.5f, mid - amp}, {x0 + w * 0.5f, mid + amp},
                  {x0 + w, mid + amp}, {x0 + w, mid - amp}};
        break;
    }
    c.polyline(points, 1.2f * s, true);
}

}  // namespace

// `frames` owns the widgets for as long as Parts lives. `knobs` and `menu` are non-owning pointers
// into those frames.
struct WidgetSheet::Parts {
    ScaledFrame root{"sheet"};
    std::vector<std::unique_ptr<ui::Frame>> frames;
    std::vector<Knob*> knobs;
    ChoiceMenu* menu = nullptr;

    template <typename F>
    F& add(std::unique_ptr<F> frame, float x, float y, float w, float h, float s) {
        // The reference is taken before the unique_ptr is moved into `frames`. The object stays at
        // the same heap address, so `ref` remains valid after the move.
        F& ref = *frame;
        // Scaled before it is sized, so frames that lay out on resize see their scale.
        if (auto* scaled = dynamic_cast<ScaledFrame*>(frame.get())) scaled->setPixelScale(s);
        frame->setBounds(x * s, y * s, w * s, h * s);
        // The root gets only a raw pointer; ownership stays with `frames`.
        root.addChild(frame.get());
        frames.push_back(std::move(frame));
        return ref;
    }
    void drawing(std::string name, float x, float y, float w, float h, float s, Drawing::Paint paint) {
        add(std::make_unique<Drawing>(std::move(name), std::move(paint)), x, y, w, h, s);
    }
};

// `s` is pixels per design unit: every bound below is a design coordinate multiplied by it.
WidgetSheet::WidgetSheet(float s) : parts(std::make_unique<Parts>()) {
    Parts& p = *parts;
    p.root.setPixelScale(s);
    // Sizes the root to the full design area, for example 2160 by 1680 pixels at s = 2.
    p.root.setBounds(0, 0, kDesignWidth * s, kDesignHeight * s);

    // Background, title and the section cards.
    struct Card {
        const char* title;
        float x, y, w, h;
    };
    // Static constexpr, so the background lambda can read the cards without capturing anything.
    // The coordinates are in design units.
    static constexpr Card kCards[] = {
        {"KNOBS", 20, 52, 1040, 160},
        {"SELECTORS", 20, 226, 520, 232},
        {"CHOICE MENUS", 554, 226, 506, 232},
        {"TOOLTIP", 20, 472, 330, 228},
        {"METERS AND GRIP", 364, 472, 236, 228},
        {"ICONS AND LOGOTYPE", 614, 472, 446, 228},
        {"PAGE ICONS", 20, 714, 1040, 112},
    };
    // Added before any widget, so the background is the root's first child and spans the whole
    // sheet.
    p.drawing("background", 0, 0, kDesignWidth, kDesignHeight, s, [](ui::Canvas& c, float sc, const ScaledFrame& f) {
        c.setBrush(ui::Brush::vertical(ui::Color(0xFF12120Eu), ui::Color(kBackground)));
        c.fill(0, 0, f.width(), f.height());
        c.setColor(kPrimary);
        c.text("Tarnwick", fonts::get(fonts::Weight::Semibold, 18.f * sc, c.dpiScale()), ui::Font::kLeft, 24 * sc,
               14 * sc, 200 * sc, 26 * sc);
        c.setColor(kSecondary);
        c.text("shared editor widgets", fonts::get(fonts::Weight::Light, 18.f * sc, c.dpiScale()), ui::Font::kLeft,
               112 * sc, 14 * sc, 300 * sc, 26 * sc);
        char scale[32];
        // %g prints the scale without trailing zeros, for example "scale 2" or "scale 1.5". The
        // caption is right-justified in the box from 900 to 1056.
        std::snprintf(scale, sizeof scale, "scale %g", static_cast<double>(sc));
        caption(c, sc, scale, 900, 20, 156, kIdle, ui::Font::kRight);
        for (const Card& card : kCards) {
            c.setColor(kCard);
            c.roundedRectangle(card.x * sc, card.y * sc, card.w * sc, card.h * sc, 7 * sc);
            c.setColor(kCardOutline);
            c.roundedRectangleBorder(card.x * sc, card.y * sc, card.w * sc, card.h * sc, 7 * sc, sc);
            c.setColor(kSecondary);
            c.text(card.title, fonts::get(fonts::Weight::Semibold, 10.f * sc, c.dpiScale()), ui::Font::kLeft,
                   (card.x + 14) * sc, (card.y + 8) * sc, card.w * sc, 16 * sc);
        }
    });

    // ---- Knobs: each LED mode, modulation arcs, the drag glow, other LED colours.
    auto setPlain = [this](unsigned id, double value) {
        // Sets the value through the UI path and then bumps the parameter's change count.
        patch.setFromUi(id, value);
        patch.byId(id)->bumpChangeCount();
    };
    struct KnobSpec {
        unsigned id;
        double value;
        LedMode mode;
        double modulation;  // host units
        std::uint32_t led;
        bool dragging;
        float size;
        const char* note;
    };
    // An `led` of 0 keeps the knob's default LED colour (see the check below). `size` is both the
    // knob's design width and its layout width.
    const KnobSpec kKnobs[] = {
        {2001, 35.0, LedMode::FromMinimum, 0.0, 0, false, 60, "from minimum"},
        {param_id::kFilterFreq, 900.0, LedMode::FromMinimum, 0.22, 0, false, 60, "modulated up"},
        {2002, 50.0, LedMode::Bipolar, 0.0, 0, false, 60, "bipolar"},
        {2018, -40.0, LedMode::Bipolar, 70.0, 0, false, 60, "bipolar, modulated"},
        {param_id::kNoiseWidth, 55.0, LedMode::Spread, 0.0, 0, false, 60, "spread"},
        {param_id::kSpread, 30.0, LedMode::Spread, -20.0, 0, false, 60, "spread, modulated"},
        {2049, 72.0, LedMode::FromMinimum, 0.0, 0, true, 60, "dragging"},
        {6000, 60.0, LedMode::FromMinimum, -35.0, kOrange, false, 60, "macro colour"},
        {9000, 800.0, LedMode::FromMinimum, 0.0, kOrange, false, 44, "small"},
        {param_id::kMasterLevel, 80.0, LedMode::FromMinimum, 0.0, 0, false, 84, "large"},
    };
    // Each knob is placed 40 units after the previous one. Eight 60-unit knobs take x to 844, the
    // small knob then advances it to 928, and the large knob spans 928 to 1012, inside the card's
    // right edge at 1060.
    float x = 44;
    for (const KnobSpec& k : kKnobs) {
        setPlain(k.id, k.value);
        // Modulation is stored before the knob exists, so refreshFromParameter sees it together
        // with the value.
        patch.byId(k.id)->hostModulation.store(k.modulation);
        auto knob = std::make_unique<Knob>(patch, k.id);
        knob->setDesignWidth(k.size);
        knob->setLedMode(k.mode);
        if (k.led != 0) knob->setLedColor(ui::Color(k.led));
        knob->dragging = k.dragging;
        // Runs after mode, colour and the dragging flag are set, so the knob's first state
        // reflects all of them.
        knob->refreshFromParameter();
        // Centres each knob vertically in an 84-unit band that starts at 80. A 60-unit knob gets
        // top 92, the 44-unit knob 100, and the 84-unit knob 80. The frame is 10 units taller than
        // the knob.
        const float top = 80 + (84 - k.size) * 0.5f;
        // The first pushed knob is the one firstKnob returns.
        p.knobs.push_back(&p.add(std::move(knob), x, top, k.size, k.size + 10, s));
        const std::string note = k.note;
        const float cx = x + k.size * 0.5f;
        // The note box is 100 units wide, centred on the knob at y 184, and the lambda keeps its
        // own copy of the text.
        p.drawing("note", cx - 50, 184, 100, 14, s,
                  [note](ui::Canvas& c, float sc, const ScaledFrame&) { caption(c, sc, note, 0, 0, 100); });
        x += k.size + 40;
    }

    // ---- Selectors.
    auto waves = std::make_unique<DotGroup>(4, DotGroup::Orientation::Horizontal);
    waves->setSelected(1);
    waves->setGlyphDrawer(
        [&root = p.root](ui::Canvas& c, int i, ui::Bounds b) { drawWave(c, i, b, root.pixelScale()); });
    p.add(std::move(waves), 44, 264, DotGroup::designLength(4, 16), DotGroup::designThicknessWithGlyphs(), s);

    auto mirrored = std::make_unique<DotGroup>(4, DotGroup::Orientation::Horizontal);
    mirrored->setMirrored(true);
    mirrored->setSelected(3);
    mirrored->setOnColor(kAmber);
    mirrored->setGlyphOnColor(kPrimary);
    mirrored->setGlyphDrawer(
        [&root = p.root](ui::Canvas& c, int i, ui::Bounds b) { drawWave(c, i, b, root.pixelScale()); });
    p.add(std::move(mirrored), 44, 322, DotGroup::designLength(4, 16), DotGroup::designThicknessWithGlyphs(), s);

    auto ranges = std::make_unique<DotGroup>(5, DotGroup::Orientation::Vertical);
    ranges->setSelected(2);
    ranges->setOnColor(kOrange);
    ranges->setGlyphDrawer([&root = p.root](ui::Canvas& c, int i, ui::Bounds b) {
        // Has five labels, matching the five dots of this group. The index `i` comes from the
        // group, so the table must be at least as long as the dot count.
        static const char* const kFeet[] = {"32'", "16'", "8'", "4'", "2'"};
        const float sc = root.pixelScale();
        // The text box runs 12 units past the dot's bounds; the extra 10 units of frame width on
        // the add call below make room for it.
        c.text(kFeet[i], fonts::get(fonts::Weight::Regular, 9.f * sc, c.dpiScale()), ui::Font::kLeft, b.x, b.y,
               b.width + 12 * sc, b.height);
    });
    p.add(std::move(ranges), 150, 262, DotGroup::designThicknessWithGlyphs() + 10, DotGroup::designLength(5, 16), s);

    auto plain = std::make_unique<DotGroup>(6, DotGroup::Orientation::Horizontal);
    plain->setSelected(4);
    p.add(std::move(plain), 44, 380, DotGroup::designLength(6, 16), DotGroup::designThickness(), s);
    p.drawing("dots note", 30, 404, 230, 14, s, [](ui::Canvas& c, float sc, const ScaledFrame&) {
        caption(c, sc, "dot groups: glyphs, mirrored, vertical, plain", 0, 0, 230);
    });

    // The frame width equals segment count times this per-segment width: 2 × 44 = 88 here, 4 × 40
    // = 160 and 2 × 80 = 160 below.
    auto offOn = std::make_unique<SegmentSwitch>(std::vector<std::string>{"Off", "On"}, 44.f);
    offOn->setSelected(1);
    p.add(std::move(offOn), 250, 262, 88, 20, s);
    auto oversampling = std::make_unique<SegmentSwitch>(std::vector<std::string>{"1x", "2x", "4x", "8x"}, 40.f);
    oversampling->setSelected(2);
    p.add(std::move(oversampling), 350, 262, 160, 20, s);
    auto mode = std::make_unique<SegmentSwitch>(std::vector<std::string>{"Right-click", "Hold"}, 80.f);
    p.add(std::move(mode), 250, 292, 160, 20, s);

    auto preset = std::make_unique<PillButton>("Init");
    preset->setSteppers(true);
    preset->setDesignSize(160, 24);
    p.add(std::move(preset), 250, 330, 160, 24, s);
    auto breed = std::make_unique<PillButton>("Breed");
    breed->setActive(true);
    breed->setDesignSize(80, 24);
    p.add(std::move(breed), 420, 330, 80, 24, s);
    auto randomize = std::make_unique<PillButton>("Randomize");
    p.add(std::move(randomize), 250, 364, 130, 24, s);
    auto custom = std::make_unique<PillButton>("Custom");
    custom->setSteppers(true);
    custom->setActive(true);
    custom->setDesignSize(120, 24);
    p.add(std::move(custom), 390, 364, 120, 24, s);
    p.drawing("pills note", 250, 404, 260, 14, s, [](ui::Canvas& c, float sc, const ScaledFrame&) {
        caption(c, sc, "segment switches and pill buttons", 0, 0, 260);
    });

    // ---- Choice menus: a short list with the pointer over a row, and a long one scrolled.
    auto menu = std::make_unique<ChoiceMenu>();
    // The frame height is six 22-unit rows plus 36, so 168 units.
    menu->attachTo({"White", "Pink", "Velvet", "Digital", "Crackle", "Metal"}, 2, 150.f);
    p.menu = &p.add(std::move(menu), 570, 250, 174, 22 * 6 + 36, s);
    auto devices = std::make_unique<ChoiceMenu>();
    std::vector<std::string> names;
    for (int i = 1; i <= 24; ++i)
        names.push_back(i % 3 == 0 ? "USB Audio Interface " + std::to_string(i) : "Output Device " + std::to_string(i));
    devices->attachTo(std::move(names), 17, 170.f);
    // Asks the menu for its frame height when limited to the same 168 units, and uses that as the
    // frame's height.
    const float devicesHeight = devices->designFrameHeightWithin(22 * 6 + 36);
    p.add(std::move(devices), 770, 250, 194, devicesHeight, s);
    p.drawing("menus note", 570, 430, 480, 14, s, [](ui::Canvas& c, float sc, const ScaledFrame&) {
        caption(c, sc, "hovered row; a long list scrolled to its selection", 0, 0, 400);
    });

    // ---- Tooltip.
    auto tooltip = std::make_unique<TooltipView>();
    // Added with empty bounds. Unlike `add`, `show` takes its anchor and the sheet extent already
    // multiplied by s.
    TooltipView& bubble = p.add(std::move(tooltip), 0, 0, 0, 0, s);
    bubble.show(tooltips::forParameter(2003), {24 * s, 496 * s}, kDesignWidth * s, kDesignHeight * s);

    // ---- Meters and the grip.
    static constexpr float kLevels[][2] = {{0.f, 0.f},   {0.0063f, 0.008f}, {0.02f, 0.016f}, {0.1f, 0.08f},
                                           {0.3f, 0.4f}, {0.6f, 0.5f},      {0.8f, 0.7f},    {1.f, 0.95f}};
    float mx = 382;
    for (const auto& level : kLevels) {
        auto source = std::make_unique<MeterSource>();
        source->outputLeft.store(level[0]);
        source->outputRight.store(level[1]);
        auto meter = std::make_unique<LedMeter>();
        // The meter keeps a raw pointer. Moving the unique_ptr into `meters` does not move the
        // source, so the pointer stays valid for the sheet's lifetime.
        meter->source = source.get();
        // Refreshed after both levels are stored, so the first drawn state shows them.
        meter->refresh();
        meters.push_back(std::move(source));
        p.add(std::move(meter), mx, 510, LedMeter::designWidth(), LedMeter::designHeight(), s);
        const float db = level[0] > 0.f ? 20.f * std::log10(level[0]) : -99.f;
        char text[16];
        std::snprintf(text, sizeof text, level[0] > 0.f ? "%.0f" : "off", static_cast<double>(db));
        const std::string label = text;
        p.drawing("meter note", mx - 8, 578, 24, 14, s,
                  [label](ui::Canvas& c, float sc, const ScaledFrame&) { caption(c, sc, label, 0, 0, 24); });
        // Eight meters 26 units apart occupy x 382 to 564.
        mx += 26;
    }
    p.drawing("meter unit", 376, 594, 210, 14, s,
              [](ui::Canvas& c, float sc, const ScaledFrame&) { caption(c, sc, "left peak, dBFS", 0, 0, 210); });
    p.drawing("grip frame", 500, 620, 84, 64, s, [](ui::Canvas& c, float sc, const ScaledFrame& f) {
        c.setColor(0xFF0D0D07u);
        c.roundedRectangle(0, 0, f.width(), f.height(), 5 * sc);
        caption(c, sc, "resize grip", 4, 6, 76, kIdle, ui::Font::kLeft);
    });
    // The 28-unit grip fills the bottom-right corner of the 84 × 64 grip frame: 556 + 28 = 584 and
    // 656 + 28 = 684 are both that frame's far edges.
    p.add(std::make_unique<ResizeGrip>(), 556, 656, 28, 28, s);

    // ---- Icons and the logotype.
    p.drawing("icons", 630, 500, 420, 190, s, [](ui::Canvas& c, float sc, const ScaledFrame&) {
        using Draw = void (*)(ui::Canvas&, float, float, float, float);
        // Each icon is drawn twice: 24 units at y 4, then 16 units offset 4 to the right and at y
        // 34. The second icon is drawn in kAmber in the large row.
        const Draw kIcons[] = {icons::drawKeys, icons::drawCycle, icons::drawArrowBoth, icons::drawDie};
        for (int i = 0; i < 4; ++i) {
            c.setColor(i == 1 ? kAmber : kSecondary);
            kIcons[i](c, (10 + i * 34) * sc, 4 * sc, 24 * sc, 1.5f * sc);
            c.setColor(kIdle);
            kIcons[i](c, (14 + i * 34) * sc, 34 * sc, 16 * sc, 1.2f * sc);
        }
        const char* const kNamed[] = {kvclap::icons::kStar,       kvclap::icons::kStarFilled, kvclap::icons::kDices,
                                      kvclap::icons::kFolderPlus, kvclap::icons::kSave,       kvclap::icons::kTrash,
                                      kvclap::icons::kPencil};
        for (int i = 0; i < 7; ++i) {
            c.setColor(i == 1 ? kAmber : kSecondary);
            // Named icons are 22 units wide at 36-unit steps from x 160; the second one is drawn
            // in kAmber.
            kvclap::icons::draw(c, kNamed[i], (160 + i * 36) * sc, 6 * sc, 22 * sc, c.dpiScale());
        }
        caption(c, sc, "module icons", 0, 56, 140);
        caption(c, sc, "named icons", 160, 56, 250);
        c.setColor(kPrimary);
        logotype::drawWord(c, "operators", 110 * sc, 96 * sc, 1.1f * sc);
        logotype::drawWord(c, "noise", 250 * sc, 96 * sc, 1.1f * sc);
        logotype::drawWord(c, "sub", 340 * sc, 96 * sc, 1.1f * sc);
        c.setColor(kSecondary);
        logotype::drawWord(c, "filter", 80 * sc, 140 * sc, 0.9f * sc);
        logotype::drawWord(c, "reverb", 200 * sc, 140 * sc, 0.9f * sc);
        logotype::drawWord(c, "phaser", 320 * sc, 140 * sc, 0.9f * sc);
        caption(c, sc, "logotype", 0, 174, 420);
    });
    // ---- Page icons: idle, and selected at four moments of their animation.
    p.drawing("page icons", 40, 738, 1000, 80, s, [](ui::Canvas& c, float sc, const ScaledFrame&) {
        static constexpr float kTimes[] = {0.f, 0.4f, 0.8f, 1.2f};
        // Indexed by panel number, so it needs at least kNumPanels entries.
        static const char* const kNames[] = {"genetics", "synthesizer", "effects", "settings", "info"};
        const float side = PanelIcon::kSide * sc;
        for (int panel = 0; panel < kNumPanels; ++panel) {
            // Each panel gets a 200-unit column. Its five figures sit 36 units apart, the first
            // one idle at time 0 and the next four selected at the times in kTimes.
            const float x0 = 10.f + static_cast<float>(panel) * 200.f;
            for (int i = 0; i <= 4; ++i) {
                c.save();
                // The save, translate and restore lets drawFigure draw at the origin without the
                // offset carrying over to the next figure.
                c.translate((x0 + static_cast<float>(i) * 36.f) * sc, 8.f * sc);
                c.setColor(i == 0 ? kIdle : kAmber);
                PanelIcon::drawFigure(c, static_cast<PanelId>(panel), side, i == 0 ? 0.f : kTimes[i - 1]);
                c.restore();
            }
            caption(c, sc, kNames[panel], x0, 50, 176);
        }
    });

    // The window is built around the root and sized to the scaled design area.
    win = std::make_unique<ui::offscreen::TestWindow>(p.root, kDesignWidth * s, kDesignHeight * s);
    win->render();
    // The pointer over the short menu's fourth row: entering, then moving.
    const ui::Point row = p.menu->positionInWindow();
    win->move(row.x + 120 * s, row.y + 18 * s + 22 * 3.5f * s - 2 * s);
    win->move(row.x + 120 * s, row.y + 18 * s + 22 * 3.5f * s);
    // The second render shows the hovered row.
    win->render();
}

// Releases the window first, ahead of the parts and meter sources it draws.
WidgetSheet::~WidgetSheet() { win.reset(); }

// The constructor always adds ten knobs, so front() is never called on an empty list.
Knob& WidgetSheet::firstKnob() { return *parts->knobs.front(); }

void WidgetSheet::redrawAll() {
    // The std::function refers to itself by reference so it can recurse through every child frame.
    std::function<void(ui::Frame&)> mark = [&](ui::Frame& f) {
        f.redraw();
        for (ui::Frame* child : f.children()) mark(*child);
    };
    mark(parts->root);
}

}  // namespace tarnwick
