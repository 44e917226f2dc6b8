#pragma once
// The preset browser's one modal box: a card centred over the dimmed browser with a
// title, an optional one-line name field (with a dice that fills in a suggestion), an
// optional message line and the buttons "Cancel" and a confirm button the caller labels.
// The browser reuses the single instance for every question (new folder, save, delete,
// rename); each opening is described by a Spec and answered through onConfirm (with the
// cleaned name) or onDismiss. Each callback runs at most once per opening and is moved
// out before it runs, so it may open the dialog again.
//
// A typed name goes through the preset tree's validator before it is handed on: a name
// the tree would refuse keeps the dialog open with the reason in the message line.
// Lengths are design units times the frame's pixel scale, read from the browser's style.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "editor/widgets/KvScaledFrame.h"
#include "editor/browser/BrowserStyle.h"
#include "ui/Geometry.h"
#include "ui/TextEditor.h"

namespace kvclap {

class BrowserDialog : public ScaledFrame {
public:
    enum Button : int { kNone = 0, kCancel = 1, kConfirm = 2, kDice = 3 };

    struct Spec {
        std::string title;
        std::string message;  // empty: no message line
        bool hasField = false;
        std::string text;  // the field's initial text
        std::string placeholder;
        std::string confirmLabel;
        bool destructive = false;
        std::function<std::string()> suggest;  // with a field: the dice fills the field with its answer
        // The extension the confirmed name will carry on disk, so that the validator can
        // refuse a name that would be too long with it.
        std::string suffix;
    };

    explicit BrowserDialog(const BrowserStyle& style);
    ~BrowserDialog() override;

    std::function<void(const std::string&)> onConfirm;
    std::function<void()> onDismiss;

    void open(const Spec& spec);
    // Hands the cleaned text to onConfirm and closes, unless the field holds nothing
    // usable (the dialog then stays open; a refused name shows why).
    void confirm();
    void cancel();
    // Takes the dialog down without an answer: neither callback runs.
    void close();
    void applyStyle() { pixelScaleChanged(); }

    const Spec& spec() const { return current; }
    bool isOpen() const { return isVisible(); }
    Button hoveredButton() const { return hover; }
    // Why the last confirmed name was refused; empty when it was not.
    const std::string& refusal() const { return refusedWhy; }
    ui::TextEditor& field() { return *editor; }

    ui::Bounds boxBounds() const;
    ui::Bounds titleBounds() const;
    ui::Bounds fieldBounds() const;
    ui::Bounds diceBounds() const;
    ui::Bounds messageBounds() const;
    ui::Bounds buttonBounds(Button b) const;
    Button buttonAt(ui::Point p) const;

    void draw(ui::Canvas& canvas) override;
    void resized() override;
    void mouseExit(const ui::MouseEvent& e) override;
    void mouseDown(const ui::MouseEvent& e) override;
    void mouseMove(const ui::MouseEvent& e) override;
    bool keyPress(const ui::KeyEvent& e) override;
    void pixelScaleChanged() override;

private:
    bool hasDice() const { return current.hasField && static_cast<bool>(current.suggest); }
    bool hasMessageLine() const { return !current.message.empty() || messageLineKept; }
    void hide();

    const BrowserStyle* style;
    Spec current;
    std::unique_ptr<ui::TextEditor> editor;
    Button hover = kNone;
    std::string refusedWhy;
    // Once a refusal was shown the message line keeps its room for this opening, so the
    // box does not jump while the user corrects the name.
    bool messageLineKept = false;
};

// The dialog's clean-up of a typed name: every slash and backslash becomes a hyphen and
// the white space around it goes (the C library's isspace set).
std::string cleanDialogText(std::string text);

}  // namespace kvclap
