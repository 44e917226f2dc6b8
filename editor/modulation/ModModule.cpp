/*
 * Provides the base module for the modulator strip. It draws the rounded panel, the module icon
 * and instance dots, an optional own token, source rows that each carry a token, and drop rows
 * that light up while a drag hovers over them. Every token is wired through wireToken, so its
 * gestures reach the module's callbacks tagged with its source. Layout is in design units scaled
 * by pixelScale. designWidth eases between the expanded width and kCollapsedWidth as a timer
 * advances the collapse progress, notifying onLayoutChanged on each tick and resizing once the
 * animation ends. Static helpers for icons, tooltips, toggles and knob callbacks are shared with
 * derived modules and with the icon buttons.
 */
#include "editor/modulation/ModModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/widgets/Fonts.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/Tooltips.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"
#include "ui/Clock.h"
#include "ui/Font.h"
#include "ui/Path.h"

namespace tarnwick {

namespace {
constexpr float kTokenSide = 12.f;
// Each row gets at least 22 units of height before the rows wrap into another column.
constexpr float kRowPitchMin = 22.f;
constexpr unsigned kPanelColour = 0xFF141411;
constexpr unsigned kBorderColour = 0xFF2A2A2A;
constexpr unsigned kTextColour = 0xFFDCDCDC;
constexpr unsigned kActiveColour = 0xFF00D9D9;
constexpr unsigned kDropColour = 0xFFFFC44D;
constexpr unsigned kDropIdleColour = 0xFF333333;
constexpr unsigned kButtonIdle = 0xFF6A6A67;

// A quarter-sine ease from 0 to 1 that starts fast and finishes slowly; sineOut(0.5) is about
// 0.707.
float sineOut(float t) { return static_cast<float>(std::sin(t * std::numbers::pi / 2.0)); }

struct IconText {
    const char* title;
    const char* body;
};
// Looked up by the Icon's integer value, so the order of these entries must follow the enum's
// order.
constexpr IconText kIconTexts[] = {
    {"MIDI Input",
     "The modulation sources that arrive as MIDI, each a row with its own token. Double-click here to collapse it."},
    {"ENV 1",
     "The amplitude envelope. It is wired directly to the output stage and needs no routing to do its job, though "
     "nothing stops you routing it elsewhere as well. Double-click here to collapse it."},
    {"LFO",
     "Its output varies smoothly through a very large number of shapes rather than switching between a handful. "
     "Double-click here to collapse it."},
    {"Function Generator",
     "A function generator, an LFO and a slew limiter all at once, since all three turn out to be the same circuit "
     "with a different target. Double-click here to collapse it."},
    {"Step Sequencer",
     "Sixteen stages, each with a value and a gate, plus a clock, a length, a direction and a reset. Double-click "
     "here to collapse it."},
    {"Keyboard",
     "How you audition a patch when there's no MIDI controller within reach. Its notes go in by the same path MIDI "
     "notes do. Double-click here to collapse it."},
};
// Replaces the envelope entry when the instance number is 2.
constexpr IconText kEnv2Text = {"ENV 2",
                                "Reaches the instrument only through connections you make. Double-click here to "
                                "collapse it."};
constexpr IconText kButtonTexts[] = {
    {"MIDI Input",
     "Opens the MIDI input on the modulator strip and slides along to it. Click again once you're there to collapse "
     "it."},
    {"Envelopes",
     "Opens both envelopes on the modulator strip and slides along to the first. Click again once you're there to "
     "collapse them."},
    {"LFOs",
     "Opens both LFOs on the modulator strip and slides along to the first. Click again once you're there to "
     "collapse them."},
    {"Function Generators",
     "Opens both function generators on the modulator strip and slides along to the first. Click again once you're "
     "there to collapse them."},
    {"Step Sequencer",
     "Opens the sequencer on the modulator strip and slides along to it. Click again once you're there to collapse "
     "it."},
    {"Keyboard",
     "Opens the keyboard on the modulator strip and slides along to it. Click again once you're there to collapse "
     "it."},
};

// Only sources 1 through 29 give a module its own token; any other value leaves ownDot null.
bool isTokenSource(dsp::ModSource source) { return source >= 1 && source <= 29; }
}  // namespace

ModModule::ModModule(Icon icon, int instanceNumber, dsp::ModSource ownSource, float expandedWidth)
    : ScaledFrame("mod_module"), moduleIcon(icon), instance(instanceNumber), own(ownSource), expanded(expandedWidth) {
    if (isTokenSource(own)) {
        ownDot = std::make_unique<MacroDot>();
        wireToken(*ownDot, own);
        addChild(ownDot.get());
    }
}

ModModule::~ModModule() {
    stopTimer();
    removeAllChildren();
}

void ModModule::wireToken(MacroDot& token, dsp::ModSource source) {
    // Each lambda captures the source by value, so every token reports its own source while all of
    // them share the module's callbacks.
    token.onDragStart = [this, source](ui::Point p) {
        if (onTokenDragStart) onTokenDragStart(source, p);
    };
    token.onDragMove = [this, source](ui::Point p) {
        if (onTokenDragMove) onTokenDragMove(source, p);
    };
    token.onDrop = [this, source](ui::Point p) {
        if (onTokenDrop) onTokenDrop(source, p);
    };
    token.onDragCancel = [this] {
        if (onTokenDragCancel) onTokenDragCancel();
    };
    token.onOpenPopup = [this, source] {
        if (onSourcePopup) onSourcePopup(source);
    };
}

void ModModule::addSourceRow(dsp::ModSource source, std::string label) {
    SourceRow row;
    row.token = std::make_unique<MacroDot>();
    row.source = source;
    row.label = std::move(label);
    wireToken(*row.token, source);
    // A colour of 0 means none has been set yet, so the token keeps its default.
    if (tokenColour != 0) row.token->setAssignedColor(tokenColour);
    // The new token gets the module's current scale before resized positions it.
    row.token->setPixelScale(pixelScale());
    addChild(row.token.get());
    sourceRows.push_back(std::move(row));
    // Adding a row can change the column split and the height of every row, so the whole layout is
    // redone.
    resized();
    redraw();
}

void ModModule::setTokenColor(unsigned int argb) {
    tokenColour = argb;
    if (ownDot) ownDot->setAssignedColor(argb);
    for (SourceRow& row : sourceRows) row.token->setAssignedColor(argb);
}

void ModModule::addDropRow(std::uint32_t id, ui::Bounds designArea) {
    dropRows.push_back({id, designArea});
    redraw();
}

void ModModule::setRowLabel(dsp::ModSource source, const std::string& label) {
    // Only the first row with this source whose label differs is changed, and the redraw happens
    // only then.
    for (SourceRow& row : sourceRows)
        if (row.source == source && row.label != label) {
            row.label = label;
            redraw();
            return;
        }
}

void ModModule::setRowActive(dsp::ModSource source, bool active) {
    for (SourceRow& row : sourceRows)
        if (row.source == source && row.active != active) {
            row.active = active;
            redraw();
            return;
        }
}

bool ModModule::ownsSource(dsp::ModSource source) const {
    if (ownDot && source == own) return true;
    return std::any_of(sourceRows.begin(), sourceRows.end(), [&](const SourceRow& r) { return r.source == source; });
}

ui::Point ModModule::ddtCentreFor(dsp::ModSource source) const {
    const MacroDot* token = nullptr;
    if (ownDot && source == own) token = ownDot.get();
    // The own token takes precedence; otherwise the first row carrying the source is used. An
    // unknown source gives (0, 0).
    for (const SourceRow& row : sourceRows)
        if (!token && row.source == source) token = row.token.get();
    if (!token) return {};
    const ui::Point at = token->positionInWindow();
    return {at.x + token->width() / 2.f, at.y + token->height() / 2.f};
}

void ModModule::refreshAssignments(const std::vector<ModAssignment>& rows) {
    auto used = [&rows](dsp::ModSource source) {
        return std::any_of(rows.begin(), rows.end(), [source](const ModAssignment& m) { return m.source == source; });
    };
    if (ownDot) ownDot->setAssigned(used(own));
    for (SourceRow& row : sourceRows) row.token->setAssigned(used(row.source));
}

std::uint32_t ModModule::dropTargetAt(ui::Point windowPoint) const {
    // A collapsed module, or one without drop rows, accepts no drops; 0 means no target.
    if (!bodyShows() || dropRows.empty()) return 0;
    const ui::Point origin = positionInWindow();
    const float s = pixelScale();
    if (s <= 0.f) return 0;
    // Converts to design units relative to the module. For example, with the module at window x
    // 100, a scale of 2 and a point at x 140, the local x is 20.
    const ui::Point local{(windowPoint.x - origin.x) / s, (windowPoint.y - origin.y) / s};
    // Points beyond the current width, which may be mid-animation, are rejected before the rows
    // are tested.
    if (local.x < 0.f || local.x >= designWidth()) return 0;
    for (const DropRow& row : dropRows)
        if (row.area.contains(local)) return row.id;
    return 0;
}

// The base module has no knobs; a derived module overrides this to hit-test its own.
Knob* ModModule::knobAt(ui::Point) const { return nullptr; }

float ModModule::designHeight() const {
    const float s = pixelScale();
    return s > 0.f ? height() / s : 0.f;
}

ui::Bounds ModModule::titleBounds() const {
    const float w = designWidth();
    // When minimised, the whole height counts as title, so a double-click anywhere on the module
    // expands it.
    return minimizedFlag ? ui::Bounds{0.f, 0.f, w, designHeight()} : ui::Bounds{0.f, 0.f, w, kTitleHeight};
}

ui::Bounds ModModule::bodyBounds() const {
    const float h = std::max(0.f, designHeight() - kTitleHeight);
    if (!minimizedFlag) return {0.f, kTitleHeight, designWidth(), h};
    // While collapsing, the body keeps the expanded width so its contents don't squeeze; once
    // fully collapsed it is empty.
    if (collapse < 1.f) return {0.f, kTitleHeight, expanded, h};
    return {};
}

ui::Bounds ModModule::rowBounds(int index) const {
    const int n = static_cast<int>(sourceRows.size());
    if (index < 0 || index >= n) return {};
    ui::Bounds body = bodyBounds();
    // When the body is empty, the rows fall back to the expanded layout, so the tokens keep their
    // positions.
    if (body.width <= 0.f) body = {0.f, kTitleHeight, expanded, std::max(0.f, designHeight() - kTitleHeight)};
    const int perColumn = std::max(1, static_cast<int>(std::floor(body.height / kRowPitchMin)));
    const int columns = (n + perColumn - 1) / perColumn;
    const int rowsPerColumn = (n + columns - 1) / columns;
    const float columnWidth =
        (body.width - 24.f - 12.f * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    const float rowHeight = (body.height - 16.f) / static_cast<float>(rowsPerColumn);
    const int column = index / rowsPerColumn;
    const int line = index % rowsPerColumn;
    return {16.f + static_cast<float>(column) * (columnWidth + 12.f), 28.f + static_cast<float>(line) * rowHeight,
            columnWidth, rowHeight};
}

float ModModule::collapseAmount() const {
    if (collapse <= 0.f) return 0.f;
    // Collapsing applies sineOut directly and expanding uses its mirror, so both directions start
    // fast and slow down at the end.
    return minimizedFlag ? sineOut(collapse) : 1.f - sineOut(1.f - collapse);
}

// A linear blend: an amount of 0 gives the expanded width and 1 gives kCollapsedWidth.
float ModModule::designWidth() const { return expanded + (kCollapsedWidth - expanded) * collapseAmount(); }

void ModModule::setExpandedWidth(float width) {
    if (width == expanded) return;
    expanded = width;
    if (onLayoutChanged) onLayoutChanged();
    resized();
    redraw();
}

// The body stays visible until the progress reaches 1, so the contents remain in view throughout
// the collapse.
bool ModModule::bodyShows() const { return !minimizedFlag || collapse < 1.f; }

ui::Bounds ModModule::iconBounds() const {
    // With an own token, the icon slides down from y 2 to y 24 as the module collapses, while
    // resized centres the token above it.
    const float y = ownDot ? 2.f + 22.f * collapseAmount() : 2.f;
    return {5.f, y, 16.f, 16.f};
}

void ModModule::startAnimation() {
    // The timestamp is reset so that the first tick measures from now, not from an earlier
    // animation.
    lastUpdateMs = ui::nowMs();
    startTimer(kTimerMs);
}

void ModModule::setMinimized(bool minimized) {
    if (minimized == minimizedFlag) return;
    minimizedFlag = minimized;
    startAnimation();
    redraw();
}

void ModModule::toggleMinimized() {
    minimizedFlag = !minimizedFlag;
    startAnimation();
    if (onLayoutChanged) onLayoutChanged();
    resized();
    redraw();
}

void ModModule::timerCallback() {
    // Whole milliseconds, but the step is a fraction: a 16 ms tick moves the progress by 0.064.
    const std::int64_t now = ui::nowMs();
    const float step = static_cast<float>(now - lastUpdateMs) / static_cast<float>(kAnimationMs);
    lastUpdateMs = now;
    // Reversing partway through continues from the current progress instead of jumping to an end.
    collapse = minimizedFlag ? std::min(1.f, collapse + step) : std::max(0.f, collapse - step);
    const bool ended = minimizedFlag ? collapse >= 1.f : collapse <= 0.f;
    if (ended) stopTimer();
    if (onLayoutChanged) onLayoutChanged();
    // Intermediate ticks only notify and redraw; the children are repositioned once, when the
    // animation ends.
    if (ended) resized();
    redraw();
}

void ModModule::resized() {
    const float s = pixelScale();
    if (ownDot) {
        const float w = designWidth();
        // When minimised, the token is centred in the narrow width; otherwise it sits 20 units in
        // from the right edge.
        const float x = minimizedFlag ? (w - kTokenSide) / 2.f : w - 20.f;
        ownDot->setBounds(x * s, 4.f * s, kTokenSide * s, kTokenSide * s);
    }
    const bool shows = bodyShows();
    for (std::size_t i = 0; i < sourceRows.size(); ++i) {
        const ui::Bounds r = rowBounds(static_cast<int>(i));
        MacroDot& token = *sourceRows[i].token;
        // The token sits 4.1 units into its row and is centred vertically; a 28-unit row puts its
        // top 8 units down.
        token.setBounds((r.x + 4.1f) * s, (r.y + (r.height - kTokenSide) / 2.f) * s, kTokenSide * s, kTokenSide * s);
        token.setVisible(shows);
    }
}

void ModModule::setActiveDropTarget(std::uint32_t id) {
    if (id == dropTarget) return;
    dropTarget = id;
    redraw();
}

void ModModule::drawIcon(ui::Canvas& canvas, Icon icon, float x, float y, float size, float lineWidth) {
    // Icons are drawn on a 24-unit grid scaled by size / 24, so a 16-unit icon uses a factor of
    // 0.667.
    const float k = size / 24.f;
    auto X = [&](float gx) { return x + gx * k; };
    auto Y = [&](float gy) { return y + gy * k; };
    switch (icon) {
    case Icon::kMidiInput: {
        canvas.ring(X(3.8f), Y(3.8f), 16.4f * k, lineWidth);
        const ui::Point dots[] = {{17.084f, 12.f}, {15.595f, 8.405f}, {12.f, 6.916f}, {8.405f, 8.405f}, {6.916f, 12.f}};
        const float d = 2.624f * k;
        for (const ui::Point& c : dots) canvas.circle(X(c.x) - d / 2.f, Y(c.y) - d / 2.f, d);
        canvas.roundedRectangle(X(9.95f), Y(16.428f), 4.1f * k, 1.968f * k, 0.984f * k);
        break;
    }
    case Icon::kEnvelope:
        canvas.polyline(
            {{X(2.5f), Y(19.f)}, {X(7.5f), Y(5.f)}, {X(12.f), Y(12.5f)}, {X(16.5f), Y(12.5f)}, {X(21.5f), Y(19.f)}},
            lineWidth);
        break;
    case Icon::kLfo:
        canvas.quadratic(X(2.5f), Y(12.f), X(7.25f), Y(2.f), X(12.f), Y(12.f), lineWidth);
        canvas.quadratic(X(12.f), Y(12.f), X(16.75f), Y(22.f), X(21.5f), Y(12.f), lineWidth);
        break;
    case Icon::kFunction:
        canvas.quadratic(X(2.5f), Y(18.f), X(6.5f), Y(6.f), X(9.f), Y(6.f), lineWidth);
        canvas.quadratic(X(9.f), Y(6.f), X(15.f), Y(6.f), X(21.5f), Y(18.f), lineWidth);
        break;
    case Icon::kSequencer: {
        const float bars[][2] = {{3.f, 6.f}, {8.f, 12.f}, {13.f, 3.5f}, {18.f, 9.f}};
        for (const auto& b : bars) canvas.fill(X(b[0]), Y(18.f - b[1]), 3.5f * k, b[1] * k);
        canvas.fill(X(2.5f), Y(18.f), 19.5f * k, lineWidth);
        break;
    }
    case Icon::kKeyboard:
        // The keyboard's outline is drawn one unit thicker than the other strokes.
        canvas.rectangleBorder(X(3.f), Y(7.f), 18.f * k, 10.f * k, lineWidth + 1.f);
        for (float cx : {7.5f, 12.f, 16.5f}) canvas.fill(X(cx) - lineWidth / 2.f, Y(7.f), lineWidth, 10.f * k);
        canvas.fill(X(6.2f), Y(7.f), 2.6f * k, 6.f * k);
        canvas.fill(X(15.2f), Y(7.f), 2.6f * k, 6.f * k);
        break;
    }
}

TooltipText ModModule::iconTooltip(Icon icon, int instanceNumber) {
    const int i = static_cast<int>(icon);
    // Icon values outside 0..5 get no tooltip rather than reading past the table.
    if (i < 0 || i > 5) return {};
    if (icon == Icon::kEnvelope && instanceNumber == 2) return {kEnv2Text.title, kEnv2Text.body};
    return {kIconTexts[i].title, kIconTexts[i].body};
}

bool ModModule::routedTo(const ParameterRig& rig, std::uint32_t id) {
    const auto& rows = rig.modAssignments();
    return std::any_of(rows.begin(), rows.end(), [id](const ModAssignment& m) { return m.target == id; });
}

void ModModule::flipToggle(ParameterRig& rig, std::uint32_t id) {
    Parameter* p = rig.byId(id);
    if (p == nullptr) return;
    // A value of 0.5 or above counts as on and is switched to 0; either state is then offset by
    // the minimum and clamped.
    const double state = p->plain() >= 0.5 ? 0.0 : 1.0;
    const double value = p->descriptor->clamp(state + p->descriptor->minValue);
    // The write is bracketed as a single begin, set and end gesture.
    rig.beginGesture(id);
    rig.setFromUi(id, value);
    rig.endGesture(id);
    p->bumpChangeCount();
    redraw();
}

void ModModule::forwardKnobCallbacks(Knob& knob) {
    knob.onModulationPopup = [this](unsigned int id, ui::Point p) {
        if (onModulationPopup) onModulationPopup(id, p);
    };
    knob.onReadoutBegin = [this](unsigned int id) {
        if (onReadoutBegin) onReadoutBegin(id);
    };
    knob.onReadoutEnd = [this] {
        if (onReadoutEnd) onReadoutEnd();
    };
}

void ModModule::drawLevelLegend(ui::Canvas& canvas, const ui::Frame* control) const {
    if (control == nullptr || !control->isVisible()) return;
    // A 13-unit box centred under the control, on a 24-unit grid: a triangle with rounded corners.
    const float s = pixelScale();
    const float k = 13.f / 24.f * s;
    // Centred under the control horizontally. The top uses the control's width, which puts it 3
    // units above the bottom of a square control.
    const float ox = control->x() + (control->width() - 13.f * s) / 2.f;
    const float oy = control->y() + control->width() - 3.f * s;
    auto X = [&](float g) { return ox + g * k; };
    auto Y = [&](float g) { return oy + g * k; };
    const float rr = 1.6f;
    ui::Path tri;
    tri.moveTo(X(3.5f + rr), Y(19.f));
    tri.lineTo(X(20.5f - rr), Y(19.f));
    // With both control points on the corner, the curve draws a tight rounded corner of radius rr.
    tri.cubicTo(X(20.5f), Y(19.f), X(20.5f), Y(19.f), X(20.5f), Y(19.f - rr));
    tri.lineTo(X(20.5f), Y(5.5f + rr));
    tri.cubicTo(X(20.5f), Y(5.5f), X(20.5f), Y(5.5f), X(20.5f - rr * 1.26f), Y(5.5f + rr));
    tri.lineTo(X(3.5f + rr * 1.26f), Y(19.f - rr));
    tri.cubicTo(X(3.5f), Y(19.f), X(3.5f), Y(19.f), X(3.5f + rr), Y(19.f));
    tri.close();
    canvas.setColor(kTextColour);
    canvas.stroke(tri, 1.2f * s, true);
}

void ModModule::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    canvas.setColor(kPanelColour);
    canvas.roundedRectangle(0.f, 0.f, width(), height(), 6.f * s);
    canvas.setColor(kBorderColour);
    canvas.roundedRectangleBorder(0.f, 0.f, width(), height(), 6.f * s, 1.f * s);

    const ui::Bounds icon = iconBounds();
    canvas.setColor(kTextColour);
    drawIcon(canvas, moduleIcon, icon.x * s, icon.y * s, icon.width * s, 1.4f * s);

    if (bodyShows() && !sourceRows.empty()) {
        const ui::Font font = fonts::get(fonts::Weight::Regular, 12.f * s, dpiScale());
        for (std::size_t i = 0; i < sourceRows.size(); ++i) {
            const ui::Bounds r = rowBounds(static_cast<int>(i));
            canvas.setColor(sourceRows[i].active ? kActiveColour : kBorderColour);
            // The dot to the left of each row shows whether that source is active.
            canvas.circle((r.x - 3.f) * s, (r.y + r.height / 2.f - 1.05f) * s, 2.1f * s);
            canvas.setColor(kTextColour);
            // The label starts 20.1 units in, past the token; ellipsize shortens long labels to
            // fit the clamped box.
            const float box = std::max(0.f, r.width - 20.1f) * s;
            canvas.text(ui::ellipsize(sourceRows[i].label, font, box), font, ui::Font::kLeft, (r.x + 20.1f) * s,
                        r.y * s, box, r.height * s);
        }
    }
    if (bodyShows())
        for (const DropRow& row : dropRows) {
            // The row whose id matches setActiveDropTarget is outlined in the drop colour, and the
            // others in the idle colour.
            canvas.setColor(row.id == dropTarget ? kDropColour : kDropIdleColour);
            canvas.roundedRectangleBorder(row.area.x * s, row.area.y * s, row.area.width * s, row.area.height * s,
                                          4.f * s, 1.f * s);
        }

    if (instance > 0) {
        const float d = 3.5f, pitch = 6.5f;
        const float span = d + pitch * static_cast<float>(instance - 1);
        // Example: instance 2 gives a span of 3.5 + 6.5 = 10 and x0 = 5 + (16 - 10) / 2 = 8,
        // centring the dots under the icon.
        const float x0 = icon.x + (icon.width - span) / 2.f;
        const float y0 = icon.bottom() + 4.f;
        canvas.setColor(kTextColour);
        for (int k = 0; k < instance; ++k) canvas.circle((x0 + pitch * static_cast<float>(k)) * s, y0 * s, d * s);
    }
}

void ModModule::mouseDown(const ui::MouseEvent& e) {
    const float s = pixelScale();
    // A double-click inside the title toggles the module. The event still reaches onBodyMouseDown
    // afterwards.
    if (e.repeatClickCount == 2 && s > 0.f && titleBounds().contains({e.position.x / s, e.position.y / s}))
        toggleMinimized();
    if (onBodyMouseDown) onBodyMouseDown(e);
}

TooltipText ModModule::tooltipAt(ui::Point point) const {
    const float s = pixelScale();
    if (s <= 0.f) return {};
    const ui::Point p{point.x / s, point.y / s};
    // Row tooltips take precedence over the title's when the two overlap.
    if (bodyShows())
        for (std::size_t i = 0; i < sourceRows.size(); ++i)
            if (rowBounds(static_cast<int>(i)).contains(p)) return tooltips::forSource(sourceRows[i].source);
    if (titleBounds().contains(p)) return iconTooltip(moduleIcon, instance);
    return {};
}

ModIconButton::ModIconButton(ModModule::Icon icon) : ScaledFrame("mod_icon_button"), buttonIcon(icon) {
    const int i = static_cast<int>(icon);
    // Icon values outside 0..5 leave the tooltip unset.
    if (i >= 0 && i <= 5) tooltip = {kButtonTexts[i].title, kButtonTexts[i].body};
}

void ModIconButton::draw(ui::Canvas& canvas) {
    const float s = pixelScale();
    const float side = 19.f * s;
    canvas.setColor(pressed ? kTextColour : kButtonIdle);
    ModModule::drawIcon(canvas, buttonIcon, (width() - side) / 2.f, (height() - side) / 2.f, side, 1.4f * s);
}

void ModIconButton::mouseDown(const ui::MouseEvent&) {
    pressed = true;
    redraw();
    // The click fires on press; the release only clears the pressed look.
    if (onClick) onClick();
}

void ModIconButton::mouseUp(const ui::MouseEvent&) {
    pressed = false;
    redraw();
}

}  // namespace tarnwick
