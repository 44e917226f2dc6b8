#pragma once
// A frame that scrolls its children vertically. The scrolled children live in an inner
// content frame that passes the mouse to them; the scroll bar sits in the top layer.
// The scrollable height follows the lowest bottom edge among the scrolled children.
// A wheel unit scrolls 100 logical pixels, eased over 0.1 s; when nothing can scroll,
// the wheel is left for the parent. The owner owns the scrolled children.
#include "ui/Animation.h"
#include "ui/EventTimer.h"
#include "ui/Frame.h"

namespace ui {

class ScrollableFrame : public Frame {
public:
    explicit ScrollableFrame(std::string name = {});
    ~ScrollableFrame() override;

    void addScrolledChild(Frame* child, bool makeVisible = true);
    void removeScrolledChild(Frame* child);
    Frame& content() { return contentFrame; }

    float scrollableHeight() const { return contentHeight; }
    float yPosition() const { return position; }
    // Clamped to [0, scrollable height - view height] and rounded to whole device pixels.
    void setYPosition(float y);
    // Resizing puts the bar back at the right edge, 20 wide: set a custom place after setBounds.
    void setScrollBarBounds(float x, float y, float width, float height);

    void resized() override;
    void dpiChanged() override { setYPosition(position); }
    bool mouseWheel(const MouseEvent& e) override;

private:
    class Content : public Frame {
    public:
        explicit Content(ScrollableFrame& o) : Frame("scroll_content"), owner(o) {}
        void childBoundsChanged(Frame*) override { owner.updateContentHeight(); }
        void childrenChanged() override { owner.updateContentHeight(); }

    private:
        ScrollableFrame& owner;
    };

    class ScrollBar : public Frame {
    public:
        explicit ScrollBar(ScrollableFrame& o) : Frame("scroll_bar"), owner(o) {}
        void draw(Canvas& canvas) override;
        void mouseDown(const MouseEvent& e) override;
        void mouseDrag(const MouseEvent& e) override;
        void mouseUp(const MouseEvent&) override;
        Bounds thumb() const;

    private:
        ScrollableFrame& owner;
        bool dragging = false;
        float grabOffset = 0.f;
    };

    void updateContentHeight();
    float maxPosition() const;

    Content contentFrame{*this};
    ScrollBar bar{*this};
    EventTimer scrollTimer;
    Animation<float> scrollAnimation{100, Easing::EaseOut, Easing::EaseOut};
    float contentHeight = 0.f;
    float position = 0.f;
    float scrollTarget = 0.f;
};

}  // namespace ui
