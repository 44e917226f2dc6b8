// The browser's modal box: cleaning and checking the typed name, who gets called when,
// the layout and what it looks like.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/browser/BrowserDialog.h"
#include "tests/editor/browser/BrowserTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace kvclap::test {
namespace {

using Dialog = BrowserDialog;

// The field starts with the given text, and the ".kvpreset" suffix is counted in the length check,
// which is why 250 letters are refused in NothingUsableKeepsTheDialogOpen.
Dialog::Spec saveSpec(std::string text) {
    Dialog::Spec spec;
    spec.title = "SAVE PRESET";
    spec.message = "Into User";
    spec.hasField = true;
    spec.text = std::move(text);
    spec.placeholder = "Preset name";
    spec.confirmLabel = "Save";
    spec.suffix = ".kvpreset";
    return spec;
}

// Leaves hasField unset, so DeleteConfirmsWithAnEmptyText finds the field hidden. The destructive
// flag is what LooksAtScalesOneAndTwo sees as the confirm button's destructive colour.
Dialog::Spec deleteSpec() {
    Dialog::Spec spec;
    spec.title = "DELETE PRESET";
    spec.message = "Are you sure? This can't be undone!";
    spec.confirmLabel = "Delete";
    spec.destructive = true;
    return spec;
}

// Midpoint of a bounds: {10, 20, 100, 40} gives (60, 40).
ui::Point centreOf(const ui::Bounds& b) { return {b.x + b.width / 2.f, b.y + b.height / 2.f}; }

// The dialog filling a window, with both answers recorded.
struct DialogRig {
    // Members are built in declaration order, so the style exists before the dialog takes it and
    // the root before the window wraps it. The dialog joins the root only after the window is
    // made, then takes the whole window as its bounds, the pixel scale and the style.
    explicit DialogRig(float w = 640.f, float h = 400.f, float dpi = 1.f, float scale = 1.f)
        : style(styleWithFonts()), dialog(style), window(root, w, h, dpi) {
        root.addChild(&dialog);
        dialog.setBounds(0.f, 0.f, w, h);
        dialog.setPixelScale(scale);
        dialog.applyStyle();
    }
    // The callbacks are installed again on every opening because close() drops them. onConfirm
    // records whether the dialog was already closed when it ran. The render means later clicks and
    // pixel reads meet a drawn dialog.
    void open(const Dialog::Spec& spec) {
        dialog.onConfirm = [this](const std::string& text) {
            confirmed.push_back(text);
            closedBeforeAnswer = !dialog.isOpen();
        };
        dialog.onDismiss = [this] { ++dismissed; };
        dialog.open(spec);
        window.render();
    }
    // Clicks the middle of the bounds and redraws, so the next check sees the result of the click.
    void click(const ui::Bounds& b) {
        const ui::Point p = centreOf(b);
        window.click(p.x, p.y);
        window.render();
    }

    BrowserStyle style;
    Root root;
    Dialog dialog;
    ui::offscreen::TestWindow window;
    // Each text handed to onConfirm, in order. A rig reopened several times keeps adding to it.
    std::vector<std::string> confirmed;
    int dismissed = 0;
    // Set inside onConfirm from isOpen(), so it reports the dialog's state at the moment the
    // answer arrives.
    bool closedBeforeAnswer = false;
};

// Both slash kinds become hyphens. Spaces, tabs, \v, \f, \r and \n are trimmed at the ends but
// kept inside, as "in  side" shows.
TEST(BrowserDialog, CleaningTurnsSlashesIntoHyphensAndTrimsWhiteSpace) {
    const struct {
        const char* typed;
        const char* clean;
    } cases[] = {
        {" Bass/Lead ", "Bass-Lead"},
        {"\t\v\f a\\b \r\n", "a-b"},
        {"   ", ""},
        {"", ""},
        {"/", "-"},
        {"in  side", "in  side"},
        {"\\x/", "-x-"},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanDialogText(c.typed), c.clean) << "typed \"" << c.typed << "\"";
}

// With a field, opening gives it focus, so Return goes to the field and confirms with the cleaned
// text.
TEST(BrowserDialog, ReturnInTheFieldConfirmsOnceWithTheCleanedNameAfterClosing) {
    DialogRig rig;
    rig.open(saveSpec(" Bass/Lead "));
    EXPECT_TRUE(rig.dialog.field().hasKeyboardFocus());

    rig.window.keyDown(ui::KeyCode::Return);
    ASSERT_EQ(rig.confirmed, std::vector<std::string>{"Bass-Lead"});
    EXPECT_TRUE(rig.closedBeforeAnswer) << "the dialog is hidden before onConfirm runs";
    EXPECT_FALSE(rig.dialog.isOpen());
    EXPECT_EQ(rig.dismissed, 0);

    // The dialog is already closed, so confirming and cancelling again adds nothing to either
    // record.
    rig.dialog.confirm();
    rig.dialog.cancel();
    EXPECT_EQ(rig.confirmed.size(), 1u) << "each callback runs at most once per opening";
    EXPECT_EQ(rig.dismissed, 0);
}

TEST(BrowserDialog, NothingUsableKeepsTheDialogOpen) {
    // Blank names stop silently; names the tree's validator refuses stay open with its reason.
    const struct {
        std::string text;
        bool showsReason;
    } cases[] = {
        {"   ", false},
        {"\t\n", false},
        {".hidden", true},
        {" .. ", true},
        {"__MACOSX", true},
        {"bad\x01name", true},
        {std::string(250, 'a'), true},  // too long once ".kvpreset" is added
    };
    // A fresh rig per case, so a refusal from one name cannot carry over into the next.
    for (const auto& c : cases) {
        DialogRig rig;
        rig.open(saveSpec(c.text));
        rig.click(rig.dialog.buttonBounds(Dialog::kConfirm));
        EXPECT_TRUE(rig.dialog.isOpen()) << c.text;
        EXPECT_TRUE(rig.confirmed.empty()) << c.text;
        EXPECT_EQ(rig.dismissed, 0) << c.text;
        EXPECT_EQ(!rig.dialog.refusal().empty(), c.showsReason) << c.text;
    }
}

// With the message cleared the box has no message line, so any growth after the refusal comes from
// the reason alone.
TEST(BrowserDialog, ARefusedNameShowsWhyUntilTheNameChanges) {
    DialogRig rig;
    Dialog::Spec spec = saveSpec(".dot");
    spec.message.clear();  // as the rename dialog: no message line of its own
    rig.open(spec);
    const float heightBefore = rig.dialog.boxBounds().height;
    EXPECT_EQ(rig.dialog.messageBounds().height, 0.f);

    rig.window.keyDown(ui::KeyCode::Return);
    ASSERT_EQ(rig.dialog.refusal(), "A name cannot start with a dot");
    rig.window.render();
    const ui::Bounds line = rig.dialog.messageBounds();
    EXPECT_GT(line.height, 0.f) << "the reason gets a message line";
    EXPECT_GT(rig.dialog.boxBounds().height, heightBefore);
    bool reasonDrawn = false;
    // Scans 120 units along the line in half-unit steps and stops at the first pixel within 60 of
    // the destructive hover colour.
    for (float x = line.x; x < line.x + 120.f && !reasonDrawn; x += 0.5f)
        for (float y = line.y; y < line.bottom(); y += 0.5f)
            reasonDrawn =
                reasonDrawn || ui::offscreen::colorsClose(rig.window.pixel(x, y), rig.style.destructiveHoverColor, 60);
    EXPECT_TRUE(reasonDrawn) << "the reason is drawn in the warning colour";

    // Selecting all first makes the typed "Dot" replace ".dot" rather than append to it.
    rig.dialog.field().selectAll();
    rig.window.type("Dot");
    EXPECT_TRUE(rig.dialog.refusal().empty()) << "typing clears the reason";
    EXPECT_GT(rig.dialog.messageBounds().height, 0.f) << "the line keeps its room, so the box does not jump";
    rig.window.keyDown(ui::KeyCode::Return);
    EXPECT_EQ(rig.confirmed, std::vector<std::string>{"Dot"});
}

// The same rig is opened three times. open() reinstalls the callbacks but keeps the records, so
// confirmed grows from one entry to two.
TEST(BrowserDialog, DeleteConfirmsWithAnEmptyText) {
    DialogRig rig;
    rig.open(deleteSpec());
    EXPECT_FALSE(rig.dialog.field().isVisible());
    EXPECT_TRUE(rig.dialog.hasKeyboardFocus()) << "without a field the dialog takes the keys";
    rig.click(rig.dialog.buttonBounds(Dialog::kConfirm));
    EXPECT_EQ(rig.confirmed, std::vector<std::string>{""});

    rig.open(deleteSpec());
    rig.window.keyDown(ui::KeyCode::Return);
    EXPECT_EQ(rig.confirmed.size(), 2u);
    rig.open(deleteSpec());
    // Delete is swallowed without confirming, and Escape then dismisses, so only the dismiss count
    // moves.
    EXPECT_TRUE(rig.window.keyDown(ui::KeyCode::Delete)) << "every key is consumed";
    EXPECT_TRUE(rig.window.keyDown(ui::KeyCode::Escape));
    EXPECT_EQ(rig.dismissed, 1);
    EXPECT_EQ(rig.confirmed.size(), 2u);
}

TEST(BrowserDialog, CancelPathsAndCloseCallsNothing) {
    {
        DialogRig rig;  // Cancel button
        rig.open(saveSpec("x"));
        rig.click(rig.dialog.buttonBounds(Dialog::kCancel));
        EXPECT_EQ(rig.dismissed, 1);
        EXPECT_FALSE(rig.dialog.isOpen());
    }
    {
        DialogRig rig;  // Escape in the field
        rig.open(saveSpec("x"));
        rig.window.keyDown(ui::KeyCode::Escape);
        EXPECT_EQ(rig.dismissed, 1);
    }
    {
        // box.x + 4 at mid height is inside the box, away from any button. box.x - 10 lies left of
        // the box, on the scrim.
        DialogRig rig;  // the scrim cancels, the box's empty space does nothing
        rig.open(deleteSpec());
        const ui::Bounds box = rig.dialog.boxBounds();
        rig.window.click(box.x + 4.f, box.y + box.height / 2.f);
        EXPECT_TRUE(rig.dialog.isOpen());
        EXPECT_EQ(rig.dismissed, 0);
        rig.window.click(box.x - 10.f, box.y + 4.f);
        EXPECT_EQ(rig.dismissed, 1);
        EXPECT_FALSE(rig.dialog.isOpen());
    }
    {
        DialogRig rig;  // close drops both callbacks unheard
        rig.open(saveSpec("Keep"));
        rig.dialog.close();
        rig.dialog.cancel();
        rig.dialog.confirm();
        EXPECT_FALSE(rig.dialog.isOpen());
        EXPECT_EQ(rig.dismissed, 0);
        EXPECT_TRUE(rig.confirmed.empty());
        // std::function converts to false once emptied, which shows that close() cleared both
        // callbacks.
        EXPECT_FALSE(rig.dialog.onConfirm);
        EXPECT_FALSE(rig.dialog.onDismiss);
    }
}

// The answer replaces onConfirm and reopens from inside the callback. The dialog must stay open
// with the new spec, and the second confirm must reach only the new callback.
TEST(BrowserDialog, AnAnswerMayOpenTheDialogAgain) {
    DialogRig rig;
    int second = 0;
    rig.dialog.onConfirm = [&](const std::string&) {
        rig.dialog.onConfirm = [&](const std::string&) { ++second; };
        rig.dialog.open(deleteSpec());
    };
    rig.dialog.open(saveSpec("First"));
    rig.dialog.confirm();
    EXPECT_TRUE(rig.dialog.isOpen());
    EXPECT_EQ(rig.dialog.spec().title, "DELETE PRESET");
    rig.dialog.confirm();
    EXPECT_EQ(second, 1);
}

TEST(BrowserDialog, TheDiceReplacesTheTextAndSelectsIt) {
    DialogRig rig;
    Dialog::Spec spec = saveSpec("typed");
    int draws = 0;
    // Each draw numbers its suggestion, so the text shows which draw filled the field.
    spec.suggest = [&] { return "Glass Harbour " + std::to_string(++draws); };
    rig.open(spec);
    ASSERT_GT(rig.dialog.diceBounds().width, 0.f);
    EXPECT_FLOAT_EQ(rig.dialog.diceBounds().x, rig.dialog.fieldBounds().right() + 8.f);

    // The dice fills the field, selects all of it and keeps the focus there, so typing "Mine"
    // replaces the whole suggestion.
    rig.click(rig.dialog.diceBounds());
    EXPECT_EQ(rig.dialog.field().text(), "Glass Harbour 1");
    EXPECT_EQ(rig.dialog.field().selectedText(), "Glass Harbour 1");
    EXPECT_TRUE(rig.dialog.field().hasKeyboardFocus());
    EXPECT_TRUE(rig.dialog.isOpen());
    rig.window.type("Mine");
    EXPECT_EQ(rig.dialog.field().text(), "Mine") << "typing replaces the suggestion";

    // Without a suggest function the dice gets no width, and the middle of the field hits no
    // button.
    spec.suggest = nullptr;
    rig.open(spec);
    EXPECT_EQ(rig.dialog.diceBounds().width, 0.f);
    EXPECT_EQ(rig.dialog.buttonAt(centreOf(rig.dialog.fieldBounds())), Dialog::kNone);
}

// The field adds 33 and the message adds 26. At width 1000 the box is capped at 340 and centred at
// x = (1000 - 340) / 2 = 330. At width 300 the box takes all 300. At scale 2 every term doubles:
// 680 wide, 294 high.
TEST(BrowserDialog, BoxLayout) {
    // Box width: at most 340 units; height from the parts shown; centred.
    const struct {
        float width, scale;
        bool field, message;
        float boxWidth, boxHeight;
    } cases[] = {
        {1000.f, 1.f, true, true, 340.f, 24.f + 32.f + 16.f + 16.f + 33.f + 26.f},
        {300.f, 1.f, true, true, 300.f, 24.f + 32.f + 32.f + 33.f + 26.f},
        {1000.f, 1.f, false, true, 340.f, 24.f + 32.f + 32.f + 26.f},
        {1000.f, 1.f, true, false, 340.f, 24.f + 32.f + 32.f + 33.f},
        {1000.f, 2.f, true, true, 680.f, 2.f * (24.f + 32.f + 32.f + 33.f + 26.f)},
    };
    for (const auto& c : cases) {
        // The window is 500 high in every case, so the box's y is (500 - height) / 2. For 147 that
        // is 176.5.
        DialogRig rig(c.width, 500.f, 1.f, c.scale);
        Dialog::Spec spec = saveSpec("n");
        spec.hasField = c.field;
        if (!c.message) spec.message.clear();
        rig.open(spec);
        const ui::Bounds box = rig.dialog.boxBounds();
        EXPECT_FLOAT_EQ(box.width, c.boxWidth) << c.width;
        EXPECT_FLOAT_EQ(box.height, c.boxHeight) << c.width;
        EXPECT_FLOAT_EQ(box.x, (c.width - box.width) / 2.f);
        EXPECT_FLOAT_EQ(box.y, (500.f - box.height) / 2.f);
        const float s = c.scale;
        // The confirm button sits 16 units in from the box's right and bottom edges, and Cancel
        // ends 8 units to its left, all times the scale.
        const ui::Bounds ok = rig.dialog.buttonBounds(Dialog::kConfirm);
        EXPECT_FLOAT_EQ(ok.right(), box.right() - 16.f * s);
        EXPECT_FLOAT_EQ(ok.bottom(), box.bottom() - 16.f * s);
        EXPECT_FLOAT_EQ(rig.dialog.buttonBounds(Dialog::kCancel).right(), ok.x - 8.f * s);
        // The text editor sits 9 units inside the field's frame on each side, hence 18 off the
        // width.
        const ui::Bounds editor = rig.dialog.field().bounds();
        const ui::Bounds field = rig.dialog.fieldBounds();
        if (c.field) {
            EXPECT_FLOAT_EQ(editor.x, field.x + 9.f * s);
            EXPECT_FLOAT_EQ(editor.width, field.width - 18.f * s);
        }
        // Buttons: left and top edges belong, right and lower do not.
        EXPECT_EQ(rig.dialog.buttonAt(ok.topLeft()), Dialog::kConfirm);
        // A point on the confirm button's right edge counts as outside it.
        EXPECT_EQ(rig.dialog.buttonAt({ok.right(), ok.y + 1.f}), Dialog::kNone);
    }
}

// The window's dpi changes between passes while the dialog's own scale stays 1.
TEST(BrowserDialog, LooksAtScalesOneAndTwo) {
    for (float dpi : {1.f, 2.f}) {
        DialogRig rig(640.f, 400.f, dpi);
        rig.open(deleteSpec());
        const auto near = [&](ui::Point p, std::uint32_t argb) {
            return ui::offscreen::colorsClose(rig.window.pixel(p.x, p.y), argb, 10);
        };
        // Scrim over the dark root: 0x99 black over 0x101010 stays near black.
        EXPECT_TRUE(near({5.f, 5.f}, 0xff060606)) << std::hex << rig.window.pixel(5.f, 5.f);
        const ui::Bounds box = rig.dialog.boxBounds();
        // Ten units below the box's top, at its middle, lies panel colour and no text.
        EXPECT_TRUE(near({box.x + box.width / 2.f, box.y + 10.f}, rig.style.panelColor));
        const ui::Bounds ok = rig.dialog.buttonBounds(Dialog::kConfirm);
        EXPECT_TRUE(near({ok.x + 3.f, ok.y + ok.height / 2.f}, rig.style.destructiveColor));
        const ui::Bounds cancel = rig.dialog.buttonBounds(Dialog::kCancel);
        EXPECT_TRUE(near({cancel.x + 3.f, cancel.y + cancel.height / 2.f}, rig.style.buttonColor));

        rig.window.move(ok.x + 2.f, ok.y + 2.f);  // enters the window
        rig.window.move(ok.x + 3.f, ok.y + 3.f);
        rig.window.render();
        // Hovering the confirm button sets the pointing-hand cursor and the hover colour. Moving
        // back onto the scrim clears both.
        EXPECT_EQ(rig.dialog.hoveredButton(), Dialog::kConfirm);
        EXPECT_EQ(rig.window.backend().cursorStyle, ui::CursorStyle::PointingHand);
        EXPECT_TRUE(near({ok.x + 3.f, ok.y + ok.height / 2.f}, rig.style.destructiveHoverColor));
        rig.window.move(5.f, 5.f);
        EXPECT_EQ(rig.dialog.hoveredButton(), Dialog::kNone);
        EXPECT_EQ(rig.window.backend().cursorStyle, ui::CursorStyle::Arrow);
    }
}

}  // namespace
}  // namespace kvclap::test
