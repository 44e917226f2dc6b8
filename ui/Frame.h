#pragma once
// The retained frame tree. A frame has a fixed name, bounds in its parent's logical
// coordinates, children in paint order (non-owning: whoever creates a frame owns it),
// an on-top flag, visibility, mouse and keyboard settings, and the pixels of its last
// draw. Each event is a virtual member and a callback list whose first entry calls the
// virtual; listeners add to the list. Requests that go up (redraw, focus, cursor,
// clipboard, relative mouse mode) pass through the event handler the window installs,
// which is null outside a window. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/CallbackList.h"
#include "ui/Events.h"
#include "ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Canvas;
class Frame;
class Palette;

// What a window offers the frames inside it. Any member may be empty (headless):
// callers check before calling.
struct FrameEventHandler {
    std::function<void(Frame*)> requestRedraw;
    std::function<void(Frame*)> requestKeyboardFocus;
    std::function<void(Frame*)> frameDetached;                // the frame and its subtree leave the window
    std::function<void(const Bounds&)> invalidateWindowRect;  // window logical rectangle to recomposite
    std::function<void(CursorStyle)> setCursorStyle;
    std::function<void(bool)> setCursorVisible;
    std::function<bool(bool)> setMouseRelativeMode;  // answers whether the mode is now as asked
    std::function<std::string()> readClipboardText;
    std::function<void(const std::string&)> setClipboardText;
    std::function<Bounds()> screenBounds;  // logical pixels at the window's scale; empty when unknown
};

class Frame {
public:
    explicit Frame(std::string name = {});
    virtual ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    const std::string& name() const { return frameName; }

    // Tree.
    void addChild(Frame* child, bool makeVisible = true);
    void removeChild(Frame* child);
    void removeAllChildren();
    Frame* parent() const { return parentFrame; }
    const std::vector<Frame*>& children() const { return childFrames; }
    // Depth-first search of the subtree (this frame included) by name.
    Frame* findByName(std::string_view name);

    // Geometry, logical pixels in the parent's coordinates.
    void setBounds(float x, float y, float width, float height);
    void setBounds(const Bounds& b) { setBounds(b.x, b.y, b.width, b.height); }
    void setTopLeft(float x, float y) { setBounds(x, y, rect.width, rect.height); }
    const Bounds& bounds() const { return rect; }
    Bounds localBounds() const { return {0.f, 0.f, rect.width, rect.height}; }
    float x() const { return rect.x; }
    float y() const { return rect.y; }
    float width() const { return rect.width; }
    float height() const { return rect.height; }
    Point positionInWindow() const;

    // Display.
    void setVisible(bool visible);
    bool isVisible() const { return visibleFlag; }  // the frame's own flag
    bool isShowingInWindow() const;                 // visible with every ancestor, inside a window
    void setOnTop(bool onTop);
    bool isOnTop() const { return onTopFlag; }
    void redraw();
    // A frame that paints every pixel of its bounds opaquely whenever it paints at all: the
    // window then neither clears its layer before a draw nor composites what lies under it.
    void setOpaque(bool opaque) { opaqueFlag = opaque; }
    bool isOpaque() const { return opaqueFlag; }
    float dpiScale() const { return dpi; }
    void setDpiScale(float scale);  // this frame and its subtree; windows call it

    // Palette: setting it reaches every current descendant; a child added later takes its parent's.
    void setPalette(Palette* palette);
    Palette* palette() const { return framePalette; }
    Color paletteColor(int id) const;
    float paletteValue(int id) const;

    // Mouse and keyboard settings.
    // ignore: this frame is never the target. passToChildren: its children may still be.
    void setIgnoresMouseEvents(bool ignore, bool passToChildren);
    bool ignoresMouseEvents() const { return ignoreMouse; }
    bool passesMouseToChildren() const { return passToChildren; }
    // Receive the mouse events of all descendants after their own handlers ran.
    void setReceiveChildMouseEvents(bool receive) { receiveChildEvents = receive; }
    bool receivesChildMouseEvents() const { return receiveChildEvents; }
    void setAcceptsKeystrokes(bool accepts) { acceptsKeys = accepts; }
    bool acceptsKeystrokes() const { return acceptsKeys; }
    void requestKeyboardFocus();
    bool hasKeyboardFocus() const { return keyboardFocus && acceptsKeys; }

    // The deepest visible frame at a point in this frame's coordinates that takes the mouse, or null.
    Frame* frameAtPoint(Point p);

    FrameEventHandler* eventHandler() const { return handler; }
    void setEventHandler(FrameEventHandler* h);  // this frame and its subtree; windows call it

    // Hooks through the event handler; they do nothing when the window offers no such hook.
    void setCursorStyle(CursorStyle style);
    void setCursorVisible(bool visible);
    // Whether the window is now in the asked mode: false outside a window or when the
    // platform cannot hold the pointer, and then nothing changed.
    bool setMouseRelativeMode(bool relative);
    std::string readClipboardText();
    void setClipboardText(const std::string& text);
    // The screen the window is on, in the window's logical pixels at its scale (its
    // origin is the screen's top-left corner as seen from the window's); empty outside a
    // window or when the platform cannot tell.
    Bounds screenBounds() const;

    // Virtual handlers.
    virtual void draw(Canvas&) {}
    // Whether the pixels of this frame's last draw are still what draw() would paint now.
    // A frame that keeps what its painting depends on may answer it; the window then keeps
    // its layer as it is instead of clearing and painting it again (a page shown again, a
    // whole-window redraw). Asked only while onDraw holds nothing but the call to draw().
    virtual bool drawingIsCurrent() const { return false; }
    virtual void resized() {}
    virtual void dpiChanged() {}
    virtual void visibilityChanged() {}
    // The frame entered a window or left one: eventHandler() tells which. A frame that
    // wants something of its window from the start (the keyboard focus) asks here.
    virtual void windowChanged() {}
    virtual void focusChanged(bool /*isFocused*/, bool /*wasClicked*/) {}
    // The window lost the keyboard (its focus left, another client took the keyboard, it
    // was hidden): keys held now send their releases elsewhere. The focused frame and the
    // ancestors keys reach through it hear of it.
    virtual void keyboardLost() {}
    virtual void mouseEnter(const MouseEvent&) {}
    virtual void mouseExit(const MouseEvent&) {}
    virtual void mouseDown(const MouseEvent&) {}
    virtual void mouseUp(const MouseEvent&) {}
    virtual void mouseMove(const MouseEvent&) {}
    virtual void mouseDrag(const MouseEvent&) {}
    virtual bool mouseWheel(const MouseEvent&) { return false; }
    virtual bool keyPress(const KeyEvent&) { return false; }
    virtual bool keyRelease(const KeyEvent&) { return false; }
    virtual bool textInput(const std::string& /*utf8*/) { return false; }

    CallbackList<void(Canvas&)> onDraw;
    CallbackList<void()> onResize;
    CallbackList<void(const MouseEvent&)> onMouseEnter;
    CallbackList<void(const MouseEvent&)> onMouseExit;
    CallbackList<void(const MouseEvent&)> onMouseDown;
    CallbackList<void(const MouseEvent&)> onMouseUp;
    CallbackList<void(const MouseEvent&)> onMouseMove;
    CallbackList<void(const MouseEvent&)> onMouseDrag;
    CallbackList<bool(const MouseEvent&)> onMouseWheel;

    // Window internals: drawing state kept per frame.
    struct Layer {
        cairo_surface_t* surface = nullptr;
        int width = 0;  // device pixels
        int height = 0;
        bool drawPending = false;
        bool drewNothing = false;  // the last draw painted nothing: the next one is recorded first
        std::uint64_t drawnInPass = 0;
    };
    Layer& layer() { return pixels; }
    void setKeyboardFocusFlag(bool focused) { keyboardFocus = focused; }
    void releaseLayer();

protected:
    // A child's bounds changed, or a child was added or removed.
    virtual void childBoundsChanged(Frame*) {}
    virtual void childrenChanged() {}

private:
    void showSubtree();  // a subtree that became visible draws again
    void invalidateOwnRect();
    Bounds windowClipRect() const;

    std::string frameName;
    Frame* parentFrame = nullptr;
    std::vector<Frame*> childFrames;
    Bounds rect;
    bool visibleFlag = true;
    bool onTopFlag = false;
    bool opaqueFlag = false;
    bool ignoreMouse = false;
    bool passToChildren = false;
    bool receiveChildEvents = false;
    bool acceptsKeys = false;
    bool keyboardFocus = false;
    float dpi = 1.f;
    Palette* framePalette = nullptr;
    FrameEventHandler* handler = nullptr;
    Layer pixels;
};

}  // namespace ui
