/*
 * Implements an editable text field holding UTF-32 characters with a caret index and a selection
 * anchor; the selection is the span between them, whichever comes first. Edits go through
 * replaceSelection, which filters the input, keeps the character cap, saves an undo snapshot and
 * ends in changed(). Layout is not stored: hit tests, caret moves, scrolling and drawing each call
 * layoutText on the text box. Vertical scroll applies to multi-line text only and is clamped by
 * scrollRange; the horizontal scroll of an overlong single line is worked out again in each draw.
 */
#include "ui/TextEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/Canvas.h"
#include "ui/Ellipsis.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/Utf.h"

namespace ui {

namespace {
// Oldest snapshots are dropped first once more than this many are kept.
constexpr std::size_t kMaxUndo = 100;
// Lines a wheel notch scrolls text of several lines by.
constexpr float kWheelLines = 3.f;

// C0 controls and DEL; the newline counts too, so callers that keep it test for it first.
bool isControl(char32_t c) { return c < 0x20 || c == 0x7f; }

// The caret sits on the last line that starts at or before it.
std::size_t caretRow(const std::vector<TextLine>& lines, int caret) {
    // Example: lines starting at 0 and 5 put caret 5 on row 1, at the head of the second line
    // rather than the end of the first.
    std::size_t row = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        if (lines[r].start <= caret) row = r;
    }
    return row;
}

// The top of a laid-out line: its baseline less the part of the line height above it.
float lineTop(const TextLine& line, const Font& f) {
    // Example: baseline 25, line height 20, cap height 10 give a top of 10, the same offset
    // layoutText uses for top-justified text.
    return line.baseline - (f.lineHeight() + f.capitalHeight()) / 2.f;
}
}  // namespace

TextEditor::TextEditor(std::string name) : Frame(std::move(name)) { setAcceptsKeystrokes(true); }

void TextEditor::setText(const std::string& utf8) {
    // The history belongs to the text being replaced: a field shows one text after
    // another (a preset's notes, then the next preset's), and undo must never bring back
    // the last one, nor redo an edit made to it.
    undoStack.clear();
    redoStack.clear();
    characters = toUtf32(utf8);
    // A cap of 0 means no limit; longer text is cut to the cap but not otherwise filtered the way
    // typed input is.
    if (maxCharacters > 0 && static_cast<int>(characters.size()) > maxCharacters)
        characters.resize(static_cast<std::size_t>(maxCharacters));
    caretIndex = anchor = static_cast<int>(characters.size());
    // Minus infinity clamps to the lowest scroll, showing the first line.
    scrollTo(-std::numeric_limits<float>::infinity());
    redraw();
}

std::string TextEditor::text() const { return toUtf8(characters); }

void TextEditor::setDefaultText(const std::string& utf8) {
    placeholder = toUtf32(utf8);
    redraw();
}

void TextEditor::setFont(const Font& f) {
    font = f;
    // Font, justification, line mode, DPI and size all change the layout, so the current scroll is
    // clamped again to the new range.
    scrollTo(scrollY);
    redraw();
}

void TextEditor::setJustification(int j) {
    justification = j;
    scrollTo(scrollY);
    redraw();
}

void TextEditor::setMultiLine(bool m) {
    multiLine = m;
    scrollTo(scrollY);
    redraw();
}

void TextEditor::dpiChanged() {
    scrollTo(scrollY);
    redraw();
}

void TextEditor::resized() { scrollTo(scrollY); }

// Negative counts become 0, which means no limit.
void TextEditor::setMaxCharacters(int count) { maxCharacters = std::max(count, 0); }

void TextEditor::setNumberEntry() {
    multiLine = false;
    justification = Font::kCenter;
    // With selectOnFocus, gaining the focus selects the whole number so typing replaces it.
    selectOnFocus = true;
    redraw();
}

std::pair<int, int> TextEditor::selection() const {
    return {std::min(caretIndex, anchor), std::max(caretIndex, anchor)};
}

std::string TextEditor::selectedText() const {
    const auto [start, end] = selection();
    return toUtf8(
        std::u32string_view(characters).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

void TextEditor::pushUndo() {
    // Only the caret is saved, so undo restores the text with the selection collapsed there; any
    // new edit clears the redo history.
    undoStack.push_back({characters, caretIndex});
    if (undoStack.size() > kMaxUndo) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

void TextEditor::changed() {
    // Scroll and redraw come first, then the owner's callback, which sees the new text.
    revealCaret();
    redraw();
    onTextChange.callback();
}

void TextEditor::replaceSelection(std::u32string_view insert) {
    const auto [start, end] = selection();
    std::u32string piece(insert);
    // Single-line fields drop newlines, then every other control character goes: pasting "a\tb\nc"
    // into one line leaves "abc".
    if (!multiLine) std::erase(piece, U'\n');
    std::erase_if(piece, [](char32_t c) { return c != U'\n' && isControl(c); });
    if (maxCharacters > 0) {
        // Room counts the selection as freed: cap 10, 8 characters and 2 selected leave room 4, so
        // "abcdef" becomes "abcd"; a negative room inserts nothing.
        const int room = maxCharacters - (static_cast<int>(characters.size()) - (end - start));
        piece.resize(static_cast<std::size_t>(std::clamp(room, 0, static_cast<int>(piece.size()))));
    }
    // Nothing inserted into an empty selection changes nothing, so no undo entry is made and no
    // callback runs.
    if (piece.empty() && start == end) return;
    pushUndo();
    characters.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), piece);
    caretIndex = anchor = start + static_cast<int>(piece.size());
    changed();
}

void TextEditor::insertText(const std::string& utf8) { replaceSelection(toUtf32(utf8)); }

void TextEditor::deleteBackward() {
    if (caretIndex == anchor) {
        if (caretIndex == 0) return;
        // With no selection, the character before the caret becomes the selection and is replaced
        // by nothing.
        anchor = caretIndex - 1;
    }
    replaceSelection({});
}

void TextEditor::deleteForward() {
    if (caretIndex == anchor) {
        if (caretIndex >= static_cast<int>(characters.size())) return;
        // Likewise the character after the caret.
        anchor = caretIndex + 1;
    }
    replaceSelection({});
}

void TextEditor::selectAll() {
    anchor = 0;
    caretIndex = static_cast<int>(characters.size());
    revealCaret();
    redraw();
}

void TextEditor::deselect() {
    anchor = caretIndex;
    redraw();
}

void TextEditor::setCaret(int index, bool extendSelection) {
    caretIndex = std::clamp(index, 0, static_cast<int>(characters.size()));
    if (!extendSelection) anchor = caretIndex;
    revealCaret();
    redraw();
}

void TextEditor::copy() {
    if (caretIndex != anchor) setClipboardText(selectedText());
}

void TextEditor::cut() {
    if (caretIndex == anchor) return;
    copy();
    replaceSelection({});
}

void TextEditor::paste() { insertText(readClipboardText()); }

void TextEditor::undo() {
    if (undoStack.empty()) return;
    // The current state goes to redo so the undo can be taken back.
    redoStack.push_back({characters, caretIndex});
    characters = undoStack.back().text;
    caretIndex = anchor = undoStack.back().caret;
    undoStack.pop_back();
    changed();
}

void TextEditor::redo() {
    if (redoStack.empty()) return;
    undoStack.push_back({characters, caretIndex});
    characters = redoStack.back().text;
    // Redo puts the caret at the end of the restored text.
    caretIndex = anchor = static_cast<int>(characters.size());
    redoStack.pop_back();
    changed();
}

void TextEditor::focusChanged(bool isFocused, bool wasClicked) {
    // The holder hears every press again; only a real gain of focus selects everything,
    // and the press that brought it must not collapse that selection.
    if (isFocused && !focusHeld && selectOnFocus) {
        selectAll();
        // The next mouseDown only clears this flag and returns, so the press that gave the focus
        // leaves everything selected.
        keepSelectionOnPress = wasClicked;
    }
    focusHeld = isFocused;
    redraw();
}

// A font built for another DPI is rebuilt at the frame's, so measurements match what is drawn.
Font TextEditor::drawFont() const { return font.dpiScale() == dpiScale() ? font : font.withDpiScale(dpiScale()); }

Bounds TextEditor::textBox() const {
    // Margins apply only on aligned sides: left or right justification gets the horizontal margin
    // on both sides, top justification the vertical one; a margin of 6 in a field 200 wide gives a
    // box 188 wide at x 6.
    const float marginX =
        (justification & (Font::kLeft | Font::kRight)) ? paletteValue(Palette::kTextEditorMarginX) : 0.f;
    const float marginY = (justification & Font::kTop) ? paletteValue(Palette::kTextEditorMarginY) : 0.f;
    return {marginX, marginY, std::max(0.f, width() - 2.f * marginX), std::max(0.f, height() - 2.f * marginY)};
}

int TextEditor::indexAt(Point p) const {
    const Font f = drawFont();
    const auto lines = layoutText(characters, f, justification, multiLine, textBox());
    if (lines.empty()) return 0;
    // Each line owns its whole height, so a press at the top of the first line shown stays on it.
    std::size_t row = 0;
    while (row + 1 < lines.size() && p.y + scrollY >= lineTop(lines[row + 1], f)) ++row;
    const TextLine& line = lines[row];
    float x = line.x - scrollX;
    // A press left of a character's middle lands before it: with characters 10 wide from x 0, a
    // press at 14 gives index 1 and at 15 index 2. A newline returns its own index so the caret
    // stays before the break.
    for (int i = line.start; i < line.end; ++i) {
        const char32_t c = characters[static_cast<std::size_t>(i)];
        if (c == U'\n') return i;
        const float w = f.advance(c);
        if (p.x < x + w / 2.f) return i;
        x += w;
    }
    // A press past the last character lands at the line's end.
    return line.end;
}

void TextEditor::mouseDown(const MouseEvent& e) {
    if (keepSelectionOnPress) {
        keepSelectionOnPress = false;
        return;
    }
    // A double or later click selects the whole text, not a word.
    if (e.repeatClickCount >= 2) {
        selectAll();
        return;
    }
    // Shift-click extends the selection from the anchor.
    setCaret(indexAt(e.position), e.isShiftDown());
}

void TextEditor::mouseDrag(const MouseEvent& e) { setCaret(indexAt(e.position), true); }

void TextEditor::moveVertically(int direction, bool extend) {
    if (!multiLine) {
        // A single line has no rows: up goes to the start, down to the end.
        setCaret(direction < 0 ? 0 : static_cast<int>(characters.size()), extend);
        return;
    }
    const Font f = drawFont();
    const auto lines = layoutText(characters, f, justification, multiLine, textBox());
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const bool last = row + 1 == lines.size();
        // A caret equal to a line's end belongs to the next line, as in caretRow, except on the
        // last line, which also takes the text's end.
        if (caretIndex < lines[row].start || (caretIndex >= lines[row].end && !last)) continue;
        // The caret's x on its row is kept; the target row is hit-tested at its baseline minus
        // scrollY because indexAt adds the scroll back.
        const float x =
            lines[row].x + f.stringWidth(std::u32string_view(characters)
                                             .substr(static_cast<std::size_t>(lines[row].start),
                                                     static_cast<std::size_t>(caretIndex - lines[row].start)));
        const auto target = static_cast<long>(row) + direction;
        if (target < 0)
            setCaret(0, extend);
        else if (target >= static_cast<long>(lines.size()))
            setCaret(static_cast<int>(characters.size()), extend);
        else
            setCaret(indexAt({x, lines[static_cast<std::size_t>(target)].baseline - scrollY}), extend);
        return;
    }
}

// Text of several lines scrolls from its first line's top at the box's top to its last
// line's bottom at the box's bottom; less than a device pixel over the box does not scroll.
std::pair<float, float> TextEditor::scrollRange(const Font& f, const std::vector<TextLine>& lines) const {
    if (!multiLine || lines.empty() || !f.isValid()) return {0.f, 0.f};
    const Bounds box = textBox();
    const float d = dpiScale() > 0.f ? dpiScale() : 1.f;
    const float above = box.y - lineTop(lines.front(), f);
    const float below = lineTop(lines.back(), f) + f.lineHeight() - box.bottom();
    // Example at DPI scale 2: lines reaching 0.3 above the box floor to 0 and give no upward
    // scroll, while 10.3 below gives 10; the low end is negative because it moves the content
    // down.
    return {-std::floor(std::max(0.f, above) * d) / d, std::floor(std::max(0.f, below) * d) / d};
}

void TextEditor::scrollTo(float y) {
    const Font f = drawFont();
    const auto [low, high] = scrollRange(f, layoutText(characters, f, justification, multiLine, textBox()));
    const float d = dpiScale() > 0.f ? dpiScale() : 1.f;
    // Rounded to a device pixel and then clamped; single-line text gets the range 0 to 0, so its
    // scrollY stays 0.
    const float next = std::clamp(std::round(y * d) / d, low, high);
    // An unchanged position skips the redraw.
    if (next == scrollY) return;
    scrollY = next;
    redraw();
}

void TextEditor::revealCaret() {
    if (!multiLine) return;
    const Font f = drawFont();
    const Bounds box = textBox();
    const auto lines = layoutText(characters, f, justification, true, box);
    if (lines.empty() || !f.isValid()) return;
    const float top = lineTop(lines[caretRow(lines, caretIndex)], f);
    // Scrolls only as far as brings the caret's whole line inside the box, to the top edge when it
    // is above, the bottom edge when below.
    if (top - scrollY < box.y)
        scrollTo(top - box.y);
    else if (top + f.lineHeight() - scrollY > box.bottom())
        scrollTo(top + f.lineHeight() - box.bottom());
}

bool TextEditor::mouseWheel(const MouseEvent& e) {
    // Returning false hands the wheel to the parent.
    if (!multiLine || e.preciseWheelDeltaY == 0.f) return false;
    const Font f = drawFont();
    const auto [low, high] = scrollRange(f, layoutText(characters, f, justification, true, textBox()));
    // Text that fits leaves the wheel to the frames around it.
    if (high <= low) return false;
    // A positive delta moves toward the top; one unit scrolls three line heights, 60 pixels with a
    // line height of 20.
    scrollTo(scrollY - e.preciseWheelDeltaY * kWheelLines * f.lineHeight());
    return true;
}

bool TextEditor::keyPress(const KeyEvent& e) {
    const bool shift = e.isShiftDown();
    // Shortcuts with the main modifier; any other key with it is left unhandled for the host.
    if (e.isMainModifier()) {
        switch (e.keyCode) {
        case KeyCode::A: selectAll(); return true;
        case KeyCode::C: copy(); return true;
        case KeyCode::X: cut(); return true;
        case KeyCode::V: paste(); return true;
        // Shift with Z redoes, as Y does.
        case KeyCode::Z: shift ? redo() : undo(); return true;
        case KeyCode::Y: redo(); return true;
        case KeyCode::Home: setCaret(0, shift); return true;
        case KeyCode::End: setCaret(static_cast<int>(characters.size()), shift); return true;
        default: return false;
        }
    }
    const int end = static_cast<int>(characters.size());
    switch (e.keyCode) {
    case KeyCode::Left:
        // With a selection and no shift, Left drops the selection at its start without moving
        // further; Right does the same at its end.
        if (caretIndex != anchor && !shift)
            setCaret(selection().first);
        else
            setCaret(caretIndex - 1, shift);
        return true;
    case KeyCode::Right:
        if (caretIndex != anchor && !shift)
            setCaret(selection().second);
        else
            setCaret(caretIndex + 1, shift);
        return true;
    case KeyCode::Home: setCaret(0, shift); return true;
    case KeyCode::End: setCaret(end, shift); return true;
    case KeyCode::Up: moveVertically(-1, shift); return true;
    case KeyCode::Down: moveVertically(1, shift); return true;
    case KeyCode::Backspace: deleteBackward(); return true;
    case KeyCode::Delete: deleteForward(); return true;
    case KeyCode::Return:
        // A single line takes no newline; Return tells the owner through onEnter instead.
        if (multiLine)
            replaceSelection(U"\n");
        else
            onEnter.callback();
        return true;
    case KeyCode::Escape:
        // The selection is dropped before the owner's onEscape runs.
        deselect();
        onEscape.callback();
        return true;
    default: break;
    }
    // Plain and shifted keys belong to the field while it has the focus (typed text comes separately).
    return (e.modifiers & ~kModifierShift) == 0;
}

bool TextEditor::textInput(const std::string& utf8) {
    // Typed text is always consumed, even when the cap or the filter leaves nothing to insert.
    insertText(utf8);
    return true;
}

void TextEditor::draw(Canvas& canvas) {
    canvas.setColor(paletteColor(Palette::kTextEditorBackground));
    const float rounding = paletteValue(Palette::kTextEditorRounding);
    canvas.roundedRectangle(0, 0, width(), height(), rounding);
    const Color border = paletteColor(Palette::kTextEditorBorder);
    // A fully transparent border colour is not drawn.
    if (border.alpha > 0.f) {
        canvas.setColor(border);
        canvas.roundedRectangleBorder(0, 0, width(), height(), rounding, 1.f);
    }
    const Font f = drawFont();
    // Without a valid font only the background is drawn.
    if (!f.isValid()) return;
    const Bounds box = textBox();
    const bool focused = hasKeyboardFocus();

    if (characters.empty()) {
        // A centred placeholder makes way for the caret; a left or right one stays.
        const bool centred = (justification & (Font::kLeft | Font::kRight)) == 0;
        if (!placeholder.empty() && !(centred && focused)) {
            canvas.setColor(paletteColor(Palette::kTextEditorDefaultText));
            canvas.text(Text(placeholder, f, justification, multiLine), box.x, box.y, box.width, box.height);
        }
    }

    // A single line longer than its box scrolls so that the caret stays in view.
    auto lines = layoutText(characters, f, justification, multiLine, box);
    const auto caretX = [&](const TextLine& line, int index) {
        return line.x + f.stringWidth(std::u32string_view(characters)
                                          .substr(static_cast<std::size_t>(line.start),
                                                  static_cast<std::size_t>(index - line.start)));
    };
    // Horizontal scroll is reset each draw and set only for a focused single line wider than its
    // box.
    scrollX = 0.f;
    // A single line that is not being edited shows its start, cut with an ellipsis when
    // it is too long; the whole text comes back with the focus.
    const bool cutIdleLine = !focused && !multiLine && f.stringWidth(characters) > box.width;
    if (!multiLine && !cutIdleLine && !lines.empty() && f.stringWidth(characters) > box.width) {
        // The overlong line is pinned to the left edge whatever its justification, so it overflows
        // to the right. Example: box right 100 and caret x 130 give scrollX 31, putting the caret
        // at 99, one pixel inside.
        lines[0].x = box.x;
        const float x = caretX(lines[0], caretIndex);
        if (x > box.right()) scrollX = x - box.right() + 1.f;
    }

    const auto [selStart, selEnd] = selection();
    const float lineHeight = f.lineHeight();
    const float ascent = (lineHeight + f.capitalHeight()) / 2.f;
    canvas.save();
    canvas.setClip(0, 0, width(), height());
    canvas.translate(-scrollX, -scrollY);
    for (const auto& line : lines) {
        const float top = line.baseline - ascent;
        // An idle, ellipsised line shows no selection, since its positions no longer match the
        // shortened text.
        if (!cutIdleLine && selEnd > selStart && selStart < line.end && selEnd > line.start) {
            const float x0 = caretX(line, std::max(selStart, line.start));
            const float x1 = caretX(line, std::min(selEnd, line.end));
            canvas.setColor(paletteColor(Palette::kTextEditorSelection));
            canvas.fill(x0, top, x1 - x0, lineHeight);
        }
    }
    if (focused && !lines.empty()) {
        const std::size_t row = caretRow(lines, caretIndex);
        canvas.setColor(paletteColor(Palette::kTextEditorCaret));
        // The caret is a bar one logical pixel wide spanning the line height.
        canvas.fill(caretX(lines[row], caretIndex), lines[row].baseline - ascent, 1.f, lineHeight);
    }
    canvas.setColor(paletteColor(Palette::kTextEditorText));
    if (cutIdleLine) {
        // The idle line is drawn shortened to the box width with an ellipsis.
        canvas.text(Text(ellipsize(characters, f, box.width), f, justification, false), box.x, box.y, box.width,
                    box.height);
    } else if (!characters.empty()) {
        // An overlong single line is drawn in a box at least as wide as the text plus a pixel, so
        // the drawn glyphs start at box.x where the caret and selection positions were measured.
        const Bounds textBounds =
            scrollX > 0.f || (!multiLine && f.stringWidth(characters) > box.width)
                ? Bounds{box.x, box.y, std::max(box.width, f.stringWidth(characters) + 1.f), box.height}
                : box;
        // A box wider than the field is drawn left-justified, dropping any right flag, for the
        // same reason.
        const int j = textBounds.width > box.width ? (justification & ~(Font::kRight)) | Font::kLeft : justification;
        canvas.text(Text(characters, f, j, multiLine), textBounds.x, textBounds.y, textBounds.width, textBounds.height);
    }
    canvas.restore();
}

}  // namespace ui
