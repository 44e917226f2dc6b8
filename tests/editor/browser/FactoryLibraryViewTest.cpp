// The factory library as the build writes it, installed under a private HOME and shown
// in the browser at the editor's size, at scales 1 and 2: every preset's note stands
// whole in the detail column's notes field, and the tag page's orbit holds every tag and
// the author on its rings, with nothing left over for the overflow ring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "BrowserTestSupport.h"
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

TEST_P(FactoryLibraryView, EveryNoteStandsWholeInTheNotesField) {
    const float s = GetParam();
    const kvclap::BrowserStyle style = kvclap::test::styleWithFonts();
    const ui::Font font = style.font(kvclap::FontWeight::Regular, style.editorFontSize * s, 1.f);
    int presets = 0;
    for (const auto& e : fs::recursive_directory_iterator(factory)) {
        if (e.path().extension() != ".kvpreset") continue;
        const std::string note = tarnwick::readPresetMeta(e.path()).notes;
        if (note.empty()) continue;  // Init
        ++presets;
        browser->showPreset(e.path());
        ui::TextEditor& field = browser->detailColumn().notesField();
        ASSERT_EQ(field.text(), note);
        const auto lines =
            ui::layoutText(field.text32(), font, ui::Font::kTopLeft, true, {0.f, 0.f, field.width(), field.height()});
        ASSERT_FALSE(lines.empty());
        const int shown = static_cast<int>(std::floor(field.height() / font.lineHeight()));
        EXPECT_LE(static_cast<int>(lines.size()), shown) << fs::relative(e.path(), factory) << ": " << lines.size()
                                                         << " lines where the field shows " << shown << ":\n"
                                                         << note;
    }
    EXPECT_GT(presets, 40);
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
