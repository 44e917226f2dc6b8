/*
 * Shows a scrollable, zoomable 128-key keyboard and turns pointer presses on it into notes written
 * to the UI note queue. Each pointer owns one Press slot: where it strikes sets the velocity, and
 * later drags send timbre and pitch bend for that note; sounding records the notes this module
 * started, while midiHeld and computerHeld only light keys. A strip above the keys holds the latch
 * switch, octave and key-size arrows, and a scroll track whose thumb can be dragged sideways to
 * scroll or vertically to zoom. Geometry here is in pixels, held as a scroll offset and a key
 * width in design units.
 */
#include "editor/modulation/KeyboardModule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/ComputerKeyboard.h"
#include "editor/widgets/Fonts.h"
#include "params/MidiActivity.h"
#include "params/UiNoteQueue.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "params/ParameterRig.h"
#include "ui/Canvas.h"
#include "ui/Font.h"

namespace tarnwick {

namespace {
constexpr float kKeyboardWidth = 1052.f;
constexpr float kInset = 8.f;
constexpr float kMinThumb = 20.f;
// Bend limits are in keys: 2 normally, 12 in MPE mode.
constexpr float kBendRange = 2.f;
constexpr float kMpeBendRange = 12.f;
// Timbre changes smaller than 1/256 and bend changes smaller than 0.01 are not sent.
constexpr float kSlideStep = 1.f / 256.f;
constexpr float kBendStep = 0.01f;
// Vertical strip drags grow the key width by 2 percent per design unit past the dead zone.
constexpr float kZoomPerUnit = 0.02f;
constexpr std::uint32_t kStripColour = 0x11FFFFFF;
constexpr std::uint32_t kLit = 0xFF00D9D9;
constexpr std::uint32_t kLabel = 0xFFE2E2E4;
constexpr std::uint32_t kDark = 0xFF1E1F24;
constexpr std::uint32_t kBlackKey = 0xFF2C2D31;
constexpr std::uint32_t kWhiteKey = 0xFF7A7B7D;
constexpr std::uint32_t kThumbIdle = 0x33FFFFFF;
constexpr std::uint32_t kThumbDragged = 0x55FFFFFF;
constexpr std::uint32_t kGrip = 0xFF6F7072;
constexpr std::uint32_t kArrowIdle = 0xFF8C8C8C;
constexpr std::uint32_t kArrowPressed = 0xFFE8E8E8;
// Pitch classes drawn as black keys.
constexpr std::array<bool, 12> kPattern = {false, true,  false, true,  false, false,
                                           true,  false, true,  false, true,  false};

bool isBlackKey(int note) { return kPattern[static_cast<std::size_t>(note % 12)]; }

// Edges count as inside.
bool containsClosed(const ui::Bounds& b, ui::Point p) {
    // Unlike Bounds::contains, a point on the right or bottom edge still hits, so the last pixel
    // row of keys responds.
    return p.x >= b.x && p.x <= b.right() && p.y >= b.y && p.y <= b.bottom();
}

struct RegionText {
    const char* title;
    const char* body;
};
constexpr RegionText kLatchText = {"Latch",
                                   "Holds notes after you let go of them, so you can build a chord and take your "
                                   "hands away to work on the patch. Press a held key again to release it, or turn "
                                   "this off to release them all."};
constexpr RegionText kOctaveText = {"Octave", "Moves the keyboard an octave at a time."};
constexpr RegionText kKeySizeText = {"Key Size", "Makes the keys bigger or smaller, one size at a time."};
constexpr RegionText kStripText = {"Keyboard Strip",
                                   "Drag sideways to scroll around the keyboard, or up and down to make the keys "
                                   "bigger or smaller."};
constexpr RegionText kKeysText = {"Keys",
                                  "Where you strike a key sets the velocity: full at the top, falling away toward "
                                  "the bottom. Once a note is down, sliding up and down sends controller 74, and "
                                  "sliding sideways bends its pitch."};
}  // namespace

KeyboardModule::KeyboardModule(ParameterRig& rig, UiNoteQueue& notes)
    : ModModule(Icon::kKeyboard, 0, 0, kKeyboardWidth), notes(notes), mpeParameter(rig.byId(param_id::kMpeMode)) {}

// Rounded, so any plain value from 0.5 up counts as on.
bool KeyboardModule::mpe() const { return mpeParameter != nullptr && std::lround(mpeParameter->plain()) != 0; }

// ---- geometry ----

ui::Bounds KeyboardModule::keyAreaBounds() const {
    const ui::Bounds body = bodyBounds();
    if (!(body.width > 0.f) || !(body.height > 0.f)) return {};
    const float s = pixelScale();
    // Unlike FunctionModule, these bounds are in pixels, and pointer positions are compared with
    // them directly.
    return {(body.x + kInset) * s, (body.y + kInset) * s, std::max(0.f, body.width - 2.f * kInset) * s,
            std::max(0.f, body.height - 2.f * kInset) * s};
}

ui::Bounds KeyboardModule::stripBounds() const {
    const float s = pixelScale();
    return {26.f * s, 3.f * s, std::max(0.f, bodyBounds().width - 34.f) * s, 14.f * s};
}

ui::Bounds KeyboardModule::latchBounds() const {
    if (!(stripBounds().width > 0.f)) return {};
    const float s = pixelScale();
    return {26.f * s, 3.f * s, 42.f * s, 14.f * s};
}

ui::Bounds KeyboardModule::arrowBounds(int i) const {
    if (i < 0 || i > 3 || !(stripBounds().width > 0.f)) return {};
    const float s = pixelScale();
    // Four 15-unit buttons starting 68 units from the body's right edge: 0 and 1 move by octaves,
    // 2 and 3 shrink and grow the keys.
    return {(bodyBounds().width - 68.f + 15.f * static_cast<float>(i)) * s, 3.f * s, 15.f * s, 14.f * s};
}

ui::Bounds KeyboardModule::trackBounds() const {
    const float s = pixelScale();
    // The track spans between the latch and the arrows, 72 units in from each side.
    return {72.f * s, 3.f * s, std::max(0.f, bodyBounds().width - 144.f) * s, 14.f * s};
}

ui::Bounds KeyboardModule::thumbBounds() const {
    const ui::Bounds track = trackBounds();
    const float kaw = keyAreaBounds().width;
    if (!(track.width > 0.f) || !(kaw > 0.f)) return {};
    const float s = pixelScale();
    const float total = 128.f * keyPixels();
    // 128 keys of 20 pixels span 2560; a 1000-pixel area shows 0.39 of it, so a 900-pixel track
    // gets a 352-pixel thumb.
    const float fraction = total > 0.f ? std::min(kaw / total, 1.f) : 1.f;
    const float w = std::max(fraction * track.width, kMinThumb * s);
    // The thumb moves in proportion to the scroll: halfway through a maximum scroll of 1560 puts
    // it 274 pixels along the remaining 548.
    const float x = total > kaw ? track.x + scrollPixels / (total - kaw) * (track.width - w) : track.x;
    return {x, track.y + 1.5f * s, w, track.height - 3.f * s};
}

ui::Bounds KeyboardModule::titleBounds() const {
    if (isMinimized()) return ModModule::titleBounds();
    // Expanded, the title keeps its collapsed footprint at the top left.
    return {0.f, 0.f, kCollapsedWidth, kTitleHeight};
}

void KeyboardModule::railViewportChanged(float viewportWidth) {
    if (viewportWidth > 0.f) setExpandedWidth(viewportWidth);
}

void KeyboardModule::pixelScaleChanged() {
    // Keys and key area scale alike, so the same first key lies at the left edge after
    // the offset is scaled by the same factor.
    const float s = pixelScale();
    if (std::isfinite(s) && s > 0.f) {
        // An offset of 300 at scale 1 becomes 450 at scale 1.5; the first scale seen is only
        // stored.
        if (std::isfinite(scrollScale) && scrollScale > 0.f) scrollPixels *= s / scrollScale;
        scrollScale = s;
    }
    ModModule::pixelScaleChanged();
}

// ---- keys, scrolling and zoom ----

float KeyboardModule::keyPixels() const { return keyWidthUnits * pixelScale(); }

int KeyboardModule::keyAt(ui::Point point) const {
    const ui::Bounds area = keyAreaBounds();
    const float kw = keyPixels();
    if (!(area.width > 0.f) || !(area.height > 0.f) || !(kw > 0.f) || !containsClosed(area, point)) return -1;
    // With 20-pixel keys, a scroll of 1200 and a point 35 pixels into the area, 1235 / 20 = 61.75
    // gives key 61.
    const float k = std::trunc((point.x - area.x + scrollPixels) / kw);
    return static_cast<int>(std::clamp(k, 0.f, 127.f));
}

float KeyboardModule::velocityAt(float y) const {
    const ui::Bounds area = keyAreaBounds();
    if (!(area.height > 0.f)) return 1.f;
    const float v = 1.f - (y - area.y) / area.height;
    // Full velocity at the top edge, falling linearly: three quarters down gives 0.25, and
    // anything below 0.1 is raised to 0.1.
    return v < 0.1f ? 0.1f : std::min(v, 1.f);
}

float KeyboardModule::maxScroll() const { return std::max(0.f, 128.f * keyPixels() - keyAreaBounds().width); }

// Non-positive values, NaN included, give 0.
float KeyboardModule::clampScroll(float v) const { return v > 0.f ? std::min(v, maxScroll()) : 0.f; }

void KeyboardModule::setScroll(float pixels) {
    const float v = clampScroll(pixels);
    if (v == scrollPixels) return;
    scrollPixels = v;
    redraw();
}

void KeyboardModule::scrollByOctaves(int count) {
    setScroll(scrollPixels + 12.f * static_cast<float>(count) * keyPixels());
}

void KeyboardModule::zoomBySteps(int count) {
    const ui::Bounds area = keyAreaBounds();
    const float kw = keyPixels();
    if (!(area.height > 0.f) || !(kw > 0.f)) return;
    const float centre = area.width / 2.f;  // the key area's centre, relative to its left edge
    // The key position, in keys, under the centre of the area; the scroll is recomputed below so
    // that it stays there after resizing.
    const float anchor = (centre + scrollPixels) / kw;
    const float width =
        std::clamp(keyWidthUnits * std::pow(kZoomStep, static_cast<float>(count)), kMinKeyWidth, kMaxKeyWidth);
    // A step that stays clamped at a limit changes nothing and redraws nothing.
    if (width == keyWidthUnits) return;
    keyWidthUnits = width;
    scrollPixels = clampScroll(anchor * keyPixels() - centre);
    redraw();
}

void KeyboardModule::setKeyWidth(float width, float anchor, float x) {
    const float w = std::clamp(width, kMinKeyWidth, kMaxKeyWidth);
    if (w == keyWidthUnits) return;
    keyWidthUnits = w;
    // Keeps key position anchor under pixel x.
    scrollPixels = clampScroll(anchor * keyPixels() - (x - keyAreaBounds().x));
    redraw();
}

// ---- notes ----

void KeyboardModule::write(int note, std::uint8_t kind, float value) {
    // A full ring drops the entry; the ring keeps room for note-offs so that a key can
    // always be released.
    notes.push(UiNoteQueue::pack(static_cast<UiNoteQueue::Kind>(kind), note), value);
}

void KeyboardModule::startNote(int note, float velocity) {
    // A note this module already has sounding is not started twice.
    if (!validNote(note) || sounding[index(note)]) return;
    sounding[index(note)] = true;
    write(note, UiNoteQueue::kNoteOn, velocity);
    redraw();
}

void KeyboardModule::stopNote(int note, bool withValue) {
    if (!validNote(note) || !sounding[index(note)]) return;
    sounding[index(note)] = false;
    // The note-off carries 1 instead of 0 when asked.
    write(note, UiNoteQueue::kNoteOff, withValue ? 1.f : 0.f);
    redraw();
}

void KeyboardModule::unbend(Press& p) {
    // Sends a return to rest only for a press that has a note and is bent.
    if (p.note < 0 || p.bend == 0.f) return;
    p.bend = 0.f;
    write(p.note, UiNoteQueue::kPitchBend, 0.f);
}

KeyboardModule::Press* KeyboardModule::pressFor(int pointerId) {
    // Negative ids never match, since free slots hold -1.
    if (pointerId < 0) return nullptr;
    for (Press& p : presses)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

KeyboardModule::Press* KeyboardModule::freePress() {
    // Null when every slot belongs to a pointer.
    for (Press& p : presses)
        if (p.pointerId < 0) return &p;
    return nullptr;
}

void KeyboardModule::liftPress(Press& p) {
    // Kept before the slot is reset, to choose the note-off value and whether to redraw.
    const float bend = p.bend;
    // While latched the note keeps sounding after its press lifts.
    if (!latch && validNote(p.note) && sounding[index(p.note)]) stopNote(p.note, bend != 0.f);
    // Outside MPE the bend is global: it returns to rest after the note-off.
    if (!mpe()) unbend(p);
    p = Press{};
    if (bend != 0.f) redraw();
}

void KeyboardModule::orphanPresses(int note) {
    const bool global = !mpe();
    for (Press& p : presses) {
        if (p.pointerId < 0 || p.note != note) continue;
        if (global) unbend(p);
        // The pointer keeps its slot but loses the note, so its later drags send nothing and its
        // lift stops nothing.
        p.note = -1;
        p.bend = 0.f;
    }
}

void KeyboardModule::releaseAllNotes() {
    // Each release-all advances the releases count.
    ++releases;
    if (!mpe())
        for (Press& p : presses) unbend(p);
    bool any = false;
    for (int k = 0; k < 128; ++k) {
        if (!sounding[index(k)]) continue;
        sounding[index(k)] = false;
        write(k, UiNoteQueue::kNoteOff, 0.f);
        any = true;
    }
    // Every slot is cleared, so pointers still down stop bending or sliding.
    presses.fill(Press{});
    if (any) redraw();
}

void KeyboardModule::setLatched(bool latched) {
    if (latched == latch) return;
    latch = latched;
    // Leaving latch releases every note this module holds.
    if (!latch) releaseAllNotes();
    redraw();
}

void KeyboardModule::refreshMidiKeys(const MidiActivity& activity) {
    bool changed = false;
    for (int k = 0; k < 128; ++k) {
        // These only light keys; they never start or stop notes here.
        const bool held = activity.held(k) != 0;
        if (held != midiHeld[index(k)]) {
            midiHeld[index(k)] = held;
            changed = true;
        }
    }
    if (changed) redraw();
}

void KeyboardModule::setComputerKeyHeld(int note, bool held) {
    if (!validNote(note) || computerHeld[index(note)] == held) return;
    computerHeld[index(note)] = held;
    redraw();
}

// ---- mouse ----

void KeyboardModule::mouseDown(const ui::MouseEvent& e) {
    // A pointer that still owns a press lifts it before pressing anything else.
    if (Press* held = pressFor(e.pointerId)) liftPress(*held);
    if (stripBounds().contains(e.position)) {
        pressStrip(e);
        return;
    }
    const ui::Bounds area = keyAreaBounds();
    if (area.width > 0.f && keyPixels() > 0.f && containsClosed(area, e.position)) {
        const int k = keyAt(e.position);
        // keyAt is in range here: the area checks above match its own.
        if (sounding[index(k)]) {
            if (latch) {
                // A latched key struck again is released.
                sounding[index(k)] = false;
                write(k, UiNoteQueue::kNoteOff, 1.f);
                redraw();
                orphanPresses(k);
            }
            // An unlatched key that is already sounding, such as one held by another pointer, is
            // left alone.
            return;
        }
        Press* slot = freePress();
        if (slot == nullptr) return;  // ten presses already held
        *slot = {e.pointerId, k, e.position.x, e.position.y, 0.5f, 0.f};
        startNote(k, velocityAt(e.position.y));
        return;
    }
    ModModule::mouseDown(e);
}

void KeyboardModule::pressStrip(const ui::MouseEvent& e) {
    const ui::Point p = e.position;
    if (latchBounds().contains(p)) {
        const bool wasOn = latch;
        latch = !latch;
        // Turning latch off releases all held notes, as setLatched does.
        if (wasOn) releaseAllNotes();
        redraw();
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (!arrowBounds(i).contains(p)) continue;
        // The arrow stays drawn as pressed until the same pointer lifts.
        pressedButton = i;
        pressedButtonPointer = e.pointerId;
        if (i < 2)
            scrollByOctaves(i == 0 ? -1 : 1);
        else
            zoomBySteps(i == 2 ? -1 : 1);
        redraw();
        return;
    }
    const ui::Bounds track = trackBounds();
    const float kw = keyPixels();
    // A second pointer cannot take over a strip drag already under way.
    if (stripPointer >= 0 || !(track.width > 0.f) || !(kw > 0.f)) return;
    const ui::Bounds thumb = thumbBounds();
    const float travel = track.width - thumb.width;
    if ((p.x < thumb.x || p.x >= thumb.right()) && travel > 0.f)
        setScroll(maxScroll() * (p.x - track.x - thumb.width / 2.f) / travel);
    stripPointer = e.pointerId;
    stripStartX = p.x;
    stripStartY = p.y;
    stripStartWidth = keyWidthUnits;
    // The key position, in keys, under the pointer's x, held while the drag changes the key width.
    stripAnchor = (p.x - keyAreaBounds().x + scrollPixels) / keyPixels();
    redraw();
}

void KeyboardModule::mouseDrag(const ui::MouseEvent& e) {
    if (stripPointer >= 0 && e.pointerId == stripPointer) {
        dragStrip(e);
        return;
    }
    Press* p = pressFor(e.pointerId);
    if (p != nullptr && p->note >= 0) dragPress(*p, e);
}

void KeyboardModule::dragStrip(const ui::MouseEvent& e) {
    const ui::Bounds area = keyAreaBounds();
    if (!(area.width > 0.f)) return;
    const float s = pixelScale();
    const float dead = kDeadZone * s;
    const float dx = e.position.x - stripStartX;
    const float dy = stripStartY - e.position.y;
    // Nothing moves until the pointer leaves the dead zone on either axis.
    if (std::abs(dx) < dead && std::abs(dy) < dead) return;
    auto beyond = [dead](float d) { return d > dead ? d - dead : d < -dead ? d + dead : 0.f; };
    // Dragging up widens keys: 25 units past the dead zone gives a factor of 1.5 on the width at
    // the press.
    const float w = std::clamp((beyond(dy) / s * kZoomPerUnit + 1.f) * stripStartWidth, kMinKeyWidth, kMaxKeyWidth);
    if (w != keyWidthUnits) {
        keyWidthUnits = w;
        scrollPixels = clampScroll(stripAnchor * keyPixels() - (stripStartX - area.x));
        redraw();
    }
    // At least 1, so the division below is never by zero.
    const float travel = std::max(trackBounds().width - thumbBounds().width, 1.f);
    // The anchor key stays under the start x, and horizontal travel past the dead zone scrolls as
    // if the thumb followed the pointer.
    const float v = clampScroll(stripAnchor * keyPixels() - (stripStartX - area.x) + beyond(dx) * maxScroll() / travel);
    if (v != scrollPixels) {
        scrollPixels = v;
        redraw();
    }
}

void KeyboardModule::dragPress(Press& p, const ui::MouseEvent& e) {
    const ui::Bounds area = keyAreaBounds();
    if (area.height > 0.f) {
        // Half the area's height above the strike point gives 1, half below gives 0.
        const float slide = std::clamp(0.5f + (p.startY - e.position.y) / area.height, 0.f, 1.f);
        if (std::abs(slide - p.slide) >= kSlideStep) {
            p.slide = slide;
            write(p.note, UiNoteQueue::kTimbre, slide);
        }
    }
    const float kw = keyPixels();
    if (!(kw > 0.f)) return;
    const float range = mpe() ? kMpeBendRange : kBendRange;
    const float dead = kDeadZone * pixelScale();
    const float dx = e.position.x - p.startX;
    float bend = 0.f;
    // With 20-pixel keys, 30 pixels past the dead zone bend by 1.5 keys.
    if (dx > dead)
        bend = (dx - dead) / kw;
    else if (dx < -dead)
        bend = (dx + dead) / kw;
    bend = std::clamp(bend, -range, range);
    // Changes below 0.01 are dropped, which also leaves the bend marker unchanged.
    if (std::abs(bend - p.bend) < kBendStep) return;
    p.bend = bend;
    write(p.note, UiNoteQueue::kPitchBend, bend);
    redraw();
}

void KeyboardModule::mouseUp(const ui::MouseEvent& e) {
    if (pressedButtonPointer >= 0 && e.pointerId == pressedButtonPointer) {
        pressedButton = -1;
        pressedButtonPointer = -1;
        redraw();
    }
    if (stripPointer >= 0 && e.pointerId == stripPointer) {
        stripPointer = -1;
        redraw();
        // A pointer dragging the strip owns no press, so nothing is lifted.
        return;
    }
    if (Press* p = pressFor(e.pointerId)) liftPress(*p);
}

// Only the arrow highlight is cleared; its pointer stays recorded until mouseUp.
void KeyboardModule::mouseExit(const ui::MouseEvent&) { pressedButton = -1; }

TooltipText KeyboardModule::tooltipAt(ui::Point point) const {
    if (!bodyShows()) return ModModule::tooltipAt(point);
    auto text = [](const RegionText& t) { return TooltipText{t.title, t.body}; };
    if (latchBounds().contains(point)) return text(kLatchText);
    for (int i = 0; i < 4; ++i)
        if (arrowBounds(i).contains(point)) return text(i < 2 ? kOctaveText : kKeySizeText);
    if (trackBounds().contains(point)) return text(kStripText);
    // The point is compared in pixels, like the bounds.
    if (containsClosed(keyAreaBounds(), point) && keyAreaBounds().width > 0.f) return text(kKeysText);
    return ModModule::tooltipAt(point);
}

// ---- drawing ----

void KeyboardModule::draw(ui::Canvas& canvas) {
    ModModule::draw(canvas);
    const ui::Bounds area = keyAreaBounds();
    if (!bodyShows() || !(area.width > 0.f) || !(area.height > 0.f)) return;
    const float kw = keyPixels();
    if (kw > 0.f) {
        // The first scroll waits for a positive key width, so it starts the view at kFirstViewKey
        // only once layout is known.
        if (initialScrollDone == 0) {
            initialScrollDone = 1;
            scrollPixels = clampScroll(static_cast<float>(kFirstViewKey) * kw);
        }
        drawStrip(canvas);
    }
    drawKeys(canvas, area);
}

void KeyboardModule::drawStrip(ui::Canvas& canvas) {
    const float s = pixelScale();
    const ui::Bounds strip = stripBounds();
    canvas.setColor(kStripColour);
    canvas.roundedRectangle(strip.x, strip.y, strip.width, strip.height, 7.f * s);
    const ui::Bounds latchBox = latchBounds();
    canvas.setColor(latch ? kLit : kLabel);
    canvas.text("LATCH", fonts::get(fonts::Weight::Regular, 8.f * s, dpiScale()), ui::Font::kCenter, latchBox.x,
                latchBox.y, latchBox.width, latchBox.height);

    const ui::Bounds thumb = thumbBounds();
    if (thumb.width > 0.f) {
        canvas.setColor(stripPointer >= 0 ? kThumbDragged : kThumbIdle);
        canvas.roundedRectangle(thumb.x, thumb.y, thumb.width, thumb.height, thumb.height / 2.f);
        canvas.setColor(kGrip);
        const float cx = thumb.x + thumb.width / 2.f;
        const float top = thumb.y + 3.6f * s, length = std::max(0.f, thumb.height - 7.2f * s);
        // Two 1-unit grip lines, 2.4 units either side of the thumb's centre.
        for (float dx : {-2.4f, 2.4f}) canvas.fill(cx + dx * s - 0.5f * s, top, 1.f * s, length);
    }

    for (int i = 0; i < 4; ++i) {
        const ui::Bounds b = arrowBounds(i);
        const float cx = b.x + b.width / 2.f, cy = b.y + b.height / 2.f;
        const float half = 4.f * s, depth = 2.f * s;  // 8 across, 4 deep
        canvas.setColor(pressedButton == i ? kArrowPressed : kArrowIdle);
        switch (i) {
        // Arrows point left, right, down (smaller keys) and up (larger keys).
        case 0: canvas.triangle(cx - depth, cy, cx + depth, cy - half, cx + depth, cy + half); break;
        case 1: canvas.triangle(cx + depth, cy, cx - depth, cy - half, cx - depth, cy + half); break;
        case 2: canvas.triangle(cx, cy + depth, cx - half, cy - depth, cx + half, cy - depth); break;
        default: canvas.triangle(cx, cy - depth, cx - half, cy + depth, cx + half, cy + depth); break;
        }
    }
}

void KeyboardModule::drawKeys(ui::Canvas& canvas, const ui::Bounds& area) {
    const float s = pixelScale();
    const float kw = keyPixels();
    if (!(kw > 0.f)) return;
    canvas.save();
    canvas.setClip(area.x, area.y, area.width, area.height);
    const int first = std::max(0, static_cast<int>(scrollPixels / kw));
    // With 20-pixel keys, a scroll of 1210 and a 1000-pixel area, keys 60 to 110 are drawn; the
    // clip trims the partial ones.
    const int last = std::min(127, static_cast<int>((area.width + scrollPixels) / kw));
    const float inset = 1.5f * s;
    const float w = kw - 2.f * inset, h = area.height - 2.f * inset;
    const float r = w / 2.f;
    const ui::Font label = fonts::get(fonts::Weight::Regular, 9.f * s, dpiScale());
    for (int k = first; k <= last; ++k) {
        const std::size_t i = index(k);
        const bool lit = sounding[i] || midiHeld[i] || computerHeld[i];
        const float x = static_cast<float>(k) * kw + area.x - scrollPixels + inset;
        const float y = area.y + inset;
        canvas.setColor(isBlackKey(k) ? kBlackKey : kWhiteKey);
        canvas.roundedRectangle(x, y, w, h, r);
        const std::uint32_t line = lit ? kLit : kDark;
        const float lineTop = y + r, lineBottom = y + h - r;
        canvas.setColor(line);
        // The centre line runs between the rounded ends and is skipped when the key is too short
        // for it.
        if (lineBottom > lineTop) canvas.fill(x + r - 0.6f * s, lineTop, 1.2f * s, lineBottom - lineTop);
        if (lit) {
            canvas.setColor(kLit);
            canvas.roundedRectangleBorder(x, y, w, h, r, 1.2f * s);
        }
        // C keys show their note name in a 22-unit circle, only while the key is wide enough to
        // hold it.
        if (k % 12 == 0 && w >= 22.f * s) {
            const float d = 22.f * s;
            canvas.setColor(line);
            canvas.circle(x + r - d / 2.f, lineBottom - d / 2.f, d);
            canvas.setColor(lit ? kDark : kLabel);
            canvas.text(ComputerKeyboard::noteName(k), label, ui::Font::kCenter, x + r - d / 2.f, lineBottom - d / 2.f,
                        d, d);
        }
    }
    canvas.setColor(kLit);
    const float mid = area.y + area.height / 2.f;
    for (const Press& p : presses) {
        if (p.note < 0 || p.bend == 0.f) continue;
        const float x0 = (static_cast<float>(p.note) + 0.5f) * kw + area.x - scrollPixels;
        // A bent press draws a line from its key's centre across the bend, in keys, with a dot at
        // its end.
        const float x1 = x0 + p.bend * kw;
        canvas.fill(std::min(x0, x1), mid - 0.8f * s, std::abs(x1 - x0), 1.6f * s);
        canvas.circle(x1 - 2.5f * s, mid - 2.5f * s, 5.f * s);
    }
    canvas.restore();
}

}  // namespace tarnwick
