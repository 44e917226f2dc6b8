// Editing behaviour of the text field, driven through the offscreen window.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "resources/Fonts.h"
#include "ui/Ellipsis.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"
#include "ui/offscreen/TestWindow.h"

namespace ui::test {
namespace {

using offscreen::TestWindow;

// An editor inside a root with counters on its three callbacks; the window is built after the
// tree, and the click at (20, 20), inside the editor's 10..210 by 10..40, gives it the keyboard
// focus.
struct Field {
    Frame root;
    TextEditor editor{"field"};
    std::unique_ptr<TestWindow> window;
    int changes = 0, enters = 0, escapes = 0;

    Field() {
        root.addChild(&editor);
        editor.setBounds(10, 10, 200, 30);
        editor.setFont(Font(14.f, resources::fonts::Rounded_Regular_otf));
        editor.onTextChange += [this] { ++changes; };
        editor.onEnter += [this] { ++enters; };
        editor.onEscape += [this] { ++escapes; };
        window = std::make_unique<TestWindow>(root, 300, 60);
        window->click(20, 20);
    }
};

// One editing step: typed text, a key with modifiers, or a caret placement.
struct Step {
    // A non-null type makes the step type that text; otherwise key and modifiers are sent as one
    // key press.
    const char* type = nullptr;
    KeyCode key = KeyCode::Unknown;
    int modifiers = 0;
};

TEST(TextEditor, EditingTable) {
    struct Case {
        const char* label;
        const char* initial;
        int maxCharacters;
        std::vector<Step> steps;
        const char* want;
        int wantCaret;
    };
    // Carets count characters, not bytes: after 'n€😀' the caret is 3 although the text is far
    // longer in UTF-8.
    const Case cases[] = {
        {"typing appends", "", 0, {{"ab"}, {"c"}}, "abc", 3},
        {"insert in the middle", "ad", 0, {{nullptr, KeyCode::Left}, {"bc"}}, "abcd", 3},
        {"backspace", "abc", 0, {{nullptr, KeyCode::Backspace}}, "ab", 2},
        {"backspace at the start does nothing",
         "abc",
         0,
         {{nullptr, KeyCode::Home}, {nullptr, KeyCode::Backspace}},
         "abc",
         0},
        {"delete forward", "abc", 0, {{nullptr, KeyCode::Home}, {nullptr, KeyCode::Delete}}, "bc", 0},
        {"shift-left selects, typing replaces",
         "abcd",
         0,
         {{nullptr, KeyCode::Left, kModifierShift}, {nullptr, KeyCode::Left, kModifierShift}, {"X"}},
         "abX",
         3},
        {"select all and delete",
         "abcd",
         0,
         {{nullptr, KeyCode::A, kModifierRegCtrl}, {nullptr, KeyCode::Delete}},
         "",
         0},
        {"left collapses a selection to its start",
         "abcd",
         0,
         {{nullptr, KeyCode::Left, kModifierShift}, {nullptr, KeyCode::Left}, {"-"}},
         "abc-d",
         4},
        {"multi-byte characters count once", "né", 0, {{nullptr, KeyCode::Backspace}, {"€😀"}}, "n€😀", 3},
        {"multi-byte caret moves by character",
         "a€b",
         0,
         {{nullptr, KeyCode::Left}, {nullptr, KeyCode::Backspace}},
         "ab",
         1},
        {"limit cuts typed text", "abc", 5, {{"defg"}}, "abcde", 5},
        {"limit counts the replaced selection",
         "abcde",
         5,
         {{nullptr, KeyCode::Left, kModifierShift}, {"xyz"}},
         "abcdx",
         5},
        {"control characters are dropped", "", 0, {{"a\tb\x01"}}, "ab", 2},
        {"newline dropped in a single line", "", 0, {{"a\nb"}}, "ab", 2},
        {"undo and redo",
         "ab",
         0,
         {{"c"},
          {"d"},
          {nullptr, KeyCode::Z, kModifierRegCtrl},
          {nullptr, KeyCode::Z, kModifierRegCtrl},
          {nullptr, KeyCode::Z, kModifierRegCtrl | kModifierShift}},
         "abc",
         3},
    };
    for (const auto& c : cases) {
        Field f;
        // setText leaves the caret at the end, which the cases without Home rely on; backspace on
        // 'abc' removes the 'c'.
        f.editor.setMaxCharacters(c.maxCharacters);
        f.editor.setText(c.initial);
        // Each type call is its own undo step: in 'undo and redo' two undos remove 'd' then 'c',
        // and one redo brings back 'c'.
        for (const auto& s : c.steps) {
            if (s.type)
                f.window->type(s.type);
            else
                f.window->keyDown(s.key, s.modifiers);
        }
        // With a limit of 5 and 'e' selected by shift-left, 4 characters stay, so only 'x' of
        // 'xyz' fits.
        EXPECT_EQ(f.editor.text(), c.want) << c.label;
        EXPECT_EQ(f.editor.caret(), c.wantCaret) << c.label;
    }
}

TEST(TextEditor, CallbacksAndSetText) {
    Field f;
    f.editor.setText("quiet");
    EXPECT_EQ(f.changes, 0) << "setText runs no callback";
    f.window->type("!");
    EXPECT_EQ(f.changes, 1);
    // Return in a single-line field runs onEnter and inserts nothing.
    f.window->keyDown(KeyCode::Return);
    EXPECT_EQ(f.enters, 1);
    EXPECT_EQ(f.editor.text(), "quiet!") << "Enter inserts nothing in a single line";
    f.window->keyDown(KeyCode::A, kModifierRegCtrl);
    // With everything selected, Escape clears the selection and runs onEscape, and the field keeps
    // the focus.
    f.window->keyDown(KeyCode::Escape);
    EXPECT_EQ(f.escapes, 1);
    EXPECT_EQ(f.editor.selection().first, f.editor.selection().second) << "Escape clears the selection first";
    EXPECT_TRUE(f.editor.hasKeyboardFocus()) << "no callback moves the focus";

    f.editor.setMultiLine(true);
    // Once multi-line, Return inserts a newline instead of running onEnter, so the count stays at
    // 1.
    f.window->keyDown(KeyCode::Return);
    EXPECT_EQ(f.editor.text(), "quiet!\n");
    EXPECT_EQ(f.enters, 1);
}

// One field shows one text after another (a preset's notes, then the next preset's). Its
// history belongs to the text it was given: once the program replaces that text, undo
// and redo have nothing to bring back, whatever the new text is.
TEST(TextEditor, HistoryStartsAnewWhenTheTextIsReplacedFromOutside) {
    // Ctrl+Y and Ctrl+Shift+Z both act as redo, and the test uses each.
    const auto undo = [](Field& f) { f.window->keyDown(KeyCode::Z, kModifierRegCtrl); };
    const auto redo = [](Field& f) { f.window->keyDown(KeyCode::Y, kModifierRegCtrl); };
    const auto redoShifted = [](Field& f) { f.window->keyDown(KeyCode::Z, kModifierRegCtrl | kModifierShift); };
    struct Case {
        const char* label;
        const char* replacement;
    };
    const Case cases[] = {
        {"another text", "second own note"},
        {"the same text", "first own note "},
        {"cleared", ""},
    };
    for (const Case& c : cases) {
        Field f;
        f.editor.setMultiLine(true);
        f.editor.setText("first own note");
        // Ctrl+End puts the caret at the end; the two type calls then make two separate undo
        // steps.
        f.window->keyDown(KeyCode::End, kModifierRegCtrl);
        f.window->type(" ");
        f.window->type("X");
        undo(f);
        EXPECT_EQ(f.editor.text(), "first own note ") << c.label;
        undo(f);
        EXPECT_EQ(f.editor.text(), "first own note") << c.label;
        redo(f);
        redoShifted(f);
        EXPECT_EQ(f.editor.text(), "first own note X") << c.label << ": redo within one text";
        undo(f);
        // The rest of the case needs both an undo step and a redo step pending before the
        // replacement.
        ASSERT_EQ(f.editor.text(), "first own note ") << c.label << ": something to undo and to redo";

        // In the same-text case the replacement equals the text shown, so the history has to be
        // dropped even though nothing visible changes.
        f.editor.setText(c.replacement);
        // setText runs no callback, so any later rise in the count could only come from undo or
        // redo.
        const int changes = f.changes;
        using Key = void (*)(Field&);
        // Captureless lambdas convert to plain function pointers, so the four keys can be tried
        // from one list.
        for (const Key key : {Key{undo}, Key{redo}, Key{redoShifted}, Key{undo}}) {
            key(f);
            EXPECT_EQ(f.editor.text(), c.replacement) << c.label;
        }
        EXPECT_EQ(f.changes, changes) << c.label << ": nothing changed, so nothing is told";

        // Typing into the new text has its own history, which stops at the replacement.
        f.window->type("!");
        // The first undo removes '!', the second finds no step before the replacement and leaves
        // the text alone.
        undo(f);
        undo(f);
        EXPECT_EQ(f.editor.text(), c.replacement) << c.label;
        redo(f);
        redo(f);
        // The two redos together restore only the '!'.
        EXPECT_EQ(f.editor.text(), std::string(c.replacement) + "!") << c.label;
    }
}

TEST(TextEditor, KeysItClaimsAndClipboard) {
    Field f;
    f.editor.setText("copy me");
    // keyDown returns whether the focused field claimed the key.
    EXPECT_TRUE(f.window->keyDown(KeyCode::Q)) << "plain keys stay in the field";
    EXPECT_TRUE(f.window->keyDown(KeyCode::Up, kModifierShift));
    // Ctrl+Q is no editing shortcut, so it is not claimed and can reach other handlers.
    EXPECT_FALSE(f.window->keyDown(KeyCode::Q, kModifierRegCtrl)) << "shortcuts it does not know pass on";
    f.window->keyDown(KeyCode::A, kModifierRegCtrl);
    f.window->keyDown(KeyCode::X, kModifierRegCtrl);
    // Ctrl+X puts the selected text on the backend's clipboard and removes it from the field.
    EXPECT_EQ(f.window->backend().clipboard, "copy me");
    EXPECT_EQ(f.editor.text(), "");
    f.window->keyDown(KeyCode::V, kModifierRegCtrl);
    f.window->keyDown(KeyCode::V, kModifierRegCtrl);
    // Pasting leaves the clipboard as it is, so two pastes insert it twice.
    EXPECT_EQ(f.editor.text(), "copy mecopy me");
}

TEST(TextEditor, NumberEntrySelectsAllOnFocusAndTakesAnyText) {
    Frame root;
    TextEditor editor("number");
    root.addChild(&editor);
    editor.setBounds(0, 0, 100, 20);
    editor.setNumberEntry();
    editor.setMaxCharacters(4);
    editor.setText("440");
    TestWindow w(root, 100, 20);
    // The click gives the focus, which selects all three characters of '440'.
    w.click(50, 10);
    EXPECT_EQ(editor.selection(), (std::pair<int, int>{0, 3}));
    w.type("12.5x");
    // Typing replaces the selection, and the limit of 4 cuts '12.5x' after the '5'.
    EXPECT_EQ(editor.text(), "12.5") << "not limited to digits, only to the character count";
}

// A long single line shows its start cut with an ellipsis while the field is not being
// edited, and scrolls to the caret again while it is.
TEST(TextEditor, AnIdleLongLineEndsInAnEllipsis) {
    const std::string text = "Mara Quill-Øvergård and the long list of everyone who worked on this preset";
    const Font font(14.f, resources::fonts::Rounded_Regular_otf);
    Field longField, cutField;
    // Both fields centre their text, so the cut reference lines up with the idle long one.
    for (Field* f : {&longField, &cutField}) f->editor.setJustification(Font::kCenter);
    longField.editor.setText(text);
    // The reference field holds the text ellipsized to the editor's 200-pixel width.
    cutField.editor.setText(ellipsize(text, font, 200.f));
    ASSERT_NE(cutField.editor.text(), text);
    for (Field* f : {&longField, &cutField}) {
        // The window is 300 wide and the editor ends at 210, so (250, 50) lies outside it.
        f->window->click(250, 50);  // outside: the field loses the focus
        f->window->render();
        ASSERT_FALSE(f->editor.hasKeyboardFocus());
    }
    EXPECT_EQ(longField.editor.text(), text) << "only the drawing is cut";
    int differing = 0;
    // Compares every pixel of the editor's area, 10..210 by 10..40.
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 210; ++x) differing += longField.window->pixel(x, y) != cutField.window->pixel(x, y);
    EXPECT_EQ(differing, 0) << "the idle field shows the text's start and an ellipsis";

    // Editing shows the whole line again, scrolled to the caret at its end.
    longField.window->click(20, 20);
    longField.window->render();
    ASSERT_TRUE(longField.editor.hasKeyboardFocus());
    differing = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 210; ++x) differing += longField.window->pixel(x, y) != cutField.window->pixel(x, y);
    EXPECT_GT(differing, 0);
}

TEST(TextEditor, PlaceholderShowsWhileEmpty) {
    for (const bool centred : {false, true}) {
        Frame root;
        TextEditor editor("field");
        root.addChild(&editor);
        editor.setBounds(0, 0, 200, 40);
        editor.setFont(Font(20.f, resources::fonts::Rounded_Semibold_otf));
        editor.setJustification(centred ? Font::kCenter : Font::kLeft);
        editor.setDefaultText("MMMMMMMM");
        TestWindow w(root, 200, 40);
        w.render();
        const auto placeholderInk = [&] {
            int ink = 0;
            // The pixel at x 1 is taken as the background, and every differing pixel on row 20
            // counts as ink.
            const std::uint32_t background = w.pixel(1, 20);
            for (float x = 0.5f; x < 200; x += 1.f) ink += w.pixel(x, 20) != background;
            return ink;
        };
        EXPECT_GT(placeholderInk(), 10) << centred;
        editor.requestKeyboardFocus();
        w.render();
        // Once focused, a centred placeholder disappears, leaving at most a pixel of caret, while
        // a left one stays beside the caret.
        if (centred)
            EXPECT_LE(placeholderInk(), 1) << "a centred placeholder gives way to the caret";
        else
            EXPECT_GT(placeholderInk(), 10) << "a left placeholder stays";
        w.type("a");
        w.render();
        // Typed text replaces the placeholder, and one glyph with the caret inks fewer than 20
        // pixels.
        EXPECT_LT(placeholderInk(), 20);
    }
}

// A notes field as the preset browser has one: several lines from the top left, no
// margins, three lines high, under a parent that counts the wheel events left to it.
struct NotesField {
    // Counts every wheel event that reaches it and claims each one, so none travels further.
    struct Parent : Frame {
        int wheels = 0;
        bool mouseWheel(const MouseEvent&) override {
            ++wheels;
            return true;
        }
    } root;
    Palette palette;
    TextEditor editor{"notes"};
    Font font{14.f, resources::fonts::Rounded_Regular_otf};
    std::unique_ptr<TestWindow> window;

    NotesField() {
        // Zero margins let the lines computed by lines() over the field's own size stand for the
        // editor's layout.
        palette.setValue(Palette::kTextEditorMarginX, 0.f);
        palette.setValue(Palette::kTextEditorMarginY, 0.f);
        root.addChild(&editor);
        root.setPalette(&palette);
        editor.setMultiLine(true);
        editor.setJustification(Font::kTopLeft);
        editor.setFont(font);
        editor.setBounds(10, 10, 200, 3.f * font.lineHeight());
        window = std::make_unique<TestWindow>(root, 220, 80);
        window->click(20, 20);
    }
    std::vector<TextLine> lines() const {
        // Lays the text out as the editor does: wrapped from the top left over the field's width
        // and height.
        return layoutText(editor.text32(), font, Font::kTopLeft, true, {0.f, 0.f, editor.width(), editor.height()});
    }
    // Inverts the top-justified baseline: layoutText puts the first baseline at the top plus
    // (capitalHeight + lineHeight) / 2, so subtracting that gives the line's top edge.
    float top(const TextLine& line) const { return line.baseline - (font.lineHeight() + font.capitalHeight()) / 2.f; }
    // Where the caret's line lies in the field as it is scrolled.
    std::pair<float, float> caretLine() const {
        const auto all = lines();
        // The caret's row is the last line starting at or before the caret; lines come in order,
        // so later matches replace earlier ones.
        std::size_t row = 0;
        for (std::size_t r = 0; r < all.size(); ++r)
            if (all[r].start <= editor.caret()) row = r;
        // Subtracting the vertical scroll gives the line's position inside the field.
        const float y = top(all[row]) - editor.verticalScroll();
        return {y, y + font.lineHeight()};
    }
    bool caretInView() const {
        const auto [y0, y1] = caretLine();
        // 0.01 absorbs float error at both edges.
        return y0 >= -0.01f && y1 <= editor.height() + 0.01f;
    }
    std::vector<std::uint32_t> pixels() {
        window->render();
        std::vector<std::uint32_t> out;
        // Samples the centre of each pixel over the editor's area, x 10 to 210 and its full
        // height.
        for (float y = 10.5f; y < 10.f + editor.height(); y += 1.f)
            for (float x = 10.5f; x < 210.f; x += 1.f) out.push_back(window->pixel(x, y));
        return out;
    }
};

// A note far longer than the field, typed word by word as a user would: the caret's
// line stays in view while typing and after Ctrl+Home and Ctrl+End, and the wheel moves
// the text up to its last line and back to its first, no further either way.
TEST(TextEditor, ALongNoteKeepsTheCaretInViewAndScrollsWithTheWheel) {
    NotesField f;
    const std::string words[] = {"Hold ", "low ",    "chords ", "and ",      "let ",    "the ",   "tail ", "ring; ",
                                 "Bow ",  "raises ", "the ",    "indexes, ", "Cutoff ", "opens ", "the ",  "ladder. "};
    int typed = 0, outOfView = 0;
    // Typing goes on until the note has 1500 characters; each word is one type call, and after
    // every fourth pass through the words a Return starts a new paragraph.
    while (f.editor.text32().size() < 1500) {
        for (const std::string& word : words) {
            f.window->type(word);
            // Checked after each word, so any typing step that leaves the caret's line out of view
            // is counted.
            outOfView += !f.caretInView();
        }
        if (++typed % 4 == 0) f.window->keyDown(KeyCode::Return);
    }
    EXPECT_EQ(outOfView, 0) << "typing leaves the caret's line out of view";
    ASSERT_GT(f.lines().size(), 40u);
    // The largest scroll: the bottom of the last line minus the field's height, which puts the
    // last line at the lower edge.
    const float last = f.top(f.lines().back()) + f.font.lineHeight() - f.editor.height();

    f.window->keyDown(KeyCode::Home, kModifierRegCtrl);
    EXPECT_EQ(f.editor.caret(), 0);
    EXPECT_EQ(f.editor.verticalScroll(), 0.f);
    const auto first = f.pixels();
    f.window->keyDown(KeyCode::End, kModifierRegCtrl);
    EXPECT_EQ(f.editor.caret(), static_cast<int>(f.editor.text32().size()));
    EXPECT_TRUE(f.caretInView()) << "Ctrl+End: the caret's line at " << f.caretLine().first;
    EXPECT_NEAR(f.editor.verticalScroll(), last, 0.01f) << "the end of the text at the field's lower edge";
    // Setting the same text again still resets the scroll to the top.
    f.editor.setText(f.editor.text());
    EXPECT_EQ(f.editor.verticalScroll(), 0.f) << "a text set anew shows from its start";

    // The wheel: a notch down moves the text, enough notches reach the end and stop there.
    f.window->keyDown(KeyCode::Home, kModifierRegCtrl);
    f.window->wheel(50, 20, -1.f);
    EXPECT_GT(f.editor.verticalScroll(), 0.f);
    EXPECT_NE(f.pixels(), first) << "the text moves with the wheel";
    // 200 notches reach well past the text's end, so the scroll has to stop at last.
    for (int i = 0; i < 200; ++i) f.window->wheel(50, 20, -1.f);
    EXPECT_NEAR(f.editor.verticalScroll(), last, 0.01f);
    // A click in the scrolled field puts the caret on the line shown there.
    const auto lines = f.lines();
    // The loop below finds the first line whose top is not above the scrolled-to position: the
    // line shown at the field's top edge.
    std::size_t shown = 0;
    while (shown + 1 < lines.size() && f.top(lines[shown]) < f.editor.verticalScroll() - 0.01f) ++shown;
    // (11, 11) is one pixel inside the field's top-left corner.
    f.window->click(11, 11);
    EXPECT_EQ(f.editor.caret(), lines[shown].start);
    for (int i = 0; i < 200; ++i) f.window->wheel(50, 20, 1.f);
    EXPECT_EQ(f.editor.verticalScroll(), 0.f);
    // Ctrl+Home puts the caret back at 0 so the drawn caret matches the first snapshot.
    f.window->keyDown(KeyCode::Home, kModifierRegCtrl);  // the caret back where it was drawn
    EXPECT_EQ(f.pixels(), first) << "back at the first line";
    // Every wheel event was claimed by the scrolling field.
    EXPECT_EQ(f.root.wheels, 0) << "a field that can scroll keeps the wheel";

    // A note that fits leaves the wheel to the frames around it.
    f.editor.setText("Play gently.");
    // 'Play gently.' fits in three lines, so the field cannot scroll, keeps the scroll at 0 and
    // lets the parent count the event.
    f.window->wheel(50, 20, -1.f);
    EXPECT_EQ(f.editor.verticalScroll(), 0.f);
    EXPECT_EQ(f.root.wheels, 1);
}

}  // namespace
}  // namespace ui::test
