// The breeding tree: the shape of a grown tree, the same genomes from the same seed and
// switches, child names, the grow-in timing of the hit test, auditions, re-rooting and the
// three buttons, with the real breeding on a real rig and with counting fakes.
#include "editor/pages/genetics/BreedingTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "params/ParamIds.h"
#include "params/ParameterRig.h"
#include "tests/editor/widgets/WidgetTestSupport.h"
#include "ui/offscreen/TestWindow.h"

namespace {

using namespace tarnwick;
using genetics::Category;
using genetics::Genome;

// Breeding stand-ins that record what the overlay asks for. A child carries its category
// in its label and one more than its parent in value 1.
struct FakeBreeding {
    // Category passed to each mutate call, in call order.
    std::vector<Category> categories;
    std::vector<std::string> applied;  // names of the genomes applied, in order
    // Number of captures so far. The n-th capture sets value 1 to 100·n.
    int captures = 0;

    // The lambdas capture `this`, so this object must outlive any overlay holding them. In the
    // fixture, `fake` is declared before `overlay` and is therefore destroyed after it.
    BreedingCalls calls() {
        BreedingCalls c;
        // A capture carries generation 5, a label and one change. This lets tests see that the
        // tree's root is stripped of them while the ancestor keeps them.
        c.capture = [this](const ParameterRig&) {
            Genome g;
            g.values[1] = 100.0 * ++captures;
            g.label = "captured";
            g.generation = 5;
            g.changes.push_back({});
            return g;
        };
        c.apply = [this](ParameterRig&, const Genome& g) { applied.push_back(g.name); };
        // Returns one weighted entry per enabled category, with weight 1 + index. With every
        // switch off the list is empty.
        c.themes = [](const Genome&, const genetics::Context& ctx) {
            std::vector<std::pair<Category, double>> out;
            for (int k = 0; k < genetics::kNumCategories; ++k)
                if (ctx.enabled[static_cast<std::size_t>(k)]) out.emplace_back(static_cast<Category>(k), 1.0 + k);
            return out;
        };
        // The child copies its parent and adds 1 to value 1. Over generations, value 1 therefore
        // counts how many mutations lie between the node and the root.
        c.mutate = [this](const Genome& parent, const Genome&, std::int32_t index, Category cat,
                          const genetics::Context&) {
            categories.push_back(cat);
            Genome child = parent;
            child.values[1] += 1.0;
            child.generation = parent.generation + 1;
            child.seed = genetics::childSeed(parent.seed, index);
            child.label = "category " + std::to_string(static_cast<int>(cat));
            return child;
        };
        return c;
    }
};

class TreeTest : public ::testing::Test {
protected:
    // Builds a fresh overlay for the given tree seed and wires in the fakes and the counting
    // callbacks. It then attaches the overlay to the dark root and opens a window of w·s by h·s.
    // Bounds and pixel scale are set after the window exists, and one render lays everything out.
    void show(float w, float h, float s = 1.f, std::uint32_t seed = 7) {
        overlay = std::make_unique<GeneticsOverlay>(rig, seed);
        overlay->calls = fake.calls();
        overlay->onClose = [this] { ++closes; };
        overlay->onApply = [this](const std::string& n) { renamed.push_back(n); };
        root.addChild(overlay.get());
        window = std::make_unique<ui::offscreen::TestWindow>(root, w * s, h * s);
        overlay->setBounds(0.f, 0.f, w * s, h * s);
        overlay->setPixelScale(s);
        window->render();
    }
    // The window goes first, then the overlay is detached before it is destroyed. Tests that loop
    // over scales call this themselves. Afterwards `overlay` is null, so the automatic call skips
    // the detach.
    void TearDown() override {
        window.reset();
        if (overlay) root.removeChild(overlay.get());
        overlay.reset();
    }
    ui::Point centre(int i) const { return overlay->nodeCentre(i); }
    // Clicks the centre of the button's bounds.
    void clickButton(PillButton& b) {
        const ui::Bounds r = b.bounds();
        window->click(r.x + r.width / 2.f, r.y + r.height / 2.f);
    }

    ParameterRig rig;
    FakeBreeding fake;
    test::DarkRoot root;
    std::unique_ptr<GeneticsOverlay> overlay;
    std::unique_ptr<ui::offscreen::TestWindow> window;
    int closes = 0;
    std::vector<std::string> renamed;
};

TEST_F(TreeTest, GrowsElevenToTwentyOneNodesAtMostThreeBelowTheRoot) {
    show(1080.f, 690.f);
    std::set<std::size_t> sizes;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        Genome g;
        g.name = "Seed";
        // The loop counter is multiplied by a large odd constant, which spreads the 300 seeds
        // across the 64-bit range.
        overlay->growFrom(g, seed * 0x9E3779B97F4A7C15ull);
        const auto& nodes = overlay->nodes();
        ASSERT_GE(nodes.size(), 11u);
        ASSERT_LE(nodes.size(), 21u);
        sizes.insert(nodes.size());
        std::map<int, int> children;
        EXPECT_EQ(nodes[0].parent, -1);
        EXPECT_EQ(nodes[0].depth, 0);
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            const auto& n = nodes[i];
            ASSERT_GE(n.parent, 0);
            // A parent always comes before its children in the node list.
            ASSERT_LT(n.parent, static_cast<int>(i));
            EXPECT_EQ(n.depth, nodes[static_cast<std::size_t>(n.parent)].depth + 1);
            EXPECT_LE(n.depth, 3);
            // The fake adds 1 per generation, so value 1 equals the depth only when each node was
            // bred from its own parent node.
            EXPECT_EQ(n.genome.values.at(1), static_cast<double>(n.depth)) << "bred from its own parent";
            ++children[n.parent];
        }
        // The root has three or four children, and each of those has one or two.
        EXPECT_TRUE(children[0] == 3 || children[0] == 4);
        for (int i = 1; i <= children[0]; ++i) EXPECT_TRUE(children[i] == 1 || children[i] == 2) << i;
        EXPECT_EQ(overlay->current(), 0);
    }
    // Across the 300 seeds both extremes, 11 and 21 nodes, actually occur.
    EXPECT_EQ(*sizes.begin(), 11u);
    EXPECT_EQ(*sizes.rbegin(), 21u);
}

TEST_F(TreeTest, TheRootIsACleanCopyWithTheTreeSeedAndChildrenTakeDifferentThemes) {
    show(1080.f, 690.f);
    // An empty name opens the tree under the name "Init".
    overlay->open("");
    const auto& nodes = overlay->nodes();
    const Genome& rootGenome = nodes[0].genome;
    EXPECT_EQ(rootGenome.name, "Init");
    EXPECT_EQ(overlay->ancestor().name, "Init");
    EXPECT_EQ(overlay->ancestor().generation, 5) << "the ancestor is kept as captured";
    EXPECT_EQ(rootGenome.generation, 0);
    EXPECT_TRUE(rootGenome.label.empty());
    EXPECT_TRUE(rootGenome.changes.empty());
    EXPECT_TRUE(fake.applied.empty()) << "opening applies nothing";
    // The root's own children come from one theme list: no category twice.
    int rootChildren = 0;
    for (const auto& n : nodes) rootChildren += n.parent == 0;
    // The root's children are bred first, so the first `rootChildren` recorded categories belong
    // to them.
    const std::set<Category> first(fake.categories.begin(), fake.categories.begin() + rootChildren);
    EXPECT_EQ(static_cast<int>(first.size()), rootChildren);

    // With every switch off every child is bred with category 0.
    for (int row = 0; row < GeneticsOverlay::kCategories; ++row) {
        const ui::Bounds b = overlay->categoryBounds(row);
        // A click 5 units inside each row turns its switch off.
        window->click(b.x + 5.f, b.y + 5.f);
        EXPECT_FALSE(overlay->categoryEnabled(row));
    }
    EXPECT_EQ(fake.categories.size(), nodes.size() - 1) << "toggling does not regrow";
    fake.categories.clear();
    overlay->open("Next");
    EXPECT_EQ(overlay->nodes()[0].genome.name, "Next");
    EXPECT_FALSE(fake.categories.empty());
    // With no theme offered, every child falls back to category 0, named Operators.
    for (Category c : fake.categories) EXPECT_EQ(c, Category::Operators);
}

// The real breeding on a rig: the genomes of a tree depend on the root, the seed and the
// switches only, never on the name generator.
TEST(TreeBreeding, SameSeedAndSwitchesGiveTheSameGenomes) {
    ParameterRig rig;
    rig.setFromUi(param_id::kFilterType, 2);
    rig.addModAssignment(1, param_id::kFilterFreq);
    // The two overlays differ only in their own seed, which drives names. `growFrom` gets the same
    // seed 42 for both, which drives the genomes.
    GeneticsOverlay a(rig, 1), b(rig, 99);
    a.setBounds(0.f, 0.f, 1080.f, 690.f);
    b.setBounds(0.f, 0.f, 1080.f, 690.f);
    Genome g = genetics::capture(rig);
    g.name = "Bright Bell Pad";
    // Builds a per-node signature from the parent index, label, seed, every value and the row
    // count. It leaves out the name.
    const auto shapeAndGenomes = [](const GeneticsOverlay& o) {
        std::vector<std::string> out;
        for (const auto& n : o.nodes()) {
            std::string line = std::to_string(n.parent) + " " + n.genome.label + " " + std::to_string(n.genome.seed);
            for (const auto& [id, v] : n.genome.values) line += " " + std::to_string(id) + "=" + std::to_string(v);
            line += " rows " + std::to_string(n.genome.rows.size());
            out.push_back(line);
        }
        return out;
    };
    a.growFrom(g, 42);
    b.growFrom(g, 42);
    EXPECT_EQ(shapeAndGenomes(a), shapeAndGenomes(b));
    std::size_t sameNames = 0;
    for (std::size_t i = 1; i < a.nodes().size(); ++i)
        sameNames += a.nodes()[i].genome.name == b.nodes()[i].genome.name;
    // At least one child name differs between the two overlays.
    EXPECT_LT(sameNames, a.nodes().size() - 1) << "names come from the overlay's own generator";

    const auto first = shapeAndGenomes(a);
    b.growFrom(g, 43);
    EXPECT_NE(shapeAndGenomes(b), first);
    // Switching off the filter keeps every filter value of the root in every node.
    a.mouseDown([&] {
        ui::MouseEvent e;
        const ui::Bounds r = a.categoryBounds(static_cast<int>(Category::Filter));
        e.position = {r.x + 2.f, r.y + 2.f};
        e.repeatClickCount = 1;
        return e;
    }());
    ASSERT_FALSE(a.categoryEnabled(static_cast<int>(Category::Filter)));
    a.growFrom(g, 42);
    EXPECT_NE(shapeAndGenomes(a), first);
    // −1 is the fallback for a missing value, so a dropped filter value would also fail the
    // comparison.
    for (const auto& n : a.nodes())
        for (const std::uint32_t id : {param_id::kFilterType, param_id::kFilterFreq, param_id::kFilterQ})
            EXPECT_EQ(n.genome.value(id, -1.0), g.value(id, -1.0)) << id;
}

TEST(TreeNames, WordsSkipStopWordsNumbersAndPunctuation) {
    struct Case {
        std::string name;
        std::vector<std::string> words;
    };
    // Each case pins the exact word list. Empty input, and input whose tokens are all dropped,
    // give no words.
    const Case cases[] = {
        {"Bright Bell Pad", {"Bright", "Bell", "Pad"}},
        {"The 303", {}},
        {"  Init  ", {"Init"}},
        {"A Song of Dad's Ice-Cream", {"Song", "Ice-Cream"}},
        {"Rock'n Roll + R2D2 (live) the end", {"Rock'n", "Roll", "end"}},
        {"K\xC3\xB6ln Tape", {"Tape"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(GeneticsOverlay::nameWords(c.name), c.words) << c.name;
}

TEST(TreeNames, ChildKeepsOneParentWordAndGainsOneNew) {
    ParameterRig rig;
    GeneticsOverlay overlay(rig, 5);
    for (int i = 0; i < 200; ++i) {
        // A three-word parent gives a two-word child. That child keeps exactly one word of an
        // adjacent pair in its place: one of "Bright ?", "? Bell", "Bell ?" or "? Pad".
        const auto pad = GeneticsOverlay::nameWords(overlay.childName("Bright Bell Pad"));
        ASSERT_EQ(pad.size(), 2u);
        const bool keptFirstPair = (pad[0] == "Bright") != (pad[1] == "Bell");
        const bool keptSecondPair = (pad[0] == "Bell") != (pad[1] == "Pad");
        EXPECT_TRUE(keptFirstPair || keptSecondPair) << pad[0] << " " << pad[1];

        const std::string init = overlay.childName("Init");
        const auto words = GeneticsOverlay::nameWords(init);
        ASSERT_EQ(words.size(), 2u) << init;
        // From "Init" the child is that word plus exactly one new word, joined by a single space.
        EXPECT_TRUE((words[0] == "Init") != (words[1] == "Init")) << init;
        EXPECT_EQ(init, words[0] + " " + words[1]);

        // A parent with no usable words gives a single new word with no spaces.
        const std::string alone = overlay.childName("The 303");
        EXPECT_EQ(GeneticsOverlay::nameWords(alone).size(), 1u) << alone;
        EXPECT_EQ(alone.find(' '), std::string::npos) << alone;
    }
    // Both orders occur.
    std::set<bool> initFirst;
    // Over 50 draws, "Init" appears both first and second.
    for (int i = 0; i < 50; ++i) initFirst.insert(overlay.childName("Init").rfind("Init ", 0) == 0);
    EXPECT_EQ(initFirst.size(), 2u);
}

TEST_F(TreeTest, HitNeedsHalfFadedAndTheLowerIndexWins) {
    // A tree area 20 units high: the root's three or four children sit 4 to 5 units apart.
    show(1080.f, 102.f);
    overlay->open("Init");
    ASSERT_GE(overlay->nodes().size(), 11u);
    const ui::Point child = centre(1), sibling = centre(2);
    ASSERT_LT(std::abs(child.y - sibling.y), 16.f);
    // Depth 1 fades in from 0.15 s to 0.3 s: alpha 0.5 at 0.225 s.
    window->clock().advance(224);
    EXPECT_LT(overlay->nodeAlpha(1), 0.5f);
    EXPECT_EQ(overlay->nodeAt(sibling), -1);
    EXPECT_EQ(overlay->nodeAt(centre(0)), 0) << "the root is in";
    window->clock().advance(2);
    EXPECT_GT(overlay->nodeAlpha(1), 0.5f);
    // Node 2's centre lies within node 1's reach. The loop checks nodes in index order, so node 1
    // is returned.
    EXPECT_EQ(overlay->nodeAt(sibling), 1) << "both within reach: the lower index wins";
    // Points 16.5 units right of node 2 miss it and 15.5 units hit it, so the reach lies between
    // those two values. Node 1 sits at least 4 units away vertically, so sqrt(15.5² + 4²) ≈ 16.01
    // is out of its reach.
    EXPECT_EQ(overlay->nodeAt({sibling.x + 16.5f, sibling.y}), -1);
    EXPECT_EQ(overlay->nodeAt({sibling.x + 15.5f, sibling.y}), 2) << "out of node 1's reach";
    EXPECT_STREQ(overlay->tooltipAt(sibling).title, "Descendant");
    EXPECT_TRUE(overlay->tooltipAt({600.f, 5.f}).isEmpty());
}

TEST_F(TreeTest, LayoutAndHitTestsScaleWithThePixelScale) {
    for (const float s : {1.f, 2.f}) {
        show(1080.f, 690.f, s);
        overlay->open("Init");
        window->clock().advance(1000);
        const ui::Bounds area = overlay->treeBounds();
        // The tree area starts at x 150 and is 780 wide and 608 high; every figure is multiplied
        // by the pixel scale.
        EXPECT_FLOAT_EQ(area.x, 150.f * s);
        EXPECT_FLOAT_EQ(area.width, 780.f * s);
        EXPECT_FLOAT_EQ(area.height, 608.f * s);
        // The root sits 60 units into the area and halfway down it (50 + 608/2 = 354).
        EXPECT_FLOAT_EQ(centre(0).x, (150.f + 60.f) * s);
        EXPECT_FLOAT_EQ(centre(0).y, (50.f + 304.f) * s);
        int deepest = 0;
        for (const auto& n : overlay->nodes()) deepest = std::max(deepest, n.depth);
        for (std::size_t i = 0; i < overlay->nodes().size(); ++i) {
            const auto& n = overlay->nodes()[i];
            // Depth columns are spread over 660 units from x 60. With a deepest depth of 3 they
            // fall at 60, 280, 500 and 720.
            EXPECT_FLOAT_EQ(n.x, 60.f + static_cast<float>(n.depth) * 660.f / static_cast<float>(deepest));
            EXPECT_EQ(overlay->nodeAt(centre(static_cast<int>(i))), static_cast<int>(i));
        }
        // Rows 26 high centred on the tree area; the left and top edges belong to the row.
        const float top = (50.f + (608.f - 208.f) / 2.f) * s;
        EXPECT_EQ(overlay->categoryAt({14.f * s, top}), 0);
        EXPECT_EQ(overlay->categoryAt({149.9f * s, top + 26.f * s}), 1);
        EXPECT_EQ(overlay->categoryAt({150.f * s, top}), -1);
        EXPECT_EQ(overlay->categoryAt({20.f * s, top + 208.f * s}), -1);
        // At 2.5 rows down the point is in the middle of row 2.
        EXPECT_STREQ(overlay->tooltipAt({20.f * s, top + 26.f * 2.5f * s}).title, "Sub & Noise");
        const ui::Bounds cancel = overlay->cancelButton().bounds();
        // Cancel sits 98 units from the right and 38 from the bottom. Apply sits 70 above the
        // bottom, and Regen 14 from the top.
        EXPECT_FLOAT_EQ(cancel.x, (1080.f - 98.f) * s);
        EXPECT_FLOAT_EQ(cancel.y, (690.f - 38.f) * s);
        EXPECT_FLOAT_EQ(overlay->applyButton().bounds().y, (690.f - 70.f) * s);
        EXPECT_FLOAT_EQ(overlay->regenButton().bounds().y, 14.f * s);
        // Siblings stay in order after a resize.
        overlay->setBounds(0.f, 0.f, 900.f * s, 500.f * s);
        for (std::size_t i = 1; i + 1 < overlay->nodes().size(); ++i) {
            const auto& a = overlay->nodes()[i];
            const auto& b = overlay->nodes()[i + 1];
            if (a.depth == b.depth && a.parent == b.parent) {
                EXPECT_LT(a.y, b.y);
            }
        }
        TearDown();
    }
}

TEST_F(TreeTest, ClicksAuditionDoubleClicksRerootAndButtonsClose) {
    show(1080.f, 690.f);
    overlay->open("Bright Bell Pad");
    window->clock().advance(1000);
    window->render();

    // APPLY with the root current closes without renaming.
    clickButton(overlay->applyButton());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(renamed.empty());

    const ui::Point p = centre(2);
    // A single click both applies that node's genome and makes it current.
    window->click(p.x, p.y);
    EXPECT_EQ(overlay->current(), 2);
    ASSERT_EQ(fake.applied.size(), 1u);
    EXPECT_EQ(fake.applied[0], overlay->nodes()[2].genome.name);
    const std::string chosen = overlay->nodes()[2].genome.name;
    clickButton(overlay->applyButton());
    EXPECT_EQ(renamed, std::vector<std::string>{chosen});
    EXPECT_EQ(closes, 2);

    // A double click: applied, then a new tree rooted at that variation; the ancestor stays.
    const Genome clicked = overlay->nodes()[3].genome;
    const ui::Point q = centre(3);
    // The two clicks at the same point form a double click on node 3.
    window->click(q.x, q.y);
    window->click(q.x, q.y);
    const auto& nodes = overlay->nodes();
    EXPECT_EQ(overlay->current(), 0);
    EXPECT_EQ(nodes[0].genome.name, clicked.name);
    EXPECT_EQ(nodes[0].genome.values, clicked.values);
    // The new root's seed is the clicked seed XORed with a fixed constant and passed through the
    // mix function.
    EXPECT_EQ(nodes[0].genome.seed, genetics::mix(clicked.seed ^ 0xD1B54A32D192ED03ull));
    EXPECT_EQ(overlay->ancestor().name, "Bright Bell Pad");
    clickButton(overlay->applyButton());
    EXPECT_EQ(renamed.size(), 1u) << "after a re-root the root is current: no rename";

    // CANCEL and REGEN bring the ancestor back; REGEN grows a new tree from it.
    fake.applied.clear();
    // Cancel applies the ancestor and closes, which is the fourth close.
    clickButton(overlay->cancelButton());
    EXPECT_EQ(fake.applied, std::vector<std::string>{"Bright Bell Pad"});
    EXPECT_EQ(closes, 4);
    const std::uint64_t seedBefore = overlay->nodes()[0].genome.seed;
    // Regen also applies the ancestor, so applied now holds two names. It grows a tree with a new
    // seed under the same name and does not close.
    clickButton(overlay->regenButton());
    EXPECT_EQ(fake.applied.size(), 2u);
    EXPECT_EQ(overlay->nodes()[0].genome.name, "Bright Bell Pad");
    EXPECT_NE(overlay->nodes()[0].genome.seed, seedBefore);
    EXPECT_EQ(closes, 4);

    // Out-of-range auditions do nothing; without callbacks the buttons still work.
    overlay->apply(-1);
    overlay->apply(static_cast<int>(overlay->nodes().size()));
    EXPECT_EQ(fake.applied.size(), 2u);
    // With both callbacks cleared, audition, Apply and Cancel must still run without calling them.
    overlay->onApply = nullptr;
    overlay->onClose = nullptr;
    overlay->apply(1);
    clickButton(overlay->applyButton());
    clickButton(overlay->cancelButton());
}

TEST(TreeAudition, RealBreedingGoesThroughTheGestureRoadAndCancelRestores) {
    ParameterRig rig;
    rig.setFromUi(param_id::kFilterFreq, 1200.0);
    // Draining the gestures from the setup write means any later events come from the overlay.
    test::drainGestures(rig);
    GeneticsOverlay overlay(rig, 3);
    overlay.setBounds(0.f, 0.f, 1080.f, 690.f);
    overlay.open("Init");
    const std::vector<std::uint8_t> before = rig.saveToBuffer();
    EXPECT_TRUE(test::drainGestures(rig).empty()) << "opening writes nothing";
    int changed = -1;
    // Auditions run in index order until one changes the rig's saved state. Some variations may
    // sound the same as the root.
    for (int i = 1; i < static_cast<int>(overlay.nodes().size()) && changed < 0; ++i) {
        overlay.apply(i);
        if (rig.saveToBuffer() != before) changed = i;
    }
    ASSERT_GT(changed, 0) << "some variation sounds different";
    const auto events = test::drainGestures(rig);
    ASSERT_FALSE(events.empty());
    // The audition's writes are bracketed by a begin event first and an end event last.
    EXPECT_EQ(events.front().rfind("begin ", 0), 0u);
    EXPECT_EQ(events.back().rfind("end ", 0), 0u);
    int closes = 0;
    overlay.onClose = [&] { ++closes; };
    overlay.cancel();
    EXPECT_EQ(closes, 1);
    // Cancel puts the rig back byte for byte as it was before any audition.
    EXPECT_EQ(rig.saveToBuffer(), before);
}

TEST_F(TreeTest, DrawsTheRootTheCurrentNodeAndTheSwitches) {
    for (const float s : {1.f, 2.f}) {
        show(1080.f, 690.f, s);
        overlay->open("Init");
        int draws = 0;
        overlay->onDraw.add([&](ui::Canvas&) { ++draws; });
        window->advance(700);
        const int afterFade = draws;
        // Over 700 ms the grow-in fade requests at least 10 redraws.
        EXPECT_GE(afterFade, 10) << "the fade animates";
        window->advance(300);
        EXPECT_EQ(draws, afterFade) << "drawing stops once every node is in";

        // Auditioning node 1 makes it current, so the render shows the current colour on it.
        overlay->apply(1);
        window->render();
        const ui::Point root0 = centre(0), cur = centre(1);
        // The root, the current node and an ordinary node each have their own fill colour, checked
        // at their centres with a tolerance of 40.
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(root0.x, root0.y), 0xFF3FADAE, 40));
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(cur.x, cur.y), 0xFFFFC44D, 40));
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(centre(2).x, centre(2).y), 0xFF232323, 40));
        // The link from the root to the current node is teal halfway along.
        const float midX = (root0.x + cur.x) / 2.f;
        // The link is searched for in a 2-unit-wide strip at its middle x, spanning both centres'
        // heights plus 2 units above and below.
        EXPECT_TRUE(
            test::anyPixelNear(*window,
                               {midX - 1.f, std::min(root0.y, cur.y) - 2.f, 2.f, std::abs(cur.y - root0.y) + 4.f},
                               0xFF3FADAE, 50));

        const ui::Bounds row = overlay->categoryBounds(3);
        // The switch dot sits 6 units in and 13 down, halfway down a 26-unit row. While the switch
        // is on, the dot shares the current node's colour.
        const float dotX = row.x + 6.f * s, dotY = row.y + 13.f * s;
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(dotX, dotY), 0xFFFFC44D, 40));
        window->click(dotX, dotY);
        window->move(600.f * s, 5.f * s);
        window->render();
        EXPECT_FALSE(overlay->categoryEnabled(3));
        // Once switched off, the dot shows a dim grey instead.
        EXPECT_TRUE(ui::offscreen::colorsClose(window->pixel(dotX, dotY), 0xFF333333, 30));
        TearDown();
    }
}

}  // namespace
