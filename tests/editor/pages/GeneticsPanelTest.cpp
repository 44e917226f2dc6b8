// The genetics page's three states driven through its two buttons, with breeding
// stand-ins that record every capture and every applied genome: what each transition
// does to the sound, the preset name and the tree, preset loads, and empty callbacks.
#include "editor/pages/genetics/GeneticsPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "params/GestureLoop.h"
#include "params/ParameterRig.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;
using genetics::Category;
using genetics::Genome;

class GeneticsPageTest : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        page = std::make_unique<GeneticsPanel>(rig, loop);
        page->overlay.calls.capture = [this](const ParameterRig&) {
            Genome g;
            g.values[1] = ++captures;
            return g;
        };
        // Only the name of each applied genome is kept, so `applied` is the ordered list of sounds
        // pushed to the rig; tests read its last entry to see what is playing.
        page->overlay.calls.apply = [this](ParameterRig&, const Genome& g) { applied.push_back(g.name); };
        // A single Filter theme with weight 1 keeps every mutation in one category.
        page->overlay.calls.themes = [](const Genome&, const genetics::Context&) {
            return std::vector<std::pair<Category, double>>{{Category::Filter, 1.0}};
        };
        // Mutation returns the parent unchanged, so the tests check names, counts and states,
        // never mutated values.
        page->overlay.calls.mutate = [](const Genome& parent, const Genome&, std::int32_t, Category,
                                        const genetics::Context&) { return parent; };
        // Read through a lambda, so the page sees whatever `presetName` holds at the moment it
        // asks.
        page->presetName = [this] { return presetName; };
        page->onApplyName = [this](const std::string& n) { names.push_back(n); };
        root.addChild(page.get());
        // The page must be in `root` before the window is built over it, and the first render lays
        // out the frames that `click` and `nodeCentre` measure.
        window = std::make_unique<ui::offscreen::TestWindow>(root, 1080.f * s, 690.f * s);
        page->setBounds(0.f, 0.f, 1080.f * s, 690.f * s);
        page->setPixelScale(s);
        window->render();
    }
    void TearDown() override {
        // The window is destroyed while `root` still holds the page.
        window.reset();
        root.removeChild(page.get());
    }
    void click(ui::Frame& f) {
        const ui::Point p = f.positionInWindow();
        // Clicks land on the frame's centre in window coordinates, so they stay valid at either
        // scale.
        window->click(p.x + f.width() / 2.f, p.y + f.height() / 2.f);
        window->advance(1000);  // the tree fades in; no double clicks
    }
    // "empty", "perform" or "genetics", after checking that buttons and tools agree.
    std::string state() const {
        // Each button's active state must match its tool's visibility, and the two tools must
        // never show together; any mismatch fails inside `state()` itself.
        EXPECT_EQ(page->performButton.isActive(), page->surface.isVisible());
        EXPECT_EQ(page->geneticsButton.isActive(), page->overlay.isVisible());
        EXPECT_FALSE(page->surface.isVisible() && page->overlay.isVisible());
        return page->surface.isVisible() ? "perform" : page->overlay.isVisible() ? "genetics" : "empty";
    }
    void audition(int node) {
        const ui::Point c = page->overlay.nodeCentre(node);
        window->click(c.x, c.y);
        window->advance(500);
    }

    const float s = GetParam();
    ParameterRig rig;
    GestureLoop loop{&rig};
    test::DarkRoot root;
    std::unique_ptr<GeneticsPanel> page;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    std::string presetName = "Glass";
    int captures = 0;
    std::vector<std::string> applied;
    std::vector<std::string> names;
};

TEST_P(GeneticsPageTest, ButtonsAndToolsFollowTheThreeStates) {
    EXPECT_EQ(state(), "empty");
    EXPECT_FLOAT_EQ(page->performButton.bounds().x, 14.f * s);
    EXPECT_FLOAT_EQ(page->geneticsButton.bounds().x, 106.f * s);
    EXPECT_FLOAT_EQ(page->geneticsButton.bounds().width, 84.f * s);
    EXPECT_FLOAT_EQ(page->overlay.bounds().width, page->width());
    EXPECT_FLOAT_EQ(page->surface.bounds().height, page->height());
    const std::vector<ui::Frame*> order = {&page->surface, &page->overlay, &page->performButton, &page->geneticsButton};
    EXPECT_EQ(page->children(), order) << "the buttons stay above either tool";
    // The page paints nothing of its own.
    EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(540.f * s, 400.f * s), 0xFF0D0D07, 2));

    click(page->performButton);
    EXPECT_EQ(state(), "perform");
    click(page->performButton);
    EXPECT_EQ(state(), "empty");
    // Opening and closing perform never samples the rig.
    EXPECT_EQ(captures, 0);

    click(page->geneticsButton);
    EXPECT_EQ(state(), "genetics");
    // Entering genetics captures exactly once to seed the tree.
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(page->overlay.nodes()[0].genome.name, "Glass");
    EXPECT_TRUE(applied.empty()) << "opening the tree plays what played";

    click(page->performButton);  // genetics -> perform, through the page's own buttons on top of the tree
    EXPECT_EQ(state(), "perform");
    // Pointer 7 is made to hold node 0 directly, so the next step can show that leaving perform
    // releases it.
    page->surface.grabNode(0, 7);
    ASSERT_EQ(page->surface.nodeFor(7), 0);
    click(page->geneticsButton);  // perform -> genetics hides the surface first, freeing its nodes
    EXPECT_EQ(state(), "genetics");
    EXPECT_EQ(page->surface.nodeFor(7), -1);
    // Re-entering genetics from perform captures again: 1 before, 2 now.
    EXPECT_EQ(captures, 2);
    // Clicking the active genetics button goes straight to empty without renaming.
    click(page->geneticsButton);
    EXPECT_EQ(state(), "empty");
    EXPECT_TRUE(names.empty());
}

TEST_P(GeneticsPageTest, PerformCancelsTheTreeButGeneticsAgainKeepsTheSound) {
    click(page->geneticsButton);
    audition(2);
    const std::string heard = page->overlay.nodes()[2].genome.name;
    // An audition applies exactly the clicked node's genome and nothing else.
    ASSERT_EQ(applied, std::vector<std::string>{heard});
    click(page->performButton);
    EXPECT_EQ(state(), "perform");
    EXPECT_EQ(applied.back(), "Glass") << "the sound from before breeding came back";

    click(page->geneticsButton);
    audition(1);
    // The count is recorded so closing through the genetics button can be shown to apply nothing
    // more.
    const std::size_t auditions = applied.size();
    click(page->geneticsButton);
    EXPECT_EQ(state(), "empty");
    EXPECT_EQ(applied.size(), auditions) << "the auditioned sound stays";
    EXPECT_TRUE(names.empty()) << "under the old preset name";
}

TEST_P(GeneticsPageTest, ApplyRenamesOnlyAVariationAndCancelRestores) {
    click(page->geneticsButton);
    audition(3);
    const std::string chosen = page->overlay.nodes()[3].genome.name;
    // Apply after an audition renames to the auditioned node's name and closes the page.
    click(page->overlay.applyButton());
    EXPECT_EQ(state(), "empty");
    EXPECT_EQ(names, std::vector<std::string>{chosen});

    click(page->geneticsButton);
    click(page->overlay.applyButton());
    EXPECT_EQ(state(), "empty");
    EXPECT_EQ(names.size(), 1u) << "nothing chosen, nothing renamed";

    click(page->geneticsButton);
    audition(1);
    // Cancel re-applies the captured sound, so the last applied name is the preset again.
    click(page->overlay.cancelButton());
    EXPECT_EQ(state(), "empty");
    EXPECT_EQ(applied.back(), "Glass");
    EXPECT_EQ(names.size(), 1u);
}

TEST_P(GeneticsPageTest, APresetLoadReopensTheTreeOnlyWhileItShows) {
    // A load while the tree is hidden starts no capture.
    page->presetLoaded("Hidden");
    EXPECT_EQ(captures, 0);
    click(page->geneticsButton);
    // A load while the tree shows recaptures (1 → 2), and the new name becomes the root, the
    // ancestor and the current node.
    page->presetLoaded("Brass Wall");
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(page->overlay.nodes()[0].genome.name, "Brass Wall");
    EXPECT_EQ(page->overlay.ancestor().name, "Brass Wall");
    EXPECT_EQ(page->overlay.current(), 0);
    // Once the tree is hidden, later loads are ignored, whether the page is empty or in perform.
    click(page->geneticsButton);
    page->presetLoaded("Later");
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(page->overlay.nodes()[0].genome.name, "Brass Wall") << "a hidden tree stays as it was";
    click(page->performButton);
    page->presetLoaded("Later");
    EXPECT_EQ(captures, 2);
}

TEST_P(GeneticsPageTest, EmptyCallbacksAreTolerated) {
    // With both callbacks null, the root is named "Init" and apply still closes the page.
    page->presetName = nullptr;
    page->onApplyName = nullptr;
    click(page->geneticsButton);
    EXPECT_EQ(page->overlay.nodes()[0].genome.name, "Init");
    audition(1);
    click(page->overlay.applyButton());
    EXPECT_EQ(state(), "empty");

    // The surface's list requests reach the editor unchanged, or nowhere.
    page->surface.onChoiceList({"a", "b"}, 1, {3.f, 4.f}, nullptr, 150.f);
    std::vector<std::string> got;
    float width = 0.f;
    // The handler appends the selection and the anchor truncated to int, so one comparison checks
    // everything: selected 1 at {3, 4} becomes "1 3,4".
    page->onChoiceList = [&](std::vector<std::string> items, int selected, ui::Point anchor, std::function<void(int)>,
                             float w) {
        got = std::move(items);
        got.push_back(std::to_string(selected) + " " + std::to_string(int(anchor.x)) + "," +
                      std::to_string(int(anchor.y)));
        width = w;
    };
    page->surface.onChoiceList({"a", "b"}, 1, {3.f, 4.f}, nullptr, 150.f);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "1 3,4"}));
    EXPECT_FLOAT_EQ(width, 150.f);
}

INSTANTIATE_TEST_SUITE_P(Scales, GeneticsPageTest, ::testing::Values(1.f, 2.f));

}  // namespace
