#pragma once
// The perform surface: a two-handed controller on the genetics page. Two nodes on a large
// field each drive two controls (axes 1X, 1Y, 2X, 2Y) through the parameters' normalised
// overrides; a transport strip along the lower edge drives the instance's gesture loop
// (Loop, Stop with a one-second hold that empties the loop, a length of 1 to 8 bars) and
// aims the four axes.
//
// Threads. The surface runs on the main thread; the loop runs on the audio thread and is
// reached only through its atomics: press counters incremented once per press, touch bits
// set and cleared one at a time, touch values, routes and the requested length stored
// whole. The loop publishes its state, phase, length, content, pending flag and played
// values at the end of each block; a frame may show values from two blocks.
//
// Split by stage: PerformSurface.cpp (geometry, routes, input, refresh) and
// PerformSurfaceDraw.cpp (drawing).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"

namespace ui {
class Canvas;
}

namespace tarnwick {

class GestureLoop;
class Parameter;
class ParameterRig;

class PerformSurface : public ScaledFrame {
public:
    static constexpr int kNodes = 2;
    static constexpr int kAxes = 4;
    static constexpr int kRipples = 8;
    // Transport zones.
    enum Zone : int {
        kZoneNone = 0,
        kZoneLoop = 1,
        kZoneStop = 2,
        kZoneMinus = 3,
        kZonePlus = 4,
        kZoneAxis1X = 5,  // 5..8: the selectors of axes 0..3
    };
    static constexpr std::int64_t kStopHoldMs = 1000;
    static constexpr int kPressFrames = 30;

    PerformSurface(ParameterRig& rig, GestureLoop& loop);
    ~PerformSurface() override;

    // Asks the editor for a drop-down list: (items, selected index or -1, anchor in window
    // coordinates, pick callback, width in design units). May be empty.
    std::function<void(std::vector<std::string> items, int selected, ui::Point anchor, std::function<void(int)> onPick,
                       float width)>
        onChoiceList;

    // Geometry, in the surface's pixels.
    ui::Bounds fieldBounds() const;
    ui::Bounds transportBounds() const;
    ui::Bounds zoneBounds(int zone) const;
    int zoneAt(ui::Point point) const;  // 0 for none
    ui::Point nodePosition(int node) const;

    // Routes.
    Parameter* axisTarget(int axis) const;
    std::string targetName(std::uint32_t id) const;
    void routeAxis(int axis, std::uint32_t id);
    void openAxisMenu(int axis);
    void followAxes();

    // Nodes. Pointers are compared only for equality.
    void moveNode(int node, ui::Point point);
    void grabNode(int node, int pointer);
    void releaseNode(int node);
    void releaseAll();
    int nodeFor(int pointer) const;  // 0, 1 or -1
    bool nodeLive(int node) const;
    void addRipple(float x, float y);

    // Transport presses, as mouseDown and mouseUp make them; public for tests.
    void pressZone(int zone, int pointer);
    void releasePress(int pointer);

    // The editor's 33 ms tick while the page shows: follows the loop and the controls,
    // fires a due Stop hold, and redraws only on change.
    void refresh();

    TooltipText tooltipAt(ui::Point point) const override;

    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseDrag(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;
    void visibilityChanged() override;

    // What tests and the page read.
    float position(int axis) const { return pos[axis]; }
    int nodeOwner(int node) const { return grips[node].owner; }
    int pressedZoneNow() const { return pressedZone; }
    bool holdHasFired() const { return holdFired; }

private:
    struct Grip {
        std::int32_t owner = -1;
        double grabTime = -10.0;
        bool justGrabbed = false;
    };
    struct Ripple {
        float x = 0.f;
        float y = 0.f;
        double start = 0.0;
        bool active = false;
        bool fresh = false;
    };
    // The loop's published words for one frame.
    struct Transport {
        std::int32_t state = 0;
        float phase = 0.f;
        std::int32_t bars = 1;  // the requested length while stopped, the running one otherwise
        std::uint32_t content = 0;
        bool pending = false;
    };

    // Design-unit lengths of the current size.
    float designWidth() const;
    float designHeight() const;
    float fieldWidth() const;  // fw, design units
    float fieldHeight() const;
    Transport transport() const;
    void checkStopHold();
    bool stepBars(int zone);

    void drawBackdrop(ui::Canvas& canvas);
    void drawRipples(ui::Canvas& canvas);
    void drawNode(ui::Canvas& canvas, int node);
    void drawValues(ui::Canvas& canvas, int node);
    void drawTransport(ui::Canvas& canvas);
    void drawAxisMenu(ui::Canvas& canvas, int axis);
    bool keepsMoving() const;

    ParameterRig& rig;
    GestureLoop& loop;
    std::array<Grip, kNodes> grips;
    std::array<Ripple, kRipples> ripples;
    std::int32_t rippleNext = 0;
    std::array<float, kAxes> pos{0.3f, 0.5f, 0.7f, 0.5f};
    // The last-refreshed copies.
    std::array<float, kAxes> shownPos{};
    std::array<std::uint32_t, kAxes> shownTargets{};
    Transport shownTransport;
    std::int32_t pressedZone = 0;
    std::int32_t pressedPointer = -1;
    // The press's start on the injected clock: the hold is timed in the refresh as well as
    // in the draw, so a window that is covered (and draws nothing) still fires it.
    std::int64_t pressStartMs = 0;
    bool holdFired = false;
    double now = 0.0;
    std::int32_t redrawFrames = 0;
};

}  // namespace tarnwick
