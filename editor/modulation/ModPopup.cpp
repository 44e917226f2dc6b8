/*
 * Shows the modulation assignments of either one destination parameter or one source, one row
 * each, with a label pill, a remove cross and a depth slider from -1 to +1. Attaching, removing a
 * row, ending a slider drag and refreshFromParameter all call publishDepth, which publishes the
 * rig's staged depths and reports a dirty state. Dragging a slider only stages depths. In
 * destination mode a CommitField in the title line edits the value parameter; it commits when it
 * loses focus, unless Escape set the cancelling flag first. All layout is in design units,
 * multiplied by pixelScale when drawing.
 */
#include "editor/modulation/ModPopup.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/Fonts.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Font.h"
#include "ui/Ellipsis.h"

namespace tarnwick {

namespace {
// Clicks farther out than this from the popup's edge land outside the panel and close the popup.
constexpr float kMargin = 12.f;
constexpr float kInset = 22.f;
// The body runs from here to 22 units above the bottom, which is why its height is designH() - 77
// (55 + 22).
constexpr float kBodyTop = 55.f;
// Rows are 22 high on a 28 pitch, leaving a 6-unit gap; contentHeight drops the gap after the last
// row.
constexpr float kPitch = 28.f;
constexpr float kRowHeight = 22.f;
constexpr float kSliderX = 106.f;
// The pill starts at x 22 and the label at 28, so 28 + 55 ends at 83, where the remove cross
// begins.
constexpr float kLabelWidth = 55.f;  // the pill's label box, up to the remove box
constexpr float kTitleGap = 6.f;     // between a cut title and the value field
// While the list scrolls, the sliders end this far left of the body's right edge, so the
// scroll thumb (3 wide on that edge) never covers a handle at +100 %.
constexpr float kThumbGutter = 6.f;
constexpr unsigned kPanelColour = 0xFF1C1C1C;
constexpr unsigned kOutlineColour = 0xFF3C3C3C;
constexpr unsigned kShadowColour = 0xB0000000;
constexpr unsigned kTextColour = 0xFFDCDCDC;
constexpr unsigned kDimText = 0xFF8C8C8C;
constexpr unsigned kPillColour = 0xFF141414;
constexpr unsigned kPillBorder = 0xFF333333;
constexpr unsigned kPillHover = 0xFF5A5A5A;
constexpr unsigned kCrossHot = 0xFFE8E8E8;
constexpr unsigned kTick = 0xFF6E6E6E;
constexpr unsigned kDepthBar = 0xFFFFC44D;
constexpr unsigned kThumb = 0x50FFFFFF;
}  // namespace

// Runs the editor's own focus handling first, then onBlur on every focus loss; the popup's commit
// and cancel logic hangs on that.
void CommitField::focusChanged(bool isFocused, bool wasClicked) {
    ui::TextEditor::focusChanged(isFocused, wasClicked);
    if (!isFocused && onBlur) onBlur();
}

// Listed numbers get fixed names, for example 4 gives "LFO 2" and 24 gives "Func 2". Sources 8 to
// 15 take the rig's display name of an offset parameter id. Sources 18 to 22 show "CC" with a
// parameter's text, or with their position when the rig lacks it (20 gives "CC 3"). Everything
// else, 0 included, gives "?".
std::string modSourceName(const ParameterRig& rig, dsp::ModSource source) {
    switch (source) {
    case 1:
    case 2: return "Env " + std::to_string(source);
    case 3:
    case 4: return "LFO " + std::to_string(source - 2);
    case 5: return "Velocity";
    case 6: return "Note";
    case 7: return "Modulation";
    case 16: return "Pressure";
    case 17: return "Pitch Bend";
    case 23:
    case 24: return "Func " + std::to_string(source - 22);
    case 25:
    case 26: return "EOR " + std::to_string(source - 24);
    case 27: return "Seq";
    case 28: return "Seq Gate";
    case 29: return "Slide";
    default: break;
    }
    if (source >= 8 && source <= 15) return rig.displayName(6000u + (source - 8u));
    if (source >= 18 && source <= 22) {
        // Source 19 reads parameter 8001, for example.
        if (const Parameter* p = rig.byId(8000u + (source - 18u))) return "CC " + p->descriptor->toText(p->plain());
        return "CC " + std::to_string(source - 17);
    }
    return "?";
}

ModPopup::ModPopup(ParameterRig& rig) : ScaledFrame("mod_popup"), rig(rig), field(std::make_unique<CommitField>()) {
    // The popup takes the focus from its value field when Enter or Escape ends the edit.
    setAcceptsKeystrokes(true);
    field->setMultiLine(false);
    field->setJustification(ui::Font::kRight);
    // Enter only moves the focus to the popup; the field's blur then commits the text.
    field->onEnter += [this] { requestKeyboardFocus(); };
    // The flag is set before the focus moves, so the blur that follows restores the field's text
    // instead of committing it.
    field->onEscape += [this] {
        cancelling = true;
        requestKeyboardFocus();
    };
    field->onBlur = [this] {
        if (cancelling) {
            cancelling = false;
            syncValueField();
            return;
        }
        commitValue();
    };
    addChild(field.get(), false);
}

// Detaches the field while it still exists, since the unique_ptr member is destroyed before the
// base frame.
ModPopup::~ModPopup() { removeAllChildren(); }

// 0 in source mode or while detached.
unsigned int ModPopup::destination() const { return destinationParam ? destinationParam->descriptor->id : 0; }

unsigned int ModPopup::valueParameter() const { return valueParam ? valueParam->descriptor->id : 0; }

// A scale of 0 or less yields 0 instead of dividing by it.
float ModPopup::designW() const { return pixelScale() > 0.f ? width() / pixelScale() : 0.f; }

float ModPopup::designH() const { return pixelScale() > 0.f ? height() / pixelScale() : 0.f; }

ui::Point ModPopup::toDesign(ui::Point p) const {
    const float s = pixelScale() > 0.f ? pixelScale() : 1.f;
    return {p.x / s, p.y / s};
}

// The change counter is taken as the baseline, so refreshFromParameter rewrites the field only
// after a later change.
void ModPopup::resetView() {
    scroll = 0.f;
    hoveredRow = -1;
    hoveredZone = 0;
    dragActive = false;
    seenChanges = valueParam ? valueParam->changeCount.load() : 0;
    syncValueField();
    redraw();
}

// Staged depths of the previous target are published before switching. A valueId of 0 makes the
// destination its own value parameter.
void ModPopup::attachTo(unsigned int destinationId, unsigned int valueId) {
    publishDepth();
    destinationParam = rig.byId(destinationId);
    valueParam = valueId != 0 ? rig.byId(valueId) : destinationParam;
    sourceId = 0;
    resetView();
}

// With no value parameter, syncValueField hides the field and the title shows the source's name.
void ModPopup::attachToSource(dsp::ModSource source) {
    publishDepth();
    destinationParam = nullptr;
    valueParam = nullptr;
    sourceId = source;
    resetView();
}

// Builds a new vector from the rig on each call, and many layout queries call it. With neither a
// destination nor a source, no row matches.
std::vector<ModAssignment> ModPopup::rowsShown() const {
    std::vector<ModAssignment> out;
    for (const ModAssignment& r : rig.modAssignments())
        if (destinationParam ? r.target == destinationParam->descriptor->id : sourceId != 0 && r.source == sourceId)
            out.push_back(r);
    return out;
}

// onDirty fires only when the rig reports that publishing changed something.
void ModPopup::publishDepth() {
    // Rows and depths are no parameters: the host hears of the change as a dirty state.
    if (rig.publishStagedModMatrix() && rig.onDirty) rig.onDirty();
}

// The field's text is left alone while it has focus, so an outside change never overwrites what
// the user is typing.
void ModPopup::refreshFromParameter() {
    publishDepth();
    if (!valueParam) return;
    const std::int32_t changes = valueParam->changeCount.load();
    if (changes == seenChanges) return;
    seenChanges = changes;
    if (!field->hasKeyboardFocus()) field->setText(valueParam->descriptor->toText(valueParam->plain()));
    redraw();
}

void ModPopup::syncValueField() {
    if (!valueParam) {
        field->setVisible(false);
        return;
    }
    // A hidden value parameter has no field, and the title then takes the full line width.
    const bool show = !valueParam->descriptor->hidden;
    field->setVisible(show);
    if (show) field->setText(valueParam->descriptor->toText(valueParam->plain()));
}

// Text that does not parse, or parses to a non-finite value, changes nothing; the field is
// rewritten from the current value either way, so rejected input reverts. The counter is re-read
// after the bump so the popup's own commit is not seen as an outside change.
void ModPopup::commitValue() {
    if (!valueParam || valueParam->descriptor->hidden) return;
    const std::uint32_t id = valueParam->descriptor->id;
    double value = valueParam->plain();
    // "nan" and "inf" read as numbers; neither is a value a control can hold.
    if (valueParam->descriptor->fromText(field->text().c_str(), &value) && std::isfinite(value)) {
        rig.beginGesture(id);
        rig.setFromUi(id, value);
        rig.endGesture(id);
        valueParam->bumpChangeCount();
        seenChanges = valueParam->changeCount.load();
    }
    field->setText(valueParam->descriptor->toText(valueParam->plain()));
    redraw();
}

ui::Bounds ModPopup::panelBounds() const {
    return {kMargin, kMargin, designW() - 2.f * kMargin, designH() - 2.f * kMargin};
}

ui::Bounds ModPopup::valueBounds() const {
    // The right half of the title line: with designW 300, half is (300 - 44) / 2 = 128, so the
    // field spans x 150 to 278.
    const float half = (designW() - 2.f * kInset) / 2.f;
    return {kInset + half, kInset, half, 24.f};
}

ui::Bounds ModPopup::bodyBounds() const { return {kInset, kBodyTop, designW() - 2.f * kInset, designH() - 77.f}; }

// Row 2 with scroll 10 sits at y = 55 + 56 - 10 = 101.
ui::Bounds ModPopup::rowBounds(int row) const {
    return {kInset, kBodyTop + kPitch * static_cast<float>(row) - scroll, designW() - 2.f * kInset, kRowHeight};
}

ui::Bounds ModPopup::pillBounds(int row) const { return {kInset, rowBounds(row).y + 2.f, 76.f, 18.f}; }

ui::Bounds ModPopup::closeBounds(int row) const { return {83.f, rowBounds(row).y + 5.f, 12.f, 12.f}; }

bool ModPopup::listScrolls() const { return contentHeight() > designH() - 77.f; }

ui::Bounds ModPopup::sliderBounds(int row) const {
    // The slider starts at x 106 and stops 22 units short of the right edge (106 + 22 = 128), 6
    // units more while the list scrolls.
    return {kSliderX, rowBounds(row).y, designW() - 128.f - (listScrolls() ? kThumbGutter : 0.f), kRowHeight};
}

// The handle's centre travels 2 units in from each end of the slider.
float ModPopup::valueSpanPx() const { return sliderBounds(0).width - 4.f; }

// Depth -1 maps to the left end of the travel, 0 to its middle and +1 to its right end; with
// travel 100, depth 0.5 lands 75 in.
float ModPopup::handleCentreX(int row, double depth) const {
    const ui::Bounds b = sliderBounds(row);
    return b.x + 2.f + (b.width - 4.f) * static_cast<float>((depth + 1.0) / 2.0);
}

// Three rows give 3 * 28 - 6 = 78.
float ModPopup::contentHeight() const {
    const std::size_t n = rowsShown().size();
    return n == 0 ? 0.f : kPitch * static_cast<float>(n) - 6.f;
}

// Called after a removal shrinks the list, so the view never scrolls past its last row.
void ModPopup::clampScroll() {
    const float most = contentHeight() - (designH() - 77.f);
    scroll = most > 0.f ? std::clamp(scroll, 0.f, most) : 0.f;
}

// The pitch picks a candidate row, and its real bounds then reject the gap: at scroll 0, y 80
// gives index 0, but row 0 ends at 77, so -1.
int ModPopup::rowAt(ui::Point p) const {
    if (!bodyBounds().contains(p)) return -1;
    const int index = static_cast<int>((p.y - kBodyTop + scroll) / kPitch);
    if (index < 0 || index >= static_cast<int>(rowsShown().size())) return -1;
    if (p.x < kInset || p.x >= designW() - kInset) return -1;
    const ui::Bounds r = rowBounds(index);
    return p.y >= r.y && p.y < r.bottom() ? index : -1;
}

// 1 is the remove cross, 2 the slider, 0 anything else on the row, the pill's label included.
int ModPopup::zoneAt(ui::Point p, int row) const {
    if (row < 0) return 0;
    if (closeBounds(row).contains(p)) return 1;
    const ui::Bounds r = rowBounds(row);
    if (p.x >= kSliderX && p.x < sliderBounds(row).right() && p.y >= r.y && p.y < r.bottom()) return 2;
    return 0;
}

// Only the value field needs placing; everything else is laid out while drawing.
void ModPopup::resized() {
    const float s = pixelScale();
    const ui::Bounds v = valueBounds();
    field->setBounds(v.x * s, v.y * s, v.width * s, v.height * s);
    field->setFont(fonts::get(fonts::Weight::Regular, 13.f * s, field->dpiScale()));
}

// Any press in the margin outside the panel closes the popup, attached or not.
void ModPopup::mouseDown(const ui::MouseEvent& e) {
    const ui::Point p = toDesign(e.position);
    if (p.x < kMargin || p.y < kMargin || p.x >= designW() - kMargin || p.y >= designH() - kMargin) {
        if (onClose) onClose();
        return;
    }
    if (!destinationParam && sourceId == 0) return;
    const int row = rowAt(p);
    if (row < 0) return;
    const std::vector<ModAssignment> rows = rowsShown();
    // The reference points into the local copy, which outlives the switch.
    const ModAssignment& r = rows[static_cast<std::size_t>(row)];
    switch (zoneAt(p, row)) {
    case 2:
        dragActive = true;
        dragSource = r.source;
        dragDestination = r.target;
        dragStartX = p.x;
        // The drag is relative: depth follows the offset from this press, not where the handle
        // sits.
        dragStartDepth = r.depth;
        redraw();
        break;
    case 1:
        // Staged depths are published before the row is removed; onDirty then fires regardless,
        // since the rows changed.
        publishDepth();
        rig.removeModAssignment(r.source, r.target);
        if (rig.onDirty) rig.onDirty();
        clampScroll();
        hoveredRow = -1;
        hoveredZone = 0;
        redraw();
        break;
    default: break;
    }
}

// The slider spans a depth range of 2, so depth moves by 2 * dx / span: with span 100, dragging 25
// units adds 0.5, clamped to -1 to +1.
void ModPopup::mouseDrag(const ui::MouseEvent& e) {
    if (!dragActive) return;
    const float span = valueSpanPx();
    if (span <= 0.f) return;
    const double depth =
        std::clamp(dragStartDepth + 2.0 * (toDesign(e.position).x - dragStartX) / static_cast<double>(span), -1.0, 1.0);
    // Only staged; mouseUp publishes it.
    rig.stageModDepth(dragSource, dragDestination, depth);
    redraw();
}

void ModPopup::mouseUp(const ui::MouseEvent&) {
    if (!dragActive) return;
    dragActive = false;
    publishDepth();
    redraw();
}

void ModPopup::mouseMove(const ui::MouseEvent& e) {
    const ui::Point p = toDesign(e.position);
    const int row = rowAt(p);
    const int zone = zoneAt(p, row);
    // Cursor and redraw change only when the hovered row or zone does.
    if (row == hoveredRow && zone == hoveredZone) return;
    hoveredRow = row;
    hoveredZone = zone;
    setCursorStyle(zone != 0 ? ui::CursorStyle::PointingHand : ui::CursorStyle::Arrow);
    redraw();
}

void ModPopup::mouseExit(const ui::MouseEvent&) {
    if (hoveredRow < 0) return;
    hoveredRow = -1;
    hoveredZone = 0;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

// Returns false when the list fits, leaving the wheel unhandled. One notch of positive delta
// scrolls up one row pitch, 28 units.
bool ModPopup::mouseWheel(const ui::MouseEvent& e) {
    const float overflow = contentHeight() - (designH() - 77.f);
    if (overflow <= 0.f) return false;
    scroll = std::clamp(scroll - kPitch * e.preciseWheelDeltaY, 0.f, overflow);
    redraw();
    return true;
}

void ModPopup::draw(ui::Canvas& canvas) {
    if (!destinationParam && sourceId == 0) return;
    const float s = pixelScale();
    const float W = designW();
    const ui::Bounds panel = panelBounds();
    canvas.setColor(kShadowColour);
    canvas.roundedRectangleShadow(panel.x * s, panel.y * s, panel.width * s, panel.height * s, 5.f * s, 16.f * s);
    canvas.setColor(kPanelColour);
    canvas.roundedRectangle(panel.x * s, panel.y * s, panel.width * s, panel.height * s, 5.f * s);
    canvas.setColor(kOutlineColour);
    canvas.roundedRectangleBorder(panel.x * s, panel.y * s, panel.width * s, panel.height * s, 5.f * s, 1.f * s);

    const ui::Font title = fonts::get(fonts::Weight::Semibold, 13.f * s, dpiScale());
    // In destination mode the title names the value parameter, in source mode the source.
    const std::string name = destinationParam
                                 ? (valueParam ? rig.displayName(valueParam->descriptor->id) : modSourceName(rig, 0))
                                 : modSourceName(rig, sourceId);
    // The value field covers the right half of the title line while it shows.
    const float titleWidth = field->isVisible() ? valueBounds().x - kTitleGap - kInset : W - 2.f * kInset;
    canvas.setColor(kTextColour);
    canvas.text(ui::ellipsize(name, title, std::max(0.f, titleWidth) * s), title, ui::Font::kLeft, kInset * s,
                kInset * s, (W - 2.f * kInset) * s, 24.f * s);
    canvas.setColor(kOutlineColour);
    canvas.fill(kInset * s, 46.f * s, (W - 2.f * kInset) * s, 1.f * s);

    const std::vector<ModAssignment> rows = rowsShown();
    if (rows.empty()) return;
    const ui::Font font = fonts::get(fonts::Weight::Regular, 10.f * s, dpiScale());
    const ui::Bounds body = bodyBounds();
    canvas.save();
    canvas.setClip(body.x * s, body.y * s, body.width * s, body.height * s);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ui::Bounds r = rowBounds(i);
        // Rows wholly outside the body are skipped; the clip trims rows cut by an edge.
        if (r.bottom() < body.y || r.y > body.bottom()) continue;
        const ModAssignment& row = rows[static_cast<std::size_t>(i)];
        const bool hovered = i == hoveredRow;
        const ui::Bounds pill = pillBounds(i);
        canvas.setColor(kPillColour);
        canvas.roundedRectangle(pill.x * s, pill.y * s, pill.width * s, pill.height * s, 5.f * s);
        canvas.setColor(hovered ? kPillHover : kPillBorder);
        canvas.roundedRectangleBorder(pill.x * s, pill.y * s, pill.width * s, pill.height * s, 5.f * s, 1.f * s);
        canvas.setColor(hovered ? kTextColour : kDimText);
        // Each row is labelled with the other end of its assignment.
        const std::string label = destinationParam ? modSourceName(rig, row.source) : rig.displayName(row.target);
        canvas.text(ui::ellipsize(label, font, kLabelWidth * s), font, ui::Font::kLeft, 28.f * s, pill.y * s,
                    kLabelWidth * s, 18.f * s);

        const ui::Bounds c = closeBounds(i);
        // The cross's strokes stay 28 % of the box in from its edges, 3.36 units for a 12-unit
        // box.
        const float in = 0.28f * c.width;
        canvas.setColor(hovered && hoveredZone == 1 ? kCrossHot : kDimText);
        canvas.segment((c.x + in) * s, (c.y + in) * s, (c.right() - in) * s, (c.bottom() - in) * s, 1.3f * s);
        canvas.segment((c.right() - in) * s, (c.y + in) * s, (c.x + in) * s, (c.bottom() - in) * s, 1.3f * s);

        const ui::Bounds sl = sliderBounds(i);
        const float mid = r.y + 11.f;
        const float centre = sl.x + sl.width / 2.f;
        canvas.setColor(kOutlineColour);
        canvas.fill(sl.x * s, (mid - 1.f) * s, sl.width * s, 2.f * s);
        canvas.setColor(kTick);
        canvas.fill((centre - 0.5f) * s, (mid - 4.f) * s, 1.f * s, 8.f * s);
        const float handle = handleCentreX(i, row.depth);
        const float left = std::min(centre, handle);
        canvas.setColor(kDepthBar);
        // The bar runs from the centre tick to the handle, at least 1 unit wide so a zero depth
        // still shows.
        canvas.fill(left * s, (mid - 2.f) * s, std::max(1.f, std::fabs(handle - centre)) * s, 4.f * s);
        const bool hot = (dragActive && row.source == dragSource) || (hovered && hoveredZone == 2);
        canvas.setColor(hot ? 0xFFFFFFFF : kTextColour);
        canvas.roundedRectangle((handle - 2.f) * s, (mid - 7.f) * s, 4.f * s, 14.f * s, 2.f * s);
    }
    canvas.restore();

    const float content = contentHeight();
    const float overflow = content - body.height;
    if (overflow > 0.f) {
        // The thumb's length is the visible share of the content, at least 22: body 100 over
        // content 200 gives 50. Its top moves from the body's top down to body.height - length
        // below it as scroll goes from 0 to overflow.
        const float length = std::max(22.f, body.height * body.height / content);
        const float top = kBodyTop + scroll / overflow * (body.height - length);
        canvas.setColor(kThumb);
        // At W - 25 the 3-unit thumb ends on the body's right edge at W - 22, inside the gutter
        // the sliders leave.
        canvas.roundedRectangle((W - 25.f) * s, top * s, 3.f * s, length * s, 1.5f * s);
    }
}

}  // namespace tarnwick
