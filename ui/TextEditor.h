#pragma once
// A text field: single or multi-line, with a caret, a selection, a placeholder, a
// character limit, undo, clipboard keys and a justification. Typed text arrives as
// UTF-8 text-input events; keys edit and move. Text of several lines that is taller than
// the field scrolls: with the wheel, and to keep the caret in view after every edit and
// caret move. Enter (single-line only), Escape and
// text changes are callback lists; none of them moves the focus, and a loss of focus
// is reported only through focusChanged. Colours and margins come from the palette.
// Main thread only; the owner owns it.
#include <string>
#include <utility>
#include <vector>

#include "ui/CallbackList.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/Text.h"

namespace ui {

class TextEditor : public Frame {
public:
    explicit TextEditor(std::string name = {});

    // Replaces the text without running onTextChange; the caret goes to the end, the view
    // to the text's start, and undo and redo start empty.
    void setText(const std::string& utf8);
    std::string text() const;
    const std::u32string& text32() const { return characters; }
    void setDefaultText(const std::string& utf8);  // the placeholder
    void setFont(const Font& font);
    void setJustification(int justification);
    void setMultiLine(bool multiLine);
    void setMaxCharacters(int count);  // 0: no limit
    void setSelectAllOnFocus(bool select) { selectOnFocus = select; }
    // Single line, centred, everything selected on focus. Input is not limited to digits:
    // the owner checks the text when it commits.
    void setNumberEntry();

    // Editing, also used by the keys.
    void insertText(const std::string& utf8);  // replaces the selection; cut to the character limit
    void deleteBackward();
    void deleteForward();
    void selectAll();
    void deselect();
    void setCaret(int index, bool extendSelection = false);
    int caret() const { return caretIndex; }
    std::pair<int, int> selection() const;  // [start, end), empty when nothing is selected
    std::string selectedText() const;
    // How far text of several lines is scrolled up, logical pixels (0 shows its first line).
    float verticalScroll() const { return scrollY; }
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();

    CallbackList<void()> onEnter;
    CallbackList<void()> onEscape;
    CallbackList<void()> onTextChange;

    void draw(Canvas& canvas) override;
    void dpiChanged() override;
    void resized() override;
    void focusChanged(bool isFocused, bool wasClicked) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseEnter(const MouseEvent&) override { setCursorStyle(CursorStyle::IBeam); }
    void mouseExit(const MouseEvent&) override { setCursorStyle(CursorStyle::Arrow); }
    bool mouseWheel(const MouseEvent& e) override;
    bool keyPress(const KeyEvent& e) override;
    bool textInput(const std::string& utf8) override;

private:
    struct Snapshot {
        std::u32string text;
        int caret;
    };
    Font drawFont() const;
    Bounds textBox() const;
    int indexAt(Point p) const;
    void replaceSelection(std::u32string_view insert);
    void pushUndo();
    void changed();
    void moveVertically(int lines, bool extend);
    std::pair<float, float> scrollRange(const Font& f, const std::vector<TextLine>& lines) const;
    void scrollTo(float y);
    void revealCaret();

    std::u32string characters;
    std::u32string placeholder;
    Font font;
    int justification = Font::kLeft;
    bool multiLine = false;
    int maxCharacters = 0;
    bool selectOnFocus = false;
    int caretIndex = 0;
    int anchor = 0;
    float scrollX = 0.f;
    float scrollY = 0.f;
    bool focusHeld = false;
    bool keepSelectionOnPress = false;
    std::vector<Snapshot> undoStack;
    std::vector<Snapshot> redoStack;
};

}  // namespace ui
