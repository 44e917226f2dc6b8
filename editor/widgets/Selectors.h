#pragma once
// Three small selection widgets for stepped parameters and actions. None touches a
// parameter: each reports the user's choice through its callback, and the owner writes
// the value and later feeds it back through a setter that calls no callback. All react
// on mouse down, with any button. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/widgets/ScaledFrame.h"

namespace tarnwick {

// A row or column of selection dots, one per option, optionally with a glyph beside each.
class DotGroup : public ScaledFrame {
public:
    enum class Orientation : std::int32_t { Vertical = 0, Horizontal = 1 };
    using GlyphDrawer = std::function<void(ui::Canvas&, int option, ui::Bounds box)>;

    static constexpr float kPitch = 16.f;
    static float designLength(int count, float pitch) { return static_cast<float>(count) * pitch; }
    static float designThickness() { return 16.2f; }
    static float designThicknessWithGlyphs() { return 33.2f; }

    DotGroup(int count, Orientation orientation);

    std::function<void(int option)> onSelect;
    std::function<void(int option)> onHover;  // -1 when the pointer leaves the options

    void setOnColor(std::uint32_t argb);
    void setGlyphOnColor(std::uint32_t argb);
    void setMirrored(bool mirrored);
    void setSelected(int option);
    void setGlyphDrawer(GlyphDrawer drawer);

    ui::Bounds rowBounds(int i) const;
    int rowAt(ui::Point point) const;
    int selected() const { return selectedOption; }
    int hovered() const { return hoveredOption; }
    int count() const { return options; }

    void draw(ui::Canvas& canvas) override;
    // The window reports the first position inside a frame as an entry, not a move.
    void mouseEnter(const ui::MouseEvent& e) override { mouseMove(e); }
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    int options;
    float pitch = kPitch;
    Orientation orientation;
    int selectedOption = 0;
    int hoveredOption = -1;
    std::uint32_t onColor = 0xFF00D9D9;
    std::uint32_t glyphOnColor = 0;
    bool mirrored = false;
    GlyphDrawer glyphDrawer;
};

// A rounded bar of text segments with an amber pill on the selected one.
class SegmentSwitch : public ScaledFrame {
public:
    SegmentSwitch(std::vector<std::string> labels, float segmentWidth);

    std::function<void(int segment)> onSelect;

    void setSelected(int segment);
    int selected() const { return selectedSegment; }

    void draw(ui::Canvas& canvas) override;
    void mouseEnter(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;

private:
    std::vector<std::string> labels;
    float segmentWidth;
    int selectedSegment = 0;
};

// A rounded text button, optionally with previous and next stepper zones at its ends.
class PillButton : public ScaledFrame {
public:
    enum Zone : int { kNone = 0, kPrevious = 1, kBody = 2, kNext = 3 };
    static constexpr float kStepperWidth = 22.f;

    explicit PillButton(std::string text);

    std::function<void()> onClick;
    std::function<void()> onPrevious;
    std::function<void()> onNext;

    void setText(std::string text);
    void setDesignSize(float width, float height);
    void setActive(bool active);
    void setSteppers(bool steppers);
    int zoneAt(ui::Point point) const;

    const std::string& text() const { return caption; }
    bool isActive() const { return active; }
    int hoverZone() const { return hovered; }
    int pressedZone() const { return pressed; }

    void draw(ui::Canvas& canvas) override;
    void mouseEnter(const ui::MouseEvent& e) override { mouseMove(e); }
    void mouseMove(const ui::MouseEvent& e) override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;

private:
    std::string caption;
    float designWidth = 130.f;
    float designHeight = 24.f;
    bool steppers = false;
    bool active = false;
    int hovered = kNone;
    int pressed = kNone;
};

}  // namespace tarnwick
