// The factory library as the build writes it, installed under a private HOME and shown
// in the browser at scales 1 and 2: every preset's note stands whole in the detail
// column's notes field at every size the editor can take, and the tag page's orbit holds
// every tag and the author on its rings, with nothing left over for the overflow ring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BrowserTestSupport.h"
#include "editor/EditorLayout.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/browser/TagPage.h"
#include "kvclap/kv_Paths.h"
#include "params/PresetText.h"
#include "tests/support/TempHome.h"
#include "ui/Text.h"
#include "ui/offscreen/TestWindow.h"

namespace {

namespace fs = std::filesystem;
using kvclap::PresetBrowser;

class FactoryLibraryView : public TempHome, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        TempHome::SetUp();
        kvclap::setProductRootOverride({});
        factory = kvclap::presetRoot("Tarnwick") / "Factory";
        fs::create_directories(factory);
        fs::copy(TARNWICK_FACTORY_DIR, factory, fs::copy_options::recursive);
        tree.scan("Tarnwick", ".kvpreset");

        const float s = GetParam();
        browser = std::make_unique<PresetBrowser>();
        window = std::make_unique<ui::offscreen::TestWindow>(*browser, 1080.f * s, 750.f * s);
        browser->setStyle(kvclap::test::styleWithFonts());
        browser->setPixelScale(s);
        browser->setMetaHooks([](const fs::path& p) { return tarnwick::readPresetMeta(p); },
                              [](const fs::path& p, const kvclap::PresetMeta& m, std::string* why) {
                                  return tarnwick::writePresetMeta(p, m, why);
                              },
                              tarnwick::readPresetMetaWithin);
        browser->attach(&tree);
        window->render();
    }
    void TearDown() override {
        window.reset();
        browser.reset();
        TempHome::TearDown();
    }

    fs::path factory;
    kvclap::PresetTree tree;
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<ui::offscreen::TestWindow> window;
};

// Every editor size at which the notes' font takes a new pixel size, at a DPI scale. The
// editor is 500 to 2000 wide; its own sizes truncate the height to width / 1.44 and a
// host's size, fitted by the plug-in, rounds it. Its pixel scale is the height / 750 and
// the notes are set at the style's size times that scale. Within one pixel size the
// field only grows with the window, so the first size of each is where a note fits worst.
std::vector<tarnwick::layout::Size> notesFontSteps(const kvclap::BrowserStyle& style, float dpi) {
    namespace layout = tarnwick::layout;
    std::vector<tarnwick::layout::Size> steps;
    std::set<int> seen;
    for (int w = static_cast<int>(layout::kMinWidth); w <= static_cast<int>(layout::kMaxWidth); ++w) {
        const float width = static_cast<float>(w);
        for (const float height : {layout::gripSize(width).height, std::round(width / layout::kAspect)}) {
            const float size = style.editorFontSize * layout::pixelScale(height);
            if (seen.insert(style.font(kvclap::FontWeight::Regular, size, dpi).pixelSize()).second)
                steps.push_back({width, height});
        }
    }
    return steps;
}

// The param is the window's DPI scale here.
TEST_P(FactoryLibraryView, EveryNoteStandsWholeInTheNotesField) {
    const float dpi = GetParam();
    const kvclap::BrowserStyle style = kvclap::test::styleWithFonts();
    std::vector<std::pair<fs::path, std::string>> notes;
    for (const auto& e : fs::recursive_directory_iterator(factory)) {
        if (e.path().extension() != ".kvpreset") continue;
        std::string note = tarnwick::readPresetMeta(e.path()).notes;
        if (!note.empty()) notes.emplace_back(e.path(), std::move(note));  // Init has none
    }
    EXPECT_GT(notes.size(), 40u);
    const auto steps = notesFontSteps(style, dpi);
    EXPECT_GT(steps.size(), 10u);

    window->window().setDpiScale(dpi);
    for (const auto& size : steps) {
        window->window().setSize(size.width, size.height);
        browser->setPixelScale(tarnwick::layout::pixelScale(size.height));
        const ui::Font font =
            style.font(kvclap::FontWeight::Regular, style.editorFontSize * browser->pixelScale(), dpi);
        for (const auto& [file, note] : notes) {
            browser->showPreset(file);
            ui::TextEditor& field = browser->detailColumn().notesField();
            ASSERT_EQ(field.text(), note);
            const auto lines = ui::layoutText(field.text32(), font, ui::Font::kTopLeft, true,
                                              {0.f, 0.f, field.width(), field.height()});
            ASSERT_FALSE(lines.empty());
            // The last line's glyphs end within the field's last device row (which its clip
            // covers in part); a line below it would show as a cut sliver or not at all.
            const float bottom = std::ceil(field.height() * dpi) / dpi;
            EXPECT_LE(lines.back().baseline + font.descender(), bottom)
                << fs::relative(file, factory) << " at " << size.width << " x " << size.height << ", DPI " << dpi
                << " (font " << font.pixelSize() << " px): " << lines.size() << " lines of " << font.lineHeight()
                << " in a field " << field.height() << " high:\n"
                << note;
        }
    }
}

TEST_P(FactoryLibraryView, TheOrbitHoldsEveryTagAndTheAuthor) {
    browser->setPage(PresetBrowser::kTags);
    const kvclap::TagCloudPage& page = browser->tagPage();
    ASSERT_GE(tree.tags.size(), 10u);
    EXPECT_EQ(page.hiddenCount(), 0);
    std::size_t onRings = 0;
    for (const auto& o : page.orbiters()) {
        EXPECT_FALSE(o.cut) << o.name << " is cut";
        onRings += o.ring >= 0 ? 1 : 0;
    }
    EXPECT_EQ(onRings, tree.tags.size() + tree.authors.size());
    for (const auto& ring : page.rings()) EXPECT_FALSE(ring.outer) << "the overflow ring is drawn";
}

INSTANTIATE_TEST_SUITE_P(Scales, FactoryLibraryView, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param)); });

}  // namespace
