#pragma once
// Mouse and keyboard events as frames receive them.
#include <cstdint>

#include "ui/Geometry.h"

namespace ui {

class Frame;

enum MouseButton : int {
    kMouseButtonNone = 0,
    kMouseButtonLeft = 1,
    kMouseButtonMiddle = 2,
    kMouseButtonRight = 4,
    kMouseButtonTouch = 8,  // set in the held-buttons state for a press that comes from touch input
};

// Modifier bits. On X11 Ctrl maps to kModifierRegCtrl, Alt to kModifierAlt and
// Super to kModifierMeta; kModifierMacCtrl and kModifierCmd are never set there.
enum Modifier : int {
    kModifierNone = 0,
    kModifierShift = 0x01,
    kModifierRegCtrl = 0x02,
    kModifierMacCtrl = 0x04,
    kModifierAlt = 0x08,  // Option
    kModifierCmd = 0x10,
    kModifierMeta = 0x20,
};

enum class CursorStyle { Arrow, IBeam, PointingHand, OpenHand, ClosedHand, HorizontalResize, VerticalResize, Resize };

// Physical keys; the values are this library's own.
enum class KeyCode : int {
    Unknown = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Number0,
    Number1,
    Number2,
    Number3,
    Number4,
    Number5,
    Number6,
    Number7,
    Number8,
    Number9,
    Semicolon,
    Return,
    Escape,
    Backspace,
    Delete,
    Tab,
    Space,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
};

struct MouseEvent {
    Point position;                         // relative to the frame receiving the event (the hit frame for listeners)
    Point windowPosition;                   // relative to the window
    MouseButton button = kMouseButtonNone;  // the button pressed or released; none for moves and drags
    int buttonState = 0;                    // every button held, MouseButton bits
    int modifiers = kModifierNone;
    int repeatClickCount = 0;  // 1 for a single click, 2 for a double click, ...
    bool isTouch = false;
    float wheelDeltaX = 0.f;  // one notch is +-1; up and right are positive
    float wheelDeltaY = 0.f;
    float preciseWheelDeltaX = 0.f;
    float preciseWheelDeltaY = 0.f;
    bool wheelReversed = false;  // the platform reports a natural-scrolling direction
    int pointerId = 0;           // stays the same from a press through its drags to its release; 0 = mouse
    Frame* frame = nullptr;      // the frame that was hit; null for listeners once it was destroyed

    bool isLeftButton() const { return button == kMouseButtonLeft; }
    bool isRightButton() const { return button == kMouseButtonRight; }
    bool isMiddleButton() const { return button == kMouseButtonMiddle; }
    bool isShiftDown() const { return modifiers & kModifierShift; }
    bool isCtrlDown() const { return modifiers & (kModifierRegCtrl | kModifierMacCtrl); }
    bool isAltDown() const { return modifiers & kModifierAlt; }
    bool isCmdDown() const { return modifiers & kModifierCmd; }
    bool isDown() const { return buttonState != 0; }
};

struct KeyEvent {
    KeyCode keyCode = KeyCode::Unknown;
    int modifiers = kModifierNone;
    bool isRepeat = false;

    bool isShiftDown() const { return modifiers & kModifierShift; }
    bool isMainModifier() const { return modifiers & (kModifierRegCtrl | kModifierCmd); }
};

}  // namespace ui
