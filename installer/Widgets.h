#pragma once
// The installer's widget set: its fonts, a clickable raised face with a hover
// glow (SurfaceFrame) and the two widgets built on it (IconButton,
// FormatRow), a round close button, a one-line label and a wrapping text
// block. None of them knows the window's unit: owners set font sizes,
// margins and roundings whenever they lay out.

#include "ui/Animation.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/Svg.h"
#include "ui/Text.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kvinstaller {

// The installer's face at `size` logical pixels for a DPI scale.
ui::Font uiFont(float size, float dpiScale);
// Its bold weight (the changelog only).
ui::Font boldFont(float size, float dpiScale);

class SurfaceFrame : public ui::Frame {
public:
    explicit SurfaceFrame(std::string name = "surface");

    // The face rectangle; the frame's bounds are it grown by `margin` on every side.
    void setFaceBounds(float x, float y, float width, float height, float margin);
    void setRounding(float radius);
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    bool isPressed() const { return pressed; }
    float hoverAmount() const { return hover; }
    float margin() const { return faceMargin; }
    float rounding() const { return radius; }

    void mouseEnter(const ui::MouseEvent&) override;
    void mouseExit(const ui::MouseEvent&) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;

    std::function<void()> onClick;

protected:
    // Draws the face; subclasses call it first in their draw.
    void drawFace(ui::Canvas& canvas);

private:
    float faceMargin = 0.f;
    float radius = 0.f;
    float hover = 0.f;
    bool enabled = true;
    bool pressed = false;
    ui::Animation<float> hoverAnimation{150, ui::Easing::EaseOut, ui::Easing::EaseIn};
};

class IconButton : public SurfaceFrame {
public:
    enum Icon : int {
        kSelectAll = 0,
        kInstall = 1,
        kEula = 2,
        kManual = 3,
        kWeb = 4,
        kSupport = 5,
        kSettings = 6,
        kChanges = 7,
        kDiscord = 8,
        kEmail = 9,
        kBrowse = 10,  // and every other value
    };

    IconButton(int icon, std::string label);

    void setLabel(std::string text);
    void setFontSize(float size);
    const std::string& label() const { return text; }
    float fontSize() const { return size; }
    // Whether the last draw had room for the icon.
    bool showedIcon() const { return iconShown; }

    void draw(ui::Canvas& canvas) override;

private:
    ui::Svg icon;
    std::string text;
    float size = 12.f;
    bool iconShown = false;
};

class CloseButton : public ui::Frame {
public:
    CloseButton();
    void draw(ui::Canvas& canvas) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseUp(const ui::MouseEvent& e) override;

    std::function<void()> onClick;

private:
    bool pressed = false;
};

class FormatRow : public SurfaceFrame {
public:
    FormatRow();

    void setName(std::string text);
    void setStatus(std::string text);
    void setNeedsUpdate(bool needs);
    void setSelected(bool isSelected);
    void setFontSize(float size);
    const std::string& name() const { return formatName; }
    const std::string& status() const { return statusText; }
    bool isSelected() const { return selected; }
    bool needsUpdate() const { return update; }

    void draw(ui::Canvas& canvas) override;

private:
    std::string formatName;
    std::string statusText;
    float size = 12.f;
    bool update = false;
    bool selected = false;
};

class Label : public ui::Frame {
public:
    explicit Label(std::string name = "label");

    void setText(std::string t);
    void setFontSize(float size);
    void setColor(std::uint32_t argb);
    void setJustification(int justification);
    const std::string& text() const { return content; }

    void draw(ui::Canvas& canvas) override;

private:
    std::string content;
    float size = 12.f;
    std::uint32_t colour = 0xffe0e0e0;
    int just = ui::Font::kLeft;
};

class TextBlock : public ui::Frame {
public:
    explicit TextBlock(std::string name = "text_block");

    void setText(const std::string& utf8);
    void setFontSize(float size);
    void setColor(std::uint32_t argb);
    void setJustification(int justification);
    std::string text() const;
    std::uint32_t color() const { return colour; }
    // The height the text needs at this width: 0 for no width or no text.
    float heightForWidth(float width, float dpiScale) const;

    void draw(ui::Canvas& canvas) override;

private:
    ui::Text content;
    float size = 12.f;
    std::uint32_t colour = 0xffe0e0e0;
};

}  // namespace kvinstaller
