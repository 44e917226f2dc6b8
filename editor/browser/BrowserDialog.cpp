/*
 * A modal box that asks the user to confirm an action or to type a name. open takes a Spec and
 * shows the box. confirm and cancel hide it, then call the onConfirm or onDismiss set for that
 * opening. Every rectangle is recomputed on each call from the style and the current spec:
 * boxBounds centres the box and the others are derived from it, so layout, hit testing and drawing
 * agree. A name the entry rules refuse keeps the box open and shows the reason on the message
 * line.
 */
#include "editor/browser/BrowserDialog.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "editor/widgets/NamedIcons.h"
#include "kvclap/PresetTree.h"
#include "ui/Canvas.h"
#include "ui/Ellipsis.h"

namespace kvclap {

// Turns both slash kinds into '-' and trims whitespace at both ends, so "  a/b " becomes "a-b".
// Text that is empty or all blank leaves first at or past last and gives an empty string.
std::string cleanDialogText(std::string text) {
    std::replace(text.begin(), text.end(), '/', '-');
    std::replace(text.begin(), text.end(), '\\', '-');
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

BrowserDialog::BrowserDialog(const BrowserStyle& browserStyle)
    : ScaledFrame("browser_dialog"), style(&browserStyle), editor(std::make_unique<ui::TextEditor>("dialog_field")) {
    setAcceptsKeystrokes(true);
    editor->setMultiLine(false);
    editor->setJustification(ui::Font::kLeft);
    editor->onEnter.add([this] { confirm(); });
    editor->onEscape.add([this] { cancel(); });
    // Editing the field withdraws a shown refusal. The redraw happens only when there was one to
    // remove.
    editor->onTextChange.add([this] {
        if (refusedWhy.empty()) return;
        refusedWhy.clear();
        redraw();
    });
    addChild(editor.get(), false);
    // Starts hidden; open is what shows it.
    setVisible(false);
}

BrowserDialog::~BrowserDialog() { removeChild(editor.get()); }

// Resets the hover, the refusal and the kept message line from any earlier opening, so nothing
// carries over into the new spec.
void BrowserDialog::open(const Spec& spec) {
    current = spec;
    hover = kNone;
    refusedWhy.clear();
    messageLineKept = false;
    if (current.hasField) {
        editor->setDefaultText(current.placeholder);
        editor->setText(current.text);
        // Typing replaces the offered name; Return at once keeps it.
        editor->selectAll();
    }
    editor->setVisible(current.hasField);
    setVisible(true);
    // Relayout is needed because the box's height, and so the field's place, depends on whether
    // this spec has a field.
    resized();
    redraw();
    // Focus goes to the field when there is one. Otherwise the dialog takes it itself, so Return
    // and Escape still reach keyPress.
    if (current.hasField)
        editor->requestKeyboardFocus();
    else
        requestKeyboardFocus();
}

void BrowserDialog::hide() {
    setVisible(false);
    editor->setVisible(false);
    // Emptying the callbacks means a later confirm or cancel can never call the answer of an
    // earlier opening.
    onConfirm = nullptr;
    onDismiss = nullptr;
    redraw();
}

void BrowserDialog::confirm() {
    // The visibility guard makes a second Return, or a click after Return, do nothing once the box
    // has closed.
    if (!isVisible()) return;
    std::string text;
    if (current.hasField) {
        text = cleanDialogText(editor->text());
        // An empty cleaned name is ignored silently, and the box stays open.
        if (text.empty()) return;
        std::string why;
        // An empty result from cleanEntryName counts as refused. Its reason is shown, or a fixed
        // sentence when it gave none.
        if (cleanEntryName(text, current.suffix, &why).empty()) {
            refusedWhy = why.empty() ? std::string("This name is not allowed") : why;
            messageLineKept = true;
            // Relayout and redraw, because the box grows to fit the message row.
            resized();
            redraw();
            return;
        }
    }
    // The callback is taken before hide empties it and is called after hide. An answer that opens
    // the dialog again therefore keeps its new spec and callbacks.
    auto answer = std::move(onConfirm);
    hide();
    if (answer) answer(text);
}

void BrowserDialog::cancel() {
    if (!isVisible()) return;
    auto answer = std::move(onDismiss);
    hide();
    if (answer) answer();
}

void BrowserDialog::close() { hide(); }

// ---------------------------------------------------------------------------
// Layout

ui::Bounds BrowserDialog::boxBounds() const {
    const float p = px(style->dialogPadding);
    // Height is two paddings plus title, one padding, button row, and a field row and message row
    // (each with its gap) when present. With padding 16, title 20, field 28, gap 8 and button 28,
    // a named dialog is 28 + 32 + 20 + 16 + 28 + 8 = 132 tall.
    float content = px(style->dialogTitleHeight) + p;
    if (current.hasField) content += px(style->fieldHeight) + px(style->gap);
    if (hasMessageLine()) content += px(style->dialogMessageHeight) + px(style->gap);
    // The width is capped at the frame's own width, and the box is centred in the frame.
    const float bw = std::min(width(), px(style->dialogWidth));
    const float bh = px(style->dialogButtonHeight) + 2.f * p + content;
    return {(width() - bw) / 2.f, (height() - bh) / 2.f, bw, bh};
}

ui::Bounds BrowserDialog::titleBounds() const {
    const ui::Bounds box = boxBounds();
    const float p = px(style->dialogPadding);
    return {box.x + p, box.y + p, box.width - 2.f * p, px(style->dialogTitleHeight)};
}

ui::Bounds BrowserDialog::fieldBounds() const {
    const ui::Bounds box = boxBounds();
    const float p = px(style->dialogPadding);
    const float t = px(style->dialogTitleHeight);
    // Without a field, a zero-height row directly under the title lets the rows below stack the
    // same way.
    if (!current.hasField) return {box.x + p, box.y + p + t, box.width - 2.f * p, 0.f};
    const float f = px(style->fieldHeight);
    float w = box.width - 2.f * p;
    // With a suggester, the field gives up the dice gap plus one field height, leaving room for a
    // square button on its right.
    if (current.suggest) w -= px(style->diceGap) + f;
    return {box.x + p, box.y + p + t + px(style->gap), w, f};
}

ui::Bounds BrowserDialog::diceBounds() const {
    if (!hasDice()) return {};
    const ui::Bounds field = fieldBounds();
    const float f = px(style->fieldHeight);
    // The dice button is a square as tall as the field, one dice gap to its right.
    return {field.right() + px(style->diceGap), field.y, f, f};
}

ui::Bounds BrowserDialog::messageBounds() const {
    const ui::Bounds box = boxBounds();
    const float p = px(style->dialogPadding);
    const float g = px(style->gap);
    const float y =
        current.hasField ? fieldBounds().y + px(style->fieldHeight) + g : box.y + p + px(style->dialogTitleHeight) + g;
    return {box.x + p, y, box.width - 2.f * p, hasMessageLine() ? px(style->dialogMessageHeight) : 0.f};
}

ui::Bounds BrowserDialog::buttonBounds(Button b) const {
    const ui::Bounds box = boxBounds();
    const float p = px(style->dialogPadding);
    const float w = px(style->dialogButtonWidth);
    const float h = px(style->dialogButtonHeight);
    // Confirm is anchored to the box's lower-right corner, inside the padding. Cancel is the same
    // size, one dice gap to its left.
    const ui::Bounds confirmButton{box.right() - p - w, box.bottom() - p - h, w, h};
    switch (b) {
    case kConfirm: return confirmButton;
    case kCancel: return {confirmButton.x - px(style->diceGap) - w, confirmButton.y, w, h};
    case kDice: return diceBounds();
    case kNone: break;
    }
    return {};
}

BrowserDialog::Button BrowserDialog::buttonAt(ui::Point p) const {
    if (buttonBounds(kConfirm).contains(p)) return kConfirm;
    if (buttonBounds(kCancel).contains(p)) return kCancel;
    if (hasDice() && diceBounds().contains(p)) return kDice;
    return kNone;
}

void BrowserDialog::resized() {
    const ui::Bounds field = fieldBounds();
    const float inset = px(style->textInset);
    // Only the text editor is a child frame. It is inset horizontally inside the field outline,
    // and its width never drops below zero.
    editor->setBounds(field.x + inset, field.y, std::max(field.width - 2.f * inset, 0.f), px(style->fieldHeight));
}

void BrowserDialog::pixelScaleChanged() {
    // The editor's font is rebuilt at the new scale, and only when the style has a font to build
    // it from.
    if (style->font) {
        const ui::Font font = style->fontFor(FontWeight::Regular, px(style->editorFontSize), dpiScale());
        editor->setFont(font.withDpiScale(editor->dpiScale()));
    }
    resized();
    redraw();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void BrowserDialog::mouseMove(const ui::MouseEvent& e) {
    const Button now = buttonAt(e.position);
    // Repaints and changes the cursor only when the hovered button changes.
    if (now == hover) return;
    hover = now;
    setCursorStyle(hover == kNone ? ui::CursorStyle::Arrow : ui::CursorStyle::PointingHand);
    redraw();
}

void BrowserDialog::mouseExit(const ui::MouseEvent&) {
    if (hover == kNone) return;
    hover = kNone;
    setCursorStyle(ui::CursorStyle::Arrow);
    redraw();
}

void BrowserDialog::mouseDown(const ui::MouseEvent& e) {
    switch (buttonAt(e.position)) {
    case kCancel: cancel(); return;
    case kConfirm: confirm(); return;
    case kDice:
        // The dice replaces the field's text with a fresh suggestion and selects it all, so typing
        // replaces it. It also withdraws any refusal.
        editor->setText(current.suggest());
        editor->selectAll();
        editor->requestKeyboardFocus();
        refusedWhy.clear();
        redraw();
        return;
    case kNone: break;
    }
    // A press outside the box cancels the dialog. A press inside the box but on no button does
    // nothing.
    if (!boxBounds().contains(e.position)) cancel();
}

bool BrowserDialog::keyPress(const ui::KeyEvent& e) {
    if (e.keyCode == ui::KeyCode::Escape)
        cancel();
    else if (e.keyCode == ui::KeyCode::Return)
        confirm();
    // Every key is reported as handled while the dialog has focus, so none passes through to the
    // frames behind it.
    return true;
}

// ---------------------------------------------------------------------------
// Drawing

void BrowserDialog::draw(ui::Canvas& canvas) {
    const BrowserStyle& st = *style;
    const float dpi = canvas.dpiScale();
    canvas.setColor(st.dialogBackdropColor);
    // The backdrop covers the whole frame, behind the box.
    canvas.fill(0.f, 0.f, width(), height());

    const ui::Bounds box = boxBounds();
    const float radius = px(st.panelRadius);
    canvas.setColor(st.shadowColor);
    canvas.roundedRectangleShadow(box.x, box.y, box.width, box.height, radius, px(st.shadowSize));
    canvas.setColor(st.panelColor);
    canvas.roundedRectangle(box.x, box.y, box.width, box.height, radius);
    canvas.setColor(st.panelBorderColor);
    canvas.roundedRectangleBorder(box.x, box.y, box.width, box.height, radius, px(1.f));

    const ui::Bounds title = titleBounds();
    canvas.setColor(st.labelColor);
    canvas.text(current.title, st.fontFor(FontWeight::Regular, px(st.dialogTitleFontSize), dpi), ui::Font::kLeft,
                title.x, title.y, title.width, title.height);

    if (current.hasField) {
        const ui::Bounds f = fieldBounds();
        // The field is filled only when the top byte of the packed colour is non-zero; the border
        // is always drawn.
        if ((st.fieldColor >> 24) > 0) {
            canvas.setColor(st.fieldColor);
            canvas.roundedRectangle(f.x, f.y, f.width, f.height, px(st.fieldRadius));
        }
        canvas.setColor(st.fieldBorderColor);
        canvas.roundedRectangleBorder(f.x, f.y, f.width, f.height, px(st.fieldRadius), px(1.f));
        if (hasDice()) {
            const ui::Bounds d = diceBounds();
            canvas.setColor(hover == kDice ? st.buttonHoverColor : st.buttonColor);
            canvas.roundedRectangle(d.x, d.y, d.width, d.height, px(st.dialogButtonRadius));
            const float inset = 0.2f * d.width;
            canvas.setColor(hover == kDice ? st.fileButtonHoverColor : st.fileButtonColor);
            icons::draw(canvas, icons::kDices, d.x + inset, d.y + inset, d.width - 2.f * inset, dpi);
        }
    }

    const ui::Bounds m = messageBounds();
    const ui::Font messageFont = st.fontFor(FontWeight::Regular, px(st.dialogMessageFontSize), dpi);
    // A refusal takes the message line ahead of the spec's own message. It is drawn in the
    // destructive colour and, like the message, shortened with an ellipsis to fit the width.
    if (!refusedWhy.empty()) {
        canvas.setColor(st.destructiveHoverColor);
        canvas.text(ui::ellipsize(refusedWhy, messageFont, m.width), messageFont, ui::Font::kLeft, m.x, m.y, m.width,
                    m.height);
    } else if (!current.message.empty()) {
        canvas.setColor(st.textColor);
        canvas.text(ui::ellipsize(current.message, messageFont, m.width), messageFont, ui::Font::kLeft, m.x, m.y,
                    m.width, m.height);
    }

    const ui::Font buttonFont = st.fontFor(FontWeight::Regular, px(st.dialogButtonFontSize), dpi);
    const float buttonRadius = px(st.dialogButtonRadius);
    const auto button = [&](Button which, const std::string& label, std::uint32_t fill) {
        const ui::Bounds b = buttonBounds(which);
        canvas.setColor(fill);
        canvas.roundedRectangle(b.x, b.y, b.width, b.height, buttonRadius);
        canvas.setColor(st.buttonTextColor);
        canvas.text(label, buttonFont, ui::Font::kCenter, b.x, b.y, b.width, b.height);
    };
    button(kCancel, "Cancel", hover == kCancel ? st.buttonHoverColor : st.buttonColor);
    const bool hot = hover == kConfirm;
    // A destructive spec paints Confirm in the destructive colours instead of the confirm colours.
    // Hover picks the brighter variant in either case.
    const std::uint32_t confirmFill = current.destructive ? (hot ? st.destructiveHoverColor : st.destructiveColor)
                                                          : (hot ? st.confirmHoverColor : st.confirmColor);
    button(kConfirm, current.confirmLabel, confirmFill);
}

}  // namespace kvclap
