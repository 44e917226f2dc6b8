#pragma once
// The editor's one help bubble: a dark rounded box with an amber title and a wrapped
// paragraph, shown next to the pointer. The editor decides when to show and hide it; the
// view only measures, places and draws, and never takes the pointer from the widget under
// it. Main thread only.
#include "editor/widgets/ScaledFrame.h"
#include "ui/Text.h"

namespace tarnwick {

class TooltipView : public ScaledFrame {
public:
    static constexpr float kBubbleWidth = 270.f;
    static constexpr float kTextWidth = 250.f;
    static constexpr float kShadowMargin = 8.f;
    static constexpr float kEdgeGap = 6.f;  // kept between the bubble and the editor's edges

    TooltipView();

    // Shows the text beside a window point; width and height are the editor's size in
    // logical pixels. The text must have a body.
    void show(TooltipText text, ui::Point point, float editorWidth, float editorHeight);

    int lineCount() const { return lines; }
    const ui::Text& bodyText() const { return body; }
    // The bubble in window coordinates.
    ui::Bounds bubbleBounds() const;

    void draw(ui::Canvas& canvas) override;

private:
    const char* titleText = nullptr;
    const char* bodyUtf8 = nullptr;
    ui::Text body;
    int lines = 0;
};

}  // namespace tarnwick
