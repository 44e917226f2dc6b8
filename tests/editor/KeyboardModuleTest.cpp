// The on-screen keyboard driven inside the real editor: velocities, slides and bends into
// the note ring, the latch, the ten press slots, a full ring, zoom and scroll, and the
// notes a closing editor must release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/TarnwickEditor.h"
#include "editor/modulation/KeyboardModule.h"
#include "editor/modulation/ModStrip.h"
#include "editor/widgets/ResizeGrip.h"
#include "params/UiNoteQueue.h"
#include "params/ParamIds.h"
#include "params/Parameter.h"
#include "tests/editor/EditorFixture.h"

namespace {

using namespace tarnwick;
using Entry = UiNoteQueue::Entry;

// One decoded entry of the note ring: the key and kind unpacked from the entry's packed word, and
// the value stored beside it. For a note-on the value is the velocity; for a bend it is in
// semitones.
struct Note {
    int key;
    int kind;
    float value;
};

// Each test opens the real editor through the fixture and then drives the keyboard module. Some
// tests go through the window's press, move and release, and some call the module's mouse handlers
// directly.
class KeyboardModuleTest : public EditorFixture {
protected:
    // Scrolls the modulation strip so the keyboard module is in view and runs two ticks. It then
    // drains the ring so notes queued while the editor opened never count toward a test's
    // expectations.
    KeyboardModule& keyboard(float width = 1080.f, float height = 750.f) {
        TarnwickEditor& e = openEditor(width, height);
        KeyboardModule* k = e.keyboardModule();
        EXPECT_NE(k, nullptr);
        e.modStrip().setOffset(e.modStrip().moduleLeft(k));
        ticks(2);
        drainNotes();
        return *k;
    }
    // Drains every pending entry and decodes it. A call therefore returns only what was queued
    // since the previous drain, which is why bare `ring()` calls are used to throw away notes a
    // step is not checking.
    std::vector<Note> ring() {
        std::vector<Note> out;
        for (const Entry& e : drainNotes())
            out.push_back({UiNoteQueue::keyOf(e.word), UiNoteQueue::kindOf(e.word), e.value});
        return out;
    }
    // A point in the key area: the middle of the n-th whole key from the left of the view, at a
    // fraction of the area's height.
    static ui::Point keyPoint(const KeyboardModule& k, int n, float heightFraction = 0.5f) {
        // Key-area coordinates are local to the module; callers that press through the window add
        // positionInWindow themselves.
        const ui::Bounds a = k.keyAreaBounds();
        const float kw = k.keyWidth() * k.pixelScale();
        // Rounding up skips a key cut by the left edge, so n counts whole keys only. With scroll
        // 1900 and kw 40: first = ceil(47.5) = 48, and n = 2 gives x = a.x + 50.5·40 − 1900 = a.x
        // + 120, the middle of key 50.
        const float first = std::ceil(k.scroll() / kw);
        return {a.x + (first + static_cast<float>(n) + 0.5f) * kw - k.scroll(), a.y + a.height * heightFraction};
    }
    // A single left click with a chosen pointer id. Distinct ids let the tests hold several
    // presses at once, the way multiple touches would.
    static ui::MouseEvent event(ui::Point p, int pointer = 0) {
        ui::MouseEvent e;
        e.position = p;
        e.button = ui::kMouseButtonLeft;
        e.repeatClickCount = 1;
        e.pointerId = pointer;
        return e;
    }
    // Calls the handlers straight on the module, bypassing the window's hit testing.
    static void down(KeyboardModule& k, ui::Point p, int pointer = 0) { k.mouseDown(event(p, pointer)); }
    static void drag(KeyboardModule& k, ui::Point p, int pointer = 0) { k.mouseDrag(event(p, pointer)); }
    static void up(KeyboardModule& k, ui::Point p, int pointer = 0) { k.mouseUp(event(p, pointer)); }
    // Goes through the rig from the UI side, the same path a user's change of the MPE parameter
    // takes.
    void setMpe(bool on) { rig.setFromUi(param_id::kMpeMode, on ? 1.0 : 0.0); }
};

TEST_F(KeyboardModuleTest, StrikeHeightSetsTheVelocity) {
    KeyboardModule& k = keyboard();
    ASSERT_GT(k.keyAreaBounds().height, 0.f);
    // The first view starts at key 48 unless the content is too narrow for that, in which case it
    // stops at the maximum scroll.
    EXPECT_EQ(k.scroll(), std::min(k.maxScroll(), 48.f * k.keyWidth() * k.pixelScale())) << "first view at key 48";
    const int key = k.keyAt(keyPoint(k, 2));
    struct Case {
        float fraction;
        float velocity;
    };
    // Top of the key gives velocity 1, the middle 0.5, and velocity falls linearly to a floor of
    // 0.1 reached at 90 % of the height and held below it.
    for (const Case c : {Case{0.f, 1.f}, Case{0.5f, 0.5f}, Case{0.9f, 0.1f}, Case{0.97f, 0.1f}, Case{1.f, 0.1f}}) {
        const ui::Point p = keyPoint(k, 2, c.fraction);
        // window->press expects window coordinates, so the module-local point is shifted by the
        // module's position.
        const ui::Point w = {k.positionInWindow().x + p.x, k.positionInWindow().y + p.y};
        window->press(w.x, w.y);
        window->release(w.x, w.y);
        const auto notes = ring();
        ASSERT_EQ(notes.size(), 2u) << c.fraction;
        EXPECT_EQ(notes[0].key, key);
        EXPECT_EQ(notes[0].kind, UiNoteQueue::kNoteOn);
        EXPECT_NEAR(notes[0].value, c.velocity, 1e-5f) << c.fraction;
        EXPECT_EQ(notes[1].kind, UiNoteQueue::kNoteOff);
        // A plain release carries value 0; compare the value 1 expected for a bent lift and for a
        // latched restrike below.
        EXPECT_EQ(notes[1].value, 0.f);
    }
    // The area's right edge is still inside; beyond the last key the press clamps to 127.
    const ui::Bounds a = k.keyAreaBounds();
    // The right edge counts as inside, while one pixel beyond is off the keyboard.
    EXPECT_GE(k.keyAt({a.right(), a.y}), 0);
    EXPECT_EQ(k.keyAt({a.right() + 1.f, a.y}), -1);
    k.setScroll(k.maxScroll());
    // At maximum scroll the last key under the area's right edge is 127.
    EXPECT_EQ(k.keyAt({a.right(), a.bottom()}), 127);
}

TEST_F(KeyboardModuleTest, BendDeadZoneAndLimits) {
    struct Case {
        bool mpe;
        float dxUnits;  // sideways travel from the strike, in key widths past the dead zone when beyond it
        bool sent;
        float bend;
    };
    // Key width 40 units: one key width past the 4-unit dead zone is a semitone.
    const Case cases[] = {
        {false, 4.f, false, 0.f},
        {false, -4.f, false, 0.f},
        {false, 24.f, true, 0.5f},
        {false, -44.f, true, -1.f},
        {false, 400.f, true, 2.f},
        {false, -900.f, true, -2.f},
        {true, 400.f, true, 400.f / 40.f - 0.1f},
        {true, 900.f, true, 12.f},
        {true, -900.f, true, -12.f},
    };
    KeyboardModule& k = keyboard();
    // Multiplies design units into pixels so the same travel is tested whatever the editor's
    // scale.
    const float s = k.pixelScale();
    for (const Case& c : cases) {
        setMpe(c.mpe);
        // Confirms the module has picked up the parameter before the press, since the bend limits
        // depend on it.
        ASSERT_EQ(k.mpe(), c.mpe);
        const ui::Point p = keyPoint(k, 5);
        down(k, p);
        // Discards the strike's note-on so only the drag's output is checked.
        ring();
        drag(k, {p.x + c.dxUnits * s, p.y});
        const auto notes = ring();
        if (!c.sent) {
            EXPECT_TRUE(notes.empty()) << c.dxUnits;
        } else {
            ASSERT_EQ(notes.size(), 1u) << c.dxUnits;
            EXPECT_EQ(notes[0].kind, UiNoteQueue::kPitchBend);
            EXPECT_NEAR(notes[0].value, c.bend, 1e-4f) << c.mpe << " " << c.dxUnits;
        }
        // Back inside the dead zone the bend returns to 0.
        drag(k, {p.x + 2.f * s, p.y});
        // When the first drag sent nothing, the return is not checked; the drain on the up below
        // discards whatever it left.
        if (c.sent) {
            const auto back = ring();
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0].value, 0.f);
        }
        up(k, p);
        ring();
    }
}

TEST_F(KeyboardModuleTest, LiftingABentPressSendsTheNoteOffThenTheBendReset) {
    KeyboardModule& k = keyboard();
    const float s = k.pixelScale();
    for (bool mpe : {false, true}) {
        setMpe(mpe);
        const ui::Point p = keyPoint(k, 3);
        const int key = k.keyAt(p);
        down(k, p);
        // 30 units sideways is 26 past the dead zone, a bend of 0.65 semitones, inside both
        // limits. 20 units upward is the slide.
        drag(k, {p.x + 30.f * s, p.y - 20.f * s});  // a slide and a bend
        auto notes = ring();
        // The strike was not drained, so the entries are note-on, timbre, bend in that order.
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(notes[1].kind, UiNoteQueue::kTimbre);
        // Timbre starts at 0.5 for a strike at half height and rises by the upward travel as a
        // fraction of the key area's height.
        EXPECT_NEAR(notes[1].value, 0.5f + 20.f * s / k.keyAreaBounds().height, 1e-5f);
        EXPECT_EQ(notes[2].kind, UiNoteQueue::kPitchBend);
        up(k, {p.x + 30.f * s, p.y});
        notes = ring();
        // Without MPE the bend reset follows the note-off as a separate entry; in MPE mode only
        // the note-off is sent.
        ASSERT_EQ(notes.size(), mpe ? 1u : 2u) << mpe;
        EXPECT_EQ(notes[0].key, key);
        EXPECT_EQ(notes[0].kind, UiNoteQueue::kNoteOff);
        EXPECT_EQ(notes[0].value, 1.f);
        if (!mpe) {
            EXPECT_EQ(notes[1].kind, UiNoteQueue::kPitchBend);
            EXPECT_EQ(notes[1].value, 0.f);
        }
        // Slot 0 is free again; a pointer id of −1 marks an empty press slot.
        EXPECT_EQ(k.press(0).pointerId, -1);
    }
}

TEST_F(KeyboardModuleTest, LatchHoldsReleasesOnRestrikeAndOnLatchOff) {
    KeyboardModule& k = keyboard();
    const ui::Bounds latch = k.latchBounds();
    ASSERT_GT(latch.width, 0.f);
    down(k, {latch.x + 2.f, latch.y + 2.f});
    up(k, {latch.x + 2.f, latch.y + 2.f});
    ASSERT_TRUE(k.isLatched());
    for (int key : {2, 5, 9}) {
        down(k, keyPoint(k, key));
        up(k, keyPoint(k, key));
    }
    // Keys 2, 5 and 9 from the left are `first`, `first + 3` and `first + 7`, the keys checked
    // when the latch turns off.
    const int first = k.keyAt(keyPoint(k, 2));
    auto notes = ring();
    ASSERT_EQ(notes.size(), 3u) << "released latched keys keep sounding";
    for (const Note& n : notes) EXPECT_EQ(n.kind, UiNoteQueue::kNoteOn);

    // Struck again: released with value 1; the press is orphaned and its release sends nothing.
    down(k, keyPoint(k, 2));
    notes = ring();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, first);
    EXPECT_EQ(notes[0].kind, UiNoteQueue::kNoteOff);
    EXPECT_EQ(notes[0].value, 1.f);
    up(k, keyPoint(k, 2));
    // The restrike's press no longer owns a sounding note, so lifting it queues nothing.
    EXPECT_TRUE(ring().empty());

    // Latch off releases the rest, value 0, lowest key first.
    down(k, {latch.x + 2.f, latch.y + 2.f});
    // The latch toggles on the press itself, before any release.
    EXPECT_FALSE(k.isLatched());
    notes = ring();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].key, first + 3);
    EXPECT_EQ(notes[1].key, first + 7);
    for (const Note& n : notes) {
        EXPECT_EQ(n.kind, UiNoteQueue::kNoteOff);
        EXPECT_EQ(n.value, 0.f);
    }
}

TEST_F(KeyboardModuleTest, TenPressesAtMostAndAHeldKeyIsNotStruckTwice) {
    KeyboardModule& k = keyboard();
    // Eleven pointers on eleven different keys; only ten slots exist.
    for (int i = 0; i < 11; ++i) down(k, keyPoint(k, i), i + 1);
    EXPECT_EQ(ring().size(), 10u) << "the eleventh press is ignored";
    EXPECT_FALSE(k.isSounding(k.keyAt(keyPoint(k, 10))));
    up(k, keyPoint(k, 10), 11);
    EXPECT_TRUE(ring().empty());

    // A second pointer on a held key plays nothing and takes no slot.
    up(k, keyPoint(k, 9), 10);
    ring();
    // Key 0 is still held by pointer 1; the second pointer neither strikes it again nor takes the
    // free slot.
    down(k, keyPoint(k, 0), 20);
    up(k, keyPoint(k, 0), 20);
    EXPECT_TRUE(ring().empty());
    EXPECT_TRUE(k.isSounding(k.keyAt(keyPoint(k, 0))));
    for (int i = 0; i < 9; ++i) up(k, keyPoint(k, i), i + 1);
    EXPECT_EQ(ring().size(), 9u);
}

TEST_F(KeyboardModuleTest, AFullRingStillTakesNoteOffs) {
    KeyboardModule& k = keyboard();
    // These nine note-ons stay in the ring and are counted at the end.
    for (int i = 0; i < 9; ++i) down(k, keyPoint(k, i), i + 1);
    // The host stops processing: the ring fills with whatever else the editor sends.
    int pushed = 0;
    while (notes.push(UiNoteQueue::pack(UiNoteQueue::kTimbre, 1), 0.5f)) ++pushed;
    ASSERT_GT(pushed, 0);
    // A further strike is dropped while its key still shows as sounding.
    down(k, keyPoint(k, 20), 30);
    // The strike failed to enter the full ring, yet the module still records the key as held.
    EXPECT_TRUE(k.isSounding(k.keyAt(keyPoint(k, 20))));
    for (int i = 0; i < 9; ++i) up(k, keyPoint(k, i), i + 1);
    up(k, keyPoint(k, 20), 30);
    int offs = 0, ons = 0;
    for (const Note& n : ring()) {
        offs += n.kind == UiNoteQueue::kNoteOff ? 1 : 0;
        ons += n.kind == UiNoteQueue::kNoteOn ? 1 : 0;
    }
    EXPECT_EQ(ons, 9);
    // Ten offs against nine ons: the dropped strike's note-off is still queued, as are the others,
    // although the ring was filled.
    EXPECT_EQ(offs, 10);
}

TEST_F(KeyboardModuleTest, ClosingTheEditorReleasesALatchedChord) {
    KeyboardModule& k = keyboard();
    k.setLatched(true);
    for (int key : {0, 4, 7}) {
        down(k, keyPoint(k, key));
        up(k, keyPoint(k, key));
    }
    // One more still held and bent: its bend returns to rest as well.
    const ui::Point held = keyPoint(k, 12);
    down(k, held, 5);
    // 60 pixels past the strike, well beyond the dead zone, so a bend is active when the editor
    // closes.
    drag(k, {held.x + 60.f, held.y}, 5);
    ring();
    closeEditor();
    const auto notes = ring();
    int offs = 0;
    for (const Note& n : notes) offs += n.kind == UiNoteQueue::kNoteOff ? 1 : 0;
    // Three latched keys plus the held one; the bend reset comes first, before any of the
    // note-offs.
    EXPECT_EQ(offs, 4);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().kind, UiNoteQueue::kPitchBend);
    EXPECT_EQ(notes.front().value, 0.f);
}

TEST_F(KeyboardModuleTest, ZoomKeepsTheCentreKeyAndStopsAtItsLimits) {
    KeyboardModule& k = keyboard();
    const ui::Bounds a = k.keyAreaBounds();
    const ui::Point centre{a.x + a.width / 2.f, a.y + 5.f};
    // Fractional key index under the area's centre: half the width plus the scroll, divided by the
    // key width in pixels.
    auto centreKey = [&] { return (a.width / 2.f + k.scroll()) / (k.keyWidth() * k.pixelScale()); };
    const float before = centreKey();
    k.zoomBySteps(1);
    // One zoom step multiplies the key width by 1.14, from 40 to 45.6 units, and rescrolls so the
    // centre key stays put.
    EXPECT_NEAR(k.keyWidth(), 40.f * 1.14f, 1e-4f);
    EXPECT_NEAR(centreKey(), before, 1e-3f);
    EXPECT_EQ(k.keyAt(centre), static_cast<int>(before));
    k.zoomBySteps(20);
    EXPECT_EQ(k.keyWidth(), KeyboardModule::kMaxKeyWidth);
    k.zoomBySteps(-40);
    EXPECT_EQ(k.keyWidth(), KeyboardModule::kMinKeyWidth);

    // The arrows: octave up moves twelve keys; the thumb never shrinks below 20 units.
    const float scroll = k.scroll();
    const ui::Bounds up1 = k.arrowBounds(1);
    down(k, {up1.x + 2.f, up1.y + 2.f});
    EXPECT_EQ(k.pressedArrow(), 1);
    up(k, {up1.x + 2.f, up1.y + 2.f});
    EXPECT_EQ(k.pressedArrow(), -1);
    // After the zoom to the minimum, the expectation takes twelve keys of 30 units each, clamped
    // to the maximum scroll.
    EXPECT_NEAR(k.scroll(), std::min(k.maxScroll(), scroll + 12.f * 30.f * k.pixelScale()), 1e-3f);
    EXPECT_GE(k.thumbBounds().width, 20.f * k.pixelScale() - 1e-4f);
    EXPECT_TRUE(ring().empty());
}

TEST_F(KeyboardModuleTest, WindowResizesKeepTheFirstVisibleKey) {
    KeyboardModule& k = keyboard();
    k.scrollByOctaves(-1);
    // After zooming, the left edge falls inside a key, so the fractional part of the first key is
    // also under test.
    k.zoomBySteps(1);  // the left edge now falls inside a key
    auto firstKey = [&] { return k.scroll() / (k.keyWidth() * k.pixelScale()); };
    const float first = firstKey();
    ASSERT_GT(first, 30.f);
    ASSERT_NE(first, std::floor(first));
    for (int width : {1440, 700, 2000, 1080}) {
        editor->resizeGrip().onResize(width);
        ticks(1);
        // The pixel scale follows the editor's height over a design height of 750.
        ASSERT_NEAR(k.pixelScale(), editor->height() / 750.f, 1e-4f) << width;
        EXPECT_NEAR(firstKey(), first, 1e-3f) << width;
        const ui::Bounds a = k.keyAreaBounds();
        // The key under the left edge is the integer part of the stored fractional first key.
        EXPECT_EQ(k.keyAt({a.x, a.y + a.height / 2.f}), static_cast<int>(first)) << width;
    }
}

TEST_F(KeyboardModuleTest, StripDragScrollsSidewaysAndZoomsUpward) {
    KeyboardModule& k = keyboard();
    const float s = k.pixelScale();
    const ui::Bounds thumb = k.thumbBounds();
    const ui::Point grip{thumb.x + thumb.width / 2.f, thumb.y + 1.f};
    const float scroll = k.scroll();
    down(k, grip);
    ASSERT_TRUE(k.isStripDragging());
    EXPECT_EQ(k.scroll(), scroll) << "a press on the thumb does not jump";
    // Three units in each direction stays inside the strip's dead zone.
    drag(k, {grip.x + 3.f * s, grip.y - 3.f * s});
    EXPECT_EQ(k.scroll(), scroll) << "inside the dead zone";
    // A purely sideways drag scrolls without zooming.
    drag(k, {grip.x + 24.f * s, grip.y});
    EXPECT_GT(k.scroll(), scroll);
    EXPECT_EQ(k.keyWidth(), 40.f);
    // Back at the starting x, 14 units upward zooms the keys by 1.2.
    drag(k, {grip.x, grip.y - 14.f * s});
    EXPECT_NEAR(k.keyWidth(), 40.f * 1.2f, 1e-4f);
    up(k, grip);
    EXPECT_FALSE(k.isStripDragging());

    // A press on the track beside the thumb jumps so that the thumb centres on it.
    const ui::Bounds track = k.trackBounds();
    const ui::Point beside{track.right() - 2.f, track.y + 2.f};
    ASSERT_GE(beside.x, k.thumbBounds().right());
    down(k, beside);
    EXPECT_TRUE(k.isStripDragging());
    const ui::Bounds jumped = k.thumbBounds();
    // The thumb centres on the press point, but no further right than half its width from the
    // track's end.
    EXPECT_NEAR(jumped.x + jumped.width / 2.f, std::min(beside.x, track.right() - jumped.width / 2.f), 1e-2f);
    up(k, beside);
    EXPECT_TRUE(ring().empty());
}

TEST_F(KeyboardModuleTest, SoundingKeyLightsUp) {
    KeyboardModule& k = keyboard();
    const ui::Bounds a = k.keyAreaBounds();
    const float kw = k.keyWidth() * k.pixelScale();
    // The first C in view: its label disc turns from the key's dark line colour to cyan.
    int c = static_cast<int>(std::ceil(k.scroll() / kw));
    // Rounds the first whole key up to a multiple of 12: 50 gives 50 + 10 = 60, and 48 stays 48.
    c += (12 - c % 12) % 12;
    // Disc radius: half the key width less a 3-unit margin.
    const float r = (kw - 3.f * k.pixelScale()) / 2.f;
    const ui::Point origin = k.positionInWindow();
    const float discX = origin.x + a.x + (static_cast<float>(c) + 0.5f) * kw - k.scroll();
    // The disc sits 1.5 units plus its radius plus 8 units above the key area's bottom.
    const float discY = origin.y + a.bottom() - 1.5f * k.pixelScale() - r - 8.f * k.pixelScale();
    window->render();
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(discX, discY), 0xFF1E1F24, 24));
    down(k, {a.x + (static_cast<float>(c) + 0.5f) * kw - k.scroll(), a.y + 10.f});
    ASSERT_TRUE(k.isSounding(c));
    window->render();
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(discX, discY), 0xFF00D9D9, 24));
    // The release lands elsewhere, but the press it ends is identified by pointer 0, not by
    // position.
    up(k, {a.x, a.y});
    // A held computer-keyboard key lights the same disc as a mouse press, and releasing it returns
    // the disc to the dark colour.
    k.setComputerKeyHeld(c, true);
    window->render();
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(discX, discY), 0xFF00D9D9, 24));
    k.setComputerKeyHeld(c, false);
    window->render();
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(discX, discY), 0xFF1E1F24, 24));
}

}  // namespace
